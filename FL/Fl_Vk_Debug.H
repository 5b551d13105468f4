//
// Reporting for the Vulkan window layer: failed results, validation messages,
// object names and command-buffer labels for debugging tools.
//

#ifndef Fl_Vk_Debug_H
#define Fl_Vk_Debug_H

#include <vulkan/vulkan.h>

#include <cstdint>

// Prints "Vulkan: <name> (<code>) at <file>, line <line>" on standard error for
// any result but VK_SUCCESS; never stops and never throws.
void vk_check_result(VkResult result, const char* file, int line);

// Reports a result with the caller's own source unit and line.
#define VK_CHECK_RESULT(result) vk_check_result((result), __FILE__, __LINE__)

// Enumerator name of a result ("Unhandled VkResult" for unknown values).
const char* vk_result_name(VkResult result);

// Callback of the messengers made by Fl_Vk_Window::setup_debug_messenger(). An
// error-severity message ends the process.
VKAPI_ATTR VkBool32 VKAPI_CALL vulkan_debug_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                     VkDebugUtilsMessageTypeFlagsEXT types,
                                                     const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                     void* user);

// Tag of a severity value: the first set bit of error, warning, info, verbose.
const char* vk_severity_tag(VkDebugUtilsMessageSeverityFlagsEXT severity);

// Debug-utils entry points, loaded once per process by
// Fl_Vk_Window::load_debug_functions() and never reset.
extern PFN_vkCreateDebugUtilsMessengerEXT vkpaneCreateDebugUtilsMessengerEXT;
extern PFN_vkDestroyDebugUtilsMessengerEXT vkpaneDestroyDebugUtilsMessengerEXT;
extern PFN_vkCmdBeginDebugUtilsLabelEXT vkpaneCmdBeginDebugUtilsLabelEXT;
extern PFN_vkCmdEndDebugUtilsLabelEXT vkpaneCmdEndDebugUtilsLabelEXT;
extern PFN_vkSetDebugUtilsObjectNameEXT vkpaneSetDebugUtilsObjectNameEXT;
extern PFN_vkCmdInsertDebugUtilsLabelEXT vkpaneCmdInsertDebugUtilsLabelEXT;

// These do nothing while the extension's entry points are not loaded.
void vk_set_object_name(VkDevice device, VkObjectType type, uint64_t handle, const char* name);
void vk_begin_debug_label(VkCommandBuffer cmd, const char* name, float r, float g, float b, float a);
void vk_end_debug_label(VkCommandBuffer cmd);

#endif
