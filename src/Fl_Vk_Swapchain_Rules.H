//
// Rules that shape a swapchain and its depth image, free of any Vulkan call so
// that they can be checked against made-up surface capabilities.
//

#ifndef Fl_Vk_Swapchain_Rules_H
#define Fl_Vk_Swapchain_Rules_H

#include <vulkan/vulkan.h>

#include <cstdint>
#include <functional>
#include <vector>

// The surface's current extent, or, when the surface lets the swapchain decide
// (current width 0xFFFFFFFF), the window's pixel size clamped to the allowed range.
VkExtent2D fl_vk_swapchain_extent(const VkSurfaceCapabilitiesKHR& caps, uint32_t pixel_w, uint32_t pixel_h);

// With a buffer scale of 2 or more, each side becomes a multiple of the scale (at
// least the scale itself) and then no more than the maximum image extent.
VkExtent2D fl_vk_scaled_extent(VkExtent2D extent, int scale, VkExtent2D max_extent);

// The size a swapchain would get: the two rules above, the surface's maximum as the
// limit of the scaled size. A side of 0 stays 0: the surface has no size to draw.
VkExtent2D fl_vk_surface_size(const VkSurfaceCapabilitiesKHR& caps, uint32_t pixel_w, uint32_t pixel_h, int scale);

// What bounds the images a window draws into: the device's limits, and the largest
// extent of the swapchain's format and of the depth format (vkGetPhysicalDeviceImageFormatProperties).
struct Fl_Vk_Size_Limits {
  uint32_t max_image_dimension_2d;
  uint32_t max_framebuffer_width, max_framebuffer_height;
  VkExtent2D color_max;
  bool depth;            // false: no depth image, depth_max does not count
  VkExtent2D depth_max;
};

// The largest extent within every one of the limits.
VkExtent2D fl_vk_drawable_extent(const Fl_Vk_Size_Limits& limits);

// Why a swapchain cannot be built at a size now, or that it can.
enum Fl_Vk_Size_Wait { FL_VK_SIZE_FITS, FL_VK_SIZE_NONE, FL_VK_SIZE_TOO_LARGE };

// FL_VK_SIZE_NONE for a side of 0, FL_VK_SIZE_TOO_LARGE for a side beyond the limits.
Fl_Vk_Size_Wait fl_vk_size_wait(VkExtent2D extent, const Fl_Vk_Size_Limits& limits);

// Mailbox for a swap interval of 0 when the surface offers it; FIFO otherwise.
VkPresentModeKHR fl_vk_present_mode(int swap_interval, const std::vector<VkPresentModeKHR>& offered);

// The surface's minimum, one more for mailbox, at least 3, no more than a non-zero maximum.
uint32_t fl_vk_swapchain_image_count(const VkSurfaceCapabilitiesKHR& caps, VkPresentModeKHR mode);

// The first supported of opaque, inherit, pre-multiplied, post-multiplied; opaque when none is.
VkCompositeAlphaFlagBitsKHR fl_vk_composite_alpha(VkCompositeAlphaFlagsKHR supported);

// True when the display-mode bits ask for a depth or stencil attachment (depth 16, stencil 32).
bool fl_vk_mode_wants_depth(int mode);

// Depth formats for the mode bits, the preferred one first; empty when no depth is wanted.
std::vector<VkFormat> fl_vk_depth_format_candidates(int mode);

// The first candidate that can_attach accepts; VK_FORMAT_UNDEFINED when none does.
VkFormat fl_vk_choose_depth_format(int mode, const std::function<bool(VkFormat)>& can_attach);

// The aspects a depth/stencil format holds (views and barriers must name all of them).
VkImageAspectFlags fl_vk_depth_aspect(VkFormat format);

#endif
