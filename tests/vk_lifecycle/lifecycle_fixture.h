// Shared set-up of the lifecycle tests: presenting windows on an X server of the
// test's own (Xvfb, as the swapchain tests start it), headless windows, and the
// checks that every window still draws and that nothing outlives the last one.

#ifndef lifecycle_fixture_h
#define lifecycle_fixture_h

#include "examples/vk_demo_window.H"
#include "lifecycle_vk.h"
#include "tests/support/display_required.H"
#include "tests/support/window_steps.H"
#include "tests/support/vk_process_state.H"
#include "x_readback.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Vk_Window_Driver.H>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lifecycle {

// Fatal reports and warnings, recorded; a fatal report throws unless `fatal_returns`.
inline std::vector<std::string>& reports() {
  static std::vector<std::string> r;
  return r;
}
inline bool& fatal_returns() {
  static bool r = false;
  return r;
}
inline std::string format(const char* fmt, va_list ap) {
  char text[2048];
  vsnprintf(text, sizeof text, fmt, ap);
  return text;
}
inline void recording_fatal(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string text = format(fmt, ap);
  va_end(ap);
  reports().push_back(text);
  if (!fatal_returns()) throw std::runtime_error(text);
}
inline void recording_warning(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  reports().push_back(format(fmt, ap));
  va_end(ap);
}

using Window = Vk_Demo_Window;
using WindowPtr = std::unique_ptr<Window>;

using vkt::frame;
using vkt::pump_until;

class Lifecycle : public ::testing::Test {
protected:
  void SetUp() override {
    if (!x_display_available()) return vkt::no_display("no X display: neither Xvfb nor DISPLAY");
    lc::reset();
    vkt::reset_debug_entry_points();
    reports().clear();
    fatal_returns() = false;
    Fl::fatal = recording_fatal;
    Fl::warning = recording_warning;
  }


  // A presenting window, shown and drawn once.
  static WindowPtr presenting(const char* label, int w = 96, int h = 72) {
    WindowPtr win = std::make_unique<Window>(w, h, label);
    win->show();
    EXPECT_TRUE(pump_until([&] { return win->frames_drawn > 0; })) << label << " never drew";
    return win;
  }

  // A headless window, rendered once.
  static WindowPtr headless(const char* label, int w = 64, int h = 48) {
    WindowPtr win = std::make_unique<Window>(w, h, label);
    win->m_headless = true;
    win->render_offscreen();
    EXPECT_GT(win->frames_drawn, 0u) << label << " never drew";
    return win;
  }

  // One more frame of the window: presented (the toolkit draws it), or rendered
  // off screen and read back with its clear colour in a corner.
  static void draws(Window& win) {
    SCOPED_TRACE(win.label());
    const unsigned before = win.frames_drawn;
    if (win.m_headless) {
      win.render_offscreen();
      ASSERT_EQ(win.frames_drawn, before + 1);
      std::unique_ptr<Fl_RGB_Image> img(win.pVkWindowDriver->capture_vk_rectangle(1, 1, 1, 1));
      ASSERT_TRUE(img);
      const unsigned char* p = reinterpret_cast<const unsigned char*>(img->data()[0]);
      EXPECT_EQ(std::vector<int>({p[0], p[1], p[2]}), std::vector<int>({51, 102, 153}));
      return;
    }
    win.redraw();
    ASSERT_TRUE(pump_until([&] { return win.frames_drawn > before; })) << "no frame after redraw()";
  }

  // What a window holds while it is set up, and still holds after hide().
  static void expect_set_up(const Window& win) {
    SCOPED_TRACE(win.label());
    EXPECT_TRUE(win.pVkWindowDriver && win.pVkWindowDriver->buffers_ready());
    EXPECT_NE(win.m_cmd_pool, VK_NULL_HANDLE);
    EXPECT_EQ(win.m_surface != VK_NULL_HANDLE, !win.m_headless);
    EXPECT_EQ(win.m_vk_instance, Fl_Vk_Window::m_instance);
    EXPECT_EQ(win.m_vk_device, Fl_Vk_Window::m_device);
    EXPECT_EQ(win.m_queue_guard, Fl_Vk_Window::m_queue);
    EXPECT_EQ(win.m_vk_allocator, Fl_Vk_Window::m_allocator);
  }

  // Nothing of Vulkan is left: neither the process-wide objects nor any window's.
  static void expect_all_gone() {
    EXPECT_EQ(Fl_Vk_Window::m_instance, VK_NULL_HANDLE);
    EXPECT_EQ(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
    EXPECT_EQ(Fl_Vk_Window::m_allocator, VK_NULL_HANDLE);
    EXPECT_EQ(Fl_Vk_Window::m_queue, nullptr);
    const lc::State& s = lc::state();
    EXPECT_EQ(s.surfaces, 0) << "surfaces left";
    EXPECT_EQ(s.swapchains, 0) << "swapchains left";
    EXPECT_EQ(s.command_pools, 0) << "command pools left";
    EXPECT_EQ(s.devices, 0) << "devices left";
    EXPECT_EQ(s.instances, 0) << "instances left";
  }
};

}  // namespace lifecycle

#endif
