// Process-wide state of the window layer that tests reset between cases.

#ifndef vk_process_state_H
#define vk_process_state_H

#include <FL/Fl_Vk_Debug.H>

namespace vkt {

// The debug-utils entry points are loaded once per process and never reset:
// a case that watches the loading starts as in a process of its own (ctest
// runs each case so; a developer may run a whole test program).
inline void reset_debug_entry_points() {
  vkpaneCreateDebugUtilsMessengerEXT = nullptr;
  vkpaneDestroyDebugUtilsMessengerEXT = nullptr;
  vkpaneCmdBeginDebugUtilsLabelEXT = nullptr;
  vkpaneCmdEndDebugUtilsLabelEXT = nullptr;
  vkpaneSetDebugUtilsObjectNameEXT = nullptr;
  vkpaneCmdInsertDebugUtilsLabelEXT = nullptr;
}

}  // namespace vkt

#endif
