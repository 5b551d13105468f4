//
// Fl_Vk_Window: a top-level toolkit window whose contents are drawn with Vulkan
// and presented through a swapchain (or rendered off screen when headless).
//
// The class is abstract: derive from it, build the render pass in
// prepare_render_pass(), record commands in draw(), free swapchain-dependent
// objects in destroy(). The platform work is done by the window's driver
// (Fl_Vk_Window_Driver), which reads and writes the members below directly.
//
// Destroying a window: the base destructor calls shutdown_vulkan(), but by then
// the derived part is gone and only the empty base destroy() runs, so whatever
// the owner's destroy() frees would leak; with a debug messenger on, the
// validation error at device destruction then ends the process. An owner that
// overrides destroy() must therefore call hide() or shutdown_vulkan() in its own
// destructor:
//
//   class My_Window : public Fl_Vk_Window {
//   public:
//     ~My_Window() override { shutdown_vulkan(); }  // runs My_Window::destroy()
//     void destroy() override { /* free what prepare_render_pass() made */ }
//     ...
//   };
//
// (examples/vk_demo_window.H does this.)
//

#ifndef Fl_Vk_Window_H
#define Fl_Vk_Window_H

#include <FL/Fl_Window.H>
#include <FL/Fl_Vk_Allocator.H>
#include <FL/Fl_Vk_Toolkit.H>

#include <vulkan/vulkan.h>

#include <cstdint>
#include <mutex>
#include <vector>

class Fl_Vk_Window_Driver;
class Fl_Gl_Window;
class Fl_Double_Window;
class Fl_Overlay_Window;

// The shared graphics queue and the lock that serialises its use (submission,
// presentation, idle waits) across all windows.
struct Fl_Vk_Queue_Guard {
  std::mutex mutex;
  VkQueue queue = VK_NULL_HANDLE;
};

// One swapchain or off-screen image with what is built on it. Zero-filled when new.
struct Fl_Vk_SwapchainBuffer {
  VkImage image = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  VkSemaphore semaphore = VK_NULL_HANDLE;        // signalled by the submission, waited on by the present
  uint32_t width = 0;
  uint32_t height = 0;
  VmaAllocation allocation = VK_NULL_HANDLE;     // off-screen images only
  void destroy(VkDevice& device, VmaAllocator allocator);
};

// The depth/stencil image of a window.
struct Fl_Vk_Depth {
  VkFormat format = VK_FORMAT_UNDEFINED;
  VkImage image = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  VmaAllocation allocation = VK_NULL_HANDLE;
  void destroy(VkDevice& device, VmaAllocator allocator);
};

// A queue family of the GPU that decodes video.
struct Fl_Vk_Video_Queue_Family {
  uint32_t queue_family_index = 0;
  uint32_t active = 0;                           // 1 once the device has a decode queue of this family
  VkQueueFlags queue_flags = 0;
  VkVideoCodecOperationFlagsKHR video_codec_operations = 0;
};

// What a headless window renders for. Other values allow wide gamut but not HDR.
enum Fl_Vk_Output_Profile : int {
  FL_VK_OUTPUT_SRGB = 0,
  FL_VK_OUTPUT_DISPLAY_P3 = 1,
  FL_VK_OUTPUT_HDR10_PQ = 2,
  FL_VK_OUTPUT_EXTENDED_SRGB_LINEAR = 3
};

class Fl_Vk_Window : public Fl_Window {
public:
  // One frame in flight.
  struct FrameData {
    VkSemaphore imageAcquired = VK_NULL_HANDLE;  // signalled by the acquisition, waited on by the submission
    uint64_t reserved = 0;
    VkFence fence = VK_NULL_HANDLE;              // created signalled
    VkCommandBuffer cmd = VK_NULL_HANDLE;
  };

