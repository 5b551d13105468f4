//
// Fl_Vk_Window: construction, showing, hiding, resizing, the toolkit's draw
// entry, the display mode, the driver choice and the default hooks; also the
// window's diagnostic operations (messenger, debug entry points, object names).
//

#include <FL/Fl_Vk_Window.H>

#include <FL/Fl.H>
#include <FL/Fl_Vk_Debug.H>
#include <FL/Fl_Vk_Window_Driver.H>

#include <FL/Fl_Vk_Headless_Window_Driver.H>

#include "src/Fl_Vk_Frame_Support.H"
#include "src/Fl_Vk_Internal.H"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

VkInstance Fl_Vk_Window::m_instance = VK_NULL_HANDLE;
VkDevice Fl_Vk_Window::m_device = VK_NULL_HANDLE;
Fl_Vk_Queue_Guard* Fl_Vk_Window::m_queue = nullptr;
VmaAllocator Fl_Vk_Window::m_allocator = VK_NULL_HANDLE;
PFN_vkSetHdrMetadataEXT Fl_Vk_Window::vkSetHdrMetadataEXT = nullptr;

int g_active_vulkan_windows = 0;

int fl_vk_pixel_size(int stored, int units, float scale) {
  if (stored != 0) return stored;
  float pixels = (float)units * scale + 0.5f;
  // Converting a float outside the int range is undefined: saturate, and give
  // a scale that is not a number no size at all.
  if (std::isnan(pixels)) return 0;
  if (pixels >= 2147483648.0f) return INT_MAX;
  if (pixels <= -2147483648.0f) return INT_MIN;
  return (int)pixels;
}

Fl_Vk_Window::Fl_Vk_Window(int w, int h, const char* label) : Fl_Window(w, h, label) { init(); }

Fl_Vk_Window::Fl_Vk_Window(int x, int y, int w, int h, const char* label) : Fl_Window(x, y, w, h, label) {
  init();
}

// The body of every constructor. An owner calling it again on a live window
// would forget every Vulkan object the window holds and count it twice: a second
// call does nothing.
void Fl_Vk_Window::init() {
  if (m_initialised) return;
  m_initialised = true;
  Fl_Group::end();
  box(FL_NO_BOX);

  pVkWindowDriver = nullptr;
  m_mode = FL_DOUBLE | FL_DEPTH;
  m_alist = nullptr;
  m_mode_choice = nullptr;
  m_aux_flag = false;
  m_debug_messenger = VK_NULL_HANDLE;
  m_headless = false;
  m_debug = false;
  m_verbose = false;
  m_vk_instance = VK_NULL_HANDLE;
  m_gpu = VK_NULL_HANDLE;
  m_gpu_props = {};
  m_gpu_features = {};
  m_vk_device = VK_NULL_HANDLE;
  m_pipeline_cache = VK_NULL_HANDLE;
  m_queue_props = nullptr;
  m_queue_count = 0;
  m_graphics_queue_family = 0;
  m_video_queue_guard = nullptr;
  m_cmd_pool = VK_NULL_HANDLE;
  m_format = VK_FORMAT_UNDEFINED;
  m_color_space = VkColorSpaceKHR(0);
  m_vk_allocator = VK_NULL_HANDLE;
  m_has_extended_dynamic_state = false;
  m_has_extended_dynamic_state2 = false;
  m_has_dyn_state3_color_write_mask = false;
  m_has_color_write_enable = false;
  vkCmdSetColorWriteMaskEXT = nullptr;
  vkCmdSetStencilTestEnableEXT = nullptr;
  vkCmdSetStencilOpEXT = nullptr;
  vkCmdSetStencilWriteMask = nullptr;
  vkCmdSetStencilCompareMask = nullptr;
  m_in_render_pass = false;
  for (float& c : m_clear_color) c = 0.0f;
  m_clear_depth = 1.0f;
  m_pixel_w = 0;
  m_pixel_h = 0;
  m_surface = VK_NULL_HANDLE;
  m_surface_format = {};
  m_renderPass = VK_NULL_HANDLE;
  m_pipeline = VK_NULL_HANDLE;
  m_pixels_per_unit = 0.0f;
  m_swapchainImageCount = 0;
  m_current_buffer = 0;
  m_current_frame = 0;
  m_depth_layout = VK_IMAGE_LAYOUT_UNDEFINED;
  m_swapchain_needs_recreation = false;
  m_swapchain = VK_NULL_HANDLE;
  m_hdr_metadata = {};
  m_previous_hdr_metadata = {};
  m_hdr_metadata_changed = false;
  m_depth = {};
  m_memory_properties = {};
  m_swapchain_postponed = false;
  m_frame_stage = FRAME_IDLE;
  m_debug_messenger_pending = false;

  if (!m_queue) m_queue = new Fl_Vk_Queue_Guard;
  m_queue_guard = m_queue;
  // A new window forgets the HDR entry point until a window with a surface loads it again.
  vkSetHdrMetadataEXT = nullptr;
  ++g_active_vulkan_windows;
}

