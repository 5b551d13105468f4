// The process-wide instance, device, queue guard and allocator on the real
// device, with the validation layer on: extension lists, sharing between
// windows, tear-down by the last window, and a driver that cannot be found.

#include "vk_window_support.H"

#include <FL/Fl_Vk_Debug.H>
#include "src/Fl_Vk_Device_Choice.H"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Copies the names so that lists compare by text; comparing the const char* elements themselves
// would compare addresses.
std::vector<std::string> strings(const std::vector<const char*>& v) { return {v.begin(), v.end()}; }

// Builds a std::string from each element, so the list may hold no null pointer.
bool contains(const std::vector<const char*>& v, const char* name) {
  for (const char* n : v)
    if (std::string(n) == name) return true;
  return false;
}

// The six debug-utils entry-point variables, none of them null.
std::vector<void*> debug_entry_points() {
  // The casts bring the different function-pointer types to one type, so that two snapshots can be
  // compared with a single vector comparison.
  std::vector<void*> all = {
      reinterpret_cast<void*>(vkpaneCreateDebugUtilsMessengerEXT),
      reinterpret_cast<void*>(vkpaneDestroyDebugUtilsMessengerEXT),
      reinterpret_cast<void*>(vkpaneCmdBeginDebugUtilsLabelEXT),
      reinterpret_cast<void*>(vkpaneCmdEndDebugUtilsLabelEXT),
      reinterpret_cast<void*>(vkpaneSetDebugUtilsObjectNameEXT),
      reinterpret_cast<void*>(vkpaneCmdInsertDebugUtilsLabelEXT),
  };
  // A null entry fails the test without ending it, and the full list is still returned to the
  // caller.
  for (void* p : all) EXPECT_NE(p, nullptr);
  return all;
}

// A zero-filled create-info record of the given type.
template <class T>
T record(VkStructureType type) {
  // The empty braces zero pNext, flags and all other members, so a caller sets only the members it
  // cares about.
  T r = {};
  r.sType = type;
  return r;
}

// The objects under test are static members of Fl_Vk_Window, shared by all windows and by the
// tests of one process. SetUp() therefore calls the reset before each test body.
class InstanceDevice : public testing::Test {
protected:
  void SetUp() override {
    vkt::install_handlers();
    vkt::reset_process_state();
  }

  // Sets up the instance, GPU, device and queues of a window as init_vulkan() would.
  static void set_up(vkt::Window& win) {
    // init_vk() is called on the driver object, so one must exist; a driver the test has already
    // made is kept.
    if (!win.pVkWindowDriver) win.pVkWindowDriver = win.create_driver();
    // The -1 names no GPU, which leaves the choice to the scores. This call yields the instance
    // and the GPU; the device comes with init_colorspace(), so the order is fixed.
    win.pVkWindowDriver->init_vk(-1);
    win.init_colorspace();
  }
};

