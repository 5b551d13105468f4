// Set-ups that fail midway: each is reported, leaves no object behind, and is
// either tried again at the next frame or given up when the window goes while
// another window carries on. A failed submission neither hangs the tear-down nor
// reuses a semaphore that is still signalled.

#include "lifecycle_fixture.h"

#include <unistd.h>

namespace lifecycle {
namespace {

enum class Fail { device, surface, command_pool, image_count };

struct FailCase {
  const char* name;
  Fail fail;
  bool headless;
  const char* message;  // on standard error
};

struct FailParam {
  FailCase c;
  bool retried;  // tried again; else the window goes and another one carries on
};

void PrintTo(const FailParam& p, std::ostream* os) { *os << p.c.name << (p.retried ? ", retried" : ", given up"); }

class FailedSetUp : public Lifecycle, public ::testing::WithParamInterface<FailParam> {
protected:
  // One set-up attempt, without the event loop (which would try again by itself).
  static void attempt(Window& win) {
    if (win.m_headless)
      win.render_offscreen();
    else
      win.flush();
  }
};

TEST_P(FailedSetUp, IsReportedLeavesNothingAndIsRetried) {
  const FailCase& c = GetParam().c;
  lc::State& s = lc::state();
  switch (c.fail) {
    case Fail::device: s.create_device.push_back(VK_ERROR_INITIALIZATION_FAILED); break;
    case Fail::surface:
      s.create_surface.push_back(VK_ERROR_OUT_OF_HOST_MEMORY);
      fatal_returns() = true;  // an application's handler that returns
      break;
    case Fail::command_pool: s.create_command_pool.push_back(VK_ERROR_OUT_OF_HOST_MEMORY); break;
    case Fail::image_count: s.zero_image_count_query = 2; break;  // the count after prepare()
  }

  WindowPtr win = std::make_unique<Window>(96, 72, "failing");
  win->m_headless = c.headless;
  if (!c.headless) win->show();
  testing::internal::CaptureStderr();
  attempt(*win);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(c.message), std::string::npos) << err;
  EXPECT_NE(err.find(c.headless ? "failing Headless Vulkan initialization failed\n"
                                : "failing Vulkan initialization failed\n"),
            std::string::npos)
      << err;
  if (c.fail == Fail::surface) {
    // The fatal report names the window system the surface is made for.
    EXPECT_EQ(reports(), std::vector<std::string>{"Failed to create X11 Vulkan surface"});
  }

  // Nothing is left of the attempt but what the next one reuses.
  EXPECT_FALSE(win->pVkWindowDriver->buffers_ready());
  EXPECT_EQ(win->m_surface, VK_NULL_HANDLE);
  EXPECT_EQ(win->m_swapchain, VK_NULL_HANDLE);
  EXPECT_TRUE(win->m_buffers.empty());
  EXPECT_EQ(s.surfaces, 0);
  EXPECT_EQ(s.swapchains, 0);
  EXPECT_LE(s.command_pools, 1);
  EXPECT_EQ(win->m_frames.size(), 0u);
  if (c.fail == Fail::device) {
    EXPECT_EQ(win->m_vk_device, VK_NULL_HANDLE);
    EXPECT_EQ(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
  }

  if (GetParam().retried) {
    attempt(*win);
    expect_set_up(*win);
    EXPECT_EQ(s.command_pools, 1);
    EXPECT_EQ(s.devices, 1);
    draws(*win);
    win.reset();
  } else {
    // Given up: another window (headless, so no event loop tries the first again)
    // sets up, the failed one goes first, the other one last.
    WindowPtr other = headless("other");
    expect_set_up(*other);
    win.reset();
    EXPECT_EQ(s.surfaces, 0);
    expect_set_up(*other);
    draws(*other);
    other.reset();
  }
  expect_all_gone();
}

const FailCase kFailCases[] = {
    {"DeviceCreation", Fail::device, false, "Vulkan: VK_ERROR_INITIALIZATION_FAILED (4294967293) at "},
    {"DeviceCreationHeadless", Fail::device, true, "Vulkan: VK_ERROR_INITIALIZATION_FAILED (4294967293) at "},
    {"SurfaceCreation", Fail::surface, false, "Failed to create Vulkan's Window surface\n"},
    {"CommandPool", Fail::command_pool, false, "vkCreateCommandPool failed: VK_ERROR_OUT_OF_HOST_MEMORY\n"},
    {"CommandPoolHeadless", Fail::command_pool, true, "vkCreateCommandPool failed: VK_ERROR_OUT_OF_HOST_MEMORY\n"},
    {"SwapchainImageCount", Fail::image_count, false, "vkGetSwapchainImagesKHR failed: VK_SUCCESS\n"},
};

std::vector<FailParam> fail_params() {
  std::vector<FailParam> v;
  for (const FailCase& c : kFailCases)
    for (bool retried : {true, false}) v.push_back({c, retried});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedSetUp, ::testing::ValuesIn(fail_params()),
                         [](const ::testing::TestParamInfo<FailParam>& info) {
                           return std::string(info.param.c.name) + (info.param.retried ? "_Retried" : "_GivenUp");
                         });

// A submission the queue refuses: the frame's fence was reset for it and would
// never signal, and a presenting window's acquired image semaphore stays signalled.
using FailedSubmission = Lifecycle;

TEST_F(FailedSubmission, NeitherHangsNorReusesASignalledSemaphore) {
  struct Case {
    const char* name;
    bool headless;
    bool hide_at_once;  // hidden right after the failure, else drawn on
  };
  const Case cases[] = {
      {"presenting, drawn on", false, false},
      {"presenting, hidden at once", false, true},
      {"headless, drawn on", true, false},
      {"headless, hidden at once", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lc::reset();
    WindowPtr win = c.headless ? headless("submit") : presenting("submit");
    draws(*win);
    const uint32_t slot = win->m_current_frame;

    lc::state().queue_submit.push_back(VK_ERROR_OUT_OF_HOST_MEMORY);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(frame(*win));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("vkQueueSubmit failed: VK_ERROR_OUT_OF_HOST_MEMORY\n"), std::string::npos) << err;
    EXPECT_EQ(win->m_current_frame, slot) << "a frame that was not submitted does not advance";
    ASSERT_LT(slot, win->m_frames.size());
    const VkFence fence = win->m_frames[slot].fence;
    ASSERT_NE(fence, VK_NULL_HANDLE);
    EXPECT_EQ(vkGetFenceStatus(win->m_vk_device, fence), VK_SUCCESS) << "waits on the slot's fence would not end";

    alarm(30);  // a tear-down that waits forever ends the test instead
    if (c.hide_at_once) {
      win->hide();
    } else {
      bool drawn = false;
      for (int i = 0; i < 3 && !drawn; ++i) drawn = frame(*win);
      EXPECT_TRUE(drawn) << "no frame after the failed submission";
      draws(*win);
      draws(*win);
    }
    win.reset();
    alarm(0);
    expect_all_gone();
  }
}

}  // namespace
}  // namespace lifecycle
