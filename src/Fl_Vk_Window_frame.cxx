//
// The frame cycle of Fl_Vk_Window: wait for the frame's fence, acquire an image,
// record, submit, present, and rebuild the swapchain when the surface asks for it.
//

#include "src/Fl_Vk_Frame_Support.H"
#include "src/Fl_Vk_Swapchain_Rules.H"

#include <FL/Fl.H>
#include <FL/Fl_Vk_Debug.H>
#include <FL/Fl_Vk_Window.H>
#include <FL/Fl_Vk_Window_Driver.H>

#include <vulkan/vk_enum_string_helper.h>

#include <cstdio>
#include <mutex>

namespace {

const uint64_t kOneSecond = 1000000000ull;

void redraw_now(void* data) { static_cast<Fl_Vk_Window*>(data)->redraw(); }

}  // namespace

void fl_vk_request_redraw(Fl_Vk_Window* win) {
  if (win->m_headless || !win->shown()) return;  // nobody flushes these
  if (!Fl::has_timeout(redraw_now, win)) Fl::add_timeout(0.0, redraw_now, win);
}

void fl_vk_cancel_redraw(Fl_Vk_Window* win) { Fl::remove_timeout(redraw_now, win); }

// ---- begin -------------------------------------------------------------------

namespace {

// Starts the current frame's commands on the image acquired for it: the frame
// is then open, recording.
bool begin_commands(Fl_Vk_Window& win) {
  const Fl_Vk_SwapchainBuffer& buffer = win.m_buffers[win.m_current_buffer];
  FL_VK_TRACE(&win, "%s Acquired image index %u for frame %u %ux%u\n", win.log_label(), win.m_current_buffer,
              win.m_current_frame, buffer.width, buffer.height);

  // The acquisition may have rebuilt the frames.
  VkCommandBuffer cmd = win.m_frames[win.m_current_frame].cmd;
  if (!cmd) {
    fprintf(stderr, "No command buffer for frame %u\n", win.m_current_frame);
    return false;
  }
  VkResult r = vkResetCommandBuffer(cmd, 0);
  if (r != VK_SUCCESS) {
    fprintf(stderr, "vkResetCommandBuffer failed: %s\n", string_VkResult(r));
    return false;
  }
  VkCommandBufferBeginInfo begin{};
  begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  r = vkBeginCommandBuffer(cmd, &begin);
  if (r != VK_SUCCESS) {
    fprintf(stderr, "vkBeginCommandBuffer failed: %s\n", string_VkResult(r));
    return false;
  }

  char name[256];
  snprintf(name, sizeof(name), "%s Main Command Buffer", win.label() ? win.label() : "(unknown)");
  vk_set_object_name(win.m_vk_device, VK_OBJECT_TYPE_COMMAND_BUFFER, reinterpret_cast<uint64_t>(cmd), name);

  if (fl_vk_mode_wants_depth(win.m_mode)) {
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = 0;
    barrier.dstAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    barrier.oldLayout = win.m_depth_layout;
    barrier.newLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = win.m_depth.image;
    // Every aspect the depth format holds: the same as the mode asks for unless a
    // substitute format (depth and stencil together) had to be taken.
    barrier.subresourceRange = {fl_vk_depth_aspect(win.m_depth.format), 0, 1, 0, 1};
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT, VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT,
                         0, 0, nullptr, 0, nullptr, 1, &barrier);
    win.m_depth_layout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  }
  win.m_frame_stage = Fl_Vk_Window::FRAME_RECORDING;
  return true;
}

}  // namespace

