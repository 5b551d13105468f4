//
// Vk_Demo_Window: the smallest useful owner of a Fl_Vk_Window. It clears the
// window to m_clear_color and draws one triangle of triangle_color in the middle.
//
// Header-only so that the demo program, the tests and the benchmark share it
// without a library of their own.
//

#ifndef vk_demo_window_H
#define vk_demo_window_H

#include "examples/vk_demo_shaders.H"

#include <FL/Fl_Vk_Window.H>
#include <FL/Fl_Vk_Window_Driver.H>

#include <vulkan/vulkan.h>

#include <cstdio>

class Vk_Demo_Window : public Fl_Vk_Window {
public:
  float triangle_color[4] = {1.0f, 0.8f, 0.0f, 1.0f};
  unsigned frames_drawn = 0;  // draw() calls that recorded a frame

  Vk_Demo_Window(int w, int h, const char* label = 0) : Fl_Vk_Window(w, h, label) { set_clear(0.2f, 0.4f, 0.6f); }
  Vk_Demo_Window(int x, int y, int w, int h, const char* label = 0) : Fl_Vk_Window(x, y, w, h, label) {
    set_clear(0.2f, 0.4f, 0.6f);
  }

  // The pipeline layout is ours to free, and destroy() must run while this class
  // still exists: the base destructor would call only its own destroy().
  ~Vk_Demo_Window() override { shutdown_vulkan(); }

  void set_clear(float r, float g, float b) {
    m_clear_color[0] = r;
    m_clear_color[1] = g;
    m_clear_color[2] = b;
    m_clear_color[3] = 1.0f;
  }

  bool has_depth() const { return (m_mode & 0x30) != 0; }

  // The layout of m_pipeline (its push constant is triangle_color).
  VkPipelineLayout pipeline_layout() const { return m_layout; }

