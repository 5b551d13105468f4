// A set-up that the machine cannot complete, under an application's fatal handler
// that returns: the real cause is reported once per attempt, the set-up stops
// there, and it succeeds once the cause is gone. This program's own Vulkan entry
// points hide the GPU or its swapchain extension from vkpane.

#include "examples/vk_demo_window.H"
#include "tests/support/display_required.H"
#include "tests/support/fatal_reports.H"
#include "tests/support/window_steps.H"
#include "x_readback.h"

#include <FL/Fl.H>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

bool g_no_gpu = false;        // the instance lists no physical device
bool g_no_swapchain = false;  // the GPU does not list VK_KHR_swapchain

template <class PFN>
PFN real(const char* name) {
  return reinterpret_cast<PFN>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" VKAPI_ATTR VkResult VKAPI_CALL vkEnumeratePhysicalDevices(VkInstance instance, uint32_t* count,
                                                                     VkPhysicalDevice* gpus) {
  static auto next = real<PFN_vkEnumeratePhysicalDevices>("vkEnumeratePhysicalDevices");
  if (g_no_gpu) {
    *count = 0;
    return VK_SUCCESS;
  }
  return next(instance, count, gpus);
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
  if (g_no_swapchain)
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const VkExtensionProperties& e) {
                               return strcmp(e.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0;
                             }),
              all.end());
  if (!props) {
    *count = uint32_t(all.size());
    return VK_SUCCESS;
  }
  const uint32_t given = std::min<uint32_t>(*count, uint32_t(all.size()));
  std::copy(all.begin(), all.begin() + given, props);
  *count = given;
  return given < all.size() ? VK_INCOMPLETE : VK_SUCCESS;
}

namespace {

using vkt::pump_until;

const char* const kNoGpu =
    "vkEnumeratePhysicalDevices failed to find any GPUs.\n\n"
    "Do you have a compatible Vulkan installable client driver (ICD) installed?\n"
    "Please look at the Getting Started guide for additional information.";
const char* const kNoSwapchain =
    "vkEnumerateDeviceExtensionProperties failed to find the VK_KHR_swapchain extension.\n\n"
    "Do you have a compatible Vulkan installable client driver (ICD) installed?\n"
    "Please look at the Getting Started guide for additional information.\n";

class SetUpStops : public testing::Test {
protected:
  void SetUp() override {
    if (!x_display_available()) return vkt::no_display("no X display: neither Xvfb nor DISPLAY");
    vkt::fatal_reports().clear();
    Fl::fatal = vkt::recording_fatal;
  }
  void TearDown() override {
    g_no_gpu = false;
    g_no_swapchain = false;
  }
};

TEST_F(SetUpStops, ReturningFatalHandlerHearsTheCauseOncePerAttempt) {
  struct Case {
    const char* name;
    bool* injection;
    const char* cause;
  };
  const Case cases[] = {
      {"no GPU", &g_no_gpu, kNoGpu},
      {"no swapchain extension", &g_no_swapchain, kNoSwapchain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vkt::fatal_reports().clear();
    *c.injection = true;
    {
      Vk_Demo_Window win(96, 72, "stops");
      testing::internal::CaptureStderr();
      win.show();  // the first flush tries to set up
      ASSERT_TRUE(pump_until([&] { return vkt::fatal_reports().size() >= 1; })) << "no set-up attempt";
      win.redraw();  // a second attempt
      ASSERT_TRUE(pump_until([&] { return vkt::fatal_reports().size() >= 2; })) << "no second attempt";
      Fl::wait(0.05);
      const std::string err = testing::internal::GetCapturedStderr();

      // Each attempt reports the cause and nothing else (how many attempts the
      // window's events make is the server's affair).
      for (const std::string& report : vkt::fatal_reports()) EXPECT_EQ(report, c.cause);
      const size_t reports = vkt::fatal_reports().size();
      EXPECT_THAT(err, testing::HasSubstr("stops Vulkan initialization failed"));
      EXPECT_EQ(win.m_vk_device, VK_NULL_HANDLE) << "a device was made for a window that cannot present";
      EXPECT_EQ(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
      EXPECT_EQ(win.m_surface, VK_NULL_HANDLE);
      EXPECT_EQ(win.m_swapchain, VK_NULL_HANDLE);
      EXPECT_EQ(win.frames_drawn, 0u);

      // Once the machine has what was missing, the next attempt sets up and draws.
      *c.injection = false;
      win.redraw();
      ASSERT_TRUE(pump_until([&] { return win.frames_drawn > 0; })) << "no frame once the cause is gone";
      EXPECT_EQ(vkt::fatal_reports().size(), reports);
      const std::set<std::string> names(win.m_device_extensions.begin(), win.m_device_extensions.end());
      EXPECT_EQ(names.size(), win.m_device_extensions.size()) << "a device extension is asked for twice";
      EXPECT_EQ(names.count(VK_KHR_SWAPCHAIN_EXTENSION_NAME), 1u);
    }
    EXPECT_EQ(Fl_Vk_Window::m_instance, VK_NULL_HANDLE) << "the last window took the instance with it";
  }
}

}  // namespace
