// Waiting on the toolkit's event loop in window tests.

#ifndef event_loop_H
#define event_loop_H

#include <FL/Fl.H>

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

}  // namespace vkt

#endif
