/*
 * Defines Vulkan functions under their own C names, so that calls bound to these definitions pass
 * through here before reaching the next definition in the library search order. The wrappers share
 * one State: a test fills its queues and flags beforehand and reads its counters and logs
 * afterwards. A queued result is used up by the call that takes it, and an empty queue leaves the
 * real answer in place. The calls that touch the queue, the fences or device idling also note
 * whether the test's mutex was held on entry.
 */
#include "vk_interpose.h"

#include <dlfcn.h>

#include <algorithm>
#include <future>

namespace interpose {

// The function-local static is built on first use, so the wrappers can run at any point of
// start-up and still find a constructed State.
State& state() {
  static State s;
  return s;
}

// Assigning a fresh State also drops unused queued results and sets guard back to null, so a test
// has to set its guard after this call.
void reset() { state() = State(); }

}  // namespace interpose

namespace {

template <typename PFN>
PFN real(const char* name) {
  // RTLD_NEXT skips this definition; looking the name up in the default order could find the
  // wrapper itself and recurse without end. Each wrapper keeps the pointer in a static, so the
  // lookup runs once per function.
  return reinterpret_cast<PFN>(dlsym(RTLD_NEXT, name));
}

// Whether the guard is held, asked from another thread (asking a std::mutex from
// the thread that may own it is not allowed).
void log_guard(const char* call) {
  interpose::State& s = interpose::state();
  if (!s.guard) return;
  std::mutex* m = s.guard;
  // launch::async forces a new thread; a deferred task would run inside get(), on the very thread
  // that may own the mutex. get() waits for the answer, so the entry is logged before the wrapped
  // call goes on.
  const bool held = std::async(std::launch::async, [m] {
                      if (!m->try_lock()) return true;
                      // A successful try_lock took the mutex, so it is given back before the
                      // caller continues.
                      m->unlock();
                      return false;
                    }).get();
  s.guard_log.emplace_back(call, held);
}

// On an empty queue this returns false and leaves *out unwritten, so callers read it only after
// true.
template <typename T>
bool take(std::deque<T>& q, T* out) {
  if (q.empty()) return false;
  *out = q.front();
  q.pop_front();
  return true;
}

}  // namespace

