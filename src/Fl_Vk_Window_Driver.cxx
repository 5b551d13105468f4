//
// Fl_Vk_Window_Driver: the driver base with its default hooks, the process-wide
// instance, and the GPU, device and queue set-up.
//

#include <FL/Fl_Vk_Window_Driver.H>

#include <FL/Fl.H>
#include <FL/Fl_Vk_Debug.H>

#include "src/Fl_Vk_Device_Choice.H"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Head of a singly linked list that find_begin() walks through the next pointers; null means that
// no choice has been recorded yet.
Fl_Vk_Choice* Fl_Vk_Window_Driver::first = nullptr;
Fl_Vk_Window* Fl_Vk_Window_Driver::cached_window = nullptr;
float Fl_Vk_Window_Driver::vk_scale = 1.0f;

// Process-wide: true when the device was created with the matching feature on.
static bool g_has_extended_dynamic_state = false;
static bool g_has_extended_dynamic_state2 = false;
static bool g_has_dyn_state3_color_write_mask = false;
static bool g_has_color_write_enable = false;

// Fills in plain defaults and makes no Vulkan call, so a driver can exist before there is an
// instance. The window may be null, as it is for the driver that global() makes. FIFO is the
// starting present mode because Vulkan requires it of implementations that can present to a
// surface.
Fl_Vk_Window_Driver::Fl_Vk_Window_Driver(Fl_Vk_Window* window)
    : pWindow(window),
      m_swap_interval(0),
      m_aux_handle(0),
      m_physical_device(VK_NULL_HANDLE),
      m_created_device(VK_NULL_HANDLE),
      m_graphics_queue(VK_NULL_HANDLE),
      m_queue_family_index(0),
      m_swapchain_width(0),
      m_swapchain_height(0),
      m_swapchain_format(VK_FORMAT_UNDEFINED),
      m_swapchain_color_space(VkColorSpaceKHR(0)),
      m_swapchain_present_mode(VK_PRESENT_MODE_FIFO_KHR) {}

// The Vulkan objects the driver made belong to the window: shutdown_vulkan() frees them.
Fl_Vk_Window_Driver::~Fl_Vk_Window_Driver() {}

// One driver without a window, built on the first call and kept for the life of the process. Its
// pWindow is null, so it can answer general questions such as the lookup in can_do(), but
// init_instance(), init_vk() and create_device() must not be called on it: they use the window
// without a test.
Fl_Vk_Window_Driver* Fl_Vk_Window_Driver::global() {
  static Fl_Vk_Window_Driver* driver = newVkWindowDriver(nullptr);
  return driver;
}

// Returns the recorded choice for this mode and attribute list, or null. The lists are compared by
// address and not by content: a choice stored with one array is not found through a second array
// that holds the same numbers.
Fl_Vk_Choice* Fl_Vk_Window_Driver::find_begin(int m, const int* a) {
  for (Fl_Vk_Choice* c = first; c; c = c->next)
    if (c->mode == m && c->alist == a) return c;
  return nullptr;
}

// ---- default hooks ---------------------------------------------------------

