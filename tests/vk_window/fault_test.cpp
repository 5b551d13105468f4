// Failures injected under the window layer: this program defines Vulkan entry
// points of its own, which take the place of the loader's for vkpane's calls and
// forward to the real ones unless a case asks them to fail.

#include "vk_window_support.H"

#include <FL/Fl_Vk_Debug.H>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
// Checks how the window layer reports and survives a Vulkan set-up that goes wrong, and in what
// order it destroys its shared objects. A case sets the switches below, then drives a window
// through set_up(); the Vulkan calls made on the way land in the entry points defined here, which
// read the switches, alter the real answer and note what they were asked. The switches are
// process-wide, so the fixture clears them before each test, and a switch must be set before the
// call it is meant to affect.
const char* g_missing_entry_point = nullptr;  // vkGetInstanceProcAddr answers null for it
bool g_fail_create_device = false;

// What the made-up GPU and loader below differ in from the real ones.
struct Injection {
  // The table in DriverReportsWhatTheMachineLacks fills this struct by position, so a field
  // inserted or moved here changes the meaning of its rows.
  const char* hide_instance_extension = nullptr;  // the loader does not list it
  const char* hide_device_extension = nullptr;    // the GPU does not list it
  bool no_graphics = false;                       // no family has the graphics bit
  bool no_present = false;                        // no family presents
  bool extra_present_family = false;              // a second, compute-only family is the only one that presents
  bool no_fill_mode_non_solid = false;
  bool video_decode = false;                      // both video extensions; family 0 also decodes
};
Injection g_inject;
std::vector<std::pair<uint32_t, uint32_t>> g_queue_requests;  // family, count of the last device creation

// Destructions of the process-wide objects, in order, while `g_record_calls` is set.
bool g_record_calls = false;
std::vector<std::string> g_calls;
// Must be stored before recording_destroy_messenger is put in place, since that function forwards
// through it.
PFN_vkDestroyDebugUtilsMessengerEXT g_destroy_messenger = nullptr;  // the loaded one

// Messengers are destroyed through a function pointer loaded at run time, not through a linked
// symbol, so the recorder is swapped into that pointer instead of being defined as an entry point.
VKAPI_ATTR void VKAPI_CALL recording_destroy_messenger(VkInstance instance, VkDebugUtilsMessengerEXT messenger,
                                                       const VkAllocationCallbacks* callbacks) {
  if (g_record_calls) g_calls.push_back("messenger");
  g_destroy_messenger(instance, messenger, callbacks);
}

// Read in two places that must agree: the GPU's extension list gains these names and
// vkCreateDevice takes them out again.
const char* const kVideoNames[] = {"VK_KHR_video_queue", "VK_KHR_video_decode_queue"};

template <class PFN>
PFN real(const char* name) {
  // RTLD_NEXT finds the definition after this program's own. An ordinary lookup could return the
  // function that is asking, which would then call itself without end.
  return reinterpret_cast<PFN>(dlsym(RTLD_NEXT, name));
}

// Hands out `all` with the count-then-array protocol of the enumerations.
VkResult hand_out(const std::vector<VkExtensionProperties>& all, uint32_t* count, VkExtensionProperties* props) {
  // A null array asks for the number alone; the caller then comes back with an array of that size.
  if (!props) {
    *count = (uint32_t)all.size();
    return VK_SUCCESS;
  }
  // Never writes more than the caller has room for: with 5 entries and a count of 3, three are
  // copied, the count stays 3 and the result is VK_INCOMPLETE.
  uint32_t n = std::min<uint32_t>(*count, (uint32_t)all.size());
  std::copy(all.begin(), all.begin() + n, props);
  *count = n;
  return n < all.size() ? VK_INCOMPLETE : VK_SUCCESS;
}

// Takes the list by value and edits its own copy. A null name, the default of the hide switches,
// returns the list unchanged.
std::vector<VkExtensionProperties> without(std::vector<VkExtensionProperties> all, const char* name) {
  if (name)
    all.erase(std::remove_if(all.begin(), all.end(),
                             [name](const VkExtensionProperties& e) { return strcmp(e.extensionName, name) == 0; }),
              all.end());
  return all;
}
}  // namespace

