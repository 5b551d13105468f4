//
// What vkpane needs from the toolkit beyond what the installed version offers.
//
// This is the one place that knows the toolkit's version: the window layer asks
// these functions instead of the toolkit for the high-resolution switch, the
// display scale, rescale events, the default size range, the display connection
// and the font table.
//

#ifndef Fl_Vk_Toolkit_H
#define Fl_Vk_Toolkit_H

class Fl_Window;
class Fl_Font_Descriptor;

class Fl_Vk_Toolkit {
public:
  // High-resolution drawables for Vulkan windows; the same flag as for GL windows.
  static int use_high_res_VK();
  static void use_high_res_VK(int on);

  // Pixels per toolkit unit of a window. This toolkit version does not scale
  // windows, so this is the screen scale, 1 unless set (tests set it).
  static float pixels_per_unit(const Fl_Window* window);
  static void screen_scale(float scale);

  // True while the toolkit resizes windows because the scale changed. This
  // toolkit version never does so on its own; tests may set it.
  static bool is_a_rescale();
  static void is_a_rescale(bool on);

  // Gives a window whose size range was never set its default range. This toolkit
  // version does it inside show(), so there is nothing to do beforehand.
  static void default_size_range(Fl_Window* window);

  // Opens the toolkit's display connection if it is not open yet.
  static void open_display();

  // Address of the head of the size list of font fnum in the toolkit's font table.
  static Fl_Font_Descriptor** font_descriptor_list(int fnum);
};

#endif