int Fl_Vk_Window_Driver::get_surface_buffer_scale() const { return 1; }
// Leaves the argument untouched. Fl_Vk_Window::show() passes in a 0, so with this default it does
// not go on to call after_show().
void Fl_Vk_Window_Driver::before_show(int&) {}
void Fl_Vk_Window_Driver::after_show() {}
void Fl_Vk_Window_Driver::swap_interval(int n) { m_swap_interval = n; }
int Fl_Vk_Window_Driver::swap_interval() const { return m_swap_interval; }
// Zero lets Fl_Vk_Window::flush() go on to draw. An override that returns another value makes
// flush() drop the frame, unless the swapchain is already marked for recreation.
int Fl_Vk_Window_Driver::flush_begin() { return 0; }
void Fl_Vk_Window_Driver::invalidate() {}
// Does not store the mode in the window. Fl_Vk_Window::mode() compares the window's mode before
// and after this call, so with this default it sees no change in the depth and stencil bits and
// asks for no rebuild.
int Fl_Vk_Window_Driver::mode_(int, const int*) { return 0; }
void Fl_Vk_Window_Driver::make_current_before() {}
void Fl_Vk_Window_Driver::make_current_after() {}
void Fl_Vk_Window_Driver::swap_buffers() {}
void Fl_Vk_Window_Driver::resize(int, int, int) {}
// The answer picks the set-up path: with false, init_vk() insists on the swapchain extension and
// init_colorspace() looks for a queue family that can present to the window's surface.
bool Fl_Vk_Window_Driver::is_headless() const { return false; }
void Fl_Vk_Window_Driver::vk_hide_before(void*&) {}
// With no choice found, Fl_Vk_Window::can_do() reports 0 for any mode; a platform driver overrides
// this to say otherwise.
Fl_Vk_Choice* Fl_Vk_Window_Driver::find(int, const int*) { return nullptr; }
void* Fl_Vk_Window_Driver::GetProcAddress(const char*) { return nullptr; }
void Fl_Vk_Window_Driver::get_list(Fl_Font_Descriptor*, int) {}
int Fl_Vk_Window_Driver::genlistsize() { return 0; }
Fl_Font_Descriptor** Fl_Vk_Window_Driver::fontnum_to_fontdescriptor(int fnum) {
  return Fl_Vk_Toolkit::font_descriptor_list(fnum);
}
Fl_RGB_Image* Fl_Vk_Window_Driver::capture_vk_rectangle(int, int, int, int) { return nullptr; }
int Fl_Vk_Window_Driver::need_scissor() { return 0; }
// Answers yes without asking a display, so a driver that can tell the difference has to override
// it.
bool Fl_Vk_Window_Driver::has_hdr_monitor() { return true; }

// ---- instance --------------------------------------------------------------

// The names of `wanted` that the loader does not offer as instance layers.
static std::vector<const char*> missing_instance_layers(const std::vector<const char*>& wanted) {
  // If the loader cannot be asked, props ends up empty and each wanted name counts as missing. The
  // second call may return VK_INCOMPLETE, which is positive and accepted; count then holds the
  // number of records really written.
  uint32_t count = 0;
  std::vector<VkLayerProperties> props;
  if (vkEnumerateInstanceLayerProperties(&count, nullptr) == VK_SUCCESS && count > 0) {
    props.resize(count);
    if (vkEnumerateInstanceLayerProperties(&count, props.data()) < 0) count = 0;
    props.resize(count);
  }
  // The result holds the same pointers as `wanted`, not copies, so the caller's strings must
  // outlive it.
  std::vector<const char*> missing;
  for (const char* name : wanted) {
    bool found = false;
    for (const VkLayerProperties& p : props) found = found || strcmp(p.layerName, name) == 0;
    if (!found) missing.push_back(name);
  }
  return missing;
}

// The names that the loader offers as instance extensions, copied into strings because the
// property records die with this function. A failed query gives an empty list, just like a loader
// that offers none.
static std::vector<std::string> loader_instance_extensions() {
  uint32_t count = 0;
  std::vector<std::string> names;
  if (vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr) != VK_SUCCESS || count == 0) return names;
  std::vector<VkExtensionProperties> props(count);
  VkResult r = vkEnumerateInstanceExtensionProperties(nullptr, &count, props.data());
  if (r < 0) return names;
  for (uint32_t i = 0; i < count; ++i) names.emplace_back(props[i].extensionName);
  return names;
}

