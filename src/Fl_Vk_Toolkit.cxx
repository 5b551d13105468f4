//
// What vkpane needs from the toolkit, for the toolkit version installed here.
//

#include <FL/Fl_Vk_Toolkit.H>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

// Declared by the toolkit's platform header, which the window layer keeps out.
void fl_open_display();

// The toolkit's font table entry (its private layout for this version and build).
struct Fl_Vk_Toolkit_Fontdesc {
  const char* name;
  char fontname[128];
  Fl_Font_Descriptor* first;
  char** xlist;
  int n;
};
extern Fl_Vk_Toolkit_Fontdesc* fl_fonts;

namespace {
float g_screen_scale = 1.0f;
bool g_is_a_rescale = false;
}  // namespace

int Fl_Vk_Toolkit::use_high_res_VK() { return Fl::use_high_res_GL(); }

void Fl_Vk_Toolkit::use_high_res_VK(int on) { Fl::use_high_res_GL(on); }

float Fl_Vk_Toolkit::pixels_per_unit(const Fl_Window*) { return g_screen_scale; }

void Fl_Vk_Toolkit::screen_scale(float scale) { g_screen_scale = scale; }

bool Fl_Vk_Toolkit::is_a_rescale() { return g_is_a_rescale; }

void Fl_Vk_Toolkit::is_a_rescale(bool on) { g_is_a_rescale = on; }

void Fl_Vk_Toolkit::default_size_range(Fl_Window*) {}

void Fl_Vk_Toolkit::open_display() { fl_open_display(); }

Fl_Font_Descriptor** Fl_Vk_Toolkit::font_descriptor_list(int fnum) { return &fl_fonts[fnum].first; }
