// The frame cycle of a headless window: no acquisition, no presentation, and a
// rebuild of its off-screen image after a resize or a new format.

#include "examples/vk_demo_window.H"
#include "vk_interpose.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Vk_Window_Driver.H>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Headless from the constructor on, so the first render_offscreen() already sets up without a
// surface. The tests drive it by calling render_offscreen() themselves instead of show() and the
// event loop.
class Offscreen_Window : public Vk_Demo_Window {
public:
  // Read back through headless_output_profile(). Set before the first render it takes part in the
  // first format choice; on a window already set up, the tests follow a change with
  // reselect_surface_format().
  Fl_Vk_Output_Profile profile = FL_VK_OUTPUT_SRGB;
  Offscreen_Window(int w, int h) : Vk_Demo_Window(w, h, "offscreen") { m_headless = true; }
  Fl_Vk_Output_Profile headless_output_profile() override { return profile; }
};

struct Pixel {
  int r, g, b;
};

// Reads back one pixel; the unique_ptr frees the image. A null image gives -1 in each channel, and
// since red is then far from 51 and from 255, is() rejects it for both colours expected here.
Pixel capture(Fl_Vk_Window& win, int x, int y) {
  std::unique_ptr<Fl_RGB_Image> image(win.pVkWindowDriver->capture_vk_rectangle(x, y, 1, 1));
  if (!image) return {-1, -1, -1};
  // The bytes are read as unsigned because a signed char would turn 204 into -52. The image must
  // have at least three channels.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(image->data()[0]);
  return {p[0], p[1], p[2]};
}

std::string text(Pixel p) { return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b); }

bool is(Pixel p, int r, int g, int b) {
  // Two one-sided tests make an absolute difference of at most 1, which leaves room for rounding:
  // against 51, the values 50 to 52 pass and 53 fails.
  auto close = [](int x, int y) { return x - y <= 1 && y - x <= 1; };
  return close(p.r, r) && close(p.g, g) && close(p.b, b);
}

class HeadlessFrames : public ::testing::Test {
protected:
  // The interposer's state is shared by the whole process, so without the reset the counts of an
  // earlier test would add to those expected here.
  void SetUp() override { interpose::reset(); }
};

TEST_F(HeadlessFrames, RendersWithoutAcquiringOrPresenting) {
  Offscreen_Window win(160, 120);
  std::vector<uint32_t> frames;
  for (int i = 0; i < 4; ++i) {
    // Recorded before the render, which moves the index on. Two frame slots alternate, so four
    // renders see 0, 1, 0, 1 and leave the index at 0 again.
    frames.push_back(win.m_current_frame);
    win.render_offscreen();
  }
  ASSERT_TRUE(win.pVkWindowDriver->buffers_ready());
  EXPECT_EQ(win.frames_drawn, 4u);
  EXPECT_EQ(frames, (std::vector<uint32_t>{0, 1, 0, 1}));
  EXPECT_EQ(win.m_current_frame, 0u);
  // The frame index alternates but the buffer index stays 0, because a headless window has a
  // single image.
  EXPECT_EQ(win.m_current_buffer, 0u);
  EXPECT_EQ(interpose::state().acquires, 0);
  EXPECT_EQ(interpose::state().presents, 0);
  // One submission for each frame. The counts are checked before capture() runs, so its read-back
  // cannot change them.
  EXPECT_EQ(interpose::state().submits, 4);
  EXPECT_EQ(win.m_surface, VK_NULL_HANDLE);
  EXPECT_EQ(win.m_format, VK_FORMAT_R8G8B8A8_UNORM);
  EXPECT_EQ(win.m_swapchainImageCount, 1u);
  // (2, 2) lies on the background, 0.2, 0.4, 0.6 of 255, and (80, 62) on the triangle, two rows
  // below the middle of 120.
  const Pixel corner = capture(win, 2, 2), centre = capture(win, 80, 62);
  EXPECT_TRUE(is(corner, 51, 102, 153)) << text(corner);
  EXPECT_TRUE(is(centre, 255, 204, 0)) << text(centre);
}

