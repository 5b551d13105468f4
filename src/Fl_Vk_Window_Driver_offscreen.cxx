//
// The off-screen colour image that a headless window renders into.
//

#include <FL/Fl.H>
#include <FL/Fl_Vk_Debug.H>
#include <FL/Fl_Vk_Window.H>
#include <FL/Fl_Vk_Window_Driver.H>

#include "src/Fl_Vk_Limits.H"

#include <vulkan/vk_enum_string_helper.h>

#include <cstdio>
#include <string>

void Fl_Vk_Window_Driver::prepare_offscreen_buffers() {
  Fl_Vk_Window* win = pWindow;
  for (Fl_Vk_SwapchainBuffer& b : win->m_buffers) b.destroy(win->m_vk_device, Fl_Vk_Window::m_allocator);
  win->m_buffers.clear();
  m_swapchain_width = 0;  // the description follows the image
  m_swapchain_height = 0;
  m_swapchain_format = VK_FORMAT_UNDEFINED;

  const int width = win->pixel_w(), height = win->pixel_h();
  if (width <= 0 || height <= 0) return;
  // Past the device's limits the image and its framebuffer would be invalid
  // calls that drivers need not refuse: the set-up fails here instead.
  const std::string problem =
      fl_vk_framebuffer_size_problem(uint32_t(width), uint32_t(height), win->m_gpu_props.limits);
  if (!problem.empty()) {
    Fl::fatal("Off-screen image of %dx%d pixels: %s\n", width, height, problem.c_str(),
              "Headless Initialization Failure");
    return;
  }
  win->m_pixel_w = width;
  win->m_pixel_h = height;

  win->m_buffers.resize(1);
  Fl_Vk_SwapchainBuffer& b = win->m_buffers[0];

  VkImageCreateInfo image = {};
  image.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
  image.imageType = VK_IMAGE_TYPE_2D;
  image.format = win->m_format;
  image.extent = {uint32_t(width), uint32_t(height), 1};
  image.mipLevels = 1;
  image.arrayLayers = 1;
  image.samples = VK_SAMPLE_COUNT_1_BIT;
  image.tiling = VK_IMAGE_TILING_OPTIMAL;
  image.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  image.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  image.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;

  VmaAllocationCreateInfo alloc = {};
  alloc.usage = VMA_MEMORY_USAGE_GPU_ONLY;

  const VkResult result =
      vmaCreateImage(Fl_Vk_Window::m_allocator, &image, &alloc, &b.image, &b.allocation, nullptr);
  if (result != VK_SUCCESS) {
    fprintf(stderr, "vmaCreateImage (offscreen buffer) failed: %s\n", string_VkResult(result));
    win->m_buffers.clear();
    return;
  }

  VkImageViewCreateInfo view = {};
  view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
  view.image = b.image;
  view.viewType = VK_IMAGE_VIEW_TYPE_2D;
  view.format = win->m_format;
  view.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                     VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};
  view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vk_check_result(vkCreateImageView(win->m_vk_device, &view, nullptr, &b.view), __FILE__, __LINE__);

  VkSemaphoreCreateInfo semaphore = {};
  semaphore.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
  vk_check_result(vkCreateSemaphore(win->m_vk_device, &semaphore, nullptr, &b.semaphore), __FILE__,
                  __LINE__);

  b.width = uint32_t(width);
  b.height = uint32_t(height);
  // The description of the image: the read-back sizes its texels by it, since
  // m_format may be chosen anew before the next rebuild.
  m_swapchain_width = b.width;
  m_swapchain_height = b.height;
  m_swapchain_format = win->m_format;
  m_swapchain_color_space = win->m_color_space;
}