extern "C" VKAPI_ATTR void VKAPI_CALL vkDestroyDevice(VkDevice device, const VkAllocationCallbacks* callbacks) {
  static auto next = real<PFN_vkDestroyDevice>("vkDestroyDevice");
  // Noted before forwarding, so the log shows the order in which the destructions were asked for.
  if (g_record_calls) g_calls.push_back("device");
  next(device, callbacks);
}

extern "C" VKAPI_ATTR void VKAPI_CALL vkDestroyInstance(VkInstance instance, const VkAllocationCallbacks* callbacks) {
  static auto next = real<PFN_vkDestroyInstance>("vkDestroyInstance");
  if (g_record_calls) g_calls.push_back("instance");
  next(instance, callbacks);
}

extern "C" VKAPI_ATTR VkResult VKAPI_CALL vkEnumerateInstanceExtensionProperties(const char* layer, uint32_t* count,
                                                                                 VkExtensionProperties* props) {
  static auto next = real<PFN_vkEnumerateInstanceExtensionProperties>("vkEnumerateInstanceExtensionProperties");
  // The real list is fetched whole before it is edited, so that both steps of the caller's
  // enumeration agree: if 20 are listed and one is hidden, the caller is told 19 and then gets 19.
  uint32_t n = 0;
  next(layer, &n, nullptr);
  std::vector<VkExtensionProperties> all(n);
  next(layer, &n, all.data());
  // The second call may deliver fewer entries than the first announced; the rest would be blank
  // records.
  all.resize(n);
  return hand_out(without(all, g_inject.hide_instance_extension), count, props);
}

extern "C" VKAPI_ATTR VkResult VKAPI_CALL vkEnumerateDeviceExtensionProperties(VkPhysicalDevice gpu, const char* layer,
                                                                               uint32_t* count,
                                                                               VkExtensionProperties* props) {
  static auto next = real<PFN_vkEnumerateDeviceExtensionProperties>("vkEnumerateDeviceExtensionProperties");
  uint32_t n = 0;
  next(gpu, layer, &n, nullptr);
  std::vector<VkExtensionProperties> all(n);
  next(gpu, layer, &n, all.data());
  all.resize(n);
  all = without(all, g_inject.hide_device_extension);
  // Added after the hiding step, so hide_device_extension cannot remove these two.
  if (g_inject.video_decode)
    for (const char* name : kVideoNames) {
      VkExtensionProperties e = {};
      strcpy(e.extensionName, name);
      e.specVersion = 1;
      all.push_back(e);
    }
  return hand_out(all, count, props);
}

extern "C" VKAPI_ATTR void VKAPI_CALL vkGetPhysicalDeviceQueueFamilyProperties(VkPhysicalDevice gpu, uint32_t* count,
                                                                              VkQueueFamilyProperties* props) {
  static auto next = real<PFN_vkGetPhysicalDeviceQueueFamilyProperties>("vkGetPhysicalDeviceQueueFamilyProperties");
  uint32_t n = 0;
  next(gpu, &n, nullptr);
  std::vector<VkQueueFamilyProperties> all(n);
  next(gpu, &n, all.data());
  // Cleared in the answer alone; the families keep their number and order.
  if (g_inject.no_graphics)
    for (VkQueueFamilyProperties& f : all) f.queueFlags &= ~VK_QUEUE_GRAPHICS_BIT;
  if (g_inject.extra_present_family) {
    // A copy of family 0 with nothing but the compute bit. It must go last:
    // vkGetPhysicalDeviceSurfaceSupportKHR recognises it as family n - 1.
    VkQueueFamilyProperties compute = all[0];
    compute.queueFlags = VK_QUEUE_COMPUTE_BIT;
    all.push_back(compute);
  }
  // The count includes the made-up family, so a caller that sizes its array from it has room for
  // all of them.
  if (!props) {
    *count = (uint32_t)all.size();
    return;
  }
  *count = std::min<uint32_t>(*count, (uint32_t)all.size());
  std::copy(all.begin(), all.begin() + *count, props);
}

