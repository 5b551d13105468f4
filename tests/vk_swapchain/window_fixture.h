// Shared set-up of the tests that open real windows on the X display.

#ifndef window_fixture_h
#define window_fixture_h

#include "examples/vk_demo_window.H"
#include "vk_interpose.h"
#include "tests/support/event_loop.H"
#include "x_readback.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

// Colours the demo window shows, as 8-bit values of its UNORM swapchain.
constexpr Rgb kClear = {51, 102, 153};     // 0.2, 0.4, 0.6
constexpr Rgb kTriangle = {255, 204, 0};   // 1.0, 0.8, 0.0

inline bool near(Rgb a, Rgb b) {
  auto close = [](int x, int y) { return x - y <= 1 && y - x <= 1; };
  return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

inline std::string show(Rgb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// A fatal report fails the test instead of ending the program.
inline void fatal_throws(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  throw std::runtime_error(text);
}

using vkt::pump_until;

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!x_display_available()) GTEST_SKIP() << "no X display: neither Xvfb nor DISPLAY";
    interpose::reset();
    Fl::fatal = fatal_throws;
  }


  // Shows the window and waits for its first frame.
  static void show_and_draw(Vk_Demo_Window& win) {
    win.show();
    ASSERT_TRUE(pump_until([&] { return win.frames_drawn > 0; })) << "the window never drew";
  }

  // Asks for one more frame and waits until it is drawn.
  static void redraw_and_wait(Vk_Demo_Window& win) {
    const unsigned before = win.frames_drawn;
    win.redraw();
    ASSERT_TRUE(pump_until([&] { return win.frames_drawn > before; })) << "no frame after redraw()";
  }

  // Waits until the X server shows `want` at (x, y) of the window.
  static bool shows(Fl_Window& win, int x, int y, Rgb want, Rgb* seen, double seconds = 60.0) {
    return pump_until(
        [&] {
          Fl::check();
          return x_read_pixel(&win, x, y, seen) && near(*seen, want);
        },
        seconds);
  }

  // One frame straight through the frame cycle, without the toolkit.
  static bool frame(Fl_Vk_Window& win) {
    if (!win.vk_draw_begin()) return false;
    win.draw();
    win.vk_draw_end();
    win.swap_buffers();
    return true;
  }
};

#endif
