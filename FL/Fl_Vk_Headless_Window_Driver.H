//
// Fl_Vk_Headless_Window_Driver: the driver of a window that renders off screen.
//
// No surface, no swapchain and no presentation: the frame cycle draws into one
// off-screen colour image, which capture_vk_rectangle() reads back.
//

#ifndef Fl_Vk_Headless_Window_Driver_H
#define Fl_Vk_Headless_Window_Driver_H

#include <FL/Fl_Vk_Window_Driver.H>

#include <cstddef>
#include <cstdint>
#include <vector>

class Fl_Vk_Headless_Window_Driver : public Fl_Vk_Window_Driver {
public:
  Fl_Vk_Headless_Window_Driver(Fl_Vk_Window* window);

  ~Fl_Vk_Headless_Window_Driver() override;
  bool is_headless() const override;
  // A new image owned by the caller, or null for an empty rectangle, one that
  // leaves the off-screen image, no image yet, or a failed read-back.
  Fl_RGB_Image* capture_vk_rectangle(int x, int y, int w, int h) override;
  std::vector<const char*> get_instance_extensions() override;
  void create_surface() override;
  bool has_hdr_monitor() override;
};

// Whether a non-empty rectangle lies inside an image of the given size.
bool fl_vk_capture_rect_inside(int x, int y, int w, int h, uint32_t image_w, uint32_t image_h);

// The first three bytes of each of count texels of texel_size bytes, packed.
void fl_vk_pack_rgb(const uint8_t* texels, size_t count, uint32_t texel_size, uint8_t* rgb);

#endif