// The chained video record is filled here: the real GPU knows no video queues.
extern "C" VKAPI_ATTR void VKAPI_CALL vkGetPhysicalDeviceQueueFamilyProperties2(VkPhysicalDevice gpu, uint32_t* count,
                                                                               VkQueueFamilyProperties2* props) {
  std::vector<VkQueueFamilyProperties> plain;
  uint32_t n = 0;
  // Calls this program's own version, not the real one, so the changes made there show up in this
  // query as well.
  vkGetPhysicalDeviceQueueFamilyProperties(gpu, &n, nullptr);
  plain.resize(n);
  vkGetPhysicalDeviceQueueFamilyProperties(gpu, &n, plain.data());
  if (!props) {
    *count = n;
    return;
  }
  *count = std::min(*count, n);
  for (uint32_t i = 0; i < *count; ++i) {
    props[i].queueFamilyProperties = plain[i];
    // Walks whatever the caller chained and touches the video record alone; other records stay as
    // the caller left them.
    for (VkBaseOutStructure* p = (VkBaseOutStructure*)props[i].pNext; p; p = p->pNext) {
      if (p->sType != VK_STRUCTURE_TYPE_QUEUE_FAMILY_VIDEO_PROPERTIES_KHR) continue;
      auto* video = (VkQueueFamilyVideoPropertiesKHR*)p;
      video->videoCodecOperations = 0;
      // The decode bit and the codec are set together, because a family with one and not the other
      // does not qualify for decoding.
      if (g_inject.video_decode && i == 0) {
        props[i].queueFamilyProperties.queueFlags |= VK_QUEUE_VIDEO_DECODE_BIT_KHR;
        video->videoCodecOperations = VK_VIDEO_CODEC_OPERATION_DECODE_H264_BIT_KHR;
      }
    }
  }
}

extern "C" VKAPI_ATTR VkResult VKAPI_CALL vkGetPhysicalDeviceSurfaceSupportKHR(VkPhysicalDevice gpu, uint32_t family,
                                                                              VkSurfaceKHR surface,
                                                                              VkBool32* supported) {
  static auto next = real<PFN_vkGetPhysicalDeviceSurfaceSupportKHR>("vkGetPhysicalDeviceSurfaceSupportKHR");
  // The windowed cases have no surface: the answer is made up entirely.
  if (g_inject.no_present || g_inject.no_graphics || g_inject.extra_present_family) {
    // Counted through the altered query, so an added family is included: one real family plus the
    // extra gives n = 2, and just family 1 presents. With no_graphics alone every family presents,
    // which leaves graphics as the one thing lacking.
    uint32_t n = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(gpu, &n, nullptr);
    *supported = !g_inject.no_present && (!g_inject.extra_present_family || family == n - 1);
    return VK_SUCCESS;
  }
  return next(gpu, family, surface, supported);
}

extern "C" VKAPI_ATTR void VKAPI_CALL vkGetPhysicalDeviceFeatures2(VkPhysicalDevice gpu,
                                                                  VkPhysicalDeviceFeatures2* features) {
  static auto next = real<PFN_vkGetPhysicalDeviceFeatures2>("vkGetPhysicalDeviceFeatures2");
  // The real call comes first, as it fills the whole structure and would overwrite a change made
  // before it.
  next(gpu, features);
  if (g_inject.no_fill_mode_non_solid) features->features.fillModeNonSolid = VK_FALSE;
}

extern "C" VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL vkGetInstanceProcAddr(VkInstance instance, const char* name) {
  // This local variable hides the template of the same name, hence the lookup written out in full.
  static auto real = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(RTLD_NEXT, "vkGetInstanceProcAddr"));
  if (g_missing_entry_point && strcmp(name, g_missing_entry_point) == 0) return nullptr;
  return real(instance, name);
}

