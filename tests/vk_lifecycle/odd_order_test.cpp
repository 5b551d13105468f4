// Public operations called off the main road: a new surface format asked for
// before the set-up or after hide(), init_vulkan() on a window that is set up
// already, and a mode with other attachments on a window that has drawn. Each
// window must go on drawing, with nothing left behind and no validation message.

#include "lifecycle_fixture.h"

#include <functional>

namespace lifecycle {
namespace {

bool has_stencil(VkFormat f) {
  return f == VK_FORMAT_S8_UINT || f == VK_FORMAT_D16_UNORM_S8_UINT || f == VK_FORMAT_D24_UNORM_S8_UINT ||
         f == VK_FORMAT_D32_SFLOAT_S8_UINT;
}

using OddOrder = Lifecycle;

TEST_F(OddOrder, NewSurfaceFormatWithoutASurfaceWaitsForTheSetUp) {
  struct Case {
    const char* name;
    std::function<WindowPtr()> make;
    VkFormat format;  // chosen by the set-up that follows
  };
  const Case cases[] = {
      {"shown, before the first frame",
       [] {
         WindowPtr win = std::make_unique<Window>(96, 72, "shown");
         win->show();
         return win;
       },
       VK_FORMAT_B8G8R8A8_UNORM},
      {"headless with a driver, never set up",
       [] {
         WindowPtr win = std::make_unique<Window>(64, 48, "driver only");
         win->m_headless = true;
         win->resize(0, 0, 64, 48);  // makes the driver
         return win;
       },
       VK_FORMAT_R8G8B8A8_UNORM},
      {"hidden after drawing",
       [] {
         WindowPtr win = presenting("hidden");
         win->hide();
         return win;
       },
       VK_FORMAT_B8G8R8A8_UNORM},
      {"headless, hidden after drawing",
       [] {
         WindowPtr win = headless("headless hidden");
         win->hide();
         return win;
       },
       VK_FORMAT_R8G8B8A8_UNORM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowPtr win = c.make();
    ASSERT_NE(win->pVkWindowDriver, nullptr);
    win->reselect_surface_format();
    EXPECT_TRUE(win->m_swapchain_needs_recreation);
    if (!win->m_headless && !win->shown()) win->show();
    draws(*win);
    EXPECT_EQ(win->m_format, c.format);
    EXPECT_FALSE(win->m_swapchain_needs_recreation);
    if (!win->m_headless) {
      EXPECT_TRUE(shows(*win, 3, 3, kClear));
    }
  }
  expect_all_gone();
}

TEST_F(OddOrder, InitVulkanOnAWindowSetUpAlreadyBuildsItAgain) {
  for (bool is_headless : {false, true}) {
    SCOPED_TRACE(is_headless ? "headless" : "presenting");
    {
      WindowPtr win = is_headless ? headless("again") : presenting("again");
      win->init_vulkan();
      expect_set_up(*win);
      EXPECT_EQ(lc::state().surfaces, is_headless ? 0 : 1);
      EXPECT_EQ(lc::state().swapchains, is_headless ? 0 : 1);
      EXPECT_EQ(lc::state().command_pools, 1);
      draws(*win);
      draws(*win);
      if (!is_headless) {
        EXPECT_TRUE(shows(*win, 3, 3, kClear));
        EXPECT_TRUE(shows(*win, 48, 40, kTriangle));
      }
    }
    // What the first set-up made went before the second one made its own.
    expect_all_gone();
  }
}

TEST_F(OddOrder, ModeWithOtherAttachmentsRebuildsThemAtTheNextFrame) {
  struct Step {
    int mode;
    bool depth, stencil;  // what the depth image holds
  };
  const Step steps[] = {
      {FL_DOUBLE, false, false},
      {FL_DOUBLE | FL_DEPTH, true, false},
      {FL_DOUBLE | FL_DEPTH | FL_STENCIL, true, true},
      {FL_DOUBLE, false, false},
  };
  WindowPtr win = presenting("mode", 96, 72);
  ASSERT_NE(win->m_depth.image, VK_NULL_HANDLE);
  for (const Step& s : steps) {
    SCOPED_TRACE("mode " + std::to_string(s.mode));
    EXPECT_EQ(win->mode(s.mode), 1);
    EXPECT_TRUE(win->m_swapchain_needs_recreation);
    draws(*win);
    draws(*win);
    EXPECT_FALSE(win->m_swapchain_needs_recreation);
    EXPECT_EQ(win->m_depth.image != VK_NULL_HANDLE, s.depth);
    EXPECT_EQ(win->m_depth.view != VK_NULL_HANDLE, s.depth);
    if (s.depth) {
      EXPECT_EQ(has_stencil(win->m_depth.format), s.stencil);
    }
    EXPECT_TRUE(shows(*win, 3, 3, kClear));
    EXPECT_TRUE(shows(*win, 48, 40, kTriangle));
  }
  // Bits other than depth and stencil leave the attachments alone.
  EXPECT_EQ(win->mode(FL_DOUBLE | FL_RGB8), 1);
  EXPECT_FALSE(win->m_swapchain_needs_recreation);
  win.reset();
  expect_all_gone();
}

}  // namespace
}  // namespace lifecycle
