// Reads what the X server shows in a window (kept apart: X11 headers clash with
// GoogleTest's).

#ifndef x_readback_h
#define x_readback_h

class Fl_Window;

struct Rgb {
  int r, g, b;
};

// Opens the toolkit's display connection on an X server of this process's own
// (Xvfb, ended at exit), so that windows of tests running side by side never
// overlap; without Xvfb, on DISPLAY. False when there is no display at all.
bool x_display_available();

// The pixel at (x, y) of the window as the X server holds it; false when it
// cannot be read.
bool x_read_pixel(Fl_Window* window, int x, int y, Rgb* out);

// Makes the X server handle everything sent so far.
void x_sync();

#endif
