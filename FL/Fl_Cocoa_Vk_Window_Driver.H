//
// Fl_Cocoa_Vk_Window_Driver: the platform driver of a Vulkan window that is not
// headless. It names the surface extensions, creates the surface on the shown
// native window, answers whether the main screen shows HDR, looks up entry points
// and keeps the window's display mode. The native calls go through the platform
// layer of src/Fl_Vk_Platform.H, so the same logic serves every platform.
//

#ifndef Fl_Cocoa_Vk_Window_Driver_H
#define Fl_Cocoa_Vk_Window_Driver_H

#include <FL/Fl_Vk_Window_Driver.H>

#include <vector>

class Fl_Cocoa_Vk_Window_Driver : public Fl_Vk_Window_Driver {
public:
  Fl_Cocoa_Vk_Window_Driver(Fl_Vk_Window* window);

  // ---- overrides, in the base class's slot order ----
  ~Fl_Cocoa_Vk_Window_Driver() override;
  void invalidate() override;
  int mode_(int m, const int* a) override;
  Fl_Vk_Choice* find(int m, const int* a) override;
  void* GetProcAddress(const char* name) override;
  std::vector<const char*> get_instance_extensions() override;
  void create_surface() override;
  bool has_hdr_monitor() override;
};

// Headroom above which a screen counts as HDR.
constexpr double FL_VK_HDR_HEADROOM_THRESHOLD = 2.01;

// The HDR rule on its own: a screen that reports its headroom and whose headroom
// is above the threshold.
bool fl_vk_is_hdr_headroom(bool reported, double headroom);

// The mode after the attribute list: FL_DOUBLE (2) joins the mode when the value
// 5 occurs in the list before its terminating 0.
int fl_vk_mode_from_alist(int m, const int* a);

#endif