extern "C" VKAPI_ATTR VkResult VKAPI_CALL vkCreateDevice(VkPhysicalDevice gpu, const VkDeviceCreateInfo* info,
                                                         const VkAllocationCallbacks* callbacks, VkDevice* device) {
  static auto next = real<PFN_vkCreateDevice>("vkCreateDevice");
  // Returns before the record is cleared, so g_queue_requests still describes the last creation
  // that was passed on.
  if (g_fail_create_device) return VK_ERROR_INITIALIZATION_FAILED;
  g_queue_requests.clear();
  for (uint32_t i = 0; i < info->queueCreateInfoCount; ++i)
    g_queue_requests.push_back({info->pQueueCreateInfos[i].queueFamilyIndex, info->pQueueCreateInfos[i].queueCount});
  // The real GPU cannot make what it does not have: the made-up video names go.
  VkDeviceCreateInfo copy = *info;
  // The copied create info points into this vector, so it has to live until the real call returns.
  // The strings themselves remain the caller's.
  std::vector<const char*> names;
  for (uint32_t i = 0; i < info->enabledExtensionCount; ++i) {
    const char* n = info->ppEnabledExtensionNames[i];
    // Dropped whatever g_inject says. The caller's own create info is untouched, so the window
    // still believes that it enabled them.
    if (strcmp(n, kVideoNames[0]) != 0 && strcmp(n, kVideoNames[1]) != 0) names.push_back(n);
  }
  copy.enabledExtensionCount = (uint32_t)names.size();
  copy.ppEnabledExtensionNames = names.data();
  return next(gpu, &copy, callbacks, device);
}