// Makes the process-wide instance from this window's settings. The extension plan weighs what the
// loader offers against the needs of this driver, the window and the global driver. On failure
// m_instance is left null, which is how init_vk() learns that it must stop.
void Fl_Vk_Window_Driver::init_instance() {
  Fl_Vk_Window* win = pWindow;
  Fl_Vk_Instance_Plan plan =
      fl_vk_plan_instance_extensions(loader_instance_extensions(), get_instance_extensions(),
                                     win->get_instance_extensions(), win->get_optional_extensions(),
                                     global()->get_instance_extensions(), win->m_debug);
  for (const char* name : plan.missing_driver) Fl::fatal("Unsupported window driver extension '%s'", name);
  for (const char* name : plan.missing_window) Fl::fatal("Unsupported window extension '%s'", name);
  if (win->m_debug)
    for (const char* name : plan.missing_optional) fprintf(stderr, "Optional Vulkan extension '%s' not found.", name);
  // The planned names go after those already in the window's list, and that combined list is what
  // vkCreateInstance receives below.
  win->m_instance_extensions.insert(win->m_instance_extensions.end(), plan.names.begin(), plan.names.end());

  VkApplicationInfo app = {};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = win->application_name();
  app.applicationVersion = 0;
  app.pEngineName = win->engine_name();
  app.engineVersion = 0;
  // Version 1.2 includes the "2" queries from Vulkan 1.1 that video_family_caps() and
  // create_device() call as core functions.
  app.apiVersion = VK_API_VERSION_1_2;

  VkInstanceCreateInfo info = {};
  info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  // Without this flag the loader hides devices that implement Vulkan only through the portability
  // subset, such as those layered over Metal. The flag is valid only with the portability
  // enumeration extension enabled, so it follows the plan.
  info.flags = plan.portability ? VK_INSTANCE_CREATE_ENUMERATE_PORTABILITY_BIT_KHR : 0;
  info.pApplicationInfo = &app;
  info.enabledLayerCount = (uint32_t)win->m_instance_layers.size();
  info.ppEnabledLayerNames = win->m_instance_layers.data();
  info.enabledExtensionCount = (uint32_t)win->m_instance_extensions.size();
  info.ppEnabledExtensionNames = win->m_instance_extensions.data();

  if (Fl_Vk_Window::m_instance) return;
  VkResult r = vkCreateInstance(&info, nullptr, &Fl_Vk_Window::m_instance);
  if (r == VK_SUCCESS) return;
  // The handle is not to be relied on after a failed call, and other code tests it to see whether
  // an instance exists.
  Fl_Vk_Window::m_instance = VK_NULL_HANDLE;
  // The layers are looked up again only for the error that concerns them. If they all turn out to
  // be present after all, the list is empty and the general message at the end of the chain is
  // used.
  const std::vector<const char*> missing_layers =
      r == VK_ERROR_LAYER_NOT_PRESENT ? missing_instance_layers(win->m_instance_layers) : std::vector<const char*>();
  if (!missing_layers.empty()) {
    Fl::fatal("Cannot find the Vulkan layer '%s'.\nMake sure your layers path is set appropriately\n",
              missing_layers.front(), "vkCreateInstance Failure");
  } else if (r == VK_ERROR_INCOMPATIBLE_DRIVER) {
    Fl::fatal("Cannot find a compatible Vulkan installable client driver (ICD).\n\n"
              "Please look at the Getting Started guide for additional information.\n",
              "vkCreateInstance Failure");
  } else if (r == VK_ERROR_EXTENSION_NOT_PRESENT) {
    Fl::fatal("Cannot find a specified extension library.\nMake sure your layers path is set appropriately\n",
              "vkCreateInstance Failure");
  } else {
    Fl::fatal("vkCreateInstance failed.\n\n"
              "Do you have a compatible Vulkan installable client driver (ICD) installed?\n"
              "Please look at the Getting Started guide for additional information.\n",
              "vkCreateInstance Failure");
  }
}

// ---- GPU -------------------------------------------------------------------

static std::vector<std::string> device_extensions_of(VkPhysicalDevice gpu) {
  // Usual two-call pattern: ask for the number, then fetch that many. A failed query and a GPU
  // without extensions both return an empty list, so the caller cannot tell them apart.
  uint32_t count = 0;
  std::vector<std::string> names;
  if (vkEnumerateDeviceExtensionProperties(gpu, nullptr, &count, nullptr) != VK_SUCCESS || count == 0) return names;
  std::vector<VkExtensionProperties> props(count);
  VkResult r = vkEnumerateDeviceExtensionProperties(gpu, nullptr, &count, props.data());
  if (r < 0) return names;
  for (uint32_t i = 0; i < count; ++i) names.emplace_back(props[i].extensionName);
  return names;
}