TEST_F(InstanceDevice, ExtensionListsWithAndWithoutDebug) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "m_debug" : "no m_debug");
    // Each pass makes its own instance: the first one is released by hand.
    vkt::Window win(64, 64, "ext");
    // Set before the driver and the instance are made, because the flag decides whether
    // VK_EXT_debug_report is requested and whether a missing optional extension is reported on
    // stderr.
    win.m_debug = debug;
    win.pVkWindowDriver = Fl_Vk_Window_Driver::newVkWindowDriver(&win);
    // The capture covers init_vk() alone. It has to end within the pass, since gtest aborts when a
    // second capture of stderr starts while one is active.
    testing::internal::CaptureStderr();
    win.pVkWindowDriver->init_vk(-1);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(Fl_Vk_Window::m_instance, VK_NULL_HANDLE);
    EXPECT_EQ(win.m_vk_instance, Fl_Vk_Window::m_instance);

    std::vector<std::string> names = strings(win.m_instance_extensions);
    // The minimum keeps the end iterator inside the vector: with three names, head gets three
    // entries and the comparison below fails, where a fixed five would read past the end.
    std::vector<std::string> head(names.begin(), names.begin() + std::min<size_t>(5, names.size()));
    // Vector equality checks the order too, so these five must come first and in this sequence.
    // The names behind them are looked up by contains() wherever they stand.
    EXPECT_EQ(head, (std::vector<std::string>{"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_EXT_debug_utils",
                                              "VK_KHR_get_physical_device_properties2",
                                              "VK_KHR_get_surface_capabilities2"}));
    // This optional extension is expected to be absent from the driver, so it is left out of the
    // list in both passes; only the debug pass says so on stderr.
    EXPECT_FALSE(contains(win.m_instance_extensions, "VK_EXT_swapchain_colorspace"));
    EXPECT_EQ(contains(win.m_instance_extensions, "VK_EXT_debug_report"), debug);
    EXPECT_TRUE(contains(win.m_instance_extensions, "VK_KHR_portability_enumeration"));
    // Six is the five names of head plus VK_KHR_portability_enumeration; debugging adds
    // VK_EXT_debug_report, which makes seven. The count also catches a name requested twice.
    EXPECT_EQ(names.size(), debug ? 7u : 6u);
    if (debug)
      EXPECT_NE(err.find("Optional Vulkan extension 'VK_EXT_swapchain_colorspace' not found."), std::string::npos);
    else
      EXPECT_EQ(err.find("Optional Vulkan extension"), std::string::npos);

    // The device names are already gathered by init_vk(), although no device exists yet.
    EXPECT_EQ(strings(win.m_device_extensions),
              (std::vector<std::string>{"VK_KHR_swapchain", "VK_EXT_extended_dynamic_state",
                                        "VK_EXT_extended_dynamic_state2", "VK_EXT_extended_dynamic_state3",
                                        "VK_EXT_color_write_enable"}));
    EXPECT_NE(win.m_gpu, VK_NULL_HANDLE);
    EXPECT_EQ(win.pVkWindowDriver->m_physical_device, win.m_gpu);
    // Expects a device that runs on the processor, so this check fails on a machine where a
    // hardware GPU is chosen.
    EXPECT_EQ(win.m_gpu_props.deviceType, VK_PHYSICAL_DEVICE_TYPE_CPU);
    EXPECT_GE(win.m_queue_count, 1u);
    // Fatal on failure, because the next line reads element 0 of this array.
    ASSERT_NE(win.m_queue_props, nullptr);
    EXPECT_TRUE(win.m_queue_props[0].queueFlags & VK_QUEUE_GRAPHICS_BIT);
    EXPECT_TRUE(win.m_video_queue_families.empty());
    EXPECT_TRUE(vkt::warnings().empty());

    // No device was made, so the window leaves the instance alone: release it here.
    vkDestroyInstance(Fl_Vk_Window::m_instance, nullptr);
    // Destroying the instance does not change the static handle. Without this line the second pass
    // would start with the handle of a destroyed instance.
    Fl_Vk_Window::m_instance = VK_NULL_HANDLE;
  }
}

TEST_F(InstanceDevice, UserSelectedGpuIsReported) {
  vkt::Window win(64, 64, "gpu", true);
  win.pVkWindowDriver = win.create_driver();
  win.pVkWindowDriver->init_vk(0);
  ASSERT_EQ(vkt::warnings().size(), 1u);
  EXPECT_EQ(vkt::warnings()[0], "User selected GPU index 0.");
  // Emptied so that the check after the next init_vk() sees only what the second window reports.
  vkt::warnings().clear();
  vkt::Window other(64, 64, "gpu2", true);
  other.pVkWindowDriver = other.create_driver();
  // Valid indices run from 0 to the device count less one, so 5 is out of range with up to five
  // devices. The fallback is silent: no warning is expected.
  other.pVkWindowDriver->init_vk(5);
  EXPECT_TRUE(vkt::warnings().empty());
  // An index out of range falls back to the scores over the machine's own devices.
  uint32_t count = 0;
  // With a null array the call only writes the count; the second call fills the vector sized from
  // it.
  vkEnumeratePhysicalDevices(Fl_Vk_Window::m_instance, &count, nullptr);
  std::vector<VkPhysicalDevice> gpus(count);
  vkEnumeratePhysicalDevices(Fl_Vk_Window::m_instance, &count, gpus.data());
  std::vector<VkPhysicalDeviceType> types;
  for (VkPhysicalDevice gpu : gpus) {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(gpu, &props);
    // types keeps the order of gpus, so an index chosen from one list is valid in the other.
    types.push_back(props.deviceType);
  }
  // Must hold before the next line, which indexes gpus without a bounds check.
  ASSERT_FALSE(gpus.empty());
  // The expected device comes from the library's own choice function, with -1 for no user choice,
  // so the test does not depend on which devices the machine has.
  EXPECT_EQ(other.m_gpu, gpus[fl_vk_choose_gpu(types, -1).index]);
}

