//
// State shared between the source units of the window layer (not public).
//

#ifndef Fl_Vk_Internal_H
#define Fl_Vk_Internal_H

// Live Fl_Vk_Window objects: +1 at the end of init(), -1 at the start of the destructor.
extern int g_active_vulkan_windows;

#endif
