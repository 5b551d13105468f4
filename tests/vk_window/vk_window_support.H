// Shared fixtures of the window tests: report handlers that throw or record,
// a headless driver of the tests' own, and a minimal owner window.

#ifndef vk_window_support_H
#define vk_window_support_H

#include <FL/Fl.H>
#include <FL/Fl_Vk_Window.H>
#include <FL/Fl_Vk_Window_Driver.H>
#include "tests/support/vk_process_state.H"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace vkt {

// Thrown by the fatal handler with the formatted text.
struct Fatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline std::string format(const char* fmt, va_list ap) {
  char buf[4096];
  vsnprintf(buf, sizeof buf, fmt, ap);
  return buf;
}

inline std::vector<std::string>& warnings() {
  static std::vector<std::string> w;
  return w;
}

inline void throwing_fatal(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = format(fmt, ap);
  va_end(ap);
  throw Fatal(text);
}

inline void recording_warning(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  warnings().push_back(format(fmt, ap));
  va_end(ap);
}

inline void install_handlers() {
  Fl::fatal = throwing_fatal;
  Fl::warning = recording_warning;
  warnings().clear();
}

// A driver that needs no platform: no surface, no surface extensions.
class Offscreen_Driver : public Fl_Vk_Window_Driver {
public:
  using Fl_Vk_Window_Driver::Fl_Vk_Window_Driver;
  bool is_headless() const override { return true; }
  std::vector<const char*> get_instance_extensions() override { return {}; }
  void create_surface() override {}
  bool has_hdr_monitor() override { return false; }
};

// The smallest owner: no render pass of its own. With `offscreen` it gets the
// tests' headless driver; otherwise the window's own choice.
class Window : public Fl_Vk_Window {
public:
  Window(int w, int h, const char* l = 0, bool offscreen = false) : Fl_Vk_Window(w, h, l), offscreen_(offscreen) {
    m_headless = offscreen;
  }
  void prepare_render_pass() override {}
  Fl_Vk_Window_Driver* create_driver() override {
    if (offscreen_) return new Offscreen_Driver(this);
    return Fl_Vk_Window::create_driver();
  }
  bool offscreen_;
};

// What earlier cases of the same program leave for the process, undone, so
// that each case starts as in a process of its own: the debug-utils entry
// points, and the instance and device, which stay while a window lives or
// when the last window to go never drew. A window that sets up and goes last
// takes them with it. Only between cases, with no window alive.
inline void reset_process_state() {
  reset_debug_entry_points();
  if (!Fl_Vk_Window::m_instance) return;
  Window last(8, 8, "reset", true);
  last.pVkWindowDriver = last.create_driver();
  last.pVkWindowDriver->init_vk(-1);
  last.init_colorspace();
}

}  // namespace vkt

#endif