bool Fl_Vk_Window::vk_draw_begin() {
  Fl_Vk_Window_Driver* driver = pVkWindowDriver;
  if (!driver || !driver->buffers_ready()) {
    FL_VK_TRACE(this, "%s Skipping vk_draw_begin: No buffers\n", log_label());
    return false;
  }

  // A frame is open: its image is acquired already, and acquiring again would
  // reuse the semaphore it is waiting on. One still recording (a flush() from
  // inside draw(), say) goes on as it is; one closed but never submitted is
  // recorded again on its image.
  if (m_frame_stage == FRAME_RECORDING) {
    FL_VK_TRACE(this, "%s Skipping vk_draw_begin: Frame already begun\n", log_label());
    return false;
  }
  if (m_frame_stage == FRAME_RECORDED) return begin_commands(*this);

  // Without the owner's render pass (destroy_common_resources() took it) there
  // is nothing to draw with: a rebuild makes it again.
  if (m_swapchain_needs_recreation || !m_renderPass) {
    // Without a size to draw at, everything stays as it is until one comes.
    if (!driver->waits_for_size()) {
      // Headless windows rebuild too: their off-screen image follows the size and format.
      recreate_swapchain();
      if (!driver->buffers_ready() || m_buffers.empty()) {
        fprintf(stderr, "Skipping vk_draw_begin: Swapchain recreation failed\n");
        return false;
      }
    }
    if (m_swapchain_needs_recreation) {
      // Postponed: no size the device can draw, so there is nothing to draw into.
      FL_VK_TRACE(this, "%s Skipping vk_draw_begin: Swapchain recreation postponed\n", log_label());
      return false;
    }
    m_pixels_per_unit = pixels_per_unit();
    m_current_frame = 0;
  }

  FrameData& frame = m_frames[m_current_frame];
  if (frame.fence) {
    FL_VK_TRACE(this, "%s Waiting for frame %u fence\n", log_label(), m_current_frame);
    const VkResult r = vkWaitForFences(m_vk_device, 1, &frame.fence, VK_TRUE, kOneSecond);
    if (r == VK_TIMEOUT) {
      if (m_verbose) fprintf(stderr, "vkWaitForFences timed out, attempting recovery\n");
      m_swapchain_needs_recreation = true;
      return false;
    }
    if (r != VK_SUCCESS) {
      fprintf(stderr, "Fl_Vk_Window - vkWaitForFences failed: %s\n", string_VkResult(r));
      return false;
    }
  }
  FL_VK_TRACE(this, "%s Resetting fence for frame %u\n", log_label(), m_current_frame);

  if (driver->is_headless()) {
    m_current_buffer = 0;
  } else {
    FL_VK_TRACE(this, "%s Acquiring image for frame %u\n", log_label(), m_current_frame);
    VkResult r = vkAcquireNextImageKHR(m_vk_device, m_swapchain, kOneSecond, frame.imageAcquired,
                                       VK_NULL_HANDLE, &m_current_buffer);
    switch (r) {
      case VK_SUCCESS:
        break;
      case VK_NOT_READY:
      case VK_SUBOPTIMAL_KHR:
      case VK_ERROR_OUT_OF_DATE_KHR:
        m_swapchain_needs_recreation = true;
        if (!driver->waits_for_size()) {
          recreate_swapchain();
          if (!m_swapchain || m_buffers.empty()) {
            FL_VK_TRACE(this, "%s Skipping vk_draw_begin: Swapchain recreation failed\n", log_label());
            return false;
          }
        }
        if (m_swapchain_needs_recreation) {
          // Postponed: the old swapchain and this frame's semaphore stay. A
          // suboptimal image is ours and its semaphore is pending: draw into it
          // (acquiring again would reuse that semaphore). Otherwise skip.
          if (r == VK_SUBOPTIMAL_KHR) break;
          FL_VK_TRACE(this, "%s Skipping vk_draw_begin: Swapchain recreation postponed\n", log_label());
          return false;
        }
        // The rebuild remade m_frames, perhaps with another count: `frame` may be gone.
        if (m_current_frame >= m_frames.size()) m_current_frame = 0;
        r = vkAcquireNextImageKHR(m_vk_device, m_swapchain, kOneSecond, m_frames[m_current_frame].imageAcquired,
                                  VK_NULL_HANDLE, &m_current_buffer);
        if (r != VK_SUCCESS) {
          fprintf(stderr, "vkAcquireNextImageKHR retry failed: %s\n", string_VkResult(r));
          if (r == VK_SUBOPTIMAL_KHR || r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_ERROR_SURFACE_LOST_KHR)
            m_swapchain_needs_recreation = true;
          if (r == VK_TIMEOUT || r == VK_NOT_READY) fl_vk_request_redraw(this);  // as a first time-out
          return false;
        }
        break;
      case VK_TIMEOUT:
        FL_VK_TRACE(this, "%s vkAcquireNextImageKHR timed out\n", log_label());
        fl_vk_request_redraw(this);  // nothing else is pending, so flush() would not ask again
        return false;
      case VK_ERROR_SURFACE_LOST_KHR:
        fprintf(stderr, "%s Surface lost, triggering recreation\n", log_label());
        m_swapchain_needs_recreation = true;
        return false;
      default:
        fprintf(stderr, "vkAcquireNextImageKHR failed: %s\n", string_VkResult(r));
        return false;
    }
  }

  return begin_commands(*this);
}

