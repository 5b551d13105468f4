// Real windows on an X display (Xvfb in CI) with the validation layer on:
// construction, show, resize, hide and flush of a derived window, and the rules
// of resize(), mode() and the pixel size.

#include "vk_window_support.H"
#include "x_readback.h"

#include <FL/Fl_Cocoa_Vk_Window_Driver.H>
#include <FL/Fl_Vk_Toolkit.H>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// An owner that draws: a clear of the whole window, with depth when the mode asks.
class Clear_Window : public vkt::Window {
public:
  using vkt::Window::Window;
  // Grows by one per draw() call. Showing a window and handling its events may already draw, so
  // the tests take a baseline first and compare against that, not against zero.
  int frames = 0;
  int render_passes = 0;

  void prepare_render_pass() override {
    ++render_passes;
    // The two bits of 0x30 decide on depth. The default mode 18 is 0x12, and 0x12 & 0x30 is 0x10,
    // so the pass gets a depth attachment. Mode 2 gives 0, so it gets colour only.
    bool depth = (m_mode & 0x30) != 0;
    VkAttachmentDescription att[2] = {};
    att[0].format = m_format;
    att[0].samples = VK_SAMPLE_COUNT_1_BIT;
    att[0].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    att[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    att[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    att[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    att[0].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    att[0].finalLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    // The copy carries over the sample count, the clear on load and the stencil settings, so only
    // what differs for depth is set below.
    att[1] = att[0];
    att[1].format = m_depth.format;
    att[1].storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // Unlike the colour image, which starts as UNDEFINED, the depth image must already be in this
    // layout when the pass begins. A driver that changes how it prepares the depth image has to
    // keep this in step.
    att[1].initialLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    att[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    VkAttachmentReference color = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkAttachmentReference depth_ref = {1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    VkSubpassDescription sub = {};
    sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    sub.colorAttachmentCount = 1;
    sub.pColorAttachments = &color;
    // Must agree with attachmentCount below: with a count of 1, a reference to attachment 1 would
    // be out of range. att[1] is still filled in that case but never read.
    sub.pDepthStencilAttachment = depth ? &depth_ref : nullptr;
    VkSubpassDependency dep = {};
    dep.srcSubpass = VK_SUBPASS_EXTERNAL;
    dep.dstSubpass = 0;
    // Makes the pass wait for earlier colour output and depth tests on the queue. Without it, the
    // clear of a depth image could overlap the depth writes of the frame before.
    dep.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                       VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    dep.dstStageMask = dep.srcStageMask;
    dep.srcAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    dep.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT |
                        VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT;
    VkRenderPassCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = depth ? 2 : 1;
    info.pAttachments = att;
    info.subpassCount = 1;
    info.pSubpasses = &sub;
    info.dependencyCount = 1;
    info.pDependencies = &dep;
    // A failed ASSERT in a void member only leaves this function. The failure is recorded, but the
    // caller carries on.
    ASSERT_EQ(vkCreateRenderPass(m_vk_device, &info, nullptr, &m_renderPass), VK_SUCCESS);
  }

  void draw() override {
    ++frames;
    // Only red and alpha are set here; green and blue keep the values the window already holds.
    m_clear_color[0] = 0.2f;
    m_clear_color[3] = 1.0f;
    // No draw commands are needed between begin and end: the clear comes from the load operation
    // of the attachments.
    begin_render_pass();
    end_render_pass();
  }
};

// Counts what the window asks of its driver.
class Spy_Driver : public Fl_Cocoa_Vk_Window_Driver {
public:
  using Fl_Cocoa_Vk_Window_Driver::Fl_Cocoa_Vk_Window_Driver;
  int before = 0, after = 0, resizes = 0;
  // -1 means resize() was never called, which keeps that apart from an is_a_resize of 0, a valid
  // answer.
  int last_is_a_resize = -1, last_w = -1, last_h = -1;
  // Handed back through need_after by before_show(), so a test can choose whether after_show() is
  // wanted.
  int ask_after = 0;
  int skip = 0;  // what flush_begin() answers
  int flush_begin() override { return skip; }
  void before_show(int& need_after) override {
    ++before;
    need_after = ask_after;
  }
  void after_show() override { ++after; }
  // Records the arguments and does not call the base class, so a test sees just what the window
  // decided.
  void resize(int is_a_resize, int w, int h) override {
    ++resizes;
    last_is_a_resize = is_a_resize;
    last_w = w;
    last_h = h;
  }
};

class Spy_Window : public Clear_Window {
public:
  using Clear_Window::Clear_Window;
  // Replaces the platform driver with the spy. The tests never delete it themselves.
  Fl_Vk_Window_Driver* create_driver() override { return new Spy_Driver(this); }
  // The cast holds because create_driver() above makes nothing but a Spy_Driver. It gives null
  // until the window has made its driver, hence the null checks in the tests before the counters
  // are read.
  Spy_Driver* spy() { return static_cast<Spy_Driver*>(pVkWindowDriver); }
};

class WindowXvfb : public testing::Test {
protected:
  // A skip here returns from SetUp() and the test body does not run. The toolkit's scale and
  // rescale flag are static and outlive a test, so they are put back here even if an earlier test
  // stopped halfway.
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    vkt::install_handlers();
    vkt::reset_process_state();
    Fl_Vk_Toolkit::screen_scale(1.0f);
    Fl_Vk_Toolkit::is_a_rescale(false);
  }
  // Lets the X server handle every request sent so far (mapping, resizing),
  // then the toolkit handle the events that came of them: a round trip, so it
  // does not depend on how fast the server is.
  static void settle() {
    x_sync();
    for (int i = 0; i < 20; ++i) Fl::check();
    // Handling the events may have sent new requests, so the server is synchronised once more.
    x_sync();
  }
};

TEST_F(WindowXvfb, ConstructionDefaults) {
  {
    vkt::Window probe(10, 10);
    EXPECT_EQ(probe.m_mode, 18);
    EXPECT_EQ(probe.mode(), 18);
    EXPECT_EQ(probe.box(), FL_NO_BOX);
    EXPECT_EQ(probe.pVkWindowDriver, nullptr);
    EXPECT_EQ(probe.m_queue_guard, Fl_Vk_Window::m_queue);
    EXPECT_NE(probe.m_queue_guard, nullptr);
    EXPECT_EQ(probe.m_clear_depth, 1.0f);
    EXPECT_EQ(probe.m_pixels_per_unit, 0.0f);
    EXPECT_EQ(probe.as_vk_window(), &probe);
    EXPECT_EQ(static_cast<const Fl_Vk_Window&>(probe).as_vk_window(), &probe);
    EXPECT_EQ(probe.as_window(), &probe);
    EXPECT_EQ(probe.as_group(), &probe);
    EXPECT_EQ(probe.as_gl_window(), nullptr);
    EXPECT_EQ(probe.as_double_window(), nullptr);
    EXPECT_EQ(probe.as_overlay_window(), nullptr);
    EXPECT_EQ(probe.display_caps(), 0x0101);
    EXPECT_EQ(probe.headless_output_profile(), FL_VK_OUTPUT_SRGB);
    EXPECT_STREQ(probe.application_name(), "FLTK");
    EXPECT_STREQ(probe.engine_name(), "FLTK");
    EXPECT_EQ(probe.get_max_frames_in_flight(), 2u);
    EXPECT_EQ(probe.log_level(), 0);
    EXPECT_STREQ(probe.log_label(), "(unlabeled window)");
    // Widgets made after the window are not added to it.
    EXPECT_NE(Fl_Group::current(), &probe);
  }

  struct Case {
    bool headless;
    std::vector<std::string> optional;
  } cases[] = {
      {false,
       {"VK_KHR_get_physical_device_properties2", "VK_KHR_get_surface_capabilities2", "VK_EXT_swapchain_colorspace"}},
      {true, {"VK_KHR_get_physical_device_properties2"}},
  };
  for (const Case& c : cases) {
    // Adds the case's headless value to any failure message from this pass of the loop.
    SCOPED_TRACE(c.headless);
    vkt::Window win(10, 10, "hooks");
    // Set directly, since the hooks are asked without the window being shown. The headless case
    // expects neither the surface capabilities nor the swapchain colour space extension.
    win.m_headless = c.headless;
    std::vector<const char*> opt = win.get_optional_extensions();
    // Turned into strings so that the names are compared by text and not by pointer.
    EXPECT_EQ(std::vector<std::string>(opt.begin(), opt.end()), c.optional);
    std::vector<const char*> dev = win.get_device_extensions();
    EXPECT_EQ(std::vector<std::string>(dev.begin(), dev.end()),
              (std::vector<std::string>{"VK_EXT_extended_dynamic_state", "VK_EXT_extended_dynamic_state2",
                                        "VK_EXT_extended_dynamic_state3", "VK_EXT_color_write_enable"}));
    std::vector<const char*> req = win.get_instance_extensions();
    ASSERT_EQ(req.size(), 1u);
    EXPECT_STREQ(req[0], "VK_EXT_debug_utils");
  }
}

TEST_F(WindowXvfb, NewWindowForgetsTheHdrEntryPoint) {
  static VKAPI_ATTR void VKAPI_CALL (*fake)(VkDevice, uint32_t, const VkSwapchainKHR*, const VkHdrMetadataEXT*) =
      [](VkDevice, uint32_t, const VkSwapchainKHR*, const VkHdrMetadataEXT*) {};
  // A value other than null goes in first, so the null seen below can only come from constructing
  // the window.
  Fl_Vk_Window::vkSetHdrMetadataEXT = fake;
  vkt::Window win(10, 10);
  EXPECT_EQ(Fl_Vk_Window::vkSetHdrMetadataEXT, nullptr);
}

TEST_F(WindowXvfb, ShowCallsTheDriverHooks) {
  Spy_Window win(200, 150, "spy");
  win.show();
  ASSERT_NE(win.spy(), nullptr);
  EXPECT_EQ(win.spy()->before, 1);
  EXPECT_EQ(win.spy()->after, 0) << "only when the before-show hook asks";
  EXPECT_TRUE(win.shown());
  settle();
  // Set while the window is shown. The next show() must not reach before_show(), so "after" stays
  // 0. Only the show() after hide() picks the request up, giving 2 for "before" and 1 for "after".
  // The counters carry on because hide() keeps the same driver.
  win.spy()->ask_after = 1;
  win.show();
  EXPECT_EQ(win.spy()->before, 1) << "already shown";
  EXPECT_EQ(win.spy()->after, 0);
  win.hide();
  EXPECT_FALSE(win.shown());
  win.show();
  EXPECT_EQ(win.spy()->before, 2);
  EXPECT_EQ(win.spy()->after, 1);
}

TEST_F(WindowXvfb, ResizeDecidesWhetherToRebuild) {
  struct Case {
    const char* what;
    int w, h;
    // A rebuild is due when this differs from the current scale: 1.0 against 2.0 rebuilds at an
    // unchanged 200x150, and so does the initial 0.0 against 1.0.
    float stored_ppu;   // m_pixels_per_unit before the call
    float scale;        // pixels_per_unit()
    bool rescale;
    int want;
  } cases[] = {
      {"new width", 300, 150, 1.0f, 1.0f, false, 1},
      {"new height", 200, 99, 1.0f, 1.0f, false, 1},
      {"same size and scale", 200, 150, 1.0f, 1.0f, false, 0},
      {"same size before any rebuild", 200, 150, 0.0f, 1.0f, false, 1},
      {"same size at another scale", 200, 150, 1.0f, 2.0f, false, 1},
      {"same size during a rescale", 200, 150, 1.0f, 1.0f, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spy_Window win(200, 150, "resize");
    win.m_pixels_per_unit = c.stored_ppu;
    // 640x480 matches no case, so a stored size that was left alone can be told from one that was
    // reset to 0.
    win.m_pixel_w = 640;
    win.m_pixel_h = 480;
    Fl_Vk_Toolkit::screen_scale(c.scale);
    Fl_Vk_Toolkit::is_a_rescale(c.rescale);
    win.resize(10, 20, c.w, c.h);
    ASSERT_NE(win.spy(), nullptr) << "resize makes the driver";
    EXPECT_EQ(win.spy()->resizes, 1);
    EXPECT_EQ(win.spy()->last_is_a_resize, c.want);
    EXPECT_EQ(win.spy()->last_w, c.w);
    EXPECT_EQ(win.spy()->last_h, c.h);
    EXPECT_EQ(win.x(), 10);
    EXPECT_EQ(win.w(), c.w);
    EXPECT_EQ(win.m_swapchain_needs_recreation, c.want == 1);
    // A rebuild forgets the stored pixel size, and resize() without one keeps it.
    EXPECT_EQ(win.m_pixel_w, c.want ? 0 : 640);
    EXPECT_EQ(win.m_pixel_h, c.want ? 0 : 480);
    // Restored inside the loop so that the next case constructs its window at scale 1.
    Fl_Vk_Toolkit::screen_scale(1.0f);
    Fl_Vk_Toolkit::is_a_rescale(false);
  }
}

// A stored pixel size wins; a stored 0 means width or height times scale, rounded to nearest. 101
// * 1.5 = 151.5 gives 152 and 3 * 1.5 = 4.5 gives 5. The axes are independent: with 320 and 0
// stored at scale 2, the width stays 320 and the height becomes 150 * 2 = 300.
TEST_F(WindowXvfb, PixelSizeOfAWindow) {
  struct Case {
    int w, h, stored_w, stored_h;
    float scale;
    int want_w, want_h;
  } cases[] = {
      {200, 150, 0, 0, 1.0f, 200, 150},
      {200, 150, 0, 0, 2.0f, 400, 300},
      {101, 3, 0, 0, 1.5f, 152, 5},
      {200, 150, 320, 0, 2.0f, 320, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " @" << c.scale);
    vkt::Window win(c.w, c.h);
    win.m_pixel_w = c.stored_w;
    win.m_pixel_h = c.stored_h;
    Fl_Vk_Toolkit::screen_scale(c.scale);
    EXPECT_EQ(win.pixel_w(), c.want_w);
    EXPECT_EQ(win.pixel_h(), c.want_h);
  }
  Fl_Vk_Toolkit::screen_scale(1.0f);
}

TEST_F(WindowXvfb, ModeWithAndWithoutDriver) {
  // Declared before the windows so that it outlives them: the shown window below keeps the
  // pointer, not a copy.
  const int list[] = {5, 0};
  vkt::Window win(100, 100, "mode");
  EXPECT_EQ(win.mode(18, nullptr), 0) << "the current mode";
  EXPECT_EQ(win.mode(2, list), 2) << "no driver: the mode is stored and returned";
  EXPECT_EQ(win.m_mode, 2);
  EXPECT_EQ(win.m_alist, nullptr) << "the list is not stored";

  vkt::Window off(100, 100, "offscreen", true);
  // This window is never shown, so its driver is made by hand.
  off.pVkWindowDriver = off.create_driver();
  EXPECT_EQ(off.mode(2, list), 0);
  EXPECT_EQ(off.m_mode, 18) << "the base driver stores nothing";

  // The platform driver on a shown window: configuration looked up, window redrawn.
  Clear_Window shown(100, 100, "shown");
  shown.show();
  settle();
  // Clears earlier damage, so that any damage found below was caused by mode().
  shown.clear_damage();
  EXPECT_EQ(shown.mode(16, list), 1);
  // 16 was asked for, yet the mode reads 18 afterwards, while the return value of 1 still reports
  // success.
  EXPECT_EQ(shown.m_mode, 18);
  EXPECT_EQ(shown.m_alist, list);
  EXPECT_EQ(shown.m_mode_choice, nullptr);
  EXPECT_NE(shown.damage(), 0);
  EXPECT_EQ(Fl_Vk_Window::can_do(18, list), 0) << "no configurations are listed";
}

TEST_F(WindowXvfb, EmptyWindowNeverStartsVulkan) {
  // Either zero side is enough to make the window empty: the widths 0 and 1 are both paired with
  // height 0.
  for (int w : {0, 1}) {
    SCOPED_TRACE(w);
    Clear_Window win(100, 100, "empty");
    win.show();
    win.size(w, 0);
    // Capture starts after show() and size(), so just the output of flush() is checked.
    testing::internal::CaptureStderr();
    win.flush();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(win.m_vk_instance, VK_NULL_HANDLE);
  }
  // Below one pixel after scaling.
  Clear_Window tiny(1, 1, "tiny");
  // 1 * 0.4 rounds to 0 pixels, although the window is 1x1 in its own units. The scale has to be
  // set before show() so that no frame is drawn at full size.
  Fl_Vk_Toolkit::screen_scale(0.4f);
  tiny.show();
  tiny.flush();
  Fl_Vk_Toolkit::screen_scale(1.0f);
  EXPECT_EQ(tiny.m_vk_instance, VK_NULL_HANDLE);
  // Hidden windows neither.
  vkt::Window hidden(100, 100, "hidden");
  hidden.flush();
  EXPECT_EQ(hidden.m_vk_instance, VK_NULL_HANDLE);
}

TEST_F(WindowXvfb, TraceLinesOnlyWhenVerbose) {
  vkt::Window win(100, 100, "traced");
  testing::internal::CaptureStderr();
  // The window is never shown, so flush() draws nothing here. The trace line is still expected
  // once verbose is on, and the exact comparison rules out any further output.
  win.flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  win.m_verbose = true;
  testing::internal::CaptureStderr();
  win.flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "traced flush for frame 0\n");
  vkt::Window unlabeled(100, 100);
  unlabeled.m_verbose = true;
  testing::internal::CaptureStderr();
  unlabeled.flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "(unlabeled window) flush for frame 0\n");
}

TEST_F(WindowXvfb, DerivedWindowShowsDrawsResizesAndHides) {
  // Held by pointer so that the test can destroy the window itself and look at the static handles
  // afterwards.
  auto win = std::make_unique<Clear_Window>(240, 180, "clear");
  win->show();
  settle();
  win->flush();
  ASSERT_NE(win->pVkWindowDriver, nullptr);
  ASSERT_TRUE(win->pVkWindowDriver->buffers_ready());
  EXPECT_NE(win->m_surface, VK_NULL_HANDLE);
  EXPECT_NE(win->m_swapchain, VK_NULL_HANDLE);
  EXPECT_GE(win->frames, 1);
  EXPECT_EQ(win->m_pixel_w, 240);
  EXPECT_EQ(win->m_pixel_h, 180);
  EXPECT_EQ(win->m_depth.format, VK_FORMAT_D16_UNORM);
  EXPECT_EQ(win->pVkWindowDriver->m_created_device, Fl_Vk_Window::m_device);
  int frames = win->frames;
  win->flush();
  EXPECT_EQ(win->frames, frames + 1);

  win->resize(win->x(), win->y(), 320, 200);
  // resize() only marks the swapchain; the rebuild itself happens in a later flush().
  EXPECT_TRUE(win->m_swapchain_needs_recreation);
  settle();
  // One flush may not be enough to reach the new size, so it tries up to three times. The limit
  // turns a rebuild that never comes into a failed check instead of a hang.
  for (int i = 0; i < 3 && win->m_pixel_w != 320; ++i) {
    win->flush();
    settle();
  }
  EXPECT_EQ(win->m_pixel_w, 320);
  EXPECT_EQ(win->m_pixel_h, 200);

  // Saved before hide() to show that hiding gives up the surface and swapchain but not the shared
  // instance and device.
  VkInstance instance = Fl_Vk_Window::m_instance;
  VkDevice device = Fl_Vk_Window::m_device;
  win->hide();
  EXPECT_FALSE(win->shown());
  EXPECT_EQ(win->m_surface, VK_NULL_HANDLE);
  EXPECT_EQ(win->m_swapchain, VK_NULL_HANDLE);
  EXPECT_EQ(Fl_Vk_Window::m_device, device) << "the window still lives";

  // Shown again: set up again on the same instance and device.
  win->show();
  settle();
  win->flush();
  EXPECT_TRUE(win->pVkWindowDriver->buffers_ready());
  EXPECT_EQ(Fl_Vk_Window::m_instance, instance);
  EXPECT_EQ(Fl_Vk_Window::m_device, device);
  EXPECT_GT(win->frames, frames + 1);

  win->hide();
  // Destroying the last window is what releases the instance and device; hide() alone leaves them
  // in place.
  win.reset();
  EXPECT_EQ(Fl_Vk_Window::m_instance, VK_NULL_HANDLE);
  EXPECT_EQ(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
}

TEST_F(WindowXvfb, FlushBeginSkipsUnlessARebuildIsPending) {
  Spy_Window win(160, 120, "skip");
  win.show();
  settle();
  // Flushes at least once, then up to twice more while a rebuild is pending. A rebuild left over
  // from showing would override the skip tested below.
  for (int i = 0; i < 3 && (i == 0 || win.m_swapchain_needs_recreation); ++i) win.flush();
  ASSERT_TRUE(win.pVkWindowDriver->buffers_ready());
  ASSERT_FALSE(win.m_swapchain_needs_recreation);
  int frames = win.frames;

  win.spy()->skip = 1;
  win.m_verbose = true;
  testing::internal::CaptureStderr();
  win.flush();
  std::string err = testing::internal::GetCapturedStderr();
  win.m_verbose = false;
  EXPECT_EQ(win.frames, frames) << "the driver asked to skip";
  EXPECT_NE(err.find("skip pVkWindowDriver->flush_begin failed for frame "), std::string::npos) << err;

  // skip is still 1, so the pending rebuild is the only thing that changed and must be what lets
  // the frame through.
  win.m_swapchain_needs_recreation = true;
  win.flush();
  EXPECT_EQ(win.frames, frames + 1) << "a pending rebuild draws anyway";
}

TEST_F(WindowXvfb, PresentingWindowAfterAHeadlessFirstWindow) {
  auto first = std::make_unique<vkt::Window>(64, 64, "offscreen first", true);
  first->pVkWindowDriver = first->create_driver();
  // The headless window is never shown, so the Vulkan setup is run by hand here and creates the
  // device that the second window then shares.
  first->pVkWindowDriver->init_vk(-1);
  first->init_colorspace();
  ASSERT_NE(Fl_Vk_Window::m_device, VK_NULL_HANDLE);

  auto second = std::make_unique<Clear_Window>(160, 120, "presents");
  second->show();
  settle();
  int frames = second->frames;
  second->flush();
  EXPECT_EQ(second->frames, frames + 1);
  EXPECT_TRUE(second->m_instance_extensions.empty()) << "it did not make the instance";
  EXPECT_EQ(second->m_vk_device, first->m_vk_device);
  EXPECT_NE(second->m_surface, VK_NULL_HANDLE);
  EXPECT_NE(second->m_swapchain, VK_NULL_HANDLE);
  // The presenting window goes first; the instance has to last until the headless window, its last
  // user, is destroyed too.
  second->hide();
  second.reset();
  first.reset();
  EXPECT_EQ(Fl_Vk_Window::m_instance, VK_NULL_HANDLE);
}

TEST_F(WindowXvfb, TwoPresentingWindowsShareTheGuard) {
  auto a = std::make_unique<Clear_Window>(120, 90, "a");
  auto b = std::make_unique<Clear_Window>(100, 80, "b");
  a->show();
  b->show();
  settle();
  int fa = a->frames, fb = b->frames;
  // Interleaved on purpose: a, b, a must give two frames and one, with neither window disturbing
  // the other on the shared device.
  a->flush();
  b->flush();
  a->flush();
  EXPECT_EQ(a->frames, fa + 2);
  EXPECT_EQ(b->frames, fb + 1);
  EXPECT_EQ(a->m_queue_guard, b->m_queue_guard);
  EXPECT_EQ(a->m_vk_device, b->m_vk_device);
  EXPECT_NE(a->m_surface, b->m_surface);
  // The device must survive while b still uses it, which the further frame from b confirms. It
  // goes away only with b.
  a.reset();
  EXPECT_NE(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
  b->flush();
  EXPECT_EQ(b->frames, fb + 2);
  b.reset();
  EXPECT_EQ(Fl_Vk_Window::m_device, VK_NULL_HANDLE);
}

}  // namespace
