//
// Vulkan set-up and tear-down of Fl_Vk_Window: the objects a shown window needs
// to draw frames, the process-wide objects it shares, the idle waits and the
// off-screen render entry.
//

#include "src/Fl_Vk_Frame_Support.H"
#include "src/Fl_Vk_Internal.H"

#include <FL/Fl.H>
#include <FL/Fl_Vk_Debug.H>
#include <FL/Fl_Vk_Window.H>
#include <FL/Fl_Vk_Window_Driver.H>

#include <vulkan/vk_enum_string_helper.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

// ---- frame objects, shared with the frame cycle ----------------------------

// Number of frames in flight: the window's wish, at least one.
static uint32_t fl_vk_frames_in_flight(Fl_Vk_Window* win) { return std::max<uint32_t>(1u, win->get_max_frames_in_flight()); }

// Frees each frame's command buffer, semaphore and fence (the entries stay); no
// frame is open afterwards.
static void fl_vk_release_frame_objects(Fl_Vk_Window* win) {
  win->m_frame_stage = Fl_Vk_Window::FRAME_IDLE;
  win->m_in_render_pass = false;
  for (Fl_Vk_Window::FrameData& f : win->m_frames) {
    if (f.cmd) {
      vkFreeCommandBuffers(win->m_vk_device, win->m_cmd_pool, 1, &f.cmd);
      f.cmd = VK_NULL_HANDLE;
    }
    if (f.imageAcquired) {
      vkDestroySemaphore(win->m_vk_device, f.imageAcquired, nullptr);
      f.imageAcquired = VK_NULL_HANDLE;
    }
    if (f.fence) {
      vkDestroyFence(win->m_vk_device, f.fence, nullptr);
      f.fence = VK_NULL_HANDLE;
    }
  }
}

bool fl_vk_create_frame_objects(Fl_Vk_Window* win, const char* semaphore_message) {
  win->m_frames.resize(fl_vk_frames_in_flight(win));
  for (Fl_Vk_Window::FrameData& f : win->m_frames) {
    if (!f.imageAcquired) {
      VkSemaphoreCreateInfo info{};
      info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
      const VkResult r = vkCreateSemaphore(win->m_vk_device, &info, nullptr, &f.imageAcquired);
      if (r != VK_SUCCESS) {
        fprintf(stderr, semaphore_message, string_VkResult(r));
        return false;
      }
    }
    if (!f.fence) {
      VkFenceCreateInfo info{};
      info.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
      info.flags = VK_FENCE_CREATE_SIGNALED_BIT;
      const VkResult r = vkCreateFence(win->m_vk_device, &info, nullptr, &f.fence);
      if (r != VK_SUCCESS) {
        fprintf(stderr, "vkCreateFence failed: %s\n", string_VkResult(r));
        return false;
      }
    }
    if (!f.cmd) {
      VkCommandBufferAllocateInfo info{};
      info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
      info.commandPool = win->m_cmd_pool;
      info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
      info.commandBufferCount = 1;
      const VkResult r = vkAllocateCommandBuffers(win->m_vk_device, &info, &f.cmd);
      if (r != VK_SUCCESS) {
        f.cmd = VK_NULL_HANDLE;
        fprintf(stderr, "vkAllocateCommandBuffers failed: %s\n", string_VkResult(r));
        return false;
      }
    }
  }
  return true;
}

// Creates the window's command pool; on failure prints the failed call and returns false.
static bool fl_vk_create_command_pool(Fl_Vk_Window* win) {
  VkCommandPoolCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  info.queueFamilyIndex = win->m_graphics_queue_family;
  const VkResult r = vkCreateCommandPool(win->m_vk_device, &info, nullptr, &win->m_cmd_pool);
  if (r != VK_SUCCESS) {
    win->m_cmd_pool = VK_NULL_HANDLE;
    fprintf(stderr, "vkCreateCommandPool failed: %s\n", string_VkResult(r));
    return false;
  }
  return true;
}

bool fl_vk_reset_command_pool(Fl_Vk_Window* win) {
  if (!win->m_cmd_pool) return fl_vk_create_command_pool(win);
  fl_vk_release_frame_objects(win);
  vkResetCommandPool(win->m_vk_device, win->m_cmd_pool, VK_COMMAND_POOL_RESET_RELEASE_RESOURCES_BIT);
  return true;
}

bool fl_vk_count_swapchain_images(Fl_Vk_Window* win) {
  if (win->pVkWindowDriver->is_headless()) {
    win->m_swapchainImageCount = static_cast<uint32_t>(win->m_buffers.size());
    return true;
  }
  uint32_t count = 0;
  const VkResult r = vkGetSwapchainImagesKHR(win->m_vk_device, win->m_swapchain, &count, nullptr);
  if (r != VK_SUCCESS || count == 0) {
    fprintf(stderr, "vkGetSwapchainImagesKHR failed: %s\n", string_VkResult(r));
    return false;
  }
  win->m_swapchainImageCount = count;
  return true;
}