TEST_F(InstanceDevice, HeadlessFirstWindowPreparesForPresentingWindows) {
  vkt::Window win(64, 64, "offscreen", true);
  set_up(win);
  // The surface names of the platform and the swapchain extension, although this
  // window needs neither: a later window shares the instance and the device.
  EXPECT_TRUE(contains(win.m_instance_extensions, "VK_KHR_surface"));
  EXPECT_TRUE(contains(win.m_instance_extensions, "VK_KHR_xlib_surface"));
  // The window of the first test, made without the last constructor argument, does list this name,
  // so the two kinds of window do not request identical extensions.
  EXPECT_FALSE(contains(win.m_instance_extensions, "VK_KHR_get_surface_capabilities2"));
  EXPECT_TRUE(contains(win.m_device_extensions, "VK_KHR_swapchain"));
  EXPECT_NE(win.m_vk_device, VK_NULL_HANDLE);
}

TEST_F(InstanceDevice, TwoWindowsShareTheProcessWideObjects) {
  auto a = std::make_unique<vkt::Window>(64, 64, "a", true);
  auto b = std::make_unique<vkt::Window>(32, 32, "b", true);
  // Constructing the windows is enough to share the guard. Its queue handle is checked only after
  // the set-up, further down.
  EXPECT_EQ(a->m_queue_guard, b->m_queue_guard);
  EXPECT_EQ(a->m_queue_guard, Fl_Vk_Window::m_queue);
  set_up(*a);
  set_up(*b);

  ASSERT_NE(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
  ASSERT_NE(Fl_Vk_Window::m_allocator, VK_NULL_HANDLE);
  ASSERT_NE(Fl_Vk_Window::m_queue->queue, VK_NULL_HANDLE);
  for (vkt::Window* w : {a.get(), b.get()}) {
    SCOPED_TRACE(w->label());
    EXPECT_EQ(w->m_vk_instance, Fl_Vk_Window::m_instance);
    EXPECT_EQ(w->m_vk_device, Fl_Vk_Window::m_device);
    EXPECT_EQ(w->m_queue_guard, Fl_Vk_Window::m_queue);
    EXPECT_EQ(w->m_vk_allocator, Fl_Vk_Window::m_allocator);
    EXPECT_EQ(w->m_graphics_queue_family, 0u);
    EXPECT_TRUE(w->m_has_extended_dynamic_state);
    EXPECT_TRUE(w->m_has_extended_dynamic_state2);
    EXPECT_TRUE(w->m_has_dyn_state3_color_write_mask);
    EXPECT_TRUE(w->m_has_color_write_enable);
    EXPECT_NE(w->m_memory_properties.memoryTypeCount, 0u);
  }
  // Only the driver that made the device and fetched the queue records them. The driver of b finds
  // both in place and keeps null handles, which is a normal state and no sign of a failed set-up.
  EXPECT_EQ(a->pVkWindowDriver->m_created_device, Fl_Vk_Window::m_device);
  EXPECT_EQ(a->pVkWindowDriver->m_graphics_queue, Fl_Vk_Window::m_queue->queue);
  EXPECT_EQ(b->pVkWindowDriver->m_created_device, VK_NULL_HANDLE);
  EXPECT_EQ(b->pVkWindowDriver->m_graphics_queue, VK_NULL_HANDLE);
  EXPECT_FALSE(a->m_instance_extensions.empty());
  // The name list belongs to the window that created the instance; b joined an existing one, so
  // its list stays empty.
  EXPECT_TRUE(b->m_instance_extensions.empty());

  // The guard serialises the shared queue.
  {
    // Vulkan requires that no two threads use a queue at once, so the mutex is held during the
    // wait. The inner block releases it before the windows go, because the guard goes with the
    // last one and a mutex must not be destroyed while locked.
    std::lock_guard<std::mutex> lock(b->m_queue_guard->mutex);
    EXPECT_EQ(vkQueueWaitIdle(b->m_queue_guard->queue), VK_SUCCESS);
  }

  // Kept to tell the same device from a new one made in its place.
  VkDevice device = Fl_Vk_Window::m_device;
  // Window a created the device, yet its end must not take the device along while b lives. Release
  // depends on the remaining windows, not on the creator: one left keeps everything, none left
  // clears all four statics.
  a.reset();
  EXPECT_EQ(Fl_Vk_Window::m_device, device) << "another window still lives";
  EXPECT_NE(Fl_Vk_Window::m_instance, VK_NULL_HANDLE);
  EXPECT_NE(Fl_Vk_Window::m_queue, nullptr);
  b.reset();
  EXPECT_EQ(Fl_Vk_Window::m_instance, VK_NULL_HANDLE);
  EXPECT_EQ(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
  EXPECT_EQ(Fl_Vk_Window::m_allocator, VK_NULL_HANDLE);
  EXPECT_EQ(Fl_Vk_Window::m_queue, nullptr);

  // A window set up afterwards makes everything again.
  vkt::Window c(16, 16, "c", true);
  // The guard was null a few lines up; constructing c alone brings it back, before any Vulkan
  // call.
  ASSERT_NE(Fl_Vk_Window::m_queue, nullptr);
  set_up(c);
  EXPECT_NE(Fl_Vk_Window::m_instance, VK_NULL_HANDLE);
  EXPECT_NE(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
  EXPECT_EQ(c.pVkWindowDriver->m_created_device, Fl_Vk_Window::m_device);
  EXPECT_FALSE(c.m_instance_extensions.empty());
  EXPECT_TRUE(c.m_has_extended_dynamic_state);
}

TEST_F(InstanceDevice, WindowWithoutDeviceLeavesProcessWideObjects) {
  auto a = std::make_unique<vkt::Window>(64, 64, "a", true);
  set_up(*a);
  VkDevice device = Fl_Vk_Window::m_device;
  // Constructed but never passed to set_up(), so it counts as a living window without having a
  // device.
  auto never_drawn = std::make_unique<vkt::Window>(64, 64, "never drawn", true);
  a.reset();
  EXPECT_EQ(Fl_Vk_Window::m_device, device);
  // Being the last window is not enough to release the shared objects; that window must also have
  // been set up. Here the device outlives both windows.
  never_drawn.reset();
  EXPECT_EQ(Fl_Vk_Window::m_device, device) << "the last window never set up Vulkan";
}

TEST_F(InstanceDevice, EveryWindowsMessengerGoesBeforeTheInstance) {
  auto a = std::make_unique<vkt::Window>(64, 64, "a", true);
  auto b = std::make_unique<vkt::Window>(64, 64, "b", true);
  a->setup_debug_messenger();  // before the instance: kept for the set-up, nothing made
  EXPECT_EQ(a->m_debug_messenger, VK_NULL_HANDLE);
  set_up(*a);
  // The entry points are process-wide variables, so one load serves the messengers of both
  // windows.
  Fl_Vk_Window::load_debug_functions();
  set_up(*b);
  // Each window keeps a messenger of its own although the instance is shared, so the end of a must
  // remove one and the end of b the other.
  a->setup_debug_messenger();
  b->setup_debug_messenger();
  EXPECT_NE(a->m_debug_messenger, VK_NULL_HANDLE);
  EXPECT_NE(b->m_debug_messenger, VK_NULL_HANDLE);
  // Destroying the first window, then the last, must leave no messenger alive when
  // the instance goes: the validation layer would report it and the callback abort.
  a.reset();
  b.reset();
  EXPECT_EQ(Fl_Vk_Window::m_instance, VK_NULL_HANDLE);
}

TEST_F(InstanceDevice, DebugFunctionsLoadOncePerProcess) {
  // Held by pointer so that the window can be destroyed in the middle of the test.
  auto owner = std::make_unique<vkt::Window>(64, 64, "a", true);
  vkt::Window& a = *owner;
  set_up(a);
  // This helper may be called before any load: with a null entry point it does nothing.
  vk_set_object_name(a.m_vk_device, VK_OBJECT_TYPE_DEVICE, (uint64_t)a.m_vk_device, "before loading");
  Fl_Vk_Window::load_debug_functions();
  ASSERT_NE(vkpaneCreateDebugUtilsMessengerEXT, nullptr);
  ASSERT_NE(vkpaneCmdInsertDebugUtilsLabelEXT, nullptr);
  // Remembered to show that the second load leaves the pointer as it is.
  PFN_vkCmdBeginDebugUtilsLabelEXT begin = vkpaneCmdBeginDebugUtilsLabelEXT;
  Fl_Vk_Window::load_debug_functions();
  EXPECT_EQ(vkpaneCmdBeginDebugUtilsLabelEXT, begin);

  // Names and labels on real objects, with the validation layer watching.
  a.setup_debug_messenger();
  a.set_object_name(VK_OBJECT_TYPE_QUEUE, (uint64_t)a.m_queue_guard->queue, "graphics queue");
  auto pool_info = record<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
  pool_info.queueFamilyIndex = a.m_graphics_queue_family;
  VkCommandPool pool;
  ASSERT_EQ(vkCreateCommandPool(a.m_vk_device, &pool_info, nullptr, &pool), VK_SUCCESS);
  auto alloc = record<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
  alloc.commandPool = pool;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  VkCommandBuffer cmd;
  ASSERT_EQ(vkAllocateCommandBuffers(a.m_vk_device, &alloc, &cmd), VK_SUCCESS);
  auto begin_info = record<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
  // Labels can be recorded only while the command buffer is in the recording state, so they stand
  // between this call and vkEndCommandBuffer().
  ASSERT_EQ(vkBeginCommandBuffer(cmd, &begin_info), VK_SUCCESS);
  // Labels nest like a stack: the first end closes "inner", the second closes "outer". Each begin
  // needs its end.
  vk_begin_debug_label(cmd, "outer", 1, 0, 0, 1);
  vk_begin_debug_label(cmd, "inner", 0, 1, 0, 1);
  vk_end_debug_label(cmd);
  vk_end_debug_label(cmd);
  ASSERT_EQ(vkEndCommandBuffer(cmd), VK_SUCCESS);
  // The buffer and its pool are children of the device, so they have to go before the window that
  // will take the device down.
  vkFreeCommandBuffers(a.m_vk_device, pool, 1, &cmd);
  vkDestroyCommandPool(a.m_vk_device, pool, nullptr);

  // The entry points survive the instance, and a later instance loads none anew.
  const std::vector<void*> loaded = debug_entry_points();
  // This is the only window, so the instance goes with it. The reference a dangles from here on.
  owner.reset();
  ASSERT_EQ(Fl_Vk_Window::m_instance, VK_NULL_HANDLE);
  EXPECT_EQ(debug_entry_points(), loaded);
  vkt::Window later(8, 8, "later", true);
  set_up(later);
  ASSERT_NE(Fl_Vk_Window::m_instance, VK_NULL_HANDLE);
  Fl_Vk_Window::load_debug_functions();
  EXPECT_EQ(debug_entry_points(), loaded);
}

TEST_F(InstanceDevice, DepthImageThroughTheAllocator) {
  vkt::Window a(64, 64, "a", true);
  set_up(a);
  auto image = record<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
  image.imageType = VK_IMAGE_TYPE_2D;
  image.format = VK_FORMAT_D16_UNORM;
  image.extent = {64, 48, 1};
  image.mipLevels = 1;
  image.arrayLayers = 1;
  image.samples = VK_SAMPLE_COUNT_1_BIT;
  image.tiling = VK_IMAGE_TILING_OPTIMAL;
  image.usage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
  VmaAllocationCreateInfo info = {};
  // Asks for a memory block used by this image alone.
  info.flags = VMA_ALLOCATION_CREATE_DEDICATED_MEMORY_BIT;
  info.usage = VMA_MEMORY_USAGE_GPU_ONLY;
  VkImage img;
  VmaAllocation allocation;
  VmaAllocationInfo details;
  ASSERT_EQ(vmaCreateImage(a.m_vk_allocator, &image, &info, &img, &allocation, &details), VK_SUCCESS);
  EXPECT_NE(img, VK_NULL_HANDLE);
  EXPECT_NE(details.deviceMemory, VK_NULL_HANDLE);
  // D16 takes two bytes per texel, so 64 * 48 * 2 = 6144 bytes is the least possible size;
  // alignment may make it larger.
  EXPECT_GE(details.size, 64u * 48u * 2u);
  // memoryType is an index into the window's copy of the device's memory types, which ties the
  // allocator's choice to the GPU-only request.
  EXPECT_TRUE(a.m_memory_properties.memoryTypes[details.memoryType].propertyFlags &
              VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  // Image and memory are given back in one call, while the window still holds the allocator.
  vmaDestroyImage(a.m_vk_allocator, img, allocation);

  // An allocation that may not be made leaves nothing behind.
  info.flags = VMA_ALLOCATION_CREATE_NEVER_ALLOCATE_BIT;
  // A non-null start value, so that the null checked below must have been written by the failing
  // call.
  img = (VkImage)1;
  EXPECT_NE(vmaCreateImage(a.m_vk_allocator, &image, &info, &img, &allocation, nullptr), VK_SUCCESS);
  EXPECT_EQ(img, VK_NULL_HANDLE);
  EXPECT_EQ(allocation, VK_NULL_HANDLE);
}

TEST_F(InstanceDevice, MissingDriverIsFatal) {
  // The Vulkan loader takes the list of driver manifests from this variable. The path names no
  // file, so no driver is found; it must be set before init_vk() makes the instance.
  setenv("VK_ICD_FILENAMES", "/nonexistent.json", 1);
  vkt::Window win(64, 64, "no driver", true);
  win.pVkWindowDriver = win.create_driver();
  // The test's fatal handler reports by throwing, which carries control out of init_vk(). FAIL()
  // is reached only if nothing was reported.
  try {
    win.pVkWindowDriver->init_vk(-1);
    FAIL() << "no fatal report";
  } catch (const vkt::Fatal& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot find a compatible Vulkan installable client driver (ICD).\n\n"
                 "Please look at the Getting Started guide for additional information.\n");
  }
  EXPECT_EQ(Fl_Vk_Window::m_instance, VK_NULL_HANDLE);
  EXPECT_EQ(win.m_vk_instance, VK_NULL_HANDLE);
}

// An application's fatal handler that returns: the set-up stops instead of going on.
void returning_fatal(const char*, ...) {}

TEST_F(InstanceDevice, ReturningFatalHandlerStopsTheSetUp) {
  setenv("VK_ICD_FILENAMES", "/nonexistent.json", 1);
  // Takes the place of the throwing handler, so init_vk() regains control after the report and has
  // to stop by itself.
  Fl::fatal = returning_fatal;
  vkt::Window win(64, 64, "no driver", true);
  win.pVkWindowDriver = win.create_driver();
  win.pVkWindowDriver->init_vk(-1);
  // Called although init_vk() found no driver: it must cope with the null instance and GPU and
  // make no device.
  win.init_colorspace();
  EXPECT_EQ(win.m_vk_instance, VK_NULL_HANDLE);
  EXPECT_EQ(win.m_gpu, VK_NULL_HANDLE);
  EXPECT_EQ(win.m_vk_device, VK_NULL_HANDLE);
  EXPECT_EQ(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
}

}  // namespace
