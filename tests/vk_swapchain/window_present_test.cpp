// A real window under the X server with the validation layer: what it presents,
// resizing, hiding, closing, two windows, the surface format it chooses.

#include "window_fixture.h"

#include <FL/Fl_Vk_Window_Driver.H>

#include <memory>
#include <string>
#include <vector>

namespace {

using WindowPresent = WindowTest;

TEST_F(WindowPresent, ShowsItsClearColourAndTriangle) {
  Vk_Demo_Window win(200, 150, "present");
  show_and_draw(win);
  Rgb seen{};
  EXPECT_TRUE(shows(win, 3, 3, kClear, &seen)) << "corner shows " << show(seen);
  EXPECT_TRUE(shows(win, 196, 146, kClear, &seen)) << "far corner shows " << show(seen);
  EXPECT_TRUE(shows(win, 100, 80, kTriangle, &seen)) << "centre shows " << show(seen);

  // The xlib surface offers (B8G8R8A8_SRGB, sRGB) then (B8G8R8A8_UNORM, sRGB): the UNORM one scores higher.
  EXPECT_EQ(win.m_format, VK_FORMAT_B8G8R8A8_UNORM);
  EXPECT_EQ(win.m_color_space, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR);
  EXPECT_EQ(win.m_surface_format.format, VK_FORMAT_B8G8R8A8_UNORM);
  // The default mode 18 asks for depth: a 16-bit depth image.
  EXPECT_EQ(win.m_depth.format, VK_FORMAT_D16_UNORM);
  EXPECT_NE(win.m_depth.view, VK_NULL_HANDLE);
  EXPECT_EQ(win.m_frames.size(), 2u);
  EXPECT_EQ(win.m_swapchainImageCount, win.m_buffers.size());
  EXPECT_GE(win.m_swapchainImageCount, 3u);
  EXPECT_EQ(win.m_queue_guard, Fl_Vk_Window::m_queue);
  EXPECT_EQ(interpose::state().live_swapchains(), 1);
}

TEST_F(WindowPresent, ResizeRebuildsAndPresentsTheNewSize) {
  Vk_Demo_Window win(200, 150, "resize");
  show_and_draw(win);
  struct Step {
    int w, h;
  };
  for (const Step s : {Step{320, 240}, Step{120, 90}, Step{257, 131}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    const int created = interpose::state().swapchains_created;
    win.resize(win.x(), win.y(), s.w, s.h);
    EXPECT_TRUE(win.m_swapchain_needs_recreation);
    ASSERT_TRUE(pump_until([&] { return !win.m_swapchain_needs_recreation && win.m_pixel_w == s.w; }))
        << "pixel size stays " << win.m_pixel_w << "x" << win.m_pixel_h;
    EXPECT_GT(interpose::state().swapchains_created, created);
    EXPECT_EQ(interpose::state().live_swapchains(), 1) << "an old swapchain was kept";
    EXPECT_EQ(win.m_pixel_h, s.h);
    for (const Fl_Vk_SwapchainBuffer& b : win.m_buffers) {
      EXPECT_EQ(b.width, uint32_t(s.w));
      EXPECT_EQ(b.height, uint32_t(s.h));
    }
    EXPECT_EQ(win.pVkWindowDriver->m_swapchain_width, uint32_t(s.w));
    Rgb seen{};
    EXPECT_TRUE(shows(win, s.w - 2, s.h - 2, kClear, &seen)) << "far corner shows " << show(seen);
    EXPECT_TRUE(shows(win, s.w / 2, s.h / 2 + 2, kTriangle, &seen)) << "centre shows " << show(seen);
  }
}

TEST_F(WindowPresent, ResizeToTheSameSizeKeepsTheSwapchain) {
  Vk_Demo_Window win(200, 150, "same size");
  show_and_draw(win);
  redraw_and_wait(win);  // the first frame recorded the scale
  ASSERT_FALSE(win.m_swapchain_needs_recreation);
  const VkSwapchainKHR before = win.m_swapchain;
  const int created = interpose::state().swapchains_created;
  win.resize(win.x(), win.y(), 200, 150);
  EXPECT_FALSE(win.m_swapchain_needs_recreation);
  redraw_and_wait(win);
  EXPECT_EQ(win.m_swapchain, before);
  EXPECT_EQ(interpose::state().swapchains_created, created);
}

// A rebuild on a window whose size, format, colour space and present mode are
// unchanged reuses the swapchain: the driver's prepare() on a set-up window.
TEST_F(WindowPresent, PrepareOnAnUnchangedWindowKeepsTheSwapchain) {
  Vk_Demo_Window win(200, 150, "unchanged");
  show_and_draw(win);
  redraw_and_wait(win);
  ASSERT_FALSE(win.m_swapchain_needs_recreation);
  const VkSwapchainKHR swapchain = win.m_swapchain;
  const std::vector<Fl_Vk_SwapchainBuffer> records = win.m_buffers;
  const int created = interpose::state().swapchains_created;
  win.wait_device();

  // The swapchain step alone keeps everything, framebuffers included.
  win.pVkWindowDriver->prepare_buffers();
  EXPECT_EQ(win.m_swapchain, swapchain);
  // Each image record as it was; its framebuffer the same one, or (after the
  // owner's render pass went) a new one.
  const auto same_records = [&](bool same_framebuffers) {
    ASSERT_EQ(win.m_buffers.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      const Fl_Vk_SwapchainBuffer& b = win.m_buffers[i];
      EXPECT_EQ(b.image, records[i].image);
      EXPECT_EQ(b.view, records[i].view);
      EXPECT_EQ(b.semaphore, records[i].semaphore);
      EXPECT_EQ(b.width, 200u);
      EXPECT_EQ(b.height, 150u);
      if (same_framebuffers)
        EXPECT_EQ(b.framebuffer, records[i].framebuffer);
      else
        EXPECT_NE(b.framebuffer, VK_NULL_HANDLE);
    }
  };
  same_records(true);

  // The whole preparation, as a rebuild runs it once the owner's render pass
  // is gone: the same swapchain and image records, with framebuffers for the
  // new render pass, and the next frame presents through them.
  win.destroy_common_resources();
  win.pVkWindowDriver->prepare();
  EXPECT_EQ(win.m_swapchain, swapchain);
  EXPECT_EQ(interpose::state().swapchains_created, created);
  same_records(false);
  win.triangle_color[0] = 0.0f;  // a frame drawn after the rebuild shows
  redraw_and_wait(win);
  Rgb seen{};
  EXPECT_TRUE(shows(win, 3, 3, kClear, &seen)) << "corner shows " << show(seen);
  EXPECT_TRUE(shows(win, 100, 80, Rgb{0, 204, 0}, &seen)) << "centre shows " << show(seen);
  EXPECT_EQ(interpose::state().swapchains_created, created);
}

TEST_F(WindowPresent, HiddenAndShownAgain) {
  Vk_Demo_Window win(160, 120, "hide");
  show_and_draw(win);
  const VkInstance instance = Fl_Vk_Window::m_instance;
  win.hide();
  EXPECT_EQ(win.m_swapchain, VK_NULL_HANDLE);
  EXPECT_EQ(win.m_surface, VK_NULL_HANDLE);
  EXPECT_EQ(win.m_cmd_pool, VK_NULL_HANDLE);
  EXPECT_EQ(interpose::state().live_swapchains(), 0);
  EXPECT_EQ(Fl_Vk_Window::m_instance, instance) << "the process-wide objects live while the window does";
  EXPECT_NE(win.m_vk_device, VK_NULL_HANDLE);

  const unsigned before = win.frames_drawn;
  win.show();
  ASSERT_TRUE(pump_until([&] { return win.frames_drawn > before; }));
  Rgb seen{};
  EXPECT_TRUE(shows(win, 3, 3, kClear, &seen)) << show(seen);
  EXPECT_EQ(Fl_Vk_Window::m_instance, instance);
  EXPECT_EQ(interpose::state().live_swapchains(), 1);
}

TEST_F(WindowPresent, ClosingTheLastWindowEndsVulkan) {
  auto win = std::make_unique<Vk_Demo_Window>(160, 120, "close");
  show_and_draw(*win);
  EXPECT_NE(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
  win.reset();
  EXPECT_EQ(Fl_Vk_Window::m_instance, VK_NULL_HANDLE);
  EXPECT_EQ(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
  EXPECT_EQ(Fl_Vk_Window::m_allocator, VK_NULL_HANDLE);
  EXPECT_EQ(Fl_Vk_Window::m_queue, nullptr);
  EXPECT_EQ(interpose::state().live_swapchains(), 0);

  // A new window sets everything up again.
  Vk_Demo_Window again(100, 80, "again");
  show_and_draw(again);
  EXPECT_NE(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
  Rgb seen{};
  EXPECT_TRUE(shows(again, 3, 3, kClear, &seen)) << show(seen);
}

TEST_F(WindowPresent, TwoWindowsShareTheQueueGuard) {
  auto a = std::make_unique<Vk_Demo_Window>(0, 0, 160, 120, "first");
  auto b = std::make_unique<Vk_Demo_Window>(300, 0, 160, 120, "second");
  b->set_clear(0.6f, 0.2f, 0.4f);
  show_and_draw(*a);
  show_and_draw(*b);
  EXPECT_EQ(a->m_queue_guard, b->m_queue_guard);
  EXPECT_EQ(a->m_queue_guard, Fl_Vk_Window::m_queue);
  EXPECT_EQ(a->m_vk_device, b->m_vk_device);
  EXPECT_NE(a->m_swapchain, b->m_swapchain);
  Rgb seen{};
  EXPECT_TRUE(shows(*a, 3, 3, kClear, &seen)) << show(seen);
  EXPECT_TRUE(shows(*b, 3, 3, Rgb{153, 51, 102}, &seen)) << show(seen);

  // Closing one leaves the other drawing on the same device.
  a.reset();
  EXPECT_NE(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
  redraw_and_wait(*b);
  b.reset();
  EXPECT_EQ(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
}

// The depth image follows the mode bits; every mode draws without validation errors.
TEST_F(WindowPresent, DepthImageFromTheModeBits) {
  struct Case {
    int mode;
    VkFormat depth;
  };
  for (const Case c : {Case{2, VK_FORMAT_UNDEFINED}, Case{2 | 16, VK_FORMAT_D16_UNORM},
                       Case{2 | 32, VK_FORMAT_S8_UINT}, Case{2 | 16 | 32, VK_FORMAT_D24_UNORM_S8_UINT}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    Vk_Demo_Window win(120, 90, "depth");
    win.mode(c.mode);
    show_and_draw(win);
    redraw_and_wait(win);
    EXPECT_EQ(win.m_depth.format, c.depth);
    EXPECT_EQ(win.m_depth.image != VK_NULL_HANDLE, c.depth != VK_FORMAT_UNDEFINED);
    EXPECT_EQ(win.m_depth_layout,
              c.depth ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL : VK_IMAGE_LAYOUT_UNDEFINED);
    Rgb seen{};
    EXPECT_TRUE(shows(win, 60, 47, kTriangle, &seen)) << show(seen);
  }
}

// The format choice's report at log level 3, on the real surface.
class Talkative_Window : public Vk_Demo_Window {
public:
  using Vk_Demo_Window::Vk_Demo_Window;
  int log_level() const override { return 3; }
};

TEST_F(WindowPresent, FormatChoiceReport) {
  Talkative_Window win(100, 80, "talk");
  testing::internal::CaptureStdout();
  show_and_draw(win);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[0] format = VK_FORMAT_B8G8R8A8_SRGB color space = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR "
                     "score = 500\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("[1] format = VK_FORMAT_B8G8R8A8_UNORM color space = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR "
                     "score = 1000\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\tSelected window format = VK_FORMAT_B8G8R8A8_UNORM\n\tSelected window color space = "
                     "VK_COLOR_SPACE_SRGB_NONLINEAR_KHR\n\tdisplay caps: hdr=1 wide_gamut=1\n"),
            std::string::npos)
      << out;
}

}  // namespace