// ---- set-up ------------------------------------------------------------------

namespace {

// Looks up a device entry point once; a missing one is a warning, not a failure.
template <typename PFN>
void load_device_function(VkDevice device, PFN& slot, const char* name) {
  if (slot) return;
  slot = reinterpret_cast<PFN>(vkGetDeviceProcAddr(device, name));
  if (!slot) Fl::warning("Failed to get %s function pointer!", name);
}

bool has_device_extension(const Fl_Vk_Window* win, const char* name) {
  for (const char* e : win->m_device_extensions)
    if (std::strcmp(e, name) == 0) return true;
  return false;
}

// Undoes a half-made set-up so that the next flush() starts again.
void fail_setup(Fl_Vk_Window* win) {
  win->wait_device();
  win->pVkWindowDriver->destroy_resources();
  win->pVkWindowDriver->destroy_surface();
  win->m_swapchain = VK_NULL_HANDLE;
}

}  // namespace

void Fl_Vk_Window::init_vulkan() {
  if (!pVkWindowDriver) pVkWindowDriver = create_driver();
  Fl_Vk_Window_Driver* driver = pVkWindowDriver;
  // A presenting window needs its native window for the surface: before show()
  // or after hide() there is nothing to build on, and the first flush() once it
  // is shown sets up.
  if (!driver->is_headless() && !shown()) return;

  if (!m_vk_instance) {
    driver->init_vk(-1);
    if (!m_vk_instance) {
      // With an instance, the driver stopped for a cause it has reported itself.
      if (!m_instance) Fl::fatal("init_vulkan() failed to create Vulkan instance\n");
      return;  // an application's fatal handler returned: nothing to build on
    }
    load_debug_functions();
  }
  if (m_debug_messenger_pending) setup_debug_messenger();

  // Set up already: what lives on the surface (swapchain, images, framebuffers)
  // and what prepare() makes again go first, as in a rebuild.
  if (m_vk_device && driver->buffers_ready()) {
    wait_device();
    driver->destroy_resources();
  }
  if (m_surface) driver->destroy_surface();
  driver->create_surface();
  if (!m_surface && !driver->is_headless()) {
    fprintf(stderr, "Failed to create Vulkan's Window surface\n");
    return;
  }

  init_colorspace();
  if (!m_vk_device) {
    // No device could be made (reported where it failed). The surface goes now:
    // shutdown_vulkan() releases nothing of a window without a device, and a
    // surface left alive would outlive the instance.
    driver->destroy_surface();
    return;
  }

  if (m_has_dyn_state3_color_write_mask)
    load_device_function(m_vk_device, vkCmdSetColorWriteMaskEXT, "vkCmdSetColorWriteMaskEXT");
  if (m_has_extended_dynamic_state) {
    load_device_function(m_vk_device, vkCmdSetStencilTestEnableEXT, "vkCmdSetStencilTestEnableEXT");
    load_device_function(m_vk_device, vkCmdSetStencilOpEXT, "vkCmdSetStencilOpEXT");
  }
  load_device_function(m_vk_device, vkCmdSetStencilWriteMask, "vkCmdSetStencilWriteMask");
  load_device_function(m_vk_device, vkCmdSetStencilCompareMask, "vkCmdSetStencilCompareMask");

  if (!m_headless && !vkSetHdrMetadataEXT && has_device_extension(this, VK_EXT_HDR_METADATA_EXTENSION_NAME))
    vkSetHdrMetadataEXT = reinterpret_cast<PFN_vkSetHdrMetadataEXT>(vkGetDeviceProcAddr(m_vk_device, "vkSetHdrMetadataEXT"));

  if (w() < 1 || h() < 1) {
    fprintf(stderr, "Invalid window size: w=%d, h=%d\n", w(), h());
    driver->destroy_surface();
    return;
  }

  if (m_cmd_pool) wait_device();  // a retried set-up reuses the pool, starting its frames afresh
  if (!fl_vk_reset_command_pool(this)) {
    fail_setup(this);
    return;
  }

  driver->prepare();
  if (!driver->buffers_ready()) {
    fprintf(stderr, "prepare() failed\n");
    wait_device();
    driver->destroy_resources();
    driver->destroy_surface();
    m_swapchain_needs_recreation = true;
    return;
  }

  if (!fl_vk_count_swapchain_images(this)) {
    fail_setup(this);
    return;
  }

  if (!fl_vk_create_frame_objects(this, "vkCreateSemaphore failed: %s\n")) {
    shutdown_vulkan();
    return;
  }
  m_current_frame = 0;
}

// ---- tear-down -----------------------------------------------------------------

