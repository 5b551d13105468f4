// Steps of a window's life in tests: waiting on the event loop, and one frame
// by hand.

#ifndef window_steps_H
#define window_steps_H

#include <FL/Fl.H>
#include <FL/Fl_Vk_Window.H>

#include <chrono>
#include <functional>

namespace vkt {

// Runs the event loop until `done` holds or `seconds` pass; true when it held.
// The limit only turns a hang into a message: what is waited for (a frame, a
// mapped window, a pixel on the server) takes milliseconds however loaded the
// machine, and ctest would end a hang anyway.
inline bool pump_until(const std::function<bool()>& done, double seconds = 60.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Fl::wait(0.01);
  }
  return true;
}

// One frame straight through the frame cycle, without the toolkit.
inline bool frame(Fl_Vk_Window& win) {
  if (!win.vk_draw_begin()) return false;
  win.draw();
  win.vk_draw_end();
  win.swap_buffers();
  return true;
}

}  // namespace vkt

#endif