Fl_Vk_Window::~Fl_Vk_Window() {
  --g_active_vulkan_windows;
  fl_vk_cancel_redraw(this);
  shutdown_vulkan();
  // Every window's messenger goes while its instance still exists (one left alive
  // at instance destruction is an error of its own). The last window's went in
  // shutdown_vulkan(), after the device, so it still heard the device's tear-down.
  if (m_debug_messenger && m_instance && vkpaneDestroyDebugUtilsMessengerEXT) {
    vkpaneDestroyDebugUtilsMessengerEXT(m_instance, m_debug_messenger, nullptr);
    m_debug_messenger = VK_NULL_HANDLE;
  }
  delete pVkWindowDriver;
  pVkWindowDriver = nullptr;
  free(m_queue_props);
  m_queue_props = nullptr;
  m_queue_count = 0;
  std::vector<FrameData>().swap(m_frames);
  std::vector<Fl_Vk_SwapchainBuffer>().swap(m_buffers);
  std::vector<const char*>().swap(m_device_extensions);
  std::vector<const char*>().swap(m_instance_extensions);
  std::vector<const char*>().swap(m_instance_layers);
  std::vector<Fl_Vk_Video_Queue_Family>().swap(m_video_queue_families);
}

// ---- toolkit operations ----------------------------------------------------

void Fl_Vk_Window::draw() { Fl_Window::draw(); }

int Fl_Vk_Window::handle(int event) { return Fl_Window::handle(event); }

void Fl_Vk_Window::resize(int X, int Y, int W, int H) {
  bool is_a_resize = (W != w() || H != h());
  if (!is_a_resize) {
    is_a_resize = Fl_Vk_Toolkit::is_a_rescale() || !(m_pixels_per_unit > 0.0f) ||
                  m_pixels_per_unit != pixels_per_unit();
  }
  Fl_Window::resize(X, Y, W, H);
  if (!pVkWindowDriver) pVkWindowDriver = create_driver();
  pVkWindowDriver->resize(is_a_resize, W, H);
  if (is_a_resize) {
    m_pixel_w = 0;
    m_pixel_h = 0;
    m_swapchain_needs_recreation = true;
  }
}

void Fl_Vk_Window::show() {
  if (!pVkWindowDriver) pVkWindowDriver = create_driver();
  int need_after = 0;
  if (!shown()) {
    Fl_Vk_Toolkit::default_size_range(this);
    pVkWindowDriver->before_show(need_after);
  }
  Fl_Window::show();
  if (need_after) pVkWindowDriver->after_show();
}

void Fl_Vk_Window::hide() {
  shutdown_vulkan();
  Fl_Window::hide();
}

Fl_Group* Fl_Vk_Window::as_group() { return this; }
const Fl_Group* Fl_Vk_Window::as_group() const { return this; }
Fl_Window* Fl_Vk_Window::as_window() { return this; }
const Fl_Window* Fl_Vk_Window::as_window() const { return this; }
Fl_Gl_Window* Fl_Vk_Window::as_gl_window() { return nullptr; }
const Fl_Gl_Window* Fl_Vk_Window::as_gl_window() const { return nullptr; }
Fl_Vk_Window* Fl_Vk_Window::as_vk_window() { return this; }
const Fl_Vk_Window* Fl_Vk_Window::as_vk_window() const { return this; }
Fl_Double_Window* Fl_Vk_Window::as_double_window() { return nullptr; }
Fl_Overlay_Window* Fl_Vk_Window::as_overlay_window() { return nullptr; }

