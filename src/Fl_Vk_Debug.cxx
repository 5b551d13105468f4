//
// Reporting for the Vulkan window layer.
//

#include <FL/Fl_Vk_Debug.H>

#include <vulkan/vk_enum_string_helper.h>

#include <cstdio>
#include <cstdlib>

// Reports Vulkan results and validation messages on stderr, and attaches names and labels for
// debugging tools. The extension entry points live in the globals below and start out null; the
// naming and label helpers return at once while theirs is null, so callers need not check for the
// extension. vulkan_debug_callback() ends the process on an error message, whereas
// vk_check_result() only prints.
PFN_vkCreateDebugUtilsMessengerEXT vkpaneCreateDebugUtilsMessengerEXT = nullptr;
PFN_vkDestroyDebugUtilsMessengerEXT vkpaneDestroyDebugUtilsMessengerEXT = nullptr;
PFN_vkCmdBeginDebugUtilsLabelEXT vkpaneCmdBeginDebugUtilsLabelEXT = nullptr;
PFN_vkCmdEndDebugUtilsLabelEXT vkpaneCmdEndDebugUtilsLabelEXT = nullptr;
PFN_vkSetDebugUtilsObjectNameEXT vkpaneSetDebugUtilsObjectNameEXT = nullptr;
PFN_vkCmdInsertDebugUtilsLabelEXT vkpaneCmdInsertDebugUtilsLabelEXT = nullptr;

const char* vk_result_name(VkResult result) { return string_VkResult(result); }

// Prints every result but VK_SUCCESS, including non-error codes such as VK_SUBOPTIMAL_KHR, and
// then returns, so the caller must still act on a failure.
void vk_check_result(VkResult result, const char* file, int line) {
  if (result == VK_SUCCESS) return;
  fprintf(stderr, "Vulkan: %s (%u) at %s, line %d\n", string_VkResult(result), (unsigned)result, file, line);
}

// Tests the most severe bit first, so a mask of several bits gets its highest tag: warning with
// info gives "[WARNING]".
const char* vk_severity_tag(VkDebugUtilsMessageSeverityFlagsEXT severity) {
  if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) return "[ERROR]";
  if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) return "[WARNING]";
  if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT) return "[INFO]";
  if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT) return "[VERBOSE]";
  return "";
}

VKAPI_ATTR VkBool32 VKAPI_CALL vulkan_debug_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                     VkDebugUtilsMessageTypeFlagsEXT /*types*/,
                                                     const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                     void* /*user*/) {
  const char* text = (data && data->pMessage) ? data->pMessage : "";
  fprintf(stderr, "Vulkan validation %s: %s\n", vk_severity_tag(severity), text);
  if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
    fprintf(stderr, "Aborting on Vulkan validation error!\n");
    // abort() need not write out buffered output, so the message is flushed first.
    fflush(stderr);
    // No exit handlers: the program's state is not trusted any more.
    abort();
  }
  // VK_FALSE lets the Vulkan call that raised the message carry on.
  return VK_FALSE;
}

// The handle must be cast to 64 bits by the caller, and type must match it, since Vulkan cannot
// tell the object's kind from the number.
void vk_set_object_name(VkDevice device, VkObjectType type, uint64_t handle, const char* name) {
  if (!vkpaneSetDebugUtilsObjectNameEXT) return;
  VkDebugUtilsObjectNameInfoEXT info = {};
  info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT;
  info.objectType = type;
  info.objectHandle = handle;
  info.pObjectName = name;
  vkpaneSetDebugUtilsObjectNameEXT(device, &info);
}

void vk_begin_debug_label(VkCommandBuffer cmd, const char* name, float r, float g, float b, float a) {
  if (!vkpaneCmdBeginDebugUtilsLabelEXT) return;
  VkDebugUtilsLabelEXT label = {};
  label.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_LABEL_EXT;
  label.pLabelName = name;
  label.color[0] = r;
  label.color[1] = g;
  label.color[2] = b;
  label.color[3] = a;
  vkpaneCmdBeginDebugUtilsLabelEXT(cmd, &label);
}

// Closes the label opened last on this command buffer, so each call must pair with a
// vk_begin_debug_label().
void vk_end_debug_label(VkCommandBuffer cmd) {
  if (!vkpaneCmdEndDebugUtilsLabelEXT) return;
  vkpaneCmdEndDebugUtilsLabelEXT(cmd);
}
