//
// A staging buffer with its memory, freed on every way out of the scope that
// made it, an exception included (not public).
//

#ifndef Fl_Vk_Staging_H
#define Fl_Vk_Staging_H

#include <vulkan/vulkan.h>

struct Fl_Vk_Staging {
  VkDevice device;
  VkBuffer buffer = VK_NULL_HANDLE;          // filled by createBuffer()
  VkDeviceMemory memory = VK_NULL_HANDLE;

  explicit Fl_Vk_Staging(VkDevice d) : device(d) {}
  ~Fl_Vk_Staging() {
    if (buffer) vkDestroyBuffer(device, buffer, nullptr);
    if (memory) vkFreeMemory(device, memory, nullptr);
  }
  Fl_Vk_Staging(const Fl_Vk_Staging&) = delete;
  Fl_Vk_Staging& operator=(const Fl_Vk_Staging&) = delete;
};

#endif