// Reads the flags, queue count and video codec operations of each queue family. The position in
// the result is the family's Vulkan index, which init_vk() relies on when it stores the chosen
// position as queue_family_index.
static std::vector<Fl_Vk_Family_Caps> video_family_caps(VkPhysicalDevice gpu) {
  uint32_t count = 0;
  vkGetPhysicalDeviceQueueFamilyProperties2(gpu, &count, nullptr);
  // Both vectors get their full size before any address is taken. Growing `video` later would move
  // its records and leave the pNext pointers dangling.
  std::vector<VkQueueFamilyVideoPropertiesKHR> video(count);
  std::vector<VkQueueFamilyProperties2> props(count);
  for (uint32_t i = 0; i < count; ++i) {
    video[i] = {};
    video[i].sType = VK_STRUCTURE_TYPE_QUEUE_FAMILY_VIDEO_PROPERTIES_KHR;
    props[i] = {};
    props[i].sType = VK_STRUCTURE_TYPE_QUEUE_FAMILY_PROPERTIES_2;
    props[i].pNext = &video[i];
  }
  vkGetPhysicalDeviceQueueFamilyProperties2(gpu, &count, props.data());
  std::vector<Fl_Vk_Family_Caps> caps(count);
  for (uint32_t i = 0; i < count; ++i) {
    caps[i].flags = props[i].queueFamilyProperties.queueFlags;
    caps[i].queue_count = props[i].queueFamilyProperties.queueCount;
    caps[i].video_codec_operations = video[i].videoCodecOperations;
  }
  return caps;
}

// First half of the set-up: gets the instance, picks the GPU, plans the device extensions and
// reads the queue families. It must run before init_colorspace(), which needs the GPU and the
// family records stored here. The failure paths after the instance exists reset the window's
// m_vk_instance to null, so a non-null value there does not outlive a failed attempt.
void Fl_Vk_Window_Driver::init_vk(int gpu_index) {
  Fl_Vk_Window* win = pWindow;
  if (!Fl_Vk_Window::m_instance) init_instance();
  if (!Fl_Vk_Window::m_instance) return;
  win->m_vk_instance = Fl_Vk_Window::m_instance;

  uint32_t count = 0;
  VkResult r = vkEnumeratePhysicalDevices(Fl_Vk_Window::m_instance, &count, nullptr);
  if (r != VK_SUCCESS || count == 0) {
    Fl::fatal("vkEnumeratePhysicalDevices failed to find any GPUs.\n\n"
              "Do you have a compatible Vulkan installable client driver (ICD) installed?\n"
              "Please look at the Getting Started guide for additional information.");
    win->m_vk_instance = VK_NULL_HANDLE;  // not set up: the next attempt starts again
    return;
  }
  std::vector<VkPhysicalDevice> gpus(count);
  r = vkEnumeratePhysicalDevices(Fl_Vk_Window::m_instance, &count, gpus.data());
  if (r < 0 || count == 0) {
    vk_check_result(r, __FILE__, __LINE__);
    Fl::fatal("vkEnumeratePhysicalDevices failed to enumerate devices.\nError code");
    win->m_vk_instance = VK_NULL_HANDLE;
    return;
  }
  // The second call can report fewer devices than the first. The unused tail would hold null
  // handles, which must not reach the property query below.
  gpus.resize(count);

  // Kept in the same order as gpus, so the index that fl_vk_choose_gpu() returns for a type also
  // selects the matching handle.
  std::vector<VkPhysicalDeviceType> types;
  for (VkPhysicalDevice gpu : gpus) {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(gpu, &props);
    types.push_back(props.deviceType);
  }
  Fl_Vk_Gpu_Pick pick = fl_vk_choose_gpu(types, gpu_index);
  if (pick.user_selected) Fl::warning("User selected GPU index %d.", gpu_index);
  m_physical_device = gpus[pick.index];
  win->m_gpu = m_physical_device;

  Fl_Vk_Device_Extension_Plan ext =
      fl_vk_plan_device_extensions(device_extensions_of(m_physical_device), win->get_device_extensions());
  // Remembers how long the list was before the planned names were added, so that a failure can cut
  // it back. With 2 names of its own and 3 planned, the list grows to 5 and is cut to 2 again;
  // otherwise a further attempt would add the 3 a second time.
  const size_t own_extensions = win->m_device_extensions.size();
  win->m_device_extensions.insert(win->m_device_extensions.end(), ext.names.begin(), ext.names.end());
  if (!is_headless() && !ext.has_swapchain) {
    Fl::fatal("vkEnumerateDeviceExtensionProperties failed to find the VK_KHR_swapchain extension.\n\n"
              "Do you have a compatible Vulkan installable client driver (ICD) installed?\n"
              "Please look at the Getting Started guide for additional information.\n",
              "vkCreateInstance Failure");
    // An application's handler returned: a window cannot present without it.
    win->m_device_extensions.resize(own_extensions);
    // A null GPU makes init_colorspace() return at once, so no device is created after this
    // failure.
    m_physical_device = VK_NULL_HANDLE;
    win->m_gpu = VK_NULL_HANDLE;
    win->m_vk_instance = VK_NULL_HANDLE;
    return;
  }

  vkGetPhysicalDeviceProperties(m_physical_device, &win->m_gpu_props);
  // An earlier set-up of the same window may have left an array here. It comes from calloc(), so
  // it must be released with free(), as the window's destructor also does.
  free(win->m_queue_props);
  win->m_queue_props = nullptr;
  win->m_queue_count = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(m_physical_device, &win->m_queue_count, nullptr);
  // Asks for at least one element because calloc() may return null for a size of zero.
  win->m_queue_props = (VkQueueFamilyProperties*)calloc(win->m_queue_count ? win->m_queue_count : 1,
                                                        sizeof(VkQueueFamilyProperties));
  vkGetPhysicalDeviceQueueFamilyProperties(m_physical_device, &win->m_queue_count, win->m_queue_props);
  vkGetPhysicalDeviceFeatures(m_physical_device, &win->m_gpu_features);

  if (ext.has_video_decode) {
    std::vector<Fl_Vk_Family_Caps> caps = video_family_caps(m_physical_device);
    // A negative result means that no family suits decoding, and the window then gets no video
    // entry from this call.
    int v = fl_vk_choose_decode_family(caps);
    if (v >= 0) {
      Fl_Vk_Video_Queue_Family family;
      family.queue_family_index = (uint32_t)v;
      // Stays 0 until create_device() has a device whose plan includes a decode queue.
      family.active = 0;
      family.queue_flags = caps[v].flags;
      family.video_codec_operations = caps[v].video_codec_operations;
      win->m_video_queue_families.push_back(family);
    }
  }
}