// ---- render pass -------------------------------------------------------------

namespace {

// The current frame's command buffer is recording: vk_draw_begin() opened the
// frame and vk_draw_end() has not closed it.
bool frame_recording(const Fl_Vk_Window* win) {
  return win->m_frame_stage == Fl_Vk_Window::FRAME_RECORDING && win->pVkWindowDriver &&
         win->pVkWindowDriver->buffers_ready() && win->m_current_frame < win->m_frames.size() &&
         win->m_frames[win->m_current_frame].cmd && win->m_current_buffer < win->m_buffers.size();
}

}  // namespace

// Outside a frame (or with a pass open already) there is nothing to begin it in.
void Fl_Vk_Window::begin_render_pass(VkCommandBuffer cmd) {
  if (!frame_recording(this) || m_in_render_pass || !m_renderPass) return;
  VkClearValue clear[2]{};
  clear[0].color = {{m_clear_color[0], m_clear_color[1], m_clear_color[2], m_clear_color[3]}};
  clear[1].depthStencil = {m_clear_depth, 0};
  VkRenderPassBeginInfo info{};
  info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
  info.renderPass = m_renderPass;
  info.framebuffer = m_buffers[m_current_buffer].framebuffer;
  info.renderArea = {{0, 0}, {static_cast<uint32_t>(pixel_w()), static_cast<uint32_t>(pixel_h())}};
  info.clearValueCount = fl_vk_mode_wants_depth(m_mode) ? 2 : 1;
  info.pClearValues = clear;
  vkCmdBeginRenderPass(cmd, &info, VK_SUBPASS_CONTENTS_INLINE);
  m_in_render_pass = true;
}

void Fl_Vk_Window::begin_render_pass() {
  if (frame_recording(this)) begin_render_pass(m_frames[m_current_frame].cmd);
}

void Fl_Vk_Window::end_render_pass(VkCommandBuffer cmd) {
  if (!m_in_render_pass) return;
  vkCmdEndRenderPass(cmd);
  m_in_render_pass = false;
}

void Fl_Vk_Window::end_render_pass() {
  if (frame_recording(this))
    end_render_pass(m_frames[m_current_frame].cmd);
  else
    fprintf(stderr, "Skipping vk_draw_end: Invalid state\n");
}

// ---- end -----------------------------------------------------------------------

// Outside a frame nothing is recording: the invalid state.
void Fl_Vk_Window::vk_draw_end() {
  end_render_pass();
  if (frame_recording(this)) {
    const VkResult r = vkEndCommandBuffer(m_frames[m_current_frame].cmd);
    if (r != VK_SUCCESS) fprintf(stderr, "vkEndCommandBuffer failed: %s\n", string_VkResult(r));
    m_frame_stage = FRAME_RECORDED;
  } else {
    FL_VK_TRACE(this, "%s Skipping vk_draw_end: Invalid state\n", log_label());
  }
}

// ---- submit and present ----------------------------------------------------------

