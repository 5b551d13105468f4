//
// A small device-memory allocator: one dedicated allocation per image.
//

#include <FL/Fl_Vk_Allocator.H>

#include "src/Fl_Vk_Limits.H"

#include <new>

// Gives each image a VkDeviceMemory of its own, bound at offset 0. vmaCreateAllocator() caches the
// device's memory properties and limits; vmaCreateImage() uses them to choose a memory type and
// refuse oversized requests, then allocates and binds. A step that fails undoes the earlier ones,
// so the caller gets both handles or neither. Images go back through vmaDestroyImage() with the
// allocator that made them, because it supplies the device and callbacks, and so it must outlive
// them.
struct VmaAllocator_T {
  VkPhysicalDevice physical_device;
  VkDevice device;
  // Only the pointer is kept, so the caller's callback table must stay valid as long as the
  // allocator is used.
  const VkAllocationCallbacks* callbacks;
  VkPhysicalDeviceMemoryProperties memory;
  bool dedicated_info;  // the device knows the dedicated-allocation record (Vulkan 1.1)
  Fl_Vk_Memory_Limits limits;
};

// The record of one image's memory. It doesn't hold the image handle, which is why
// vmaDestroyImage() takes both.
struct VmaAllocation_T {
  VkDeviceMemory memory;
  VkDeviceSize size;
  uint32_t memory_type;
  void* user_data;
};

static bool has_flags(VkMemoryPropertyFlags have, VkMemoryPropertyFlags want) { return (have & want) == want; }

// Returns the first allowed type with all required and preferred flags, else the first with the
// required ones, else UINT32_MAX. For GPU_TO_CPU, take type 0 as device-local, type 1 as
// host-visible and type 2 as host-visible and cached: type 0 is skipped, type 1 becomes the
// fallback and 2 is returned. Without type 2 the answer is 1.
uint32_t fl_vk_choose_memory_type(const VkPhysicalDeviceMemoryProperties& props, uint32_t type_bits,
                                  const VmaAllocationCreateInfo& info) {
  if (type_bits == 0) type_bits = ~0u;
  // The usage only adds to the caller's own flags; it never removes one.
  VkMemoryPropertyFlags required = info.requiredFlags;
  VkMemoryPropertyFlags preferred = info.preferredFlags;
  switch (info.usage) {
    case VMA_MEMORY_USAGE_GPU_ONLY:
    case VMA_MEMORY_USAGE_AUTO:
    case VMA_MEMORY_USAGE_AUTO_PREFER_DEVICE:
    case VMA_MEMORY_USAGE_UNKNOWN:
      preferred |= VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
      break;
    case VMA_MEMORY_USAGE_CPU_ONLY:
      required |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
      break;
    case VMA_MEMORY_USAGE_CPU_TO_GPU:
      required |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
      preferred |= VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
      break;
    case VMA_MEMORY_USAGE_GPU_TO_CPU:
      required |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
      preferred |= VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
      break;
    default:
      break;
  }
  uint32_t fallback = UINT32_MAX;
  // The mask has 32 bits, and shifting 1u by 32 or more would be undefined.
  for (uint32_t i = 0; i < props.memoryTypeCount && i < 32; ++i) {
    if (!(type_bits & (1u << i))) continue;
    VkMemoryPropertyFlags flags = props.memoryTypes[i].propertyFlags;
    if (!has_flags(flags, required)) continue;
    if (has_flags(flags, preferred)) return i;
    if (fallback == UINT32_MAX) fallback = i;
  }
  return fallback;
}

VkResult vmaCreateAllocator(const VmaAllocatorCreateInfo* pCreateInfo, VmaAllocator* pAllocator) {
  if (!pCreateInfo || !pAllocator) return VK_ERROR_INITIALIZATION_FAILED;
  *pAllocator = VK_NULL_HANDLE;
  if (!pCreateInfo->physicalDevice || !pCreateInfo->device) return VK_ERROR_INITIALIZATION_FAILED;
  // The nothrow form lets a failed allocation come back as a VkResult instead of an exception.
  VmaAllocator_T* a = new (std::nothrow) VmaAllocator_T;
  if (!a) return VK_ERROR_OUT_OF_HOST_MEMORY;
  a->physical_device = pCreateInfo->physicalDevice;
  a->device = pCreateInfo->device;
  a->callbacks = pCreateInfo->pAllocationCallbacks;
  vkGetPhysicalDeviceMemoryProperties(a->physical_device, &a->memory);
  VkPhysicalDeviceProperties props;
  vkGetPhysicalDeviceProperties(a->physical_device, &props);
  a->dedicated_info = props.apiVersion >= VK_API_VERSION_1_1;
  a->limits = fl_vk_memory_limits(a->physical_device);
  *pAllocator = a;
  return VK_SUCCESS;
}

// Frees only the record. The VkDevice belongs to the caller, and images still alive are not
// tracked or released here. Null is accepted.
void vmaDestroyAllocator(VmaAllocator allocator) { delete allocator; }

