// Fault injection: this test program defines some Vulkan entry points itself, so
// vkpane's calls through the loader land here first. Each forwards to the loader
// unless it is armed to fail.
#pragma once

#include <vulkan/vulkan.h>

#include <string>
#include <vector>

namespace intercept {

// Name of the entry point that fails ("" for none) and the result it returns.
extern std::string fail;
extern VkResult fail_result;

// What the wrapped entry points saw since the last reset().
extern std::vector<VkDeviceSize> buffer_sizes;       // vkCreateBuffer
extern int destroyed_buffers;                        // vkDestroyBuffer
extern int allocated_memories;                       // vkAllocateMemory that succeeded
extern int freed_memories;                           // vkFreeMemory
extern int submits;                                  // vkQueueSubmit
extern std::vector<VkImageViewType> view_types;      // vkCreateImageView
extern std::vector<VkImageMemoryBarrier> barriers;   // vkCmdPipelineBarrier
extern std::vector<VkPipelineStageFlags> barrier_stages;  // src, dst per call

void reset();

// The calls of createBuffer() that can fail, with the message it throws for each.
struct Buffer_Failure {
  const char* entry;
  const char* message;
};
inline constexpr Buffer_Failure kBufferFailures[] = {
    {"vkCreateBuffer", "Failed to create buffer"},
    {"vkAllocateMemory", "Failed to allocate buffer memory"},
    {"vkBindBufferMemory", "Failed to bind buffer memory"},
};

}  // namespace intercept