// Only a frame that vk_draw_end() closed is submitted: outside a frame the
// command buffer holds nothing new and no image was acquired for it.
void Fl_Vk_Window::swap_buffers() {
  Fl_Vk_Window_Driver* driver = pVkWindowDriver;
  if (m_frame_stage != FRAME_RECORDED || !driver || !driver->buffers_ready() || m_current_frame >= m_frames.size() ||
      !m_frames[m_current_frame].cmd || m_current_buffer >= m_buffers.size()) {
    FL_VK_TRACE(this, "%s Skipping swap_buffers: Invalid state\n", log_label());
    return;
  }
  m_frame_stage = FRAME_IDLE;
  FrameData& frame = m_frames[m_current_frame];
  Fl_Vk_SwapchainBuffer& buffer = m_buffers[m_current_buffer];
  const bool headless = driver->is_headless();

  if (m_surface && vkSetHdrMetadataEXT && m_hdr_metadata_changed &&
      m_hdr_metadata.sType == VK_STRUCTURE_TYPE_HDR_METADATA_EXT) {
    vkSetHdrMetadataEXT(m_vk_device, 1, &m_swapchain, &m_hdr_metadata);
    m_previous_hdr_metadata = m_hdr_metadata;
    m_hdr_metadata_changed = false;
  }

  const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  VkSubmitInfo submit{};
  submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &frame.cmd;
  if (!headless) {
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &frame.imageAcquired;
    submit.pWaitDstStageMask = &wait_stage;
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &buffer.semaphore;
  }

  VkResult r = vkResetFences(m_vk_device, 1, &frame.fence);
  if (r != VK_SUCCESS) {
    fprintf(stderr, "vkResetFences failed: %s\n", string_VkResult(r));
    return;
  }

  FL_VK_TRACE(this, "%s Submitting frame %u for image index %u pixels_per_unit()=%f\n", log_label(),
              m_current_frame, m_current_buffer, pixels_per_unit());
  {
    std::lock_guard<std::mutex> lock(m_queue_guard->mutex);
    r = vkQueueSubmit(m_queue_guard->queue, 1, &submit, frame.fence);
  }
  if (r != VK_SUCCESS) {
    fprintf(stderr, "vkQueueSubmit failed: %s\n", string_VkResult(r));
    // Nothing was submitted: the fence just reset would never signal, and every
    // wait on it (shutdown_vulkan()'s has no limit) would never end. The slot
    // gets a signalled fence again.
    vkDestroyFence(m_vk_device, frame.fence, nullptr);
    frame.fence = VK_NULL_HANDLE;
    fl_vk_create_frame_objects(this, "vkCreateSemaphore failed: %s\n");
    // The acquired image's semaphore stays signalled: the rebuild remakes it.
    if (!headless) m_swapchain_needs_recreation = true;
    return;
  }

  if (!m_surface) {
    FL_VK_TRACE(this, "%s Headless: skipping present for frame %u\n", log_label(), m_current_frame);
  } else {
    driver->swap_buffers();

    VkPresentInfoKHR present{};
    present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &buffer.semaphore;
    present.swapchainCount = 1;
    present.pSwapchains = &m_swapchain;
    present.pImageIndices = &m_current_buffer;

    const int scale = driver->get_surface_buffer_scale();
    if (scale >= 2 && (buffer.width % scale != 0 || buffer.height % scale != 0)) {
      fprintf(stderr, "%s : ***************ERROR*********** Would present wrong image size, index %u for frame %u %ux%u %f\n",
             log_label(), m_current_buffer, m_current_frame, buffer.width, buffer.height, pixels_per_unit());
      m_swapchain_needs_recreation = true;
      return;
    }

    FL_VK_TRACE(this, "%s Presenting image index %u for frame %u %ux%u pixels_per_unit()=%f\n", log_label(),
                m_current_buffer, m_current_frame, buffer.width, buffer.height, pixels_per_unit());
    {
      std::lock_guard<std::mutex> lock(m_queue_guard->mutex);
      r = vkQueuePresentKHR(m_queue_guard->queue, &present);
    }
    switch (r) {
      case VK_SUCCESS:
        FL_VK_TRACE(this, "%s Presented image index %u for frame %u\n", log_label(), m_current_buffer,
                    m_current_frame);
        break;
      case VK_NOT_READY:
        // Not a result presentation may give, and its semaphore may be spent:
        // skip the frame and rebuild rather than present again.
        FL_VK_TRACE(this, "%s vkQueuePresentKHR not ready, skipping frame %u\n", log_label(), m_current_frame);
        m_swapchain_needs_recreation = true;
        return;
      case VK_SUBOPTIMAL_KHR:
      case VK_ERROR_OUT_OF_DATE_KHR:
        m_swapchain_needs_recreation = true;
        return;
      default:
        fprintf(stderr, "vkQueuePresentKHR failed: %s\n", string_VkResult(r));
        return;
    }
  }

  m_current_frame = (m_current_frame + 1) % static_cast<uint32_t>(m_frames.size());
}

