/*
 * Passes the text and drawing calls straight to the toolkit, so a height or width answers for
 * whatever font was set last. ink_after draws a callback into an off-screen surface and counts the
 * pixels it marked. open_display has to succeed before the rest is used.
 */
#include "TextSurface.h"

#include <FL/Fl.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdlib>

namespace tk {

bool open_display() {
  // fl_open_display ends the program when it cannot connect, so an unset DISPLAY is caught before
  // it.
  if (!std::getenv("DISPLAY")) return false;
  fl_open_display();
  return fl_display != nullptr;
}

void font(int face, int size) { fl_font(face, size); }
int height() { return fl_height(); }
int descent() { return fl_descent(); }
double width(const char* str) { return fl_width(str); }
double width(const char* str, int n) { return fl_width(str, n); }
double width(unsigned int c) { return fl_width(c); }
void measure(const char* str, int& w, int& h, int draw_symbols) { fl_measure(str, w, h, draw_symbols); }
void draw(const char* str, int x, int y) { fl_draw(str, x, y); }
void draw(const char* str, int x, int y, int w, int h, int align) {
  fl_draw(str, x, y, w, h, (Fl_Align)align, nullptr, 0);
}
void rectf(int x, int y, int w, int h) { fl_rectf(x, y, w, h); }

long ink_after(void (*paint)(), int w, int h, int face, int size) {
  Fl_Image_Surface surface(w, h);
  surface.set_current();
  fl_color(FL_WHITE);
  fl_rectf(0, 0, w, h);
  fl_color(FL_BLACK);
  fl_font(face, size);
  paint();
  Fl_RGB_Image* image = surface.image();
  // Drawing returns to the display only after the image is read, and before the surface goes out
  // of scope.
  Fl_Display_Device::display_device()->set_current();

  long ink = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(image->data()[0]);
  const int d = image->d();
  for (int i = 0; i < image->w() * image->h(); ++i, p += d)
    if (p[0] != 255 || p[1] != 255 || p[2] != 255) ++ink;
  delete image;
  return ink;
}

}  // namespace tk
