/*
 * Builds a render pass, an empty pipeline layout and a pipeline for a green triangle on red, then
 * records that triangle into the current frame's command buffer. prepare_render_pass() has to run
 * before draw(), which uses the pipeline it made, and destroy() releases the layout while the
 * device still exists. The pass leaves the colour image in the transfer-source layout, so a
 * capture can copy from it after the frame.
 */
#include "TriangleWindow.h"

#include "examples/vk_demo_window.H"

#include <FL/Fl_Vk_Utils.H>

#include <stdexcept>
#include <vector>

namespace {

// The corners come from gl_VertexIndex, so no vertex buffer is bound. Vulkan's y axis points down:
// in a 64x64 window they land at (32,16), (48,48) and (16,48), and the window's corners keep the
// clear colour.
const char* kVertex = R"(#version 450
const vec2 pos[3] = vec2[](vec2(0.0, -0.5), vec2(0.5, 0.5), vec2(-0.5, 0.5));
void main() { gl_Position = vec4(pos[gl_VertexIndex], 0.0, 1.0); }
)";

const char* kFragment = R"(#version 450
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(0.0, 1.0, 0.0, 1.0); }
)";

// Compiled once per process.
const std::vector<uint32_t>& spirv(bool vertex) {
  // The first call compiles both shaders, whichever one it asks for. The vectors live until the
  // process ends, so the returned references stay valid.
  static const std::vector<uint32_t> vs =
      compile_glsl_to_spirv(kVertex, shaderc_vertex_shader, "triangle.vert", true);
  static const std::vector<uint32_t> fs =
      compile_glsl_to_spirv(kFragment, shaderc_fragment_shader, "triangle.frag", true);
  return vertex ? vs : fs;
}

}  // namespace

TriangleWindow::TriangleWindow(int w, int h, int profile) : Fl_Vk_Window(w, h), m_profile(profile) {
  m_headless = true;
  m_clear_color[0] = 1.0f;  // red background, green triangle
  m_clear_color[1] = 0.0f;
  m_clear_color[2] = 0.0f;
  m_clear_color[3] = 1.0f;
}

// Our destroy() must run while this is still a TriangleWindow.
TriangleWindow::~TriangleWindow() { shutdown_vulkan(); }

void TriangleWindow::prepare_render_pass() {
  // Counted before anything can throw, so a failed attempt counts too.
  ++m_render_passes_made;
  // One flag sets the attachment count, the subpass's depth reference and the pipeline's depth
  // argument. These must agree, or pass and pipeline do not fit each other.
  const bool depth = (m_mode & 0x30) != 0;

  VkAttachmentDescription attachments[2] = {};
  attachments[0].format = m_format;
  attachments[0].samples = VK_SAMPLE_COUNT_1_BIT;
  attachments[0].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  attachments[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  attachments[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  attachments[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  // UNDEFINED lets the old pixels be dropped, which is fine because loadOp clears the image
  // anyway.
  attachments[0].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  attachments[0].finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;  // for the capture
  // Filled in even without depth; attachmentCount is then 1 and this entry is not read.
  attachments[1].format = m_depth.format;
  attachments[1].samples = VK_SAMPLE_COUNT_1_BIT;
  attachments[1].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  attachments[1].storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  attachments[1].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  attachments[1].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  // Unlike the colour image, the depth image must already be in this layout when the pass begins.
  attachments[1].initialLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  attachments[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;

  VkAttachmentReference color_ref = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkAttachmentReference depth_ref = {1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
  VkSubpassDescription subpass = {};
  subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  subpass.colorAttachmentCount = 1;
  subpass.pColorAttachments = &color_ref;
  subpass.pDepthStencilAttachment = depth ? &depth_ref : nullptr;

  // In: after the previous frame's writes and the previous capture's read.
  // Out: the colour writes are visible to the capture's copy.
  VkSubpassDependency deps[2] = {};
  deps[0].srcSubpass = VK_SUBPASS_EXTERNAL;
  deps[0].dstSubpass = 0;
  // The transfer stage makes the layout change wait for an earlier copy out of the image. That
  // copy only reads, so ordering is enough and srcAccessMask needs no transfer bit.
  deps[0].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT |
                         VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
  deps[0].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
  deps[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                         VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                         VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
  deps[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT |
                          VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT |
                          VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT;
  deps[1].srcSubpass = 0;
  deps[1].dstSubpass = VK_SUBPASS_EXTERNAL;
  deps[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  deps[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  deps[1].dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
  deps[1].dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;

  VkRenderPassCreateInfo rp = {};
  rp.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
  rp.attachmentCount = depth ? 2 : 1;
  rp.pAttachments = attachments;
  rp.subpassCount = 1;
  rp.pSubpasses = &subpass;
  rp.dependencyCount = 2;
  rp.pDependencies = deps;
  if (vkCreateRenderPass(m_vk_device, &rp, nullptr, &m_renderPass) != VK_SUCCESS)
    throw std::runtime_error("test render pass");

  // No descriptor sets or push constants, since the shaders use neither.
  VkPipelineLayoutCreateInfo li = {};
  li.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
  vkCreatePipelineLayout(m_vk_device, &li, nullptr, &m_layout);

  // The demo window's pipeline, from shaders compiled here at run time.
  VkShaderModule vs = create_shader_module(m_vk_device, spirv(true));
  VkShaderModule fs = create_shader_module(m_vk_device, spirv(false));
  m_pipeline = Vk_Demo_Window::create_pipeline(m_vk_device, m_pipeline_cache, m_renderPass, m_layout, vs, fs, depth);
  // A finished pipeline no longer needs its modules.
  vkDestroyShaderModule(m_vk_device, vs, nullptr);
  vkDestroyShaderModule(m_vk_device, fs, nullptr);
}

// Clearing the handle makes a second call do nothing.
void TriangleWindow::destroy() {
  if (m_layout) vkDestroyPipelineLayout(m_vk_device, m_layout, nullptr);
  m_layout = VK_NULL_HANDLE;
}

void TriangleWindow::draw() {
  VkCommandBuffer cmd = m_frames[m_current_frame].cmd;
  begin_render_pass(cmd);
  // Without the triangle the pass still runs, so the image is cleared and reaches the layout the
  // capture expects.
  if (m_draw_triangle) {
    VkViewport viewport = {0, 0, float(m_pixel_w), float(m_pixel_h), 0.0f, 1.0f};
    VkRect2D scissor = {{0, 0}, {uint32_t(m_pixel_w), uint32_t(m_pixel_h)}};
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, m_pipeline);
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    vkCmdSetScissor(cmd, 0, 1, &scissor);
    // Three vertices, matching the three entries of pos in the vertex shader.
    vkCmdDraw(cmd, 3, 1, 0, 0);
  }
  end_render_pass(cmd);
}