  // ---- members, in declaration order ----
  Fl_Vk_Window_Driver* pVkWindowDriver;
  int m_mode;                                    // 2 double, 16 depth, 32 stencil
  const int* m_alist;
  void* m_mode_choice;
  bool m_aux_flag;
  VkDebugUtilsMessengerEXT m_debug_messenger;
  bool m_headless;
  bool m_debug;
  bool m_verbose;
  VkInstance m_vk_instance;
  VkPhysicalDevice m_gpu;
  VkPhysicalDeviceProperties m_gpu_props;
  VkPhysicalDeviceFeatures m_gpu_features;
  VkDevice m_vk_device;
  VkPipelineCache m_pipeline_cache;
  VkQueueFamilyProperties* m_queue_props;        // m_queue_count entries, C allocator
  Fl_Vk_Queue_Guard* m_queue_guard;
  uint32_t m_queue_count;
  uint32_t m_graphics_queue_family;
  std::vector<Fl_Vk_Video_Queue_Family> m_video_queue_families;
  Fl_Vk_Queue_Guard* m_video_queue_guard;
  VkCommandPool m_cmd_pool;
  VkFormat m_format;
  VkColorSpaceKHR m_color_space;
  VmaAllocator m_vk_allocator;
  std::vector<const char*> m_instance_layers;
  std::vector<const char*> m_instance_extensions;
  std::vector<const char*> m_device_extensions;
  bool m_has_extended_dynamic_state;
  bool m_has_extended_dynamic_state2;
  bool m_has_dyn_state3_color_write_mask;
  bool m_has_color_write_enable;
  PFN_vkCmdSetColorWriteMaskEXT vkCmdSetColorWriteMaskEXT;
  PFN_vkCmdSetStencilTestEnableEXT vkCmdSetStencilTestEnableEXT;
  PFN_vkCmdSetStencilOpEXT vkCmdSetStencilOpEXT;
  PFN_vkCmdSetStencilWriteMask vkCmdSetStencilWriteMask;
  PFN_vkCmdSetStencilCompareMask vkCmdSetStencilCompareMask;
  bool m_in_render_pass;
  float m_clear_color[4];
  float m_clear_depth;
  int m_pixel_w;
  int m_pixel_h;
  VkSurfaceKHR m_surface;
  VkSurfaceFormatKHR m_surface_format;
  VkRenderPass m_renderPass;
  VkPipeline m_pipeline;
  float m_pixels_per_unit;
  uint32_t m_swapchainImageCount;
  std::vector<Fl_Vk_SwapchainBuffer> m_buffers;
  uint32_t m_current_buffer;
  std::vector<FrameData> m_frames;
  uint32_t m_current_frame;
  VkImageLayout m_depth_layout;
  bool m_swapchain_needs_recreation;
  VkSwapchainKHR m_swapchain;
  VkHdrMetadataEXT m_hdr_metadata;
  VkHdrMetadataEXT m_previous_hdr_metadata;
  bool m_hdr_metadata_changed;
  Fl_Vk_Depth m_depth;
  VkPhysicalDeviceMemoryProperties m_memory_properties;
  // The last rebuild found the surface without a size (a minimised window): no
  // frame is drawn, nor asked for, until an expose or resize draws again.
  bool m_swapchain_postponed;
  // Where the current frame is: vk_draw_end() and swap_buffers() act only on the
  // frame that vk_draw_begin() opened, so that outside a frame they do nothing.
  enum Frame_Stage { FRAME_IDLE, FRAME_RECORDING, FRAME_RECORDED };
  Frame_Stage m_frame_stage;
  // setup_debug_messenger() came before the instance: the set-up makes the
  // messenger as soon as the instance exists.
  bool m_debug_messenger_pending;
  // init() has run: a second call changes nothing.
  bool m_initialised = false;

  // ---- process-wide ----
  static VkInstance m_instance;
  static VkDevice m_device;
  static Fl_Vk_Queue_Guard* m_queue;
  static VmaAllocator m_allocator;
  static PFN_vkSetHdrMetadataEXT vkSetHdrMetadataEXT;

  Fl_Vk_Window(int w, int h, const char* label = 0);
  Fl_Vk_Window(int x, int y, int w, int h, const char* label = 0);

  // ---- virtual operations, in slot order ----
  virtual ~Fl_Vk_Window();
  virtual void draw();
  virtual int handle(int event);
  virtual void resize(int x, int y, int w, int h);
  virtual void show();
  virtual void hide();
  virtual Fl_Group* as_group();
  virtual const Fl_Group* as_group() const;
  virtual Fl_Window* as_window();
  virtual const Fl_Window* as_window() const;
  virtual Fl_Gl_Window* as_gl_window();
  virtual const Fl_Gl_Window* as_gl_window() const;
  virtual Fl_Vk_Window* as_vk_window();
  virtual const Fl_Vk_Window* as_vk_window() const;
  virtual void flush();
  virtual Fl_Double_Window* as_double_window();
  virtual Fl_Overlay_Window* as_overlay_window();
  virtual Fl_Vk_Window_Driver* create_driver();
  virtual void init_colorspace();
  virtual int display_caps();
  virtual Fl_Vk_Output_Profile headless_output_profile();
  virtual bool vk_draw_begin();
  virtual void vk_draw_end();
  virtual const char* application_name();
  virtual const char* engine_name();
  virtual void prepare_render_pass() = 0;
  virtual void destroy();
  virtual std::vector<const char*> get_instance_extensions();
  virtual std::vector<const char*> get_optional_extensions();
  virtual std::vector<const char*> get_device_extensions();
  virtual uint32_t get_max_frames_in_flight();
  virtual int log_level() const;

  // ---- window ----
  int mode(int m, const int* a);
  int mode(int m) { return mode(m, 0); }
  int mode() const { return m_mode; }
  static int can_do(int m, const int* a);
  static int can_do(int m) { return can_do(m, 0); }
  void reselect_surface_format();
  static bool is_equal_hdr_metadata(const VkHdrMetadataEXT& a, const VkHdrMetadataEXT& b);

  // Pixels per toolkit unit of this window, and the size in pixels by the pixel
  // size rule: the driver's size when set, else w() or h() times the scale, rounded.
  float pixels_per_unit() const { return Fl_Vk_Toolkit::pixels_per_unit(this); }
  int pixel_w() const;
  int pixel_h() const;

  // The window's label for trace lines: its label or "(unlabeled window)".
  const char* log_label() const;

  // ---- set-up and tear-down ----
  void init_vulkan();
  void shutdown_vulkan();
  void destroy_common_resources();
  void wait_device();
  void wait_queue();
  void render_offscreen();

  // ---- frame cycle ----
  void swap_buffers();
  void recreate_swapchain();
  void begin_render_pass(VkCommandBuffer cmd);
  void begin_render_pass();
  void end_render_pass(VkCommandBuffer cmd);
  void end_render_pass();
  void set_hdr_metadata();
  void swap_interval(int n);
  int swap_interval() const;

  // ---- diagnostics ----
  void setup_debug_messenger();
  static void load_debug_functions();
  void set_object_name(VkObjectType type, uint64_t handle, const char* name);

protected:
  void init();
};

// The pixel size rule on its own: stored when non-zero, else units times scale
// plus 0.5 in single precision, truncated toward zero.
int fl_vk_pixel_size(int stored, int units, float scale);

#endif