namespace {

// Runs a window's set-up step by step without showing it, so that a case can stop or fail it at a
// chosen point.
class Faults : public testing::Test {
protected:
  void SetUp() override {
    vkt::install_handlers();
    // Device, instance, queue guard and loaded functions are shared by all windows of the process,
    // so what one test leaves there would reach the next.
    vkt::reset_process_state();
    g_missing_entry_point = nullptr;
    g_fail_create_device = false;
    g_inject = {};
  }
  // The order is fixed: the driver object must exist before its methods are called. A fatal report
  // surfaces as vkt::Fatal and skips the remaining steps.
  static void set_up(vkt::Window& win) {
    win.pVkWindowDriver = win.create_driver();
    win.pVkWindowDriver->init_vk(-1);
    win.pVkWindowDriver->init_colorspace();  // the windowed cases have no surface
  }
};

TEST_F(Faults, MissingDebugEntryPointStopsTheLoading) {
  // The last argument makes the window headless, as the injection table further down shows by
  // passing !c.windowed.
  vkt::Window win(64, 64, "debug", true);
  set_up(win);
  // Set after the set-up, so that the explicit load below is what meets it.
  g_missing_entry_point = "vkCmdEndDebugUtilsLabelEXT";
  try {
    Fl_Vk_Window::load_debug_functions();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Failed to load vkCmdEndDebugUtilsLabelEXT");
  }
  // What was loaded before the failure stays loaded: create, destroy and begin are set, while end
  // and the two after it stay null.
  EXPECT_NE(vkpaneCreateDebugUtilsMessengerEXT, nullptr);
  EXPECT_NE(vkpaneDestroyDebugUtilsMessengerEXT, nullptr);
  EXPECT_NE(vkpaneCmdBeginDebugUtilsLabelEXT, nullptr);
  EXPECT_EQ(vkpaneCmdEndDebugUtilsLabelEXT, nullptr);
  EXPECT_EQ(vkpaneSetDebugUtilsObjectNameEXT, nullptr);
  EXPECT_EQ(vkpaneCmdInsertDebugUtilsLabelEXT, nullptr);

  // Loading counts as done once the first entry point is there.
  g_missing_entry_point = nullptr;
  // The create function is already there, so this call returns without loading, and the end
  // function stays null although it could be found now.
  EXPECT_NO_THROW(Fl_Vk_Window::load_debug_functions());
  EXPECT_EQ(vkpaneCmdEndDebugUtilsLabelEXT, nullptr);
  // Naming and ending labels then do nothing, without a test by the caller.
  vk_set_object_name(win.m_vk_device, VK_OBJECT_TYPE_DEVICE, (uint64_t)win.m_vk_device, "device");
  vk_end_debug_label(VK_NULL_HANDLE);
}

TEST_F(Faults, MissingMessengerEntryPointLeavesAllUnset) {
  vkt::Window win(64, 64, "debug", true);
  set_up(win);
  g_missing_entry_point = "vkCreateDebugUtilsMessengerEXT";
  // The create function is looked up first, so nothing is set when it fails. That is why the later
  // attempt here starts over and succeeds, unlike in the test above.
  EXPECT_THROW(Fl_Vk_Window::load_debug_functions(), std::runtime_error);
  EXPECT_EQ(vkpaneDestroyDebugUtilsMessengerEXT, nullptr);
  try {
    // Without the loaded create function this throws a message of its own instead of calling
    // through a null pointer.
    win.setup_debug_messenger();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Debug messenger creation function not loaded!");
  }
  // A later attempt loads everything.
  g_missing_entry_point = nullptr;
  Fl_Vk_Window::load_debug_functions();
  EXPECT_NE(vkpaneCmdInsertDebugUtilsLabelEXT, nullptr);
}

// A layer the owner asks for that the loader lacks is named, not taken for a
// missing driver.
TEST_F(Faults, MissingInstanceLayerIsNamed) {
  vkt::Window win(64, 64, "layers", true);
  // Added before set_up(), because layers are chosen when the instance is created.
  win.m_instance_layers.push_back("VK_LAYER_VKPANE_not_installed");
  std::string fatal;
  try {
    set_up(win);
  } catch (const vkt::Fatal& e) {
    fatal = e.what();
  }
  // If nothing was thrown, `fatal` is still empty and this comparison fails, so the report is
  // required and not just tolerated.
  EXPECT_EQ(fatal,
            "Cannot find the Vulkan layer 'VK_LAYER_VKPANE_not_installed'.\n"
            "Make sure your layers path is set appropriately\n");
  EXPECT_EQ(Fl_Vk_Window::m_instance, VK_NULL_HANDLE);
}

TEST_F(Faults, FailedDeviceIsNeverPublished) {
  vkt::Window win(64, 64, "no device", true);
  g_fail_create_device = true;
  testing::internal::CaptureStderr();
  set_up(win);
  std::string err = testing::internal::GetCapturedStderr();
  // The code is printed as an unsigned 32-bit number: VK_ERROR_INITIALIZATION_FAILED is -3, and
  // 4294967296 - 3 = 4294967293. The source position follows "at ", so the text is searched for
  // and not compared whole.
  EXPECT_NE(err.find("Vulkan: VK_ERROR_INITIALIZATION_FAILED (4294967293) at "), std::string::npos) << err;
  // A failed creation must leave no handle anywhere: not in the driver, not in the process-wide
  // members, not in the window.
  EXPECT_EQ(win.pVkWindowDriver->m_created_device, VK_NULL_HANDLE);
  EXPECT_EQ(win.pVkWindowDriver->m_graphics_queue, VK_NULL_HANDLE);
  EXPECT_EQ(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
  EXPECT_EQ(Fl_Vk_Window::m_allocator, VK_NULL_HANDLE);
  // The guard object itself already exists at this point; it just holds no queue.
  EXPECT_EQ(Fl_Vk_Window::m_queue->queue, VK_NULL_HANDLE);
  EXPECT_EQ(win.m_vk_device, VK_NULL_HANDLE);

  // The whole set-up stops there and can be tried again.
  testing::internal::CaptureStderr();
  // A second try while creation still fails. Its output is captured and thrown away to keep the
  // test log readable.
  win.init_vulkan();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(win.m_vk_device, VK_NULL_HANDLE);
  g_fail_create_device = false;
  // The instance and GPU from the earlier steps are still in place, so this step alone is enough
  // to make the device.
  win.init_colorspace();
  EXPECT_NE(win.m_vk_device, VK_NULL_HANDLE);
  EXPECT_EQ(win.m_vk_device, Fl_Vk_Window::m_device);
  EXPECT_NE(Fl_Vk_Window::m_allocator, VK_NULL_HANDLE);
}

// Every window's messenger goes, and the last window's lives until its device is
// gone, so that what the validation layer reports at device destruction reaches it.
TEST_F(Faults, MessengersGoWithTheirWindowsAndTheLastOneAfterTheDevice) {
  // Held by pointer so that the test decides when each window is destroyed, and in which order.
  auto a = std::make_unique<vkt::Window>(64, 64, "a", true);
  auto b = std::make_unique<vkt::Window>(64, 64, "b", true);
  set_up(*a);
  // Needs the instance that the first window's set-up made, and must come before
  // setup_debug_messenger(), which throws while the functions are not loaded.
  Fl_Vk_Window::load_debug_functions();
  set_up(*b);
  a->setup_debug_messenger();
  b->setup_debug_messenger();
  // Saved first and replaced second; the other way round the recorder would forward to itself.
  g_destroy_messenger = vkpaneDestroyDebugUtilsMessengerEXT;
  vkpaneDestroyDebugUtilsMessengerEXT = recording_destroy_messenger;
  g_calls.clear();
  g_record_calls = true;

  a.reset();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"messenger"})) << "the first window's goes, the device stays";
  g_calls.clear();
  b.reset();
  // The instance goes last, since both the device and the messenger were created from it.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"device", "messenger", "instance"}));

  g_record_calls = false;
  // The pointer is process-wide and would otherwise keep the recorder in place for later windows.
  vkpaneDestroyDebugUtilsMessengerEXT = g_destroy_messenger;
}

