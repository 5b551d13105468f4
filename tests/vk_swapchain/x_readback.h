// Reads what the X server shows in a window (kept apart: X11 headers clash with
// GoogleTest's).

#ifndef x_readback_h
#define x_readback_h

#include "tests/support/window_steps.H"

#include <FL/Fl.H>

#include <string>

class Fl_Window;

struct Rgb {
  int r, g, b;
};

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

// Opens the toolkit's display connection on an X server of this process's own
// (Xvfb, ended at exit), so that windows of tests running side by side never
// overlap; without Xvfb, on DISPLAY. False when there is no display at all.
bool x_display_available();

// The pixel at (x, y) of the window as the X server holds it; false when it
// cannot be read.
bool x_read_pixel(Fl_Window* window, int x, int y, Rgb* out);

// Makes the X server handle everything sent so far.
void x_sync();

// Waits until the X server shows `want` at (x, y) of the window; what it
// showed last goes to `seen` when given.
inline bool shows(Fl_Window& win, int x, int y, Rgb want, Rgb* seen = nullptr, double seconds = 60.0) {
  Rgb last{};
  Rgb* out = seen ? seen : &last;
  return vkt::pump_until(
      [&] {
        Fl::check();
        return x_read_pixel(&win, x, y, out) && near(*out, want);
      },
      seconds);
}

#endif