// ---- queue family, device, allocator ---------------------------------------

void Fl_Vk_Window_Driver::init_colorspace() {
  // Second half of the set-up: chooses the queue family, creates the device, queue and allocator
  // if the process has none yet, copies the shared handles into the window and has the surface
  // format chosen. The window test covers the driver from global(), which has none.
  Fl_Vk_Window* win = pWindow;
  if (!win || !m_physical_device) return;  // no GPU was chosen
  vkGetPhysicalDeviceMemoryProperties(m_physical_device, &win->m_memory_properties);

  std::vector<Fl_Vk_Family_Caps> families(win->m_queue_count);
  for (uint32_t i = 0; i < win->m_queue_count; ++i) {
    families[i].flags = win->m_queue_props[i].queueFlags;
    families[i].queue_count = win->m_queue_props[i].queueCount;
  }
  int family = -1;
  if (is_headless()) {
    family = fl_vk_first_graphics_family(families);
    if (family < 0) {
      Fl::fatal("Could not find a graphics queue\n", "Headless Initialization Failure");
      return;
    }
  } else {
    // Presentation support depends on the surface, so it is asked for each family separately. This
    // is why a presenting window needs its surface before this point.
    for (uint32_t i = 0; i < win->m_queue_count; ++i) {
      VkBool32 present = VK_FALSE;
      vkGetPhysicalDeviceSurfaceSupportKHR(m_physical_device, i, win->m_surface, &present);
      families[i].present = present == VK_TRUE;
    }
    Fl_Vk_Graphics_Present gp = fl_vk_choose_graphics_present(families);
    if (gp.graphics < 0 || gp.present < 0) {
      Fl::fatal("Could not find a graphics and a present queue\n", "Swapchain Initialization Failure");
      return;
    }
    // One queue serves both drawing and presenting, so two different families are refused. With
    // graphics in family 0 and presenting in family 2, for example, the set-up stops here.
    if (gp.graphics != gp.present) {
      Fl::fatal("Could not find a common graphics and a present queue\n", "Swapchain Initialization Failure");
      return;
    }
    family = gp.graphics;
  }
  // Must be set before create_device(), which reads it to decide which family to request queues
  // from.
  m_queue_family_index = (uint32_t)family;
  win->m_graphics_queue_family = (uint32_t)family;

  // The device, its queue and the allocator are shared by the windows of the process. The first
  // window to get here creates them; while they exist, later windows skip this block and only copy
  // the handles.
  if (!Fl_Vk_Window::m_device) {
    create_device();
    // A device that was not created is never published.
    if (!m_created_device) return;
    Fl_Vk_Window::m_device = m_created_device;
    Fl_Vk_Window::m_queue->queue = m_graphics_queue;

    VmaAllocatorCreateInfo info = {};
    info.flags = 0;
    info.physicalDevice = win->m_gpu;
    info.device = Fl_Vk_Window::m_device;
    info.instance = Fl_Vk_Window::m_instance;
    info.vulkanApiVersion = 0;
    vk_check_result(vmaCreateAllocator(&info, &Fl_Vk_Window::m_allocator), __FILE__, __LINE__);
  }
  win->m_vk_device = Fl_Vk_Window::m_device;
  win->m_queue_guard = Fl_Vk_Window::m_queue;
  win->m_vk_allocator = Fl_Vk_Window::m_allocator;
  // Taken from the process-wide flags because a window that found the device already made did not
  // run create_device() and has no answers of its own.
  win->m_has_extended_dynamic_state = g_has_extended_dynamic_state;
  win->m_has_extended_dynamic_state2 = g_has_extended_dynamic_state2;
  win->m_has_dyn_state3_color_write_mask = g_has_dyn_state3_color_write_mask;
  win->m_has_color_write_enable = g_has_color_write_enable;

  select_surface_format();
}

