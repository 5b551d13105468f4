/*
 * Defines a handful of Vulkan entry points inside the test program, so calls bind here before they
 * reach the loader. A wrapper finds the next definition of its name once, may note the call in the
 * globals below, and then either returns fail_result because fail holds its name or passes the
 * arguments on unchanged. Creation, allocation, binding and mapping can be made to fail;
 * destroying, freeing, submitting and recording barriers are only observed. The globals have no
 * locking, so a test calls reset(), then arms fail, makes its calls and reads the counters.
 */
#include "Intercept.h"

#include <dlfcn.h>

#include <cstdlib>

namespace intercept {

std::string fail;
VkResult fail_result = VK_ERROR_OUT_OF_DEVICE_MEMORY;
std::vector<VkDeviceSize> buffer_sizes;
int destroyed_buffers = 0;
int allocated_memories = 0;
int freed_memories = 0;
int submits = 0;
std::vector<VkImageViewType> view_types;
std::vector<VkImageMemoryBarrier> barriers;
std::vector<VkPipelineStageFlags> barrier_stages;

// Also disarms the fault and restores the default result, so fail and fail_result have to be set
// after this call, not before it.
void reset() {
  fail.clear();
  fail_result = VK_ERROR_OUT_OF_DEVICE_MEMORY;
  buffer_sizes.clear();
  destroyed_buffers = 0;
  allocated_memories = 0;
  freed_memories = 0;
  submits = 0;
  view_types.clear();
  barriers.clear();
  barrier_stages.clear();
}

// RTLD_NEXT searches the objects loaded after this one, so the lookup skips the wrapper itself; a
// plain lookup by name could return the wrapper and recurse without end. A missing symbol aborts,
// since there would be nothing to forward to.
template <class F> static F real(const char* name) {
  void* p = dlsym(RTLD_NEXT, name);
  if (!p) std::abort();
  return reinterpret_cast<F>(p);
}

// Exact comparison with one name, so a single entry point is armed at a time and the empty string
// matches none.
static bool failing(const char* name) { return fail == name; }

}  // namespace intercept

using namespace intercept;

// The static local makes the lookup run on the first call of each wrapper only. The name serves
// both as the symbol string and, after PFN_, as the function pointer type, so it must be the exact
// Vulkan spelling.
#define REAL(name) static auto next = real<PFN_##name>(#name)

extern "C" {

VKAPI_ATTR VkResult VKAPI_CALL vkCreateBuffer(VkDevice device, const VkBufferCreateInfo* info,
                                              const VkAllocationCallbacks* a, VkBuffer* buffer) {
  REAL(vkCreateBuffer);
  // Noted before the fault check, so a refused request is listed as well.
  buffer_sizes.push_back(info->size);
  if (failing("vkCreateBuffer")) return fail_result;
  return next(device, info, a, buffer);
}

VKAPI_ATTR void VKAPI_CALL vkDestroyBuffer(VkDevice device, VkBuffer buffer,
                                           const VkAllocationCallbacks* a) {
  REAL(vkDestroyBuffer);
  // Destroying a null handle is a legal no-op in Vulkan, so it is forwarded but not counted.
  if (buffer) ++destroyed_buffers;
  next(device, buffer, a);
}

VKAPI_ATTR VkResult VKAPI_CALL vkAllocateMemory(VkDevice device, const VkMemoryAllocateInfo* info,
                                                const VkAllocationCallbacks* a, VkDeviceMemory* mem) {
  REAL(vkAllocateMemory);
  if (failing("vkAllocateMemory")) return fail_result;
  const VkResult r = next(device, info, a, mem);
  // Only successful allocations count; together with the null check in vkFreeMemory this lets a
  // test compare allocated_memories with freed_memories to find a leak.
  if (r == VK_SUCCESS) ++allocated_memories;
  return r;
}

VKAPI_ATTR void VKAPI_CALL vkFreeMemory(VkDevice device, VkDeviceMemory mem,
                                        const VkAllocationCallbacks* a) {
  REAL(vkFreeMemory);
  if (mem) ++freed_memories;
  next(device, mem, a);
}

VKAPI_ATTR VkResult VKAPI_CALL vkBindBufferMemory(VkDevice device, VkBuffer buffer,
                                                  VkDeviceMemory mem, VkDeviceSize offset) {
  REAL(vkBindBufferMemory);
  if (failing("vkBindBufferMemory")) return fail_result;
  return next(device, buffer, mem, offset);
}

VKAPI_ATTR VkResult VKAPI_CALL vkBindImageMemory(VkDevice device, VkImage image,
                                                 VkDeviceMemory mem, VkDeviceSize offset) {
  REAL(vkBindImageMemory);
  if (failing("vkBindImageMemory")) return fail_result;
  return next(device, image, mem, offset);
}

VKAPI_ATTR VkResult VKAPI_CALL vkMapMemory(VkDevice device, VkDeviceMemory mem, VkDeviceSize offset,
                                           VkDeviceSize size, VkMemoryMapFlags flags, void** data) {
  REAL(vkMapMemory);
  if (failing("vkMapMemory")) return fail_result;
  return next(device, mem, offset, size, flags, data);
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateImage(VkDevice device, const VkImageCreateInfo* info,
                                             const VkAllocationCallbacks* a, VkImage* image) {
  REAL(vkCreateImage);
  if (failing("vkCreateImage")) return fail_result;
  return next(device, info, a, image);
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateImageView(VkDevice device, const VkImageViewCreateInfo* info,
                                                 const VkAllocationCallbacks* a, VkImageView* view) {
  REAL(vkCreateImageView);
  view_types.push_back(info->viewType);
  if (failing("vkCreateImageView")) return fail_result;
  return next(device, info, a, view);
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateSampler(VkDevice device, const VkSamplerCreateInfo* info,
                                               const VkAllocationCallbacks* a, VkSampler* sampler) {
  REAL(vkCreateSampler);
  if (failing("vkCreateSampler")) return fail_result;
  return next(device, info, a, sampler);
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateShaderModule(VkDevice device,
                                                    const VkShaderModuleCreateInfo* info,
                                                    const VkAllocationCallbacks* a,
                                                    VkShaderModule* module) {
  REAL(vkCreateShaderModule);
  if (failing("vkCreateShaderModule")) return fail_result;
  return next(device, info, a, module);
}

VKAPI_ATTR VkResult VKAPI_CALL vkQueueSubmit(VkQueue queue, uint32_t n, const VkSubmitInfo* s,
                                             VkFence fence) {
  REAL(vkQueueSubmit);
  // There is no fault check here: putting this name in fail has no effect.
  ++submits;
  return next(queue, n, s, fence);
}

VKAPI_ATTR void VKAPI_CALL vkCmdPipelineBarrier(VkCommandBuffer cmd, VkPipelineStageFlags src,
                                                VkPipelineStageFlags dst, VkDependencyFlags dep,
                                                uint32_t nm, const VkMemoryBarrier* m,
                                                uint32_t nb, const VkBufferMemoryBarrier* b,
                                                uint32_t ni, const VkImageMemoryBarrier* i) {
  REAL(vkCmdPipelineBarrier);
  // Barriers are copied, as the caller's array need not outlive the call. Stages are stored once
  // per image barrier: barrier k has its source at 2k and its destination at 2k + 1. A call
  // without image barriers adds nothing.
  for (uint32_t k = 0; k < ni; ++k) {
    barriers.push_back(i[k]);
    barrier_stages.push_back(src);
    barrier_stages.push_back(dst);
  }
  next(cmd, src, dst, dep, nm, m, nb, b, ni, i);
}

}  // extern "C"
