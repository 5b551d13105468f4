//
// Whether a size fits what a device can make (not public). The checks make no
// Vulkan call, so that they can be tried against made-up limits; only
// fl_vk_memory_limits() asks the device.
//
// Each check returns an empty text when the size fits, else why it does not,
// naming the size and the limit: the callers refuse the size before Vulkan
// sees it, since most drivers do not check and some crash.
//

#ifndef Fl_Vk_Limits_H
#define Fl_Vk_Limits_H

#include <vulkan/vulkan.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

inline std::string fl_vk_limit_text(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string fl_vk_limit_text(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// An image of this type and extent with one mip level and one layer: no side
// 0, the sides a type lacks 1, each side within the device's dimension limit
// for the type.
inline std::string fl_vk_image_size_problem(VkImageType type, VkExtent3D e, const VkPhysicalDeviceLimits& limits) {
  if (e.width == 0 || e.height == 0 || e.depth == 0)
    return fl_vk_limit_text("Image size %ux%ux%u is empty", e.width, e.height, e.depth);
  const char* name = "maxImageDimension3D";
  uint32_t limit = limits.maxImageDimension3D;
  if (type == VK_IMAGE_TYPE_1D) {
    name = "maxImageDimension1D";
    limit = limits.maxImageDimension1D;
    if (e.height != 1 || e.depth != 1)
      return fl_vk_limit_text("Image size %ux%ux%u is not one row: a 1D image is 1 high and 1 deep", e.width,
                              e.height, e.depth);
  } else if (type == VK_IMAGE_TYPE_2D) {
    name = "maxImageDimension2D";
    limit = limits.maxImageDimension2D;
    if (e.depth != 1)
      return fl_vk_limit_text("Image size %ux%ux%u is not flat: a 2D image is 1 deep", e.width, e.height, e.depth);
  }
  if (e.width > limit || e.height > limit || e.depth > limit)
    return fl_vk_limit_text("Image size %ux%ux%u exceeds the device's %s of %u", e.width, e.height, e.depth, name,
                            limit);
  return {};
}

// A framebuffer (and the 2D image behind it) of this size.
inline std::string fl_vk_framebuffer_size_problem(uint32_t w, uint32_t h, const VkPhysicalDeviceLimits& limits) {
  const std::string image = fl_vk_image_size_problem(VK_IMAGE_TYPE_2D, {w, h, 1}, limits);
  if (!image.empty()) return image;
  if (w > limits.maxFramebufferWidth)
    return fl_vk_limit_text("Framebuffer size %ux%u exceeds the device's maxFramebufferWidth of %u", w, h,
                            limits.maxFramebufferWidth);
  if (h > limits.maxFramebufferHeight)
    return fl_vk_limit_text("Framebuffer size %ux%u exceeds the device's maxFramebufferHeight of %u", w, h,
                            limits.maxFramebufferHeight);
  return {};
}

// The size of the largest heap behind a memory type of the mask that has every
// required flag; 0 when no type qualifies.
inline VkDeviceSize fl_vk_largest_heap(const VkPhysicalDeviceMemoryProperties& props, uint32_t type_bits,
                                       VkMemoryPropertyFlags required) {
  VkDeviceSize largest = 0;
  for (uint32_t i = 0; i < props.memoryTypeCount && i < VK_MAX_MEMORY_TYPES; ++i) {
    const VkMemoryType& t = props.memoryTypes[i];
    if (!(type_bits & (1u << i)) || (t.propertyFlags & required) != required) continue;
    if (t.heapIndex < props.memoryHeapCount && props.memoryHeaps[t.heapIndex].size > largest)
      largest = props.memoryHeaps[t.heapIndex].size;
  }
  return largest;
}

// Limits on a single allocation and a single buffer beyond the heaps; the
// largest value when the device does not say.
struct Fl_Vk_Memory_Limits {
  VkDeviceSize max_allocation = UINT64_MAX;  // maxMemoryAllocationSize
  VkDeviceSize max_buffer = UINT64_MAX;      // maxBufferSize
};

// The device's limits on one allocation and one buffer, where its version
// tells them (the only Vulkan calls here).
inline Fl_Vk_Memory_Limits fl_vk_memory_limits(VkPhysicalDevice gpu) {
  Fl_Vk_Memory_Limits limits;
  VkPhysicalDeviceProperties props;
  vkGetPhysicalDeviceProperties(gpu, &props);
  if (props.apiVersion < VK_API_VERSION_1_1) return limits;
  VkPhysicalDeviceMaintenance4Properties m4 = {};
  m4.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_4_PROPERTIES;
  VkPhysicalDeviceMaintenance3Properties m3 = {};
  m3.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES;
  const bool has_m4 = props.apiVersion >= VK_API_VERSION_1_3;
  if (has_m4) m3.pNext = &m4;
  VkPhysicalDeviceProperties2 props2 = {};
  props2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
  props2.pNext = &m3;
  vkGetPhysicalDeviceProperties2(gpu, &props2);
  limits.max_allocation = m3.maxMemoryAllocationSize;
  if (has_m4) limits.max_buffer = m4.maxBufferSize;
  return limits;
}

// One allocation of `size` bytes for `what` ("Buffer", "Image memory") from a
// heap of `heap` bytes (the heap of its memory type, or before the type is
// known, the largest that would do).
inline std::string fl_vk_allocation_problem(const char* what, VkDeviceSize size, VkDeviceSize heap,
                                            const Fl_Vk_Memory_Limits& limits) {
  if (size == 0) return fl_vk_limit_text("%s size is zero", what);
  if (size > heap)
    return fl_vk_limit_text("%s of %" PRIu64 " bytes exceeds the memory heap of %" PRIu64 " bytes", what,
                            uint64_t(size), uint64_t(heap));
  if (size > limits.max_allocation)
    return fl_vk_limit_text("%s of %" PRIu64 " bytes exceeds the device's maxMemoryAllocationSize of %" PRIu64,
                            what, uint64_t(size), uint64_t(limits.max_allocation));
  return {};
}

// A buffer of `size` bytes whose memory comes from a heap of `heap` bytes.
inline std::string fl_vk_buffer_size_problem(VkDeviceSize size, VkDeviceSize heap, const Fl_Vk_Memory_Limits& limits) {
  if (size > limits.max_buffer)
    return fl_vk_limit_text("Buffer of %" PRIu64 " bytes exceeds the device's maxBufferSize of %" PRIu64,
                            uint64_t(size), uint64_t(limits.max_buffer));
  return fl_vk_allocation_problem("Buffer", size, heap, limits);
}

// The bytes of width x height x depth texels of size_of_format x component_size
// bytes each, in `bytes`; false when the product does not fit in 64 bits.
inline bool fl_vk_texel_bytes(uint32_t width, uint32_t height, uint32_t depth, uint16_t size_of_format,
                              uint16_t component_size, VkDeviceSize& bytes) {
  uint64_t n = width;
  for (uint64_t factor : {uint64_t(height), uint64_t(depth), uint64_t(size_of_format), uint64_t(component_size)})
    if (__builtin_mul_overflow(n, factor, &n)) return false;
  bytes = n;
  return true;
}

#endif