// The toolkit's redraw entry: one frame per call, Vulkan set up on the first.
void Fl_Vk_Window::flush() {
  if (m_verbose) fprintf(stderr, "%s flush for frame %u\n", log_label(), m_current_frame);
  if (!shown()) return;
  if (pixel_w() < 1 || pixel_h() < 1) return;
  if (!pVkWindowDriver) pVkWindowDriver = create_driver();

  if (!pVkWindowDriver->buffers_ready()) {
    init_vulkan();
    if (!pVkWindowDriver->buffers_ready()) {
      fprintf(stderr, "%s Vulkan initialization failed\n", log_label());
      return;
    }
  }
  if (pVkWindowDriver->flush_begin() != 0 && !m_swapchain_needs_recreation) {
    if (m_verbose)
      fprintf(stderr, "%s pVkWindowDriver->flush_begin failed for frame %u\n", log_label(), m_current_frame);
    return;
  }
  if (!vk_draw_begin()) {
    // The toolkit clears the damage after flush(): a pending rebuild must ask
    // again, unless it waits for the surface to have a size (asking would spin
    // until then; the expose or resize that gives it one draws again).
    if (m_swapchain_needs_recreation && !m_swapchain_postponed) fl_vk_request_redraw(this);
    return;
  }
  draw();
  vk_draw_end();
  swap_buffers();
  if (!m_swapchain_needs_recreation)
    clear_damage();
  else if (!m_swapchain_postponed)
    fl_vk_request_redraw(this);
}

// ---- mode, capabilities, driver --------------------------------------------

int Fl_Vk_Window::mode(int m, const int* a) {
  if (m == m_mode && a == m_alist) return 0;
  if (!pVkWindowDriver) {
    m_mode = m;
    return m;
  }
  const int before = m_mode;
  const int result = pVkWindowDriver->mode_(m, a);
  // The depth and stencil bits decide the attachments: a window that has them
  // already builds them anew at its next frame.
  if (((before ^ m_mode) & 0x30) != 0 && pVkWindowDriver->buffers_ready()) m_swapchain_needs_recreation = true;
  return result;
}

int Fl_Vk_Window::can_do(int m, const int* a) { return Fl_Vk_Window_Driver::global()->find(m, a) ? 1 : 0; }

Fl_Vk_Window_Driver* Fl_Vk_Window::create_driver() {
  if (m_headless) return new Fl_Vk_Headless_Window_Driver(this);
  return Fl_Vk_Window_Driver::newVkWindowDriver(this);
}

// Without a driver there is no GPU to choose from yet, and a presenting window
// chooses its queue family and format for its surface: without one (before the
// set-up, after hide() or shutdown_vulkan()) the next set-up chooses.
void Fl_Vk_Window::init_colorspace() {
  if (!pVkWindowDriver) return;
  if (!pVkWindowDriver->is_headless() && !m_surface) return;
  pVkWindowDriver->init_colorspace();
}

void Fl_Vk_Window::reselect_surface_format() {
  // The choice asks the GPU and, to present, the surface. Before the set-up (or
  // after hide()) there is nothing to ask: the set-up makes the choice itself.
  Fl_Vk_Window_Driver* driver = pVkWindowDriver;
  if (driver && m_gpu && (driver->is_headless() ? m_vk_device != VK_NULL_HANDLE : m_surface != VK_NULL_HANDLE))
    driver->select_surface_format();
  m_swapchain_needs_recreation = true;
}

bool Fl_Vk_Window::is_equal_hdr_metadata(const VkHdrMetadataEXT& a, const VkHdrMetadataEXT& b) {
  return a.displayPrimaryRed.x == b.displayPrimaryRed.x && a.displayPrimaryRed.y == b.displayPrimaryRed.y &&
         a.displayPrimaryGreen.x == b.displayPrimaryGreen.x && a.displayPrimaryGreen.y == b.displayPrimaryGreen.y &&
         a.displayPrimaryBlue.x == b.displayPrimaryBlue.x && a.displayPrimaryBlue.y == b.displayPrimaryBlue.y &&
         a.whitePoint.x == b.whitePoint.x && a.whitePoint.y == b.whitePoint.y &&
         a.maxLuminance == b.maxLuminance && a.minLuminance == b.minLuminance &&
         a.maxContentLightLevel == b.maxContentLightLevel &&
         a.maxFrameAverageLightLevel == b.maxFrameAverageLightLevel;
}

int Fl_Vk_Window::pixel_w() const { return fl_vk_pixel_size(m_pixel_w, w(), pixels_per_unit()); }

int Fl_Vk_Window::pixel_h() const { return fl_vk_pixel_size(m_pixel_h, h(), pixels_per_unit()); }

const char* Fl_Vk_Window::log_label() const { return label() ? label() : "(unlabeled window)"; }

// ---- hooks with their defaults ---------------------------------------------

int Fl_Vk_Window::display_caps() { return 0x0101; }

Fl_Vk_Output_Profile Fl_Vk_Window::headless_output_profile() { return FL_VK_OUTPUT_SRGB; }

