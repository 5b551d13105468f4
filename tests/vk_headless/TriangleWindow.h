// A headless window that draws one triangle with a real pipeline built from
// shaders compiled at run time, leaving its image ready for read-back.
#pragma once

#include <FL/Fl_Vk_Window.H>

class TriangleWindow : public Fl_Vk_Window {
public:
  TriangleWindow(int w, int h, int profile = 0);
  ~TriangleWindow() override;

  void prepare_render_pass() override;
  void destroy() override;
  void draw() override;
  Fl_Vk_Output_Profile headless_output_profile() override { return Fl_Vk_Output_Profile(m_profile); }

  int m_profile;
  bool m_draw_triangle = true;
  VkPipelineLayout m_layout = VK_NULL_HANDLE;
  int m_render_passes_made = 0;
};
