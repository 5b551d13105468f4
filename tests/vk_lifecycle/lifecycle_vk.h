// What the window layer asks of Vulkan over a window's life. The test program
// defines the Vulkan entry points below itself, so vkpane's calls reach these
// first; each one notes the call and forwards to the loader unless a test queued
// a failure for it.

#ifndef lifecycle_vk_h
#define lifecycle_vk_h

#include <vulkan/vulkan.h>

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lc {

struct State {
  // Calls in order, by short name ("surface", "~surface", "device", ...), while `recording`.
  bool recording = false;
  std::vector<std::string> events;
  bool allocator_seen = false;

  // Failures handed out instead of calling the loader, one per call, oldest first.
  std::deque<VkResult> create_device;
  std::deque<VkResult> create_surface;
  std::deque<VkResult> create_command_pool;
  std::deque<VkResult> queue_submit;
  // The n-th swapchain image count query (1-based, counting only queries for the
  // count) answers 0 images; 0 means never.
  int zero_image_count_query = 0;
  int image_count_queries = 0;

  // Objects alive, by the calls seen.
  int surfaces = 0;
  int swapchains = 0;
  int command_pools = 0;
  int devices = 0;
  int instances = 0;

  // What was already gone when the device and the instance were destroyed.
  bool device_destroyed_after_guard = false;
  bool device_destroyed_after_allocator = false;
  bool instance_destroyed_after_device = false;

  // When set: for each queue-related or creating call, whether the process-wide
  // queue guard was held at the time (call name -> (held, free) counts).
  bool watch_guard = false;
  std::map<std::string, std::pair<int, int>> guard;
};

State& state();
void reset();

// Index of the first event named `name` at or after `from`, or -1.
int find(const std::string& name, size_t from = 0);

// The names of `wanted` that occur in the events, in the order of their first occurrence.
std::vector<std::string> first_occurrences(const std::vector<std::string>& wanted);

}  // namespace lc

#endif
