//
// Text and simple drawing entry points for Vulkan windows.
//
// Text is not rendered through Vulkan: the measuring functions answer what the
// toolkit's current graphics driver answers, and the drawing functions draw
// nothing, so toolkit code that lays text out on a Vulkan window keeps working.
//

#ifndef Fl_Vk_Text_H
#define Fl_Vk_Text_H

// A cache of rendered strings. Nothing is ever cached: every string is unknown.
class vk_texture_fifo {
public:
  int pile_height = 0;

  vk_texture_fifo(int max = 100);
  ~vk_texture_fifo();
  int already_known(const char* str, int n);   // -1: not cached
  int compute_texture(const char* str, int n); // index of the new entry: always 0
  void display_texture(int rank);
};

// ---- measuring: the toolkit's answers ----
int vk_height();
int vk_descent();
double vk_width(const char* str);
double vk_width(const char* str, int n);
double vk_width(unsigned char c);
void vk_measure(const char* str, int& w, int& h);

// ---- drawing: lays out or looks up, draws nothing ----
void vk_draw(const char* str, int x, int y, int w, int h, unsigned align);
void vk_color(unsigned color);
void vk_font(int face, int size);
void vk_remove_displaylist_fonts();
void vk_draw(const char* str);
void vk_draw(const char* str, int n);
void vk_draw(const char* str, int x, int y);
void vk_draw(const char* str, float x, float y);
void vk_draw(const char* str, int n, int x, int y);
void vk_draw(const char* str, int n, float x, float y);
void vk_rect(int x, int y, int w, int h);
void vk_rectf(int x, int y, int w, int h);
void vk_draw_image(const unsigned char* pixels, int x, int y, int w, int h, int d, int ld);

// ---- the string cache ----
int vk_texture_pile_height();
void vk_texture_pile_height(int max);
void vk_texture_reset();

#endif