const char* Fl_Vk_Window::application_name() { return "FLTK"; }

const char* Fl_Vk_Window::engine_name() { return "FLTK"; }

void Fl_Vk_Window::destroy() {}

std::vector<const char*> Fl_Vk_Window::get_instance_extensions() { return {"VK_EXT_debug_utils"}; }

std::vector<const char*> Fl_Vk_Window::get_optional_extensions() {
  std::vector<const char*> names{"VK_KHR_get_physical_device_properties2"};
  if (!m_headless) {
    names.push_back("VK_KHR_get_surface_capabilities2");
    names.push_back("VK_EXT_swapchain_colorspace");
  }
  return names;
}

std::vector<const char*> Fl_Vk_Window::get_device_extensions() {
  return {"VK_EXT_extended_dynamic_state", "VK_EXT_extended_dynamic_state2", "VK_EXT_extended_dynamic_state3",
          "VK_EXT_color_write_enable"};
}

uint32_t Fl_Vk_Window::get_max_frames_in_flight() { return 2; }

int Fl_Vk_Window::log_level() const { return 0; }

// ---- diagnostics -----------------------------------------------------------

// Before the instance exists (a window not set up yet, or after the last window
// took it with it) the request is kept: init_vulkan() makes the messenger as
// soon as it has made the instance.
void Fl_Vk_Window::setup_debug_messenger() {
  if (!m_instance) {
    m_debug_messenger_pending = true;
    return;
  }
  m_debug_messenger_pending = false;
  if (!vkpaneCreateDebugUtilsMessengerEXT) throw std::runtime_error("Debug messenger creation function not loaded!");
  // A second call replaces the messenger instead of leaking the first one.
  if (m_debug_messenger && vkpaneDestroyDebugUtilsMessengerEXT) {
    vkpaneDestroyDebugUtilsMessengerEXT(m_instance, m_debug_messenger, nullptr);
    m_debug_messenger = VK_NULL_HANDLE;
  }
  VkDebugUtilsMessengerCreateInfoEXT info = {};
  info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
  info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT |
                         VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                     VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
  info.pfnUserCallback = vulkan_debug_callback;
  info.pUserData = nullptr;
  if (vkpaneCreateDebugUtilsMessengerEXT(m_instance, &info, nullptr, &m_debug_messenger) != VK_SUCCESS)
    throw std::runtime_error("Failed to create debug messenger!");
}

// Without an instance there is nothing to look the entry points up on: the next
// init_vulkan() loads them right after making the instance.
void Fl_Vk_Window::load_debug_functions() {
  if (vkpaneCreateDebugUtilsMessengerEXT || !m_instance) return;
  struct Entry {
    const char* name;
    PFN_vkVoidFunction* slot;
  };
  const Entry entries[] = {
      {"vkCreateDebugUtilsMessengerEXT", reinterpret_cast<PFN_vkVoidFunction*>(&vkpaneCreateDebugUtilsMessengerEXT)},
      {"vkDestroyDebugUtilsMessengerEXT", reinterpret_cast<PFN_vkVoidFunction*>(&vkpaneDestroyDebugUtilsMessengerEXT)},
      {"vkCmdBeginDebugUtilsLabelEXT", reinterpret_cast<PFN_vkVoidFunction*>(&vkpaneCmdBeginDebugUtilsLabelEXT)},
      {"vkCmdEndDebugUtilsLabelEXT", reinterpret_cast<PFN_vkVoidFunction*>(&vkpaneCmdEndDebugUtilsLabelEXT)},
      {"vkSetDebugUtilsObjectNameEXT", reinterpret_cast<PFN_vkVoidFunction*>(&vkpaneSetDebugUtilsObjectNameEXT)},
      {"vkCmdInsertDebugUtilsLabelEXT", reinterpret_cast<PFN_vkVoidFunction*>(&vkpaneCmdInsertDebugUtilsLabelEXT)},
  };
  for (const Entry& e : entries) {
    PFN_vkVoidFunction fn = vkGetInstanceProcAddr(m_instance, e.name);
    if (!fn) throw std::runtime_error(std::string("Failed to load ") + e.name);
    *e.slot = fn;
  }
}

// The debug entry points outlive the instance: without a device, or an object,
// there is nothing to name.
void Fl_Vk_Window::set_object_name(VkObjectType type, uint64_t handle, const char* name) {
  if (!m_vk_device || !handle) return;
  vk_set_object_name(m_vk_device, type, handle, name);
}