TEST_F(HeadlessFrames, ResizeRebuildsTheOffscreenImage) {
  Offscreen_Window win(160, 120);
  win.render_offscreen();
  // The starting size must hold, or the resizes below would prove nothing. at() throws if there is
  // no buffer at all.
  ASSERT_EQ(win.m_buffers.at(0).width, 160u);
  struct Step {
    int w, h;
  };
  // First smaller than 160x120 on both sides, then larger than both earlier sizes, so an image
  // kept from before has the wrong size in either step.
  for (const Step s : {Step{64, 48}, Step{300, 200}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    // resize() only marks the rebuild; the image is replaced inside the next render_offscreen(),
    // which clears the mark.
    win.resize(0, 0, s.w, s.h);
    EXPECT_TRUE(win.m_swapchain_needs_recreation);
    win.render_offscreen();
    EXPECT_FALSE(win.m_swapchain_needs_recreation);
    // The new image replaces the old one instead of joining it. This is an ASSERT because the next
    // lines index element 0.
    ASSERT_EQ(win.m_buffers.size(), 1u);
    EXPECT_EQ(win.m_buffers[0].width, uint32_t(s.w));
    EXPECT_EQ(win.m_buffers[0].height, uint32_t(s.h));
    EXPECT_EQ(win.m_pixel_w, s.w);
    // The corner is taken at the far end: at 300x200 it is (298, 198), which lies outside both
    // earlier images, so drawing to an old extent would show.
    const Pixel corner = capture(win, s.w - 2, s.h - 2), centre = capture(win, s.w / 2, s.h / 2 + 2);
    EXPECT_TRUE(is(corner, 51, 102, 153)) << text(corner);
    EXPECT_TRUE(is(centre, 255, 204, 0)) << text(centre);
  }
}

TEST_F(HeadlessFrames, NewOutputProfileRebuildsWithItsFormat) {
  Offscreen_Window win(96, 64);
  win.render_offscreen();
  ASSERT_EQ(win.m_format, VK_FORMAT_R8G8B8A8_UNORM);
  // P3 and HDR10 share one VkFormat and differ only in colour space, so both are compared. The
  // last case returns to sRGB after three other choices.
  struct Case {
    Fl_Vk_Output_Profile profile;
    VkFormat format;
    VkColorSpaceKHR space;
  };
  // llvmpipe renders to every candidate format, so each profile gets its first choice.
  for (const Case c : {Case{FL_VK_OUTPUT_DISPLAY_P3, VK_FORMAT_A2B10G10R10_UNORM_PACK32,
                            VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT},
                       Case{FL_VK_OUTPUT_HDR10_PQ, VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_ST2084_EXT},
                       Case{FL_VK_OUTPUT_EXTENDED_SRGB_LINEAR, VK_FORMAT_R16G16B16A16_SFLOAT,
                            VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT},
                       Case{FL_VK_OUTPUT_SRGB, VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}}) {
    SCOPED_TRACE("profile " + std::to_string(c.profile));
    win.profile = c.profile;
    // The new format and colour space are in place as soon as this returns, before a frame is
    // drawn.
    win.reselect_surface_format();
    EXPECT_EQ(win.m_format, c.format);
    EXPECT_EQ(win.m_color_space, c.space);
    // The rebuild and the frame happen in the same call: the count must rise by exactly one, so a
    // frame skipped for the rebuild would fail.
    const unsigned drawn = win.frames_drawn;
    win.render_offscreen();
    EXPECT_EQ(win.frames_drawn, drawn + 1);
    EXPECT_FALSE(win.m_swapchain_needs_recreation);
    ASSERT_EQ(win.m_buffers.size(), 1u);
  }
  // Pixels are read only here, with the window back on 8-bit sRGB, where the expected byte values
  // apply.
  const Pixel corner = capture(win, 1, 1);
  EXPECT_TRUE(is(corner, 51, 102, 153)) << text(corner);
}

// Candidates the GPU cannot render to are dropped before scoring.
TEST_F(HeadlessFrames, UnrenderableCandidatesAreDropped) {
  struct Case {
    const char* name;
    Fl_Vk_Output_Profile profile;
    std::vector<VkFormat> unrenderable;
    VkFormat format;
    VkColorSpaceKHR space;
  };
  // What gives way differs by profile: HDR10 keeps its colour space and moves to float, P3 keeps
  // its own and drops to 8 bits, extended linear gives up both. In the last row the expected
  // format is itself on the unrenderable list, so it is a fallback and not a surviving candidate.
  const Case cases[] = {
      {"HDR10 without 10-bit: the float pair", FL_VK_OUTPUT_HDR10_PQ, {VK_FORMAT_A2B10G10R10_UNORM_PACK32},
       VK_FORMAT_R16G16B16A16_SFLOAT, VK_COLOR_SPACE_HDR10_ST2084_EXT},
      {"P3 without 10-bit: 8-bit P3", FL_VK_OUTPUT_DISPLAY_P3, {VK_FORMAT_A2B10G10R10_UNORM_PACK32},
       VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT},
      {"extended linear without float: sRGB", FL_VK_OUTPUT_EXTENDED_SRGB_LINEAR, {VK_FORMAT_R16G16B16A16_SFLOAT},
       VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
      {"sRGB without RGBA: BGRA", FL_VK_OUTPUT_SRGB, {VK_FORMAT_R8G8B8A8_UNORM}, VK_FORMAT_B8G8R8A8_UNORM,
       VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
      {"nothing renderable: the default pair", FL_VK_OUTPUT_SRGB,
       {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM}, VK_FORMAT_B8G8R8A8_UNORM,
       VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the window's first render, which makes the format choice. A new window for each
    // row keeps an earlier choice from carrying over.
    interpose::state().unrenderable = c.unrenderable;
    Offscreen_Window win(32, 32);
    win.profile = c.profile;
    win.render_offscreen();
    EXPECT_EQ(win.m_format, c.format);
    EXPECT_EQ(win.m_color_space, c.space);
    EXPECT_EQ(win.m_surface_format.format, c.format);
    const auto kept = win.pVkWindowDriver->headless_candidates(c.profile);
    for (const VkSurfaceFormatKHR& p : kept)
      for (VkFormat off : c.unrenderable) EXPECT_NE(p.format, off);
    // Cleared by hand because reset() runs once per test, not once per row.
    interpose::state().unrenderable.clear();
  }
}

}  // namespace

namespace {

// log_level() returns the field, so a test must set the level before the render whose output it
// captures.
class Reporting_Window : public Offscreen_Window {
public:
  int level = 0;
  Reporting_Window(int w, int h) : Offscreen_Window(w, h) {}
  int log_level() const override { return level; }
};

// The format choice reports one line per candidate from level 2, the choice from level 3.
TEST_F(HeadlessFrames, FormatChoiceReportByLogLevel) {
  struct Case {
    int level;
    Fl_Vk_Output_Profile profile;
    size_t pair_lines;
    bool summary;
  };
  // sRGB has two candidates, P3 and HDR10 four each. Level 1 prints none of them, level 2 adds the
  // candidate lines and level 3 the summary.
  for (const Case c : {Case{1, FL_VK_OUTPUT_SRGB, 0, false}, Case{2, FL_VK_OUTPUT_SRGB, 2, false},
                       Case{2, FL_VK_OUTPUT_DISPLAY_P3, 4, false}, Case{3, FL_VK_OUTPUT_HDR10_PQ, 4, true}}) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " profile " + std::to_string(c.profile));
    Reporting_Window win(16, 16);
    win.level = c.level;
    win.profile = c.profile;
    // GoogleTest allows one stdout capture at a time, so each pass must fetch its text before the
    // next begins.
    testing::internal::CaptureStdout();
    win.render_offscreen();
    const std::string out = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    // The pattern starts at the closing bracket, so it matches whatever the index is: "[0] format
    // = " and "[3] format = " each count once.
    for (size_t at = out.find("] format = "); at != std::string::npos; at = out.find("] format = ", at + 1)) ++lines;
    EXPECT_EQ(lines, c.pair_lines) << out;
    // Comparing two booleans checks both ways: the summary must appear at level 3 and be absent
    // below it.
    EXPECT_EQ(out.find("\tSelected offscreen format = ") != std::string::npos, c.summary) << out;
    if (c.level >= 2) {
      EXPECT_NE(out.find("[0] format = "), std::string::npos) << out;
    }
    if (c.summary) {
      // One unbroken string fixes the order of the three lines as well as their text. The values
      // are those of HDR10, the only case with a summary.
      EXPECT_NE(out.find("\tSelected offscreen format = VK_FORMAT_A2B10G10R10_UNORM_PACK32\n\tSelected offscreen "
                         "color space = VK_COLOR_SPACE_HDR10_ST2084_EXT\n\tdisplay caps: hdr=1 wide_gamut=1\n"),
                std::string::npos)
          << out;
    }
  }
}

// Tear-down before any set-up, and off-screen rendering asked of a presenting window.
TEST_F(HeadlessFrames, CallsBeforeAnySetUp) {
  // The base class is used on purpose: Offscreen_Window would set m_headless, and the call below
  // must find a window that is not headless.
  Vk_Demo_Window win(64, 48, "not set up");
  win.render_offscreen();  // not headless: a driver, and nothing else
  ASSERT_NE(win.pVkWindowDriver, nullptr);
  EXPECT_FALSE(win.pVkWindowDriver->is_headless());
  EXPECT_EQ(win.frames_drawn, 0u);
  EXPECT_EQ(win.m_vk_device, VK_NULL_HANDLE);

  testing::internal::CaptureStderr();
  // The driver exists but the device is still null, so the tear-down must stop at its message and
  // leave the swapchain and buffers empty.
  win.pVkWindowDriver->destroy_resources();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "destroy_resources: Invalid device\n");
  EXPECT_EQ(win.m_swapchain, VK_NULL_HANDLE);
  EXPECT_TRUE(win.m_buffers.empty());
}

}  // namespace