VkResult vmaCreateImage(VmaAllocator allocator, const VkImageCreateInfo* pImageCreateInfo,
                        const VmaAllocationCreateInfo* pAllocationCreateInfo, VkImage* pImage,
                        VmaAllocation* pAllocation, VmaAllocationInfo* pAllocationInfo) {
  // Both outputs are cleared before the arguments are checked, so every failure leaves null
  // handles in whichever outputs were given.
  if (pImage) *pImage = VK_NULL_HANDLE;
  if (pAllocation) *pAllocation = VK_NULL_HANDLE;
  if (!allocator || !pImageCreateInfo || !pAllocationCreateInfo || !pImage || !pAllocation)
    return VK_ERROR_INITIALIZATION_FAILED;
  // This flag forbids new device memory, and an image here cannot be made without it, so the
  // request is refused before anything is created.
  if (pAllocationCreateInfo->flags & VMA_ALLOCATION_CREATE_NEVER_ALLOCATE_BIT) return VK_ERROR_OUT_OF_DEVICE_MEMORY;

  VkDevice device = allocator->device;
  VkImage image = VK_NULL_HANDLE;
  VkResult r = vkCreateImage(device, pImageCreateInfo, allocator->callbacks, &image);
  if (r != VK_SUCCESS) return r;

  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(device, image, &req);
  uint32_t type_bits = req.memoryTypeBits;
  // The caller's mask can only narrow what the image allows; zero means no restriction.
  if (pAllocationCreateInfo->memoryTypeBits) type_bits &= pAllocationCreateInfo->memoryTypeBits;
  uint32_t type = fl_vk_choose_memory_type(allocator->memory, type_bits, *pAllocationCreateInfo);
  if (type == UINT32_MAX) {
    vkDestroyImage(device, image, allocator->callbacks);
    return VK_ERROR_FEATURE_NOT_PRESENT;
  }

  // More than the heap holds is not a valid request: the answer drivers give is
  // this one, without being asked.
  const VkDeviceSize heap = fl_vk_largest_heap(allocator->memory, 1u << type, 0);
  // An empty text means the size is acceptable. The image already exists at this point because its
  // memory size is known only after creation.
  if (!fl_vk_allocation_problem("Image memory", req.size, heap, allocator->limits).empty()) {
    vkDestroyImage(device, image, allocator->callbacks);
    return VK_ERROR_OUT_OF_DEVICE_MEMORY;
  }

  VkMemoryDedicatedAllocateInfo dedicated = {};
  dedicated.sType = VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO;
  // Ties the memory to this one image, which is why binding at offset 0 below is the only
  // placement needed.
  dedicated.image = image;
  VkMemoryAllocateInfo alloc = {};
  alloc.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  alloc.pNext = allocator->dedicated_info ? &dedicated : nullptr;
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = type;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  r = vkAllocateMemory(device, &alloc, allocator->callbacks, &memory);
  if (r != VK_SUCCESS) {
    vkDestroyImage(device, image, allocator->callbacks);
    return r;
  }
  r = vkBindImageMemory(device, image, memory, 0);
  if (r != VK_SUCCESS) {
    vkFreeMemory(device, memory, allocator->callbacks);
    vkDestroyImage(device, image, allocator->callbacks);
    return r;
  }

  // The record comes last, so a failure here has to release both the bound memory and the image.
  VmaAllocation_T* a = new (std::nothrow) VmaAllocation_T;
  if (!a) {
    vkFreeMemory(device, memory, allocator->callbacks);
    vkDestroyImage(device, image, allocator->callbacks);
    return VK_ERROR_OUT_OF_HOST_MEMORY;
  }
  a->memory = memory;
  a->size = req.size;
  a->memory_type = type;
  a->user_data = pAllocationCreateInfo->pUserData;
  *pImage = image;
  *pAllocation = a;
  if (pAllocationInfo) vmaGetAllocationInfo(allocator, a, pAllocationInfo);
  return VK_SUCCESS;
}

// Either handle may be null and is then skipped. The image is destroyed first, so that it never
// refers to memory already freed.
void vmaDestroyImage(VmaAllocator allocator, VkImage image, VmaAllocation allocation) {
  if (!allocator) return;
  if (image) vkDestroyImage(allocator->device, image, allocator->callbacks);
  if (allocation) {
    vkFreeMemory(allocator->device, allocation->memory, allocator->callbacks);
    delete allocation;
  }
}

// A null allocation yields an all-zero info, not an error. The allocator argument is unused, since
// the allocation record holds everything reported.
void vmaGetAllocationInfo(VmaAllocator, VmaAllocation allocation, VmaAllocationInfo* info) {
  if (!info) return;
  *info = {};
  if (!allocation) return;
  info->memoryType = allocation->memory_type;
  info->deviceMemory = allocation->memory;
  info->offset = 0;
  info->size = allocation->size;
  info->pUserData = allocation->user_data;
}
