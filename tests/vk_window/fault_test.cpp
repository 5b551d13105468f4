// Failures injected under the window layer: this program defines Vulkan entry
// points of its own, which take the place of the loader's for vkpane's calls and
// forward to the real ones unless a case asks them to fail.

#include "vk_window_support.H"

#include <FL/Fl_Vk_Debug.H>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace {
const char* g_missing_entry_point = nullptr;  // vkGetInstanceProcAddr answers null for it
bool g_fail_create_device = false;
}  // namespace

extern "C" VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL vkGetInstanceProcAddr(VkInstance instance, const char* name) {
  static auto real = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(RTLD_NEXT, "vkGetInstanceProcAddr"));
  if (g_missing_entry_point && strcmp(name, g_missing_entry_point) == 0) return nullptr;
  return real(instance, name);
}

extern "C" VKAPI_ATTR VkResult VKAPI_CALL vkCreateDevice(VkPhysicalDevice gpu, const VkDeviceCreateInfo* info,
                                                         const VkAllocationCallbacks* callbacks, VkDevice* device) {
  static auto real = reinterpret_cast<PFN_vkCreateDevice>(dlsym(RTLD_NEXT, "vkCreateDevice"));
  if (g_fail_create_device) return VK_ERROR_INITIALIZATION_FAILED;
  return real(gpu, info, callbacks, device);
}

namespace {

class Faults : public testing::Test {
protected:
  void SetUp() override {
    vkt::install_handlers();
    g_missing_entry_point = nullptr;
    g_fail_create_device = false;
  }
  static void set_up(vkt::Window& win) {
    win.pVkWindowDriver = win.create_driver();
    win.pVkWindowDriver->init_vk(-1);
    win.init_colorspace();
  }
};

TEST_F(Faults, MissingDebugEntryPointStopsTheLoading) {
  vkt::Window win(64, 64, "debug", true);
  set_up(win);
  g_missing_entry_point = "vkCmdEndDebugUtilsLabelEXT";
  try {
    Fl_Vk_Window::load_debug_functions();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Failed to load vkCmdEndDebugUtilsLabelEXT");
  }
  EXPECT_NE(vkpaneCreateDebugUtilsMessengerEXT, nullptr);
  EXPECT_NE(vkpaneDestroyDebugUtilsMessengerEXT, nullptr);
  EXPECT_NE(vkpaneCmdBeginDebugUtilsLabelEXT, nullptr);
  EXPECT_EQ(vkpaneCmdEndDebugUtilsLabelEXT, nullptr);
  EXPECT_EQ(vkpaneSetDebugUtilsObjectNameEXT, nullptr);
  EXPECT_EQ(vkpaneCmdInsertDebugUtilsLabelEXT, nullptr);

  // Loading counts as done once the first entry point is there.
  g_missing_entry_point = nullptr;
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
  EXPECT_THROW(Fl_Vk_Window::load_debug_functions(), std::runtime_error);
  EXPECT_EQ(vkpaneDestroyDebugUtilsMessengerEXT, nullptr);
  try {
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

TEST_F(Faults, FailedDeviceIsNeverPublished) {
  vkt::Window win(64, 64, "no device", true);
  g_fail_create_device = true;
  testing::internal::CaptureStderr();
  set_up(win);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Vulkan: VK_ERROR_INITIALIZATION_FAILED (4294967293) at "), std::string::npos) << err;
  EXPECT_EQ(win.pVkWindowDriver->m_created_device, VK_NULL_HANDLE);
  EXPECT_EQ(win.pVkWindowDriver->m_graphics_queue, VK_NULL_HANDLE);
  EXPECT_EQ(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
  EXPECT_EQ(Fl_Vk_Window::m_allocator, VK_NULL_HANDLE);
  EXPECT_EQ(Fl_Vk_Window::m_queue->queue, VK_NULL_HANDLE);
  EXPECT_EQ(win.m_vk_device, VK_NULL_HANDLE);

  // The whole set-up stops there and can be tried again.
  testing::internal::CaptureStderr();
  win.init_vulkan();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(win.m_vk_device, VK_NULL_HANDLE);
  g_fail_create_device = false;
  win.init_colorspace();
  EXPECT_NE(win.m_vk_device, VK_NULL_HANDLE);
  EXPECT_EQ(win.m_vk_device, Fl_Vk_Window::m_device);
  EXPECT_NE(Fl_Vk_Window::m_allocator, VK_NULL_HANDLE);
}

}  // namespace
