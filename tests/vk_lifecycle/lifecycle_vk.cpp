/*
 * Stands in front of Vulkan entry points under their own names, so that tests can watch and
 * disturb what the window code does. A typical wrapper notes the call, may return a failure queued
 * by the test, and otherwise forwards to the real function, keeping a count of live objects for
 * some types. Everything observed or injected sits in the one object behind lc::state(). A test
 * calls lc::reset() first, sets its switches and queues, runs windows, then reads the events,
 * counts and flags.
 */
#include "lifecycle_vk.h"

#include <FL/Fl_Vk_Window.H>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <mutex>

namespace lc {

// Built on first use, so it exists however early the first wrapped call comes.
State& state() {
  static State s;
  return s;
}

// Assigns in place, so references from state() stay valid. Failures still queued are dropped and
// the live counts start over, so call it while no counted object is alive: a device made before
// the reset and destroyed after it would leave devices at -1.
void reset() { state() = State(); }

// Index of the first match at or after `from`, or -1. With events instance, gpus, instance,
// find("instance", 1) gives 2. When chaining searches, check each result first: -1 + 1 would start
// again from the beginning.
int find(const std::string& name, size_t from) {
  const std::vector<std::string>& e = state().events;
  for (size_t i = from; i < e.size(); ++i)
    if (e[i] == name) return static_cast<int>(i);
  return -1;
}

// The result follows the order of the events, not of `wanted`. For wanted {device, instance} and
// events instance, gpus, device, device it is {instance, device}. A name that never occurred is
// left out, so comparing the result with an expected list checks presence as well as order.
std::vector<std::string> first_occurrences(const std::vector<std::string>& wanted) {
  std::vector<std::string> seen;
  for (const std::string& e : state().events)
    if (std::find(wanted.begin(), wanted.end(), e) != wanted.end() &&
        std::find(seen.begin(), seen.end(), e) == seen.end())
      seen.push_back(e);
  return seen;
}

}  // namespace lc

namespace {

template <typename PFN>
PFN real(const char* name) {
  // RTLD_NEXT starts the search after the object holding this code. A plain lookup could find the
  // wrapper itself and recurse without end. The cast is unchecked, so PFN must be the type that
  // belongs to the name. Each wrapper keeps its result in a static and looks it up once.
  return reinterpret_cast<PFN>(dlsym(RTLD_NEXT, name));
}

// Whether the process-wide guard is held, asked from another thread (a thread
// may not try a std::mutex it may own).
void note_guard(const char* name) {
  lc::State& s = lc::state();
  // Without a guard object there is no mutex to ask about, so calls made before it exists or after
  // it is gone are not counted.
  if (!s.watch_guard || !Fl_Vk_Window::m_queue) return;
  std::mutex* m = &Fl_Vk_Window::m_queue->mutex;
  // launch::async matters: a deferred task would run on the calling thread inside get(). get()
  // also waits for the answer, so the mutex is released again before the real call goes ahead. The
  // helper thread touches the mutex and not the state.
  const bool held = std::async(std::launch::async, [m] {
                      if (!m->try_lock()) return true;
                      m->unlock();
                      return false;
                    }).get();
  // first counts calls made with the guard held, second those made without it. Two guarded calls
  // and one unguarded call give {2, 1}.
  std::pair<int, int>& count = s.guard[name];
  (held ? count.first : count.second)++;
}

void note(const char* name) {
  lc::State& s = lc::state();
  // Events need `recording`, while the guard check below depends on its own switch, so either can
  // be used alone.
  if (s.recording) {
    // The allocator is our own code, not an entry point: its creation shows as
    // "allocator" before the first call made once it exists.
    if (!s.allocator_seen && Fl_Vk_Window::m_allocator) s.events.emplace_back("allocator");
    // Refreshed at each recorded call, so an allocator destroyed and made again shows up a second
    // time if a call was recorded in between. If the allocator is made between vkCreateDevice and
    // vkCreateCommandPool, the events read device, allocator, command-pool.
    s.allocator_seen = Fl_Vk_Window::m_allocator != VK_NULL_HANDLE;
    s.events.emplace_back(name);
  }
  note_guard(name);
}

// Hands out queued results in the order they were pushed, one per call. When the queue is empty,
// *out stays untouched, so callers may read it only after a true return. A queued VK_SUCCESS would
// also replace the real call, and no object would be made.
bool take(std::deque<VkResult>& q, VkResult* out) {
  if (q.empty()) return false;
  *out = q.front();
  q.pop_front();
  return true;
}

}  // namespace