  void prepare_render_pass() override {
    const bool headless = pVkWindowDriver && pVkWindowDriver->is_headless();
    VkAttachmentDescription att[2] = {};
    att[0].format = m_format;
    att[0].samples = VK_SAMPLE_COUNT_1_BIT;
    att[0].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    att[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    att[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    att[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    att[0].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // Off-screen images are read back, swapchain images presented.
    att[0].finalLayout = headless ? VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL : VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    att[1].format = m_depth.format;
    att[1].samples = VK_SAMPLE_COUNT_1_BIT;
    att[1].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    att[1].storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    att[1].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    att[1].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    att[1].initialLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    att[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;

    VkAttachmentReference color_ref = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkAttachmentReference depth_ref = {1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &color_ref;
    subpass.pDepthStencilAttachment = has_depth() ? &depth_ref : nullptr;

    // The image is ours once the acquisition's semaphore has been waited on at
    // colour output; the depth image once the previous frame's tests are done.
    VkSubpassDependency deps[2] = {};
    deps[0].srcSubpass = VK_SUBPASS_EXTERNAL;
    deps[0].dstSubpass = 0;
    deps[0].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    deps[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    deps[0].srcAccessMask = 0;
    deps[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    deps[1].srcSubpass = 0;
    deps[1].dstSubpass = VK_SUBPASS_EXTERNAL;
    deps[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    deps[1].dstStageMask = headless ? VK_PIPELINE_STAGE_TRANSFER_BIT : VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
    deps[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    deps[1].dstAccessMask = headless ? VK_ACCESS_TRANSFER_READ_BIT : 0;

    VkRenderPassCreateInfo rp = {};
    rp.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    rp.attachmentCount = has_depth() ? 2 : 1;
    rp.pAttachments = att;
    rp.subpassCount = 1;
    rp.pSubpasses = &subpass;
    rp.dependencyCount = 2;
    rp.pDependencies = deps;
    if (vkCreateRenderPass(m_vk_device, &rp, nullptr, &m_renderPass) != VK_SUCCESS) {
      fprintf(stderr, "Vk_Demo_Window: vkCreateRenderPass failed\n");
      m_renderPass = VK_NULL_HANDLE;
      return;
    }
    make_pipeline();
  }

  void destroy() override {
    if (m_layout) vkDestroyPipelineLayout(m_vk_device, m_layout, nullptr);
    m_layout = VK_NULL_HANDLE;
  }

  void draw() override {
    VkCommandBuffer cmd = m_frames[m_current_frame].cmd;
    begin_render_pass(cmd);
    if (m_pipeline) {
      const VkViewport viewport = {0, 0, float(pixel_w()), float(pixel_h()), 0.0f, 1.0f};
      const VkRect2D scissor = {{0, 0}, {uint32_t(pixel_w()), uint32_t(pixel_h())}};
      vkCmdSetViewport(cmd, 0, 1, &viewport);
      vkCmdSetScissor(cmd, 0, 1, &scissor);
      vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, m_pipeline);
      vkCmdPushConstants(cmd, m_layout, VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(triangle_color), triangle_color);
      vkCmdDraw(cmd, 3, 1, 0, 0);
    }
    end_render_pass(cmd);
    ++frames_drawn;
  }

  // The pipeline that draws the triangle from a vertex and a fragment stage:
  // positions come from the vertex shader (no vertex input), viewport and
  // scissor are dynamic, nothing is culled or blended, and the depth test is on
  // when the render pass has a depth attachment. A null handle when refused.
  static VkPipeline create_pipeline(VkDevice device, VkPipelineCache cache, VkRenderPass render_pass,
                                    VkPipelineLayout layout, VkShaderModule vert, VkShaderModule frag,
                                    bool depth_test) {
    VkPipelineShaderStageCreateInfo stages[2] = {};
    stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vert;
    stages[0].pName = "main";
    stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = frag;
    stages[1].pName = "main";

    VkPipelineVertexInputStateCreateInfo input = {};
    input.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    VkPipelineInputAssemblyStateCreateInfo assembly = {};
    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewport = {};
    viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster = {};
    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample = {};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo depth = {};
    depth.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    depth.depthTestEnable = VK_TRUE;
    depth.depthWriteEnable = VK_TRUE;
    depth.depthCompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
    VkPipelineColorBlendAttachmentState blend_att = {};
    blend_att.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                               VK_COLOR_COMPONENT_A_BIT;
    VkPipelineColorBlendStateCreateInfo blend = {};
    blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    blend.attachmentCount = 1;
    blend.pAttachments = &blend_att;
    const VkDynamicState dynamic_states[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic = {};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamic_states;

    VkGraphicsPipelineCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &input;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = depth_test ? &depth : nullptr;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = layout;
    info.renderPass = render_pass;
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (vkCreateGraphicsPipelines(device, cache, 1, &info, nullptr, &pipeline) != VK_SUCCESS)
      pipeline = VK_NULL_HANDLE;
    return pipeline;
  }

private:
  VkPipelineLayout m_layout = VK_NULL_HANDLE;

  VkShaderModule make_module(const uint32_t* code, size_t size) {
    VkShaderModuleCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    info.codeSize = size;
    info.pCode = code;
    VkShaderModule module = VK_NULL_HANDLE;
    vkCreateShaderModule(m_vk_device, &info, nullptr, &module);
    return module;
  }

  void make_pipeline() {
    VkPushConstantRange push = {VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(triangle_color)};
    VkPipelineLayoutCreateInfo layout = {};
    layout.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layout.pushConstantRangeCount = 1;
    layout.pPushConstantRanges = &push;
    if (vkCreatePipelineLayout(m_vk_device, &layout, nullptr, &m_layout) != VK_SUCCESS) return;

    VkShaderModule vert = make_module(vk_demo_vert_spv, sizeof(vk_demo_vert_spv));
    VkShaderModule frag = make_module(vk_demo_frag_spv, sizeof(vk_demo_frag_spv));
    m_pipeline = create_pipeline(m_vk_device, m_pipeline_cache, m_renderPass, m_layout, vert, frag, has_depth());
    vkDestroyShaderModule(m_vk_device, vert, nullptr);
    vkDestroyShaderModule(m_vk_device, frag, nullptr);
  }
};

#endif