// ---- rebuild -------------------------------------------------------------------------

void Fl_Vk_Window::recreate_swapchain() {
  Fl_Vk_Window_Driver* driver = pVkWindowDriver;
  FL_VK_TRACE(this, "%s ------------------------------------------------\n", log_label());
  FL_VK_TRACE(this, "%s recreate_swapchain\n", log_label());
  // Not set up (before the first frame, after hide() or shutdown_vulkan()): there
  // is no swapchain to rebuild, and the set-up builds a new one anyway.
  if (!driver || !m_vk_device || !driver->buffers_ready()) return;

  wait_device();

  const bool headless = driver->is_headless();
  m_swapchain_postponed = false;
  if (!headless && m_surface) {
    VkSurfaceCapabilitiesKHR caps{};
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(m_gpu, m_surface, &caps) == VK_SUCCESS &&
        caps.currentExtent.width != 0xFFFFFFFFu && (caps.currentExtent.width == 0 || caps.currentExtent.height == 0)) {
      m_swapchain_needs_recreation = true;  // minimised: keep everything until it has a size again
      m_swapchain_postponed = true;
      return;
    }
  }

  if (!fl_vk_reset_command_pool(this)) {
    m_swapchain_needs_recreation = true;
    return;
  }

  // destroy_resources() must leave the swapchain alive: prepare() retires it.
  VkSwapchainKHR kept = m_swapchain;
  m_swapchain = VK_NULL_HANDLE;
  driver->destroy_resources();
  m_swapchain = kept;
  driver->prepare();

  if (!driver->buffers_ready() || m_buffers.empty()) {
    fprintf(stderr, "recreate_swapchain: prepare() failed\n");
    m_swapchain_needs_recreation = true;
    return;
  }

  if (!fl_vk_count_swapchain_images(this)) {
    wait_device();
    driver->destroy_resources();
    m_swapchain = VK_NULL_HANDLE;
    m_swapchain_needs_recreation = true;
    return;
  }

  if (!fl_vk_create_frame_objects(this, "vkCreateSemaphore (imageAcquired) failed: %s\n")) {
    shutdown_vulkan();
    return;
  }
  m_swapchain_needs_recreation = false;
}

// ---- owner's requests ------------------------------------------------------------------

void Fl_Vk_Window::set_hdr_metadata() {
  if (vkSetHdrMetadataEXT && m_hdr_metadata.sType == VK_STRUCTURE_TYPE_HDR_METADATA_EXT)
    m_hdr_metadata_changed = true;
}

// Before show() the driver is made here, as resize() does, so that it keeps the
// interval for the set-up; without one the interval is the driver's first, 0.
void Fl_Vk_Window::swap_interval(int n) {
  if (m_headless) return;
  if (!pVkWindowDriver) pVkWindowDriver = create_driver();
  if (n != pVkWindowDriver->swap_interval()) {
    pVkWindowDriver->swap_interval(n);
    m_swapchain_needs_recreation = true;
  }
}

int Fl_Vk_Window::swap_interval() const { return pVkWindowDriver ? pVkWindowDriver->swap_interval() : 0; }