extern "C" {

VKAPI_ATTR VkResult VKAPI_CALL vkAcquireNextImageKHR(VkDevice device, VkSwapchainKHR swapchain, uint64_t timeout,
                                                     VkSemaphore semaphore, VkFence fence, uint32_t* index) {
  static auto fn = real<PFN_vkAcquireNextImageKHR>("vkAcquireNextImageKHR");
  interpose::State& s = interpose::state();
  // Counts injected calls too, while acquire_results holds loader answers only: three acquires
  // with one injected give 3 here and two results there.
  ++s.acquires;
  log_guard("vkAcquireNextImageKHR");
  VkResult injected;
  // On this path index is not written, and neither the semaphore nor the fence gets a signal
  // operation.
  if (take(s.acquire, &injected)) return injected;
  const VkResult r = fn(device, swapchain, timeout, semaphore, fence, index);
  s.acquire_results.push_back(r);
  return r;
}

VKAPI_ATTR VkResult VKAPI_CALL vkQueuePresentKHR(VkQueue queue, const VkPresentInfoKHR* info) {
  static auto fn = real<PFN_vkQueuePresentKHR>("vkQueuePresentKHR");
  interpose::State& s = interpose::state();
  ++s.presents;
  log_guard("vkQueuePresentKHR");
  // The real present runs even when a result is queued, so its semaphore waits still take place.
  const VkResult r = fn(queue, info);
  VkResult injected;
  return take(s.present, &injected) ? injected : r;
}

VKAPI_ATTR VkResult VKAPI_CALL vkWaitForFences(VkDevice device, uint32_t count, const VkFence* fences, VkBool32 all,
                                               uint64_t timeout) {
  static auto fn = real<PFN_vkWaitForFences>("vkWaitForFences");
  interpose::State& s = interpose::state();
  log_guard("vkWaitForFences");
  VkResult injected;
  // The timeout is tested first, so an unlimited wait neither fails by injection nor uses up a
  // queued result.
  if (timeout != UINT64_MAX && take(s.frame_fence_wait, &injected)) return injected;
  return fn(device, count, fences, all, timeout);
}

VKAPI_ATTR VkResult VKAPI_CALL vkResetFences(VkDevice device, uint32_t count, const VkFence* fences) {
  static auto fn = real<PFN_vkResetFences>("vkResetFences");
  log_guard("vkResetFences");
  return fn(device, count, fences);
}

VKAPI_ATTR VkResult VKAPI_CALL vkQueueSubmit(VkQueue queue, uint32_t count, const VkSubmitInfo* submits,
                                             VkFence fence) {
  static auto fn = real<PFN_vkQueueSubmit>("vkQueueSubmit");
  // Counts calls, not batches: one call with count 3 adds 1.
  ++interpose::state().submits;
  log_guard("vkQueueSubmit");
  return fn(queue, count, submits, fence);
}

VKAPI_ATTR VkResult VKAPI_CALL vkDeviceWaitIdle(VkDevice device) {
  static auto fn = real<PFN_vkDeviceWaitIdle>("vkDeviceWaitIdle");
  log_guard("vkDeviceWaitIdle");
  return fn(device);
}

VKAPI_ATTR VkResult VKAPI_CALL vkQueueWaitIdle(VkQueue queue) {
  static auto fn = real<PFN_vkQueueWaitIdle>("vkQueueWaitIdle");
  log_guard("vkQueueWaitIdle");
  return fn(queue);
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateSwapchainKHR(VkDevice device, const VkSwapchainCreateInfoKHR* info,
                                                    const VkAllocationCallbacks* alloc, VkSwapchainKHR* swapchain) {
  static auto fn = real<PFN_vkCreateSwapchainKHR>("vkCreateSwapchainKHR");
  VkResult injected;
  if (take(interpose::state().create_swapchain, &injected)) {
    *swapchain = VK_NULL_HANDLE;
    return injected;
  }
  const VkResult r = fn(device, info, alloc, swapchain);
  // Only real successes count, so an injected failure leaves live_swapchains() unchanged.
  if (r == VK_SUCCESS) ++interpose::state().swapchains_created;
  return r;
}

VKAPI_ATTR void VKAPI_CALL vkDestroySwapchainKHR(VkDevice device, VkSwapchainKHR swapchain,
                                                 const VkAllocationCallbacks* alloc) {
  static auto fn = real<PFN_vkDestroySwapchainKHR>("vkDestroySwapchainKHR");
  // Destroying a null handle is a valid no-op in Vulkan; counting it would push live_swapchains()
  // too low.
  if (swapchain) ++interpose::state().swapchains_destroyed;
  fn(device, swapchain, alloc);
}

VKAPI_ATTR VkResult VKAPI_CALL vkGetPhysicalDeviceSurfaceCapabilitiesKHR(VkPhysicalDevice gpu, VkSurfaceKHR surface,
                                                                         VkSurfaceCapabilitiesKHR* caps) {
  static auto fn = real<PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR>("vkGetPhysicalDeviceSurfaceCapabilitiesKHR");
  const VkResult r = fn(gpu, surface, caps);
  VkExtent2D extent;
  // The later overrides win, but a queued extent is still consumed: with 300 x 200 queued and
  // minimised set, the caller sees 0 x 0 and the entry is gone.
  if (r == VK_SUCCESS && take(interpose::state().surface_extent, &extent)) caps->currentExtent = extent;
  if (r == VK_SUCCESS && interpose::state().minimised) caps->currentExtent = {0, 0};
  if (r == VK_SUCCESS && interpose::state().window_chooses_zero) {
    // In Vulkan this special value means that the swapchain's own extent decides the surface size,
    // so a caller turns to the min and max limits, here both zero.
    caps->currentExtent = {0xFFFFFFFFu, 0xFFFFFFFFu};
    caps->minImageExtent = {0, 0};
    caps->maxImageExtent = {0, 0};
  }
  return r;
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateImage(VkDevice device, const VkImageCreateInfo* info,
                                             const VkAllocationCallbacks* alloc, VkImage* image) {
  static auto fn = real<PFN_vkCreateImage>("vkCreateImage");
  VkResult injected;
  // The usage test comes first so that creating a colour image does not use up a result meant for
  // a depth image.
  if ((info->usage & VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT) &&
      take(interpose::state().create_depth_image, &injected)) {
    *image = VK_NULL_HANDLE;
    return injected;
  }
  return fn(device, info, alloc, image);
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateFence(VkDevice device, const VkFenceCreateInfo* info,
                                             const VkAllocationCallbacks* alloc, VkFence* fence) {
  static auto fn = real<PFN_vkCreateFence>("vkCreateFence");
  VkResult injected;
  if (take(interpose::state().create_fence, &injected)) {
    *fence = VK_NULL_HANDLE;
    return injected;
  }
  return fn(device, info, alloc, fence);
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateCommandPool(VkDevice device, const VkCommandPoolCreateInfo* info,
                                                   const VkAllocationCallbacks* alloc, VkCommandPool* pool) {
  static auto fn = real<PFN_vkCreateCommandPool>("vkCreateCommandPool");
  const VkResult r = fn(device, info, alloc, pool);
  if (r == VK_SUCCESS) ++interpose::state().command_pools_created;
  return r;
}

VKAPI_ATTR void VKAPI_CALL vkDestroyCommandPool(VkDevice device, VkCommandPool pool,
                                                const VkAllocationCallbacks* alloc) {
  static auto fn = real<PFN_vkDestroyCommandPool>("vkDestroyCommandPool");
  // Null is left out here as well, keeping the destroyed count comparable with the created one.
  if (pool) ++interpose::state().command_pools_destroyed;
  fn(device, pool, alloc);
}

VKAPI_ATTR void VKAPI_CALL vkGetPhysicalDeviceFormatProperties(VkPhysicalDevice gpu, VkFormat format,
                                                              VkFormatProperties* props) {
  static auto fn = real<PFN_vkGetPhysicalDeviceFormatProperties>("vkGetPhysicalDeviceFormatProperties");
  fn(gpu, format, props);
  const std::vector<VkFormat>& off = interpose::state().unrenderable;
  // Only the optimal-tiling bits are cleared; the linear-tiling and buffer features stay as the
  // driver reported them.
  if (std::find(off.begin(), off.end(), format) != off.end()) props->optimalTilingFeatures = 0;
}

}  // extern "C"