// Each fatal report of the instance, GPU and queue set-up, and what a set-up that
// needs no fatal report leaves behind.
TEST_F(Faults, DriverReportsWhatTheMachineLacks) {
  const char* const kNoSwapchain =
      "vkEnumerateDeviceExtensionProperties failed to find the VK_KHR_swapchain extension.\n\n"
      "Do you have a compatible Vulkan installable client driver (ICD) installed?\n"
      "Please look at the Getting Started guide for additional information.\n";
  struct Case {
    const char* what;
    bool windowed;
    // Fields left out of the braces keep their defaults, so a row switches on just what it names.
    Injection inject;
    const char* fatal;    // null: the device is made
    const char* warning;  // null: no warning
  } cases[] = {
      {"the platform's surface extension is missing", true, {"VK_KHR_xlib_surface"},
       "Unsupported window driver extension 'VK_KHR_xlib_surface'", nullptr},
      {"the window's debug-utils extension is missing", false, {"VK_EXT_debug_utils"},
       "Unsupported window extension 'VK_EXT_debug_utils'", nullptr},
      {"a windowed GPU without the swapchain", true, {nullptr, "VK_KHR_swapchain"}, kNoSwapchain, nullptr},
      {"a headless GPU without the swapchain sets up", false, {nullptr, "VK_KHR_swapchain"}, nullptr, nullptr},
      {"headless without a graphics family", false, {nullptr, nullptr, true},
       "Could not find a graphics queue\n", nullptr},
      {"windowed without a graphics family", true, {nullptr, nullptr, true},
       "Could not find a graphics and a present queue\n", nullptr},
      {"windowed without a present family", true, {nullptr, nullptr, false, true},
       "Could not find a graphics and a present queue\n", nullptr},
      {"graphics and present in different families", true, {nullptr, nullptr, false, false, true},
       "Could not find a common graphics and a present queue\n", nullptr},
      {"no fill-mode feature is a warning", false, {nullptr, nullptr, false, false, false, true}, nullptr,
       "fillModeNonSolid is not supported by this GPU."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to be in place before the window exists, as the extension lists are read during set-up.
    g_inject = c.inject;
    vkt::warnings().clear();
    std::string fatal;
    bool made = false;
    {
      // Lives in an inner block so that its destructor has run before the process-wide members are
      // checked below.
      vkt::Window win(64, 64, "inject", !c.windowed);
      try {
        set_up(win);
      } catch (const vkt::Fatal& e) {
        fatal = e.what();
      }
      made = win.m_vk_device != VK_NULL_HANDLE;
      EXPECT_EQ(fatal, c.fatal ? c.fatal : "");
      // A device exists exactly when no fatal report was expected; a warning does not prevent it.
      EXPECT_EQ(made, c.fatal == nullptr);
      // Reached by the headless row without the swapchain: the window must not ask for the
      // extension that the GPU does not list.
      if (made && c.inject.hide_device_extension) {
        for (const char* n : win.m_device_extensions) EXPECT_STRNE(n, c.inject.hide_device_extension);
      }
      std::vector<std::string> want_warnings;
      if (c.warning) want_warnings.push_back(c.warning);
      // Compared whole, so a row without a warning also fails on an unexpected one.
      EXPECT_EQ(vkt::warnings(), want_warnings);
    }
    g_inject = {};
    // A window that made no device leaves the instance: release it for the next case.
    EXPECT_EQ(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
    if (Fl_Vk_Window::m_instance) {
      vkDestroyInstance(Fl_Vk_Window::m_instance, nullptr);
      // Cleared by hand, because the next row would otherwise take the destroyed instance for a
      // live one.
      Fl_Vk_Window::m_instance = VK_NULL_HANDLE;
    }
  }
}

// A decode family that is the graphics family with a single queue: one queue is
// asked for and the decode work shares the process-wide guard.
TEST_F(Faults, DecodeFamilySharingTheGraphicsQueue) {
  g_inject.video_decode = true;
  auto win = std::make_unique<vkt::Window>(64, 64, "decode", true);
  set_up(*win);
  ASSERT_NE(win->m_vk_device, VK_NULL_HANDLE);
  // ASSERT, since the first element is read on the next line.
  ASSERT_EQ(win->m_video_queue_families.size(), 1u);
  const Fl_Vk_Video_Queue_Family& f = win->m_video_queue_families[0];
  EXPECT_EQ(f.queue_family_index, 0u);
  EXPECT_EQ(f.active, 1u);
  EXPECT_TRUE(f.queue_flags & VK_QUEUE_VIDEO_DECODE_BIT_KHR);
  EXPECT_EQ(f.video_codec_operations, (VkVideoCodecOperationFlagsKHR)VK_VIDEO_CODEC_OPERATION_DECODE_H264_BIT_KHR);
  // One request for one queue, as in the QueuePlan row for a graphics family with a single queue.
  // With two queues there it would be {0, 2} and decoding would have a queue to itself.
  EXPECT_EQ(g_queue_requests, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}}));
  // The same object, not an equal one: both kinds of work go to one VkQueue, and Vulkan requires
  // the host to synchronise access to a queue.
  EXPECT_EQ(win->m_video_queue_guard, Fl_Vk_Window::m_queue);
  std::vector<std::string> names(win->m_device_extensions.begin(), win->m_device_extensions.end());
  auto at = std::find(names.begin(), names.end(), "VK_KHR_synchronization2");
  ASSERT_NE(at, names.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 3),
            (std::vector<std::string>{"VK_KHR_synchronization2", "VK_KHR_video_queue", "VK_KHR_video_decode_queue"}));

  // The shared guard goes once, with the device.
  win->shutdown_vulkan();
  // Shutting down drops the window's pointer to the shared guard but must not delete it, as the
  // process-wide pointer still refers to it.
  EXPECT_EQ(win->m_video_queue_guard, nullptr);
  EXPECT_NE(Fl_Vk_Window::m_queue, nullptr);
  // Destroying the last window takes the device and the guard with it; a second delete of the
  // shared guard would show up here.
  win.reset();
  EXPECT_EQ(Fl_Vk_Window::m_queue, nullptr);
  EXPECT_EQ(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
}

}  // namespace
