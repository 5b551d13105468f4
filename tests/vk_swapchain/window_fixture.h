// Shared set-up of the tests that open real windows on the X display.

#ifndef window_fixture_h
#define window_fixture_h

#include "examples/vk_demo_window.H"
#include "vk_interpose.h"
#include "tests/support/display_required.H"
#include "tests/support/window_steps.H"
#include "x_readback.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

// A fatal report fails the test instead of ending the program.
inline void fatal_throws(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  throw std::runtime_error(text);
}

using vkt::frame;
using vkt::pump_until;

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!x_display_available()) return vkt::no_display("no X display: neither Xvfb nor DISPLAY");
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
};

#endif