void Fl_Vk_Window::shutdown_vulkan() {
  fl_vk_cancel_redraw(this);
  if (!m_vk_device) return;

  wait_device();

  m_frame_stage = FRAME_IDLE;
  m_in_render_pass = false;
  for (FrameData& f : m_frames) {
    if (f.cmd) {
      const VkResult r = vkResetCommandBuffer(f.cmd, 0);
      if (r != VK_SUCCESS)
        fprintf(stderr, "vkResetCommandBuffer failed for frame %p: %s\n", static_cast<void*>(&f), string_VkResult(r));
      vkFreeCommandBuffers(m_vk_device, m_cmd_pool, 1, &f.cmd);
      f.cmd = VK_NULL_HANDLE;
    }
    if (f.imageAcquired) {
      vkDestroySemaphore(m_vk_device, f.imageAcquired, nullptr);
      f.imageAcquired = VK_NULL_HANDLE;
    }
    if (f.fence) {
      const VkResult r = vkWaitForFences(m_vk_device, 1, &f.fence, VK_TRUE, UINT64_MAX);
      if (r != VK_SUCCESS)
        fprintf(stderr, "vkWaitForFences failed for frame %p: %s\n", static_cast<void*>(&f), string_VkResult(r));
      vkDestroyFence(m_vk_device, f.fence, nullptr);
      f.fence = VK_NULL_HANDLE;
    }
  }

  if (m_cmd_pool) {
    vkDestroyCommandPool(m_vk_device, m_cmd_pool, nullptr);
    m_cmd_pool = VK_NULL_HANDLE;
  }

  if (pVkWindowDriver) {
    pVkWindowDriver->destroy_resources();
    pVkWindowDriver->destroy_surface();
  }

  if (m_pipeline_cache) {
    vkDestroyPipelineCache(m_vk_device, m_pipeline_cache, nullptr);
    m_pipeline_cache = VK_NULL_HANDLE;
  }

  if (m_video_queue_guard && m_video_queue_guard != m_queue_guard) delete m_video_queue_guard;
  m_video_queue_guard = nullptr;
  m_swapchain = VK_NULL_HANDLE;

  if (m_instance && g_active_vulkan_windows == 0) {
    // The last live window: the process-wide objects go with it.
    delete m_queue;
    m_queue = nullptr;
    vmaDestroyAllocator(m_allocator);
    m_allocator = VK_NULL_HANDLE;
    if (m_device) vkDestroyDevice(m_device, nullptr);
    m_device = VK_NULL_HANDLE;
    if (m_debug_messenger && vkpaneDestroyDebugUtilsMessengerEXT) {
      vkpaneDestroyDebugUtilsMessengerEXT(m_instance, m_debug_messenger, nullptr);
      m_debug_messenger = VK_NULL_HANDLE;
    }
    vkDestroyInstance(m_instance, nullptr);
    m_instance = VK_NULL_HANDLE;
  }
}

// Also called by the owner on a window that draws: what goes may still be in use
// by a frame in flight, so those frames finish first. The next frame finds the
// render pass gone and rebuilds, which makes the objects again.
void Fl_Vk_Window::destroy_common_resources() {
  if (m_vk_device) {
    for (const FrameData& f : m_frames)
      if (f.fence && vkGetFenceStatus(m_vk_device, f.fence) == VK_NOT_READY)
        vkWaitForFences(m_vk_device, 1, &f.fence, VK_TRUE, UINT64_MAX);
  }
  destroy();
  if (m_pipeline) {
    vkDestroyPipeline(m_vk_device, m_pipeline, nullptr);
    m_pipeline = VK_NULL_HANDLE;
  }
  if (m_renderPass) {
    vkDestroyRenderPass(m_vk_device, m_renderPass, nullptr);
    m_renderPass = VK_NULL_HANDLE;
  }
  m_depth_layout = VK_IMAGE_LAYOUT_UNDEFINED;
}

// ---- idle waits ------------------------------------------------------------------

void Fl_Vk_Window::wait_device() {
  if (!m_vk_device) return;
  std::lock_guard<std::mutex> lock(m_queue_guard->mutex);
  vk_check_result(vkDeviceWaitIdle(m_vk_device), __FILE__, __LINE__);
}

void Fl_Vk_Window::wait_queue() {
  if (!m_queue_guard || !m_queue_guard->queue) return;
  std::lock_guard<std::mutex> lock(m_queue_guard->mutex);
  vk_check_result(vkQueueWaitIdle(m_queue_guard->queue), __FILE__, __LINE__);
}

// ---- off-screen render -----------------------------------------------------------

void Fl_Vk_Window::render_offscreen() {
  if (!pVkWindowDriver) pVkWindowDriver = create_driver();
  Fl_Vk_Window_Driver* driver = pVkWindowDriver;
  if (!driver->is_headless()) return;  // only headless windows render here

  if (pixel_w() < 1 || pixel_h() < 1) return;

  if (!driver->buffers_ready()) {
    init_vulkan();
    if (!driver->buffers_ready()) {
      fprintf(stderr, "%s Headless Vulkan initialization failed\n", log_label());
      return;
    }
  }

  if (!vk_draw_begin()) return;
  draw();
  vk_draw_end();
  swap_buffers();

  wait_queue();  // the frame is done when this returns, so it can be read back

  if (!m_swapchain_needs_recreation) clear_damage();
}
