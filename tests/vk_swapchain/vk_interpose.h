// Test control over a few Vulkan entry points. A test program that links
// vk_interpose.cpp replaces the loader's versions of these for every call that
// vkpane makes; each forwards to the loader unless a test queued a result.

#ifndef vk_interpose_h
#define vk_interpose_h

#include <vulkan/vulkan.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace interpose {

struct State {
  // Results handed out instead of calling the loader, one per call, oldest first.
  std::deque<VkResult> acquire;           // vkAcquireNextImageKHR (the loader is not called)
  std::deque<VkResult> present;           // vkQueuePresentKHR (the image is presented, the result replaced)
  std::deque<VkResult> frame_fence_wait;  // vkWaitForFences with a finite time limit (not called)
  std::deque<VkExtent2D> surface_extent;  // current extent reported by the capabilities query
  bool minimised = false;                 // while set, every capabilities query reports a 0 x 0 extent
  bool window_chooses_zero = false;       // while set, the window chooses the extent (0xFFFFFFFF) within 0 x 0
  std::deque<VkResult> create_swapchain;  // vkCreateSwapchainKHR (not called)
  std::deque<VkResult> create_depth_image;  // vkCreateImage of depth/stencil images (not called)
  std::deque<VkResult> create_fence;        // vkCreateFence (not called)
  std::vector<VkFormat> unrenderable;       // formats reported without optimal-tiling features

  // Calls seen.
  int acquires = 0;
  std::vector<VkResult> acquire_results;  // what the loader answered, in order
  int presents = 0;
  int submits = 0;
  int swapchains_created = 0;
  int swapchains_destroyed = 0;
  int command_pools_created = 0;
  int command_pools_destroyed = 0;

  // When set: for each call named in the log, whether this mutex was held at the time.
  std::mutex* guard = nullptr;
  std::vector<std::pair<std::string, bool>> guard_log;

  int live_swapchains() const { return swapchains_created - swapchains_destroyed; }
};

State& state();
void reset();

}  // namespace interpose

#endif