extern "C" {

VKAPI_ATTR VkResult VKAPI_CALL vkCreateInstance(const VkInstanceCreateInfo* info, const VkAllocationCallbacks* a,
                                                VkInstance* instance) {
  static auto fn = real<PFN_vkCreateInstance>("vkCreateInstance");
  note("instance");
  const VkResult r = fn(info, a, instance);
  // Failed creations are not counted, as there is nothing to destroy later.
  if (r == VK_SUCCESS) ++lc::state().instances;
  return r;
}

VKAPI_ATTR void VKAPI_CALL vkDestroyInstance(VkInstance instance, const VkAllocationCallbacks* a) {
  static auto fn = real<PFN_vkDestroyInstance>("vkDestroyInstance");
  lc::State& s = lc::state();
  // Destroying a null handle is a legal no-op in Vulkan, so it must not lower the count or leave
  // an event. The other destroy wrappers test their handle for the same reason.
  if (instance) {
    note("~instance");
    --s.instances;
    // Needs both the window code's shared handle cleared and no counted device left. It is worked
    // out before the real call and overwritten by each later instance destruction.
    s.instance_destroyed_after_device = Fl_Vk_Window::m_device == VK_NULL_HANDLE && s.devices == 0;
  }
  fn(instance, a);
}

VKAPI_ATTR VkResult VKAPI_CALL vkEnumeratePhysicalDevices(VkInstance instance, uint32_t* count,
                                                          VkPhysicalDevice* gpus) {
  static auto fn = real<PFN_vkEnumeratePhysicalDevices>("vkEnumeratePhysicalDevices");
  note("gpus");
  return fn(instance, count, gpus);
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL vkGetInstanceProcAddr(VkInstance instance, const char* name) {
  static auto fn = real<PFN_vkGetInstanceProcAddr>("vkGetInstanceProcAddr");
  // The lookup is what gets logged, not a call through the returned pointer. Repeated lookups give
  // repeated events, which first_occurrences() folds into one.
  if (std::strcmp(name, "vkCreateDebugUtilsMessengerEXT") == 0) note("debug-functions");
  // Shares its event name with the older query wrapped below, so a test sees the same step
  // whichever path is taken.
  if (std::strcmp(name, "vkGetPhysicalDeviceSurfaceFormats2KHR") == 0) note("formats");
  return fn(instance, name);
}

VKAPI_ATTR void VKAPI_CALL vkDestroySurfaceKHR(VkInstance instance, VkSurfaceKHR surface,
                                               const VkAllocationCallbacks* a) {
  static auto fn = real<PFN_vkDestroySurfaceKHR>("vkDestroySurfaceKHR");
  if (surface) {
    note("~surface");
    --lc::state().surfaces;
  }
  fn(instance, surface, a);
}

VKAPI_ATTR VkResult VKAPI_CALL vkGetPhysicalDeviceSurfaceSupportKHR(VkPhysicalDevice gpu, uint32_t family,
                                                                    VkSurfaceKHR surface, VkBool32* supported) {
  static auto fn = real<PFN_vkGetPhysicalDeviceSurfaceSupportKHR>("vkGetPhysicalDeviceSurfaceSupportKHR");
  note("queue-family");
  return fn(gpu, family, surface, supported);
}

VKAPI_ATTR VkResult VKAPI_CALL vkGetPhysicalDeviceSurfaceFormatsKHR(VkPhysicalDevice gpu, VkSurfaceKHR surface,
                                                                    uint32_t* count, VkSurfaceFormatKHR* formats) {
  static auto fn = real<PFN_vkGetPhysicalDeviceSurfaceFormatsKHR>("vkGetPhysicalDeviceSurfaceFormatsKHR");
  note("formats");
  return fn(gpu, surface, count, formats);
}

VKAPI_ATTR void VKAPI_CALL vkGetPhysicalDeviceFormatProperties(VkPhysicalDevice gpu, VkFormat format,
                                                               VkFormatProperties* props) {
  static auto fn = real<PFN_vkGetPhysicalDeviceFormatProperties>("vkGetPhysicalDeviceFormatProperties");
  note("format-properties");
  fn(gpu, format, props);
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateDevice(VkPhysicalDevice gpu, const VkDeviceCreateInfo* info,
                                              const VkAllocationCallbacks* a, VkDevice* device) {
  static auto fn = real<PFN_vkCreateDevice>("vkCreateDevice");
  lc::State& s = lc::state();
  note("device");
  VkResult injected;
  // The attempt has already been noted, so a refused creation still appears in the events. *device
  // is not written.
  if (take(s.create_device, &injected)) return injected;
  const VkResult r = fn(gpu, info, a, device);
  if (r == VK_SUCCESS) ++s.devices;
  return r;
}

VKAPI_ATTR void VKAPI_CALL vkDestroyDevice(VkDevice device, const VkAllocationCallbacks* a) {
  static auto fn = real<PFN_vkDestroyDevice>("vkDestroyDevice");
  lc::State& s = lc::state();
  if (device) {
    note("~device");
    --s.devices;
    // Both flags are sampled just before the real call. The allocator releases its memory through
    // the device, so it has to be gone by now.
    s.device_destroyed_after_guard = Fl_Vk_Window::m_queue == nullptr;
    s.device_destroyed_after_allocator = Fl_Vk_Window::m_allocator == VK_NULL_HANDLE;
  }
  fn(device, a);
}

VKAPI_ATTR void VKAPI_CALL vkGetDeviceQueue(VkDevice device, uint32_t family, uint32_t index, VkQueue* queue) {
  static auto fn = real<PFN_vkGetDeviceQueue>("vkGetDeviceQueue");
  note("queue");
  fn(device, family, index, queue);
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL vkGetDeviceProcAddr(VkDevice device, const char* name) {
  static auto fn = real<PFN_vkGetDeviceProcAddr>("vkGetDeviceProcAddr");
  // Compares the first 8 characters, the whole of the prefix: vkCmdSetViewport matches, vkCmdDraw
  // does not.
  if (std::strncmp(name, "vkCmdSet", 8) == 0) note("device-functions");
  return fn(device, name);
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateCommandPool(VkDevice device, const VkCommandPoolCreateInfo* info,
                                                   const VkAllocationCallbacks* a, VkCommandPool* pool) {
  static auto fn = real<PFN_vkCreateCommandPool>("vkCreateCommandPool");
  lc::State& s = lc::state();
  note("command-pool");
  VkResult injected;
  // The null handle keeps a later clean-up from passing on a stale pool or lowering the count for
  // one that was never made.
  if (take(s.create_command_pool, &injected)) {
    *pool = VK_NULL_HANDLE;
    return injected;
  }
  const VkResult r = fn(device, info, a, pool);
  if (r == VK_SUCCESS) ++s.command_pools;
  return r;
}

VKAPI_ATTR void VKAPI_CALL vkDestroyCommandPool(VkDevice device, VkCommandPool pool, const VkAllocationCallbacks* a) {
  static auto fn = real<PFN_vkDestroyCommandPool>("vkDestroyCommandPool");
  if (pool) {
    note("~command-pool");
    --lc::state().command_pools;
  }
  fn(device, pool, a);
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateSwapchainKHR(VkDevice device, const VkSwapchainCreateInfoKHR* info,
                                                    const VkAllocationCallbacks* a, VkSwapchainKHR* swapchain) {
  static auto fn = real<PFN_vkCreateSwapchainKHR>("vkCreateSwapchainKHR");
  note("swapchain");
  const VkResult r = fn(device, info, a, swapchain);
  // A swapchain replaced through oldSwapchain still has to be destroyed, so the count stands at 2
  // until that happens.
  if (r == VK_SUCCESS) ++lc::state().swapchains;
  return r;
}

VKAPI_ATTR void VKAPI_CALL vkDestroySwapchainKHR(VkDevice device, VkSwapchainKHR swapchain,
                                                 const VkAllocationCallbacks* a) {
  static auto fn = real<PFN_vkDestroySwapchainKHR>("vkDestroySwapchainKHR");
  if (swapchain) {
    note("~swapchain");
    --lc::state().swapchains;
  }
  fn(device, swapchain, a);
}

VKAPI_ATTR VkResult VKAPI_CALL vkGetSwapchainImagesKHR(VkDevice device, VkSwapchainKHR swapchain, uint32_t* count,
                                                       VkImage* images) {
  static auto fn = real<PFN_vkGetSwapchainImagesKHR>("vkGetSwapchainImagesKHR");
  lc::State& s = lc::state();
  // Counts just the calls that ask for the number of images; those that fetch handles skip the
  // increment. With zero_image_count_query at 2, the first such query is answered truly, the
  // second reports no images along with VK_SUCCESS, and the third is real again. The increment
  // comes before the comparison, so 0 selects no query.
  if (!images && ++s.image_count_queries == s.zero_image_count_query) {
    *count = 0;
    return VK_SUCCESS;
  }
  return fn(device, swapchain, count, images);
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateImage(VkDevice device, const VkImageCreateInfo* info,
                                             const VkAllocationCallbacks* a, VkImage* image) {
  static auto fn = real<PFN_vkCreateImage>("vkCreateImage");
  // The usage bit decides: an image without depth-stencil usage is logged as colour, whatever else
  // it is for. Swapchain images are not created through this call.
  note((info->usage & VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT) ? "depth-image" : "color-image");
  return fn(device, info, a, image);
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateRenderPass(VkDevice device, const VkRenderPassCreateInfo* info,
                                                  const VkAllocationCallbacks* a, VkRenderPass* pass) {
  static auto fn = real<PFN_vkCreateRenderPass>("vkCreateRenderPass");
  note("render-pass");
  return fn(device, info, a, pass);
}

VKAPI_ATTR void VKAPI_CALL vkDestroyRenderPass(VkDevice device, VkRenderPass pass, const VkAllocationCallbacks* a) {
  static auto fn = real<PFN_vkDestroyRenderPass>("vkDestroyRenderPass");
  if (pass) note("~render-pass");
  fn(device, pass, a);
}

VKAPI_ATTR void VKAPI_CALL vkDestroyPipeline(VkDevice device, VkPipeline pipeline, const VkAllocationCallbacks* a) {
  static auto fn = real<PFN_vkDestroyPipeline>("vkDestroyPipeline");
  if (pipeline) note("~pipeline");
  fn(device, pipeline, a);
}

VKAPI_ATTR void VKAPI_CALL vkDestroyPipelineCache(VkDevice device, VkPipelineCache cache,
                                                  const VkAllocationCallbacks* a) {
  static auto fn = real<PFN_vkDestroyPipelineCache>("vkDestroyPipelineCache");
  if (cache) note("~pipeline-cache");
  fn(device, cache, a);
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateFramebuffer(VkDevice device, const VkFramebufferCreateInfo* info,
                                                   const VkAllocationCallbacks* a, VkFramebuffer* fb) {
  static auto fn = real<PFN_vkCreateFramebuffer>("vkCreateFramebuffer");
  note("framebuffer");
  return fn(device, info, a, fb);
}

VKAPI_ATTR void VKAPI_CALL vkDestroyFramebuffer(VkDevice device, VkFramebuffer fb, const VkAllocationCallbacks* a) {
  static auto fn = real<PFN_vkDestroyFramebuffer>("vkDestroyFramebuffer");
  if (fb) note("~framebuffer");
  fn(device, fb, a);
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateFence(VkDevice device, const VkFenceCreateInfo* info,
                                             const VkAllocationCallbacks* a, VkFence* fence) {
  static auto fn = real<PFN_vkCreateFence>("vkCreateFence");
  note("fence");
  return fn(device, info, a, fence);
}

VKAPI_ATTR void VKAPI_CALL vkDestroyFence(VkDevice device, VkFence fence, const VkAllocationCallbacks* a) {
  static auto fn = real<PFN_vkDestroyFence>("vkDestroyFence");
  if (fence) note("~fence");
  fn(device, fence, a);
}

VKAPI_ATTR VkResult VKAPI_CALL vkAllocateCommandBuffers(VkDevice device, const VkCommandBufferAllocateInfo* info,
                                                        VkCommandBuffer* cmds) {
  static auto fn = real<PFN_vkAllocateCommandBuffers>("vkAllocateCommandBuffers");
  // One event per call, however many buffers info asks for.
  note("command-buffer");
  return fn(device, info, cmds);
}

VKAPI_ATTR void VKAPI_CALL vkFreeCommandBuffers(VkDevice device, VkCommandPool pool, uint32_t count,
                                                const VkCommandBuffer* cmds) {
  static auto fn = real<PFN_vkFreeCommandBuffers>("vkFreeCommandBuffers");
  // Marks explicit frees. Buffers that go with their pool show up as ~command-pool alone.
  note("~command-buffer");
  fn(device, pool, count, cmds);
}

VKAPI_ATTR VkResult VKAPI_CALL vkResetCommandBuffer(VkCommandBuffer cmd, VkCommandBufferResetFlags flags) {
  static auto fn = real<PFN_vkResetCommandBuffer>("vkResetCommandBuffer");
  note("reset-command-buffer");
  return fn(cmd, flags);
}

VKAPI_ATTR VkResult VKAPI_CALL vkAcquireNextImageKHR(VkDevice device, VkSwapchainKHR swapchain, uint64_t timeout,
                                                     VkSemaphore semaphore, VkFence fence, uint32_t* index) {
  static auto fn = real<PFN_vkAcquireNextImageKHR>("vkAcquireNextImageKHR");
  // Noted before the outcome is known, so an acquire that times out or finds the swapchain out of
  // date is logged too.
  note("acquire");
  return fn(device, swapchain, timeout, semaphore, fence, index);
}

VKAPI_ATTR VkResult VKAPI_CALL vkWaitForFences(VkDevice device, uint32_t count, const VkFence* fences, VkBool32 all,
                                               uint64_t timeout) {
  static auto fn = real<PFN_vkWaitForFences>("vkWaitForFences");
  // Noted before blocking, so the event marks where the wait begins, and the guard count tells
  // whether the mutex was held on entering it.
  note("fence-wait");
  return fn(device, count, fences, all, timeout);
}

VKAPI_ATTR VkResult VKAPI_CALL vkResetFences(VkDevice device, uint32_t count, const VkFence* fences) {
  static auto fn = real<PFN_vkResetFences>("vkResetFences");
  note("fence-reset");
  return fn(device, count, fences);
}

VKAPI_ATTR VkResult VKAPI_CALL vkQueueSubmit(VkQueue queue, uint32_t count, const VkSubmitInfo* submits,
                                             VkFence fence) {
  static auto fn = real<PFN_vkQueueSubmit>("vkQueueSubmit");
  note("submit");
  VkResult injected;
  // A refused submission never reaches the queue: its fence will not be signalled by it, and the
  // semaphores it was to wait on stay signalled.
  if (take(lc::state().queue_submit, &injected)) return injected;
  return fn(queue, count, submits, fence);
}

VKAPI_ATTR VkResult VKAPI_CALL vkQueuePresentKHR(VkQueue queue, const VkPresentInfoKHR* info) {
  static auto fn = real<PFN_vkQueuePresentKHR>("vkQueuePresentKHR");
  // Vulkan wants access to a queue synchronised by the caller, for presenting as for submitting;
  // the guard counts for "submit", "present" and "queue-idle" show whether the mutex was held.
  note("present");
  return fn(queue, info);
}

VKAPI_ATTR VkResult VKAPI_CALL vkQueueWaitIdle(VkQueue queue) {
  static auto fn = real<PFN_vkQueueWaitIdle>("vkQueueWaitIdle");
  note("queue-idle");
  return fn(queue);
}

VKAPI_ATTR VkResult VKAPI_CALL vkDeviceWaitIdle(VkDevice device) {
  static auto fn = real<PFN_vkDeviceWaitIdle>("vkDeviceWaitIdle");
  // Waiting for the device counts as using its queues, so the same rule about the guard applies
  // here.
  note("device-idle");
  return fn(device);
}

}  // extern "C"
