//
// Fl_Cocoa_Vk_Window_Driver: the platform driver of windows that present. The
// native work (layer, scale, bounds, headroom, surface) is done by the platform
// layer; this unit keeps the rules.
//

#include <FL/Fl_Cocoa_Vk_Window_Driver.H>

#include <FL/Fl.H>

#include "src/Fl_Vk_Platform.H"

#include <dlfcn.h>

// Makes the decisions for a presenting window and hands each native step to
// Fl_Vk_Platform::current(). mode_() records the requested mode on the window and looks up a
// choice only while a native window exists. create_surface() attaches the layer and sets its pixel
// size before it asks for the Vulkan surface.
Fl_Vk_Window_Driver* Fl_Vk_Window_Driver::newVkWindowDriver(Fl_Vk_Window* window) {
  return new Fl_Cocoa_Vk_Window_Driver(window);
}

bool fl_vk_is_hdr_headroom(bool reported, double headroom) {
  return reported && headroom > FL_VK_HDR_HEADROOM_THRESHOLD;
}

// The list ends at its first zero, and a 5 before that adds FL_DOUBLE: {4, 5, 0} gives m |
// FL_DOUBLE, {4, 0, 5} gives m unchanged.
int fl_vk_mode_from_alist(int m, const int* a) {
  if (!a) return m;
  for (const int* p = a; *p; ++p) {
    if (*p == 5) return m | FL_DOUBLE;
  }
  return m;
}

Fl_Cocoa_Vk_Window_Driver::Fl_Cocoa_Vk_Window_Driver(Fl_Vk_Window* window) : Fl_Vk_Window_Driver(window) {}

// The native view keeps its layer.
Fl_Cocoa_Vk_Window_Driver::~Fl_Cocoa_Vk_Window_Driver() {}

void Fl_Cocoa_Vk_Window_Driver::invalidate() {}

int Fl_Cocoa_Vk_Window_Driver::mode_(int m, const int* a) {
  Fl_Vk_Window* win = pWindow;
  m = fl_vk_mode_from_alist(m, a);
  win->m_mode = m;
  win->m_alist = a;
  if (Fl_Vk_Platform::current()->has_native_window(win)) {
    win->m_mode_choice = find(m, a);
    win->redraw();
  } else {
    // Without a native window no choice is looked up, and the one for the previous mode must not
    // linger.
    win->m_mode_choice = nullptr;
  }
  return 1;
}

Fl_Vk_Choice* Fl_Cocoa_Vk_Window_Driver::find(int m, const int* a) {
  Fl_Vk_Platform::current()->open_display();
  return find_begin(m, a);
}

void* Fl_Cocoa_Vk_Window_Driver::GetProcAddress(const char* name) { return dlsym(RTLD_DEFAULT, name); }

std::vector<const char*> Fl_Cocoa_Vk_Window_Driver::get_instance_extensions() {
  return Fl_Vk_Platform::current()->surface_extensions();
}

void Fl_Cocoa_Vk_Window_Driver::create_surface() {
  Fl_Vk_Window* win = pWindow;
  Fl_Vk_Platform* platform = Fl_Vk_Platform::current();
  platform->attach_layer(win);
  double scale = platform->backing_scale(win);
  if (Fl_Vk_Toolkit::use_high_res_VK()) {
    Fl_Vk_Platform::Bounds bounds = platform->view_bounds(win);
    // The drawable is sized in pixels: bounds of 640x480 at scale 2 give 1280x960.
    platform->set_drawable(win, scale, bounds.width * scale, bounds.height * scale);
  }
  VkResult r = platform->create_surface(win->m_vk_instance, win, &win->m_surface);
  if (r != VK_SUCCESS) {
    // Fl::fatal is a replaceable handler, so the handle is cleared before it runs.
    win->m_surface = VK_NULL_HANDLE;
    Fl::fatal("Failed to create %s Vulkan surface", platform->name());
  }
}

bool Fl_Cocoa_Vk_Window_Driver::has_hdr_monitor() {
  double headroom = 0;
  bool reported = Fl_Vk_Platform::current()->main_screen_headroom(headroom);
  return fl_vk_is_hdr_headroom(reported, headroom);
}