// Zeroes an extension feature record but keeps its type and place in the chain.
template <class T>
static void clear_features(T& record) {
  // Saved first because memset() wipes them as well. Losing the pNext pointer would cut the
  // records behind this one out of the chain given to vkCreateDevice.
  VkStructureType type = record.sType;
  void* next = record.pNext;
  memset(&record, 0, sizeof(record));
  record.sType = type;
  record.pNext = next;
}

// Creates the logical device for the chosen GPU and queue family. One chain of feature records is
// used twice: first to ask what the GPU supports, then, trimmed, to say what to turn on. The
// result is left in m_created_device, where null means failure; init_colorspace() publishes it.
void Fl_Vk_Window_Driver::create_device() {
  Fl_Vk_Window* win = pWindow;
  const std::vector<const char*>& names = win->m_device_extensions;
  // Here "enabled" means that the extension is in the list to be requested. Whether the GPU also
  // reports its feature is asked below, and both answers go into the final decision.
  Fl_Vk_Feature_Flags enabled;
  enabled.extended_dynamic_state = fl_vk_has_name(names, "VK_EXT_extended_dynamic_state");
  enabled.extended_dynamic_state2 = fl_vk_has_name(names, "VK_EXT_extended_dynamic_state2");
  enabled.dyn_state3_color_write_mask = fl_vk_has_name(names, "VK_EXT_extended_dynamic_state3");
  enabled.color_write_enable = fl_vk_has_name(names, "VK_EXT_color_write_enable");

  VkPhysicalDeviceFeatures2 features = {};
  features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
  VkPhysicalDeviceExtendedDynamicStateFeaturesEXT eds = {};
  eds.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTENDED_DYNAMIC_STATE_FEATURES_EXT;
  VkPhysicalDeviceExtendedDynamicState2FeaturesEXT eds2 = {};
  eds2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTENDED_DYNAMIC_STATE_2_FEATURES_EXT;
  VkPhysicalDeviceExtendedDynamicState3FeaturesEXT eds3 = {};
  eds3.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTENDED_DYNAMIC_STATE_3_FEATURES_EXT;
  VkPhysicalDeviceColorWriteEnableFeaturesEXT cwe = {};
  cwe.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_COLOR_WRITE_ENABLE_FEATURES_EXT;

  // tail points at the pNext field to fill next, so only records of requested extensions are
  // linked and there are no gaps. With just the first and third requested, features points to eds,
  // eds points to eds3, and eds3 ends the chain with null.
  void** tail = &features.pNext;
  if (enabled.extended_dynamic_state) { *tail = &eds; tail = &eds.pNext; }
  if (enabled.extended_dynamic_state2) { *tail = &eds2; tail = &eds2.pNext; }
  if (enabled.dyn_state3_color_write_mask) { *tail = &eds3; tail = &eds3.pNext; }
  if (enabled.color_write_enable) { *tail = &cwe; tail = &cwe.pNext; }
  vkGetPhysicalDeviceFeatures2(m_physical_device, &features);

  // A record that was not linked was not written by the query. It still holds the zeros from its
  // initialisation, so its feature reads as unsupported.
  Fl_Vk_Feature_Flags reported;
  reported.extended_dynamic_state = eds.extendedDynamicState;
  reported.extended_dynamic_state2 = eds2.extendedDynamicState2;
  reported.dyn_state3_color_write_mask = eds3.extendedDynamicState3ColorWriteMask;
  reported.color_write_enable = cwe.colorWriteEnable;
  Fl_Vk_Feature_Flags on = fl_vk_feature_flags(enabled, reported);

  // Only the one feature of each extension; every supported core feature stays requested.
  clear_features(eds);
  eds.extendedDynamicState = on.extended_dynamic_state;
  clear_features(eds2);
  eds2.extendedDynamicState2 = on.extended_dynamic_state2;
  clear_features(eds3);
  eds3.extendedDynamicState3ColorWriteMask = on.dyn_state3_color_write_mask;
  clear_features(cwe);
  cwe.colorWriteEnable = on.color_write_enable;

  // Only a warning: the device is still created, with the core features just as the GPU reported
  // them.
  if (!features.features.fillModeNonSolid) Fl::warning("fillModeNonSolid is not supported by this GPU.");

  // Only the first recorded video family is considered; null tells the planner that there is none.
  const Fl_Vk_Video_Queue_Family* decode =
      win->m_video_queue_families.empty() ? nullptr : &win->m_video_queue_families[0];
  uint32_t g = m_queue_family_index;
  // Falls back to one queue when the family records are absent or do not cover this index.
  uint32_t g_count = (win->m_queue_props && g < win->m_queue_count) ? win->m_queue_props[g].queueCount : 1;
  Fl_Vk_Queue_Plan plan = fl_vk_plan_queues(g, decode, g_count);

  // Vulkan reads one priority per requested queue from this array, so no request in the plan may
  // ask for more than two queues.
  static const float priorities[2] = {1.0f, 1.0f};
  std::vector<VkDeviceQueueCreateInfo> queues;
  for (const Fl_Vk_Queue_Request& q : plan.requests) {
    VkDeviceQueueCreateInfo qi = {};
    qi.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    qi.queueFamilyIndex = q.family;
    qi.queueCount = q.count;
    qi.pQueuePriorities = priorities;
    queues.push_back(qi);
  }

  VkDeviceCreateInfo info = {};
  info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  info.pNext = &features;
  info.queueCreateInfoCount = (uint32_t)queues.size();
  info.pQueueCreateInfos = queues.data();
  info.enabledExtensionCount = (uint32_t)names.size();
  info.ppEnabledExtensionNames = names.data();
  // Must be null because the core features already travel in the VkPhysicalDeviceFeatures2 record
  // on pNext; Vulkan does not allow both.
  info.pEnabledFeatures = nullptr;

  m_created_device = VK_NULL_HANDLE;
  VkResult r = vkCreateDevice(m_physical_device, &info, nullptr, &m_created_device);
  vk_check_result(r, __FILE__, __LINE__);
  if (r != VK_SUCCESS) {
    m_created_device = VK_NULL_HANDLE;
    return;
  }
  // The queue belongs to the device and is not destroyed on its own.
  vkGetDeviceQueue(m_created_device, g, 0, &m_graphics_queue);

  // Written only once the device exists, so the flags describe features that were really turned on
  // and not merely planned.
  g_has_extended_dynamic_state = on.extended_dynamic_state;
  g_has_extended_dynamic_state2 = on.extended_dynamic_state2;
  g_has_dyn_state3_color_write_mask = on.dyn_state3_color_write_mask;
  g_has_color_write_enable = on.color_write_enable;

  if (plan.has_decode) {
    win->m_video_queue_families[0].active = 1;
    if (plan.decode_shares_graphics) {
      // Decoding and drawing use the same queue here, so they must also share one guard object:
      // Vulkan requires that access to a queue be synchronised by the application. The guard's
      // queue handle is filled in by init_colorspace() after this method returns.
      win->m_video_queue_guard = Fl_Vk_Window::m_queue;
    } else {
      // A separate decode queue gets its own guard, allocated here and handed to the window as a
      // plain pointer. Unlike the shared case, the queue handle is stored in it right away.
      Fl_Vk_Queue_Guard* guard = new Fl_Vk_Queue_Guard;
      vkGetDeviceQueue(m_created_device, plan.decode_family, plan.decode_index, &guard->queue);
      win->m_video_queue_guard = guard;
    }
  }
}
