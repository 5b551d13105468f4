// The surface entry point, apart from the others: its header pulls in X11's.

#include "lifecycle_vk.h"

#include <X11/Xlib.h>
#include <vulkan/vulkan_xlib.h>

#include <dlfcn.h>

// Runs ahead of the loader's function of the same name: logs the call, then returns the oldest
// queued failure without making a surface, or forwards and counts the surface on success.
extern "C" VKAPI_ATTR VkResult VKAPI_CALL vkCreateXlibSurfaceKHR(VkInstance instance,
                                                                 const VkXlibSurfaceCreateInfoKHR* info,
                                                                 const VkAllocationCallbacks* a, VkSurfaceKHR* surface) {
  // RTLD_NEXT skips this definition; a default lookup could find this function again and recurse.
  static auto fn = reinterpret_cast<PFN_vkCreateXlibSurfaceKHR>(dlsym(RTLD_NEXT, "vkCreateXlibSurfaceKHR"));
  lc::State& s = lc::state();
  if (s.recording) s.events.emplace_back("surface");
  if (!s.create_surface.empty()) {
    const VkResult r = s.create_surface.front();
    s.create_surface.pop_front();
    *surface = VK_NULL_HANDLE;
    return r;
  }
  const VkResult r = fn(instance, info, a, surface);
  if (r == VK_SUCCESS) ++s.surfaces;
  return r;
}
