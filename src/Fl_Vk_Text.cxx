//
// Text and simple drawing entry points for Vulkan windows.
//

#include <FL/Fl_Vk_Text.H>
#include <FL/Fl_Vk_Window_Driver.H>

#include <FL/Fl.H>
#include <FL/fl_draw.H>

// The process-wide string cache, made on first use and kept for the process.
static vk_texture_fifo* vk_fifo = nullptr;

vk_texture_fifo::vk_texture_fifo(int) {}
vk_texture_fifo::~vk_texture_fifo() {}
int vk_texture_fifo::already_known(const char*, int) { return -1; }
int vk_texture_fifo::compute_texture(const char*, int) { return 0; }
void vk_texture_fifo::display_texture(int) {}

int vk_height() { return fl_graphics_driver->height(); }
int vk_descent() { return fl_graphics_driver->descent(); }
double vk_width(const char* str) { return fl_width(str); }
double vk_width(const char* str, int n) { return fl_graphics_driver->width(str, n); }
double vk_width(unsigned char c) { return fl_graphics_driver->width((unsigned int)c); }

void vk_measure(const char* str, int& w, int& h) { fl_measure(str, w, h, 0); }

// Per-line callback of the layout: lines are laid out, not drawn.
static void vk_draw_invert(const char*, int, int, int) {}

void vk_draw(const char* str, int x, int y, int w, int h, unsigned align) {
  // Vulkan's y axis points the other way. This toolkit version's layout has no
  // line-spacing argument; its spacing is the 0 asked for.
  fl_draw(str, x, -(y + h), w, h, (Fl_Align)align, vk_draw_invert, nullptr, 0);
}

void vk_color(unsigned color) {
  uchar r, g, b;
  Fl::get_color((Fl_Color)color, r, g, b);
}

void vk_font(int, int) {}
void vk_remove_displaylist_fonts() {}
void vk_draw(const char*) {}
void vk_draw(const char*, int) {}
void vk_draw(const char*, int, int) {}
void vk_draw(const char*, float, float) {}
void vk_draw(const char*, int, int, int) {}
void vk_draw(const char*, int, float, float) {}
void vk_rect(int, int, int, int) {}
void vk_rectf(int, int, int, int) {}
void vk_draw_image(const unsigned char*, int, int, int, int, int, int) {}

int vk_texture_pile_height() {
  if (!vk_fifo) vk_fifo = new vk_texture_fifo(100);
  return vk_fifo->pile_height;
}
void vk_texture_pile_height(int) {}
void vk_texture_reset() {}

void Fl_Vk_Window_Driver::draw_string_with_texture(const char*, int) {}

char* Fl_Vk_Window_Driver::alpha_mask_for_string(const char*, int, int, int, int) {
  return nullptr;
}
