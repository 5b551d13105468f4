//
// A small device-memory allocator for vkpane's images.
//
// It offers the part of the usual vma* interface that the window layer calls
// (allocator creation, image creation and destruction, their records and flags)
// with the same names and record layouts, so that a full allocator library can
// take its place later without touching the callers. Every image gets one
// dedicated device allocation; device-local memory is preferred.
//

#ifndef Fl_Vk_Allocator_H
#define Fl_Vk_Allocator_H

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>

typedef struct VmaAllocator_T* VmaAllocator;
typedef struct VmaAllocation_T* VmaAllocation;
typedef struct VmaPool_T* VmaPool;

typedef enum VmaAllocatorCreateFlagBits {
  VMA_ALLOCATOR_CREATE_EXTERNALLY_SYNCHRONIZED_BIT = 0x00000001,
  VMA_ALLOCATOR_CREATE_FLAG_BITS_MAX_ENUM = 0x7FFFFFFF
} VmaAllocatorCreateFlagBits;
typedef VkFlags VmaAllocatorCreateFlags;

typedef enum VmaMemoryUsage {
  VMA_MEMORY_USAGE_UNKNOWN = 0,
  VMA_MEMORY_USAGE_GPU_ONLY = 1,
  VMA_MEMORY_USAGE_CPU_ONLY = 2,
  VMA_MEMORY_USAGE_CPU_TO_GPU = 3,
  VMA_MEMORY_USAGE_GPU_TO_CPU = 4,
  VMA_MEMORY_USAGE_CPU_COPY = 5,
  VMA_MEMORY_USAGE_GPU_LAZILY_ALLOCATED = 6,
  VMA_MEMORY_USAGE_AUTO = 7,
  VMA_MEMORY_USAGE_AUTO_PREFER_DEVICE = 8,
  VMA_MEMORY_USAGE_AUTO_PREFER_HOST = 9,
  VMA_MEMORY_USAGE_MAX_ENUM = 0x7FFFFFFF
} VmaMemoryUsage;

typedef enum VmaAllocationCreateFlagBits {
  VMA_ALLOCATION_CREATE_DEDICATED_MEMORY_BIT = 0x00000001,
  VMA_ALLOCATION_CREATE_NEVER_ALLOCATE_BIT = 0x00000002,
  VMA_ALLOCATION_CREATE_MAPPED_BIT = 0x00000004,
  VMA_ALLOCATION_CREATE_FLAG_BITS_MAX_ENUM = 0x7FFFFFFF
} VmaAllocationCreateFlagBits;
typedef VkFlags VmaAllocationCreateFlags;

// Accepted for compatibility; this allocator calls the loader's entry points itself.
typedef struct VmaVulkanFunctions VmaVulkanFunctions;
typedef struct VmaDeviceMemoryCallbacks VmaDeviceMemoryCallbacks;

typedef struct VmaAllocatorCreateInfo {
  VmaAllocatorCreateFlags flags;
  VkPhysicalDevice physicalDevice;
  VkDevice device;
  VkDeviceSize preferredLargeHeapBlockSize;                // 0: default
  const VkAllocationCallbacks* pAllocationCallbacks;
  const VmaDeviceMemoryCallbacks* pDeviceMemoryCallbacks;
  const VkDeviceSize* pHeapSizeLimit;
  const VmaVulkanFunctions* pVulkanFunctions;
  VkInstance instance;
  uint32_t vulkanApiVersion;                               // 0: Vulkan 1.0
  const VkExternalMemoryHandleTypeFlagsKHR* pTypeExternalMemoryHandleTypes;
} VmaAllocatorCreateInfo;

typedef struct VmaAllocationCreateInfo {
  VmaAllocationCreateFlags flags;
  VmaMemoryUsage usage;
  VkMemoryPropertyFlags requiredFlags;
  VkMemoryPropertyFlags preferredFlags;
  uint32_t memoryTypeBits;                                 // 0: any type
  VmaPool pool;                                            // must be null here
  void* pUserData;
  float priority;
} VmaAllocationCreateInfo;

typedef struct VmaAllocationInfo {
  uint32_t memoryType;
  VkDeviceMemory deviceMemory;
  VkDeviceSize offset;
  VkDeviceSize size;
  void* pMappedData;
  void* pUserData;
  const char* pName;
} VmaAllocationInfo;

VkResult vmaCreateAllocator(const VmaAllocatorCreateInfo* pCreateInfo, VmaAllocator* pAllocator);

// A null allocator is accepted and does nothing.
void vmaDestroyAllocator(VmaAllocator allocator);

// Creates the image, allocates one dedicated block for it and binds it. On failure
// nothing is left behind and both outputs are null.
VkResult vmaCreateImage(VmaAllocator allocator, const VkImageCreateInfo* pImageCreateInfo,
                        const VmaAllocationCreateInfo* pAllocationCreateInfo, VkImage* pImage,
                        VmaAllocation* pAllocation, VmaAllocationInfo* pAllocationInfo);

// Destroys the image (when not null) and frees its allocation (when not null).
void vmaDestroyImage(VmaAllocator allocator, VkImage image, VmaAllocation allocation);

// Fills the description of a live allocation.
void vmaGetAllocationInfo(VmaAllocator allocator, VmaAllocation allocation, VmaAllocationInfo* pAllocationInfo);

// The choice of memory type, exposed so it can be checked against made-up
// memory properties: the lowest type allowed by type_bits (0 meaning all) that has
// every required flag, preferring, in this order, types with every preferred flag
// and, for GPU-only usage, device-local ones. UINT32_MAX when no type qualifies.
uint32_t fl_vk_choose_memory_type(const VkPhysicalDeviceMemoryProperties& props, uint32_t type_bits,
                                  const VmaAllocationCreateInfo& info);

#endif
