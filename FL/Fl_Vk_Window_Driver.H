//
// Fl_Vk_Window_Driver: the platform half of one Fl_Vk_Window.
//
// The driver creates the process-wide instance, chooses the GPU, the queue family
// and the surface format, creates the device once per process and builds the
// swapchain, depth image and framebuffers into the window's members. Its virtual
// operations are the hooks through which the window reaches the platform.
//

#ifndef Fl_Vk_Window_Driver_H
#define Fl_Vk_Window_Driver_H

#include <FL/Fl_Vk_Window.H>

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

class Fl_Font_Descriptor;
class Fl_RGB_Image;

// A display configuration: a platform part, then what it was made for.
struct Fl_Vk_Choice {
  void* platform = nullptr;
  int mode = 0;
  const int* alist = nullptr;
  Fl_Vk_Choice* next = nullptr;
};

class Fl_Vk_Window_Driver {
public:
  // ---- members, in declaration order ----
  Fl_Vk_Window* pWindow;
  int m_swap_interval;                           // 0 asks for mailbox, anything else FIFO
  uint64_t m_aux_handle;
  VkPhysicalDevice m_physical_device;
  VkDevice m_created_device;                     // only in the driver that made the device
  VkQueue m_graphics_queue;
  uint32_t m_queue_family_index;
  uint32_t m_swapchain_width;                    // the live swapchain, 0 when there is none
  uint32_t m_swapchain_height;
  VkFormat m_swapchain_format;
  VkColorSpaceKHR m_swapchain_color_space;
  VkPresentModeKHR m_swapchain_present_mode;
  bool m_too_large_reported = false;             // the window's size was reported beyond the device's limits

  // ---- process-wide ----
  static Fl_Vk_Choice* first;
  static Fl_Vk_Window* cached_window;
  static float vk_scale;

  Fl_Vk_Window_Driver(Fl_Vk_Window* window);

  // The platform's driver for a window (null: the process-wide driver of global()).
  static Fl_Vk_Window_Driver* newVkWindowDriver(Fl_Vk_Window* window);
  // A driver with no window, made on first use and kept for the process.
  static Fl_Vk_Window_Driver* global();
  // The first record of the list from `first` made for exactly m and a (same pointer).
  static Fl_Vk_Choice* find_begin(int m, const int* a);

  // ---- virtual operations, in slot order ----
  virtual ~Fl_Vk_Window_Driver();
  virtual int get_surface_buffer_scale() const;
  virtual void before_show(int& need_after);
  virtual void after_show();
  virtual void swap_interval(int n);
  virtual int swap_interval() const;
  virtual int flush_begin();
  virtual void invalidate();
  virtual int mode_(int m, const int* a);
  virtual void make_current_before();
  virtual void make_current_after();
  virtual void swap_buffers();
  virtual void resize(int is_a_resize, int w, int h);
  virtual void prepare();
  virtual bool is_headless() const;
  virtual void prepare_offscreen_buffers();
  virtual void vk_hide_before(void*& data);
  virtual Fl_Vk_Choice* find(int m, const int* a);
  virtual void* GetProcAddress(const char* name);
  virtual void get_list(Fl_Font_Descriptor* fd, int r);
  virtual char* alpha_mask_for_string(const char* str, int n, int w, int h, int fs);
  virtual int genlistsize();
  virtual Fl_Font_Descriptor** fontnum_to_fontdescriptor(int fnum);
  virtual Fl_RGB_Image* capture_vk_rectangle(int x, int y, int w, int h);
  virtual int need_scissor();
  virtual std::vector<const char*> get_instance_extensions() = 0;
  virtual void create_surface() = 0;
  virtual void destroy_surface();
  virtual void destroy_resources();
  virtual bool has_hdr_monitor();

  // ---- instance ----
  void init_instance();

  // ---- GPU, device and queues ----
  void init_vk(int gpu_index);
  void create_device();
  void init_colorspace();

  // ---- surface format ----
  std::vector<VkSurfaceFormatKHR> query_surface_formats();
  std::vector<VkSurfaceFormatKHR> headless_candidates(Fl_Vk_Output_Profile profile);
  void select_surface_format();

  // ---- swapchain, depth, framebuffers ----
  void prepare_buffers();
  void prepare_depth();
  void prepare_framebuffers();
  bool buffers_ready() const;
  // True while the surface has no size the device can draw: the rebuild then stays
  // pending and postponed (m_swapchain_postponed), asking for no redraws.
  bool waits_for_size();

  // ---- text ----
  void draw_string_with_texture(const char* str, int n);
};

#endif
