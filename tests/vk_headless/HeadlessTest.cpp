// Headless windows on the real device: no display, no surface; frames drawn by a
// real pipeline and read back with capture_vk_rectangle().
#include "../vk_utils/Intercept.h"
#include "TriangleWindow.h"
#include "tests/support/fatal_reports.H"

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Vk_Headless_Window_Driver.H>
#include <FL/Fl_Vk_Window_Driver.H>

#include <gmock/gmock.h>

#include <FL/Fl.H>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using ::testing::HasSubstr;

namespace {

// Shared base of the device tests. The intercept state is global, so it is reset on both sides of
// a test: a failure injected by one must not reach the next.
class HeadlessTest : public ::testing::Test {
protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // off-screen rendering must not need one
    // The last argument 0 keeps a value that the caller's environment already sets. The validation
    // layer reads the variable when an instance is made, so it has to be in place before a window
    // renders.
    setenv("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT", 0);
    intercept::reset();
  }
  void TearDown() override { intercept::reset(); }

  // The driver hands back a new image or null; wrapping it here gives it an owner, and lets a
  // refused capture be tested as false.
  static std::unique_ptr<Fl_RGB_Image> capture(Fl_Vk_Window& win, int x, int y, int w, int h) {
    return std::unique_ptr<Fl_RGB_Image>(win.pVkWindowDriver->capture_vk_rectangle(x, y, w, h));
  }
  // Rows are packed at three bytes per pixel with no padding. In an image 96 wide, pixel (2, 1)
  // starts at byte (1 * 96 + 2) * 3 = 294. The cast to size_t comes before the product, so large
  // images do not overflow an int.
  static const unsigned char* pixel(const Fl_RGB_Image& img, int x, int y) {
    return reinterpret_cast<const unsigned char*>(img.data()[0]) + (size_t(y) * img.w() + x) * 3;
  }
  static std::vector<unsigned char> rgb(const unsigned char* p) { return {p[0], p[1], p[2]}; }
};

// The clear colour and the triangle's colour, as they read back under the default profile.
const std::vector<unsigned char> kRed = {255, 0, 0}, kGreen = {0, 255, 0};

TEST_F(HeadlessTest, TriangleFromCompiledShadersShowsInTheCapture) {
  const int W = 96, H = 64;
  TriangleWindow win(W, H);
  win.render_offscreen();
  ASSERT_TRUE(win.pVkWindowDriver && win.pVkWindowDriver->buffers_ready());
  EXPECT_EQ(win.m_surface, VK_NULL_HANDLE);
  EXPECT_EQ(win.m_format, VK_FORMAT_R8G8B8A8_UNORM);

  std::unique_ptr<Fl_RGB_Image> img = capture(win, 0, 0, W, H);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->w(), W);
  EXPECT_EQ(img->h(), H);
  EXPECT_EQ(img->d(), 3);

  // The apex points up: narrow near the top, wide near the bottom, clear outside.
  EXPECT_EQ(rgb(pixel(*img, 0, 0)), kRed);
  EXPECT_EQ(rgb(pixel(*img, W - 1, H - 1)), kRed);
  EXPECT_EQ(rgb(pixel(*img, W / 2, H / 2)), kGreen);
  EXPECT_EQ(rgb(pixel(*img, W / 2, H * 3 / 10)), kGreen);
  EXPECT_EQ(rgb(pixel(*img, W / 5, H * 3 / 10)), kRed);
  // Point (28, 44) tells the triangle's direction: it is green only with the wide end at the
  // bottom, so an image captured upside down fails here.
  EXPECT_EQ(rgb(pixel(*img, W * 3 / 10, H * 7 / 10)), kGreen);
  long green = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) green += rgb(pixel(*img, x, y)) == kGreen;
  // Of 96 * 64 = 6144 pixels about 768 should be green. The tolerance of 0.02 allows some 122
  // pixels either way for how edges are rasterised.
  EXPECT_NEAR(double(green) / (W * H), 1.0 / 8, 0.02);  // a quarter of the half-size box

  // The next frame draws again into the same image.
  win.m_draw_triangle = false;
  win.render_offscreen();
  // A capture has its own origin: pixel (0, 0) of this one is the window's centre (48, 32), green
  // in the frame before.
  img = capture(win, W / 2, H / 2, 1, 1);
  ASSERT_TRUE(img);
  EXPECT_EQ(rgb(pixel(*img, 0, 0)), kRed);
}

TEST_F(HeadlessTest, SmallAndOddRectanglesCopyEveryPixel) {
  const int W = 40, H = 30;
  TriangleWindow win(W, H);
  win.m_draw_triangle = false;
  win.render_offscreen();

  std::unique_ptr<Fl_RGB_Image> two = capture(win, 0, 0, 2, 2);
  ASSERT_TRUE(two);
  const std::vector<unsigned char> four_red = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
  const unsigned char* p = reinterpret_cast<const unsigned char*>(two->data()[0]);
  // Two by two pixels at three bytes each make exactly 12 bytes, so a row stride other than 6
  // would show.
  EXPECT_EQ(std::vector<unsigned char>(p, p + 12), four_red);

  // The last pixel of the bottom row too.
  std::unique_ptr<Fl_RGB_Image> odd = capture(win, W - 3, H - 1, 3, 1);
  ASSERT_TRUE(odd);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(rgb(pixel(*odd, x, 0)), kRed) << x;
}

TEST_F(HeadlessTest, RectanglesOutsideTheImageOrEmptyGiveNull) {
  const int W = 32, H = 24;
  TriangleWindow win(W, H);
  win.render_offscreen();
  struct Case {
    int x, y, w, h;
  };
  // The edge cases miss by one: x = 31 with w = 2 ends at 33 in an image 32 wide.
  const Case cases[] = {
    {0, 0, 0, 10}, {0, 0, 10, 0}, {0, 0, -1, 5},       // empty
    {-1, 0, 2, 2}, {0, -1, 2, 2},                      // before the origin
    {W - 1, 0, 2, 1}, {0, H - 1, 1, 2},                // one past the edge
    {W, 0, 1, 1}, {0, 0, W + 1, H},                    // wholly or partly outside
    {INT_MAX, 0, 1, 1}, {1, 1, INT_MAX, INT_MAX},      // sums that overflow an int
  };
  // Rendering may create buffers of its own. Clearing the record after it leaves only those that
  // capture() makes.
  intercept::reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    EXPECT_FALSE(capture(win, c.x, c.y, c.w, c.h));
  }
  EXPECT_TRUE(intercept::buffer_sizes.empty());  // nothing was staged
  EXPECT_TRUE(capture(win, 0, 0, W, H));
}

TEST_F(HeadlessTest, CaptureBeforeAnyFrameGivesNull) {
  TriangleWindow win(32, 24);
  // With a driver but no rendered frame there is no image to read, and the capture must notice
  // this itself.
  win.resize(0, 0, 32, 24);  // makes the driver, sets nothing up
  ASSERT_TRUE(win.pVkWindowDriver);
  EXPECT_FALSE(capture(win, 0, 0, 4, 4));
}

TEST_F(HeadlessTest, FailedMapIsReportedAndGivesNull) {
  TriangleWindow win(16, 16);
  win.render_offscreen();
  intercept::reset();
  // The named call fails from now on with fail_result. It is set after rendering, so only the
  // capture meets it.
  intercept::fail = "vkMapMemory";
  intercept::fail_result = VK_ERROR_MEMORY_MAP_FAILED;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(capture(win, 0, 0, 4, 4));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "capture_vk_rectangle: vkMapMemory failed: VK_ERROR_MEMORY_MAP_FAILED\n");
  // The staging buffer exists by the time mapping fails, so the error path has to destroy it as
  // well.
  EXPECT_EQ(intercept::destroyed_buffers, 1);
}

TEST_F(HeadlessTest, FailedOffscreenImageIsReportedAndRetried) {
  TriangleWindow win(16, 16);
  win.mode(2);  // no depth image: the off-screen image is the only one
  win.copy_label("offscreen");
  // Set before the first frame, so the window's set-up is what fails, not a later rebuild.
  intercept::fail = "vkCreateImage";
  testing::internal::CaptureStderr();
  win.render_offscreen();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("vmaCreateImage (offscreen buffer) failed: VK_ERROR_OUT_OF_DEVICE_MEMORY\n"));
  EXPECT_THAT(err, HasSubstr("offscreen Headless Vulkan initialization failed\n"));
  EXPECT_FALSE(win.pVkWindowDriver->buffers_ready());
  EXPECT_TRUE(win.m_buffers.empty());

  // The failed set-up must leave no half-built state: the same window, rendered again, starts over
  // and succeeds.
  intercept::fail.clear();
  win.render_offscreen();
  ASSERT_TRUE(win.pVkWindowDriver->buffers_ready());
  std::unique_ptr<Fl_RGB_Image> img = capture(win, 8, 10, 1, 1);
  ASSERT_TRUE(img);
  EXPECT_EQ(rgb(pixel(*img, 0, 0)), kGreen);
}

TEST_F(HeadlessTest, ResizeRebuildsTheImageAtTheNewSize) {
  TriangleWindow win(64, 48);
  win.render_offscreen();
  ASSERT_TRUE(capture(win, 0, 0, 64, 48));

  win.resize(0, 0, 100, 30);
  win.render_offscreen();
  ASSERT_EQ(win.m_buffers.size(), 1u);
  EXPECT_EQ(win.m_buffers[0].width, 100u);
  EXPECT_EQ(win.m_buffers[0].height, 30u);
  // One render pass for the first set-up and one for the rebuild after the resize.
  EXPECT_EQ(win.m_render_passes_made, 2);
  std::unique_ptr<Fl_RGB_Image> img = capture(win, 0, 0, 100, 30);
  ASSERT_TRUE(img);
  EXPECT_EQ(rgb(pixel(*img, 50, 15)), kGreen);
  EXPECT_EQ(rgb(pixel(*img, 0, 0)), kRed);
  // The old rectangle fits in width, 64 of 100, but not in height, 48 of 30. It would pass if the
  // driver still checked against the old size.
  EXPECT_FALSE(capture(win, 0, 0, 64, 48));  // taller than the new image
}

TEST_F(HeadlessTest, SecondWindowCapturesWithTheSharedDevice) {
  // Locals are destroyed in reverse order, so second goes before first, whose driver created the
  // device both use.
  TriangleWindow first(20, 20), second(30, 10);
  first.render_offscreen();
  second.render_offscreen();
  EXPECT_EQ(second.m_vk_device, first.m_vk_device);
  // m_created_device marks the driver that made the device. It stays null in a window that merely
  // borrows it.
  EXPECT_EQ(second.pVkWindowDriver->m_created_device, VK_NULL_HANDLE);
  EXPECT_NE(first.pVkWindowDriver->m_created_device, VK_NULL_HANDLE);
  std::unique_ptr<Fl_RGB_Image> img = capture(second, 0, 0, 30, 10);
  ASSERT_TRUE(img);
  EXPECT_EQ(rgb(pixel(*img, 15, 5)), kGreen);
  EXPECT_EQ(rgb(pixel(*img, 0, 0)), kRed);
}

TEST_F(HeadlessTest, DriverHasNoSurfaceAndNoHdrMonitor) {
  for (int profile = 0; profile < 4; ++profile) {
    SCOPED_TRACE(profile);
    TriangleWindow win(8, 8, profile);
    // No frame is rendered here: the driver is used on its own, and the test deletes it at the end
    // of each pass.
    Fl_Vk_Window_Driver* driver = win.create_driver();
    EXPECT_TRUE(dynamic_cast<Fl_Vk_Headless_Window_Driver*>(driver));
    EXPECT_TRUE(driver->is_headless());
    EXPECT_FALSE(driver->has_hdr_monitor());
    EXPECT_TRUE(driver->get_instance_extensions().empty());
    driver->create_surface();
    EXPECT_EQ(win.m_surface, VK_NULL_HANDLE);
    // Text is never rasterised for a Vulkan window.
    EXPECT_EQ(driver->alpha_mask_for_string("abc", 3, 10, 10, 12), nullptr);
    driver->draw_string_with_texture("abc", 3);
    delete driver;
  }
}

// ---- sizes past the device's limits ----

// Counts the frames the owner was asked to draw.
class CountingWindow : public TriangleWindow {
public:
  using TriangleWindow::TriangleWindow;
  // Counting before the base class draws makes m_draws show whether a frame got as far as the
  // owner at all. A refused size must leave it unchanged.
  void draw() override {
    ++m_draws;
    TriangleWindow::draw();
  }
  int m_draws = 0;
};

class HeadlessSizeTest : public HeadlessTest {
protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    vkt::fatal_reports().clear();
    m_saved_fatal = Fl::fatal;
    // The toolkit's default fatal handler ends the process. The recording one returns, so a test
    // can read the message and also check the state the window is left in.
    Fl::fatal = vkt::recording_fatal;
  }
  void TearDown() override {
    // Fl::fatal is global, so the earlier handler has to come back for the tests that follow.
    Fl::fatal = m_saved_fatal;
    HeadlessTest::TearDown();
  }

  // After a refused size: the window draws again once it is back within limits.
  void expect_sound_at_a_fitting_size(CountingWindow& win) {
    // The count is relative because callers differ: a window refused from the start arrives with 0
    // draws, one that was drawn before its resize with 1.
    const int draws = win.m_draws;
    vkt::fatal_reports().clear();
    win.resize(0, 0, 64, 48);
    win.render_offscreen();
    EXPECT_TRUE(vkt::fatal_reports().empty());
    ASSERT_TRUE(win.pVkWindowDriver->buffers_ready());
    EXPECT_EQ(win.m_draws, draws + 1);
    std::unique_ptr<Fl_RGB_Image> img = capture(win, 0, 0, 64, 48);
    ASSERT_TRUE(img);
    EXPECT_EQ(rgb(pixel(*img, 32, 24)), kGreen);
    EXPECT_EQ(rgb(pixel(*img, 0, 0)), kRed);
  }

  void (*m_saved_fatal)(const char*, ...) = nullptr;
};

// One window size and the outcome expected from it.
struct SizeCase {
  const char* name;
  int w, h;
  const char* limit;  // the limit named, "" for a size that fits
};

// The llvmpipe limits are 16384 for images and framebuffers alike.
const SizeCase kSizeCases[] = {
  {"16385x1", 16385, 1, "maxImageDimension2D"},
  {"1x16385", 1, 16385, "maxImageDimension2D"},
  {"20000x20000", 20000, 20000, "maxImageDimension2D"},
  {"INT_MAX x 1", INT_MAX, 1, "maxImageDimension2D"},
  {"16384x1", 16384, 1, ""},
  {"1x16384", 1, 16384, ""},
};

TEST_F(HeadlessSizeTest, SetUpPastTheDeviceLimitsFailsWithItsMessage) {
  for (const SizeCase& c : kSizeCases) {
    SCOPED_TRACE(c.name);
    vkt::fatal_reports().clear();
    CountingWindow win(c.w, c.h);
    win.copy_label("big");
    testing::internal::CaptureStderr();
    win.render_offscreen();
    const std::string err = testing::internal::GetCapturedStderr();
    if (!*c.limit) {  // the limit itself draws
      EXPECT_TRUE(vkt::fatal_reports().empty());
      EXPECT_EQ(win.m_draws, 1);
      // Reads the very last pixel, for example (16383, 0) of the 16384x1 window.
      EXPECT_TRUE(capture(win, c.w - 1, c.h - 1, 1, 1));
      continue;
    }
    // Read from the device, not assumed. The properties are filled in even though the set-up was
    // refused.
    const uint32_t limit = win.m_gpu_props.limits.maxImageDimension2D;
    ASSERT_LT(limit, 16385u) << "a device that takes these sizes cannot show the refusal";
    ASSERT_EQ(vkt::fatal_reports().size(), 1u);
    EXPECT_THAT(vkt::fatal_reports()[0], HasSubstr("Off-screen image of " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                                       " pixels: "));
    EXPECT_THAT(vkt::fatal_reports()[0], HasSubstr(std::string("exceeds the device's ") + c.limit + " of " +
                                       std::to_string(limit)));
    EXPECT_THAT(err, HasSubstr("big Headless Vulkan initialization failed\n"));
    EXPECT_TRUE(win.m_buffers.empty());
    EXPECT_EQ(win.m_draws, 0);
    EXPECT_FALSE(capture(win, 0, 0, 1, 1));
    expect_sound_at_a_fitting_size(win);
  }
}

TEST_F(HeadlessSizeTest, ResizeOfADrawnWindowPastTheLimitsFailsItsRebuild) {
  CountingWindow win(64, 48);
  win.render_offscreen();
  ASSERT_TRUE(win.pVkWindowDriver->buffers_ready());
  const uint32_t limit = win.m_gpu_props.limits.maxImageDimension2D;
  // Derived from the device's own limit, so this size is one too large wherever the test runs.
  const int past = int(limit) + 1;

  win.resize(0, 0, past, 1);
  testing::internal::CaptureStderr();
  win.render_offscreen();  // the rebuild of the frame cycle
  win.render_offscreen();  // a new set-up
  testing::internal::GetCapturedStderr();
  // Each render reports once. The first fails while rebuilding a window that was ready and leaves
  // nothing set up, so the second goes through a full set-up and fails there.
  ASSERT_EQ(vkt::fatal_reports().size(), 2u);
  for (const std::string& f : vkt::fatal_reports())
    EXPECT_THAT(f, HasSubstr("Off-screen image of " + std::to_string(past) + "x1 pixels: "));
  EXPECT_TRUE(win.m_buffers.empty());
  EXPECT_FALSE(win.pVkWindowDriver->buffers_ready());
  // Still the one frame from before the resize: neither refused render may call draw().
  EXPECT_EQ(win.m_draws, 1);
  EXPECT_FALSE(capture(win, 0, 0, 1, 1));
  expect_sound_at_a_fitting_size(win);
}

// ---- output profiles on the real device ----

struct ProfileCase {
  int profile;
  VkFormat format;
  VkColorSpaceKHR color_space;
  // These are raw bytes, not converted colours. For the ten-bit formats red is 1023 and alpha 3,
  // giving the word 0xC00003FF, which lies in little-endian memory as FF 03 00 C0.
  std::vector<unsigned char> clear_bytes;  // first three bytes of a texel of (1, 0, 0, 1)
  VkDeviceSize texel_bytes;                // what the capture must stage per pixel
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ProfileCase. Without it a failing case is printed as a dump of bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << "profile " << c.profile; }

class ProfileTest : public HeadlessTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ProfileTest, ChoosesItsFormatAndCapturesRawTexelBytes) {
  const ProfileCase& c = GetParam();
  const int W = 24, H = 16;
  TriangleWindow win(W, H, c.profile);
  win.render_offscreen();
  ASSERT_TRUE(win.pVkWindowDriver->buffers_ready());
  EXPECT_EQ(win.m_format, c.format);
  EXPECT_EQ(win.m_color_space, c.color_space);

  // Drops what rendering recorded, so the check below sees the capture's staging buffer alone.
  intercept::reset();
  std::unique_ptr<Fl_RGB_Image> img = capture(win, 0, 0, W, H);
  ASSERT_TRUE(img);
  // Whole texels of the image's format: a smaller buffer would be overrun by the copy.
  EXPECT_EQ(intercept::buffer_sizes, std::vector<VkDeviceSize>{W * H * c.texel_bytes});
  for (int y : {0, H - 1})
    for (int x : {0, W - 1}) EXPECT_EQ(rgb(pixel(*img, x, y)), c.clear_bytes) << x << "," << y;
  // The triangle is there too, in whatever bytes its format gives.
  EXPECT_NE(rgb(pixel(*img, W / 2, H / 2)), c.clear_bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileTest,
    ::testing::Values(
        ProfileCase{0, VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, {0xFF, 0x00, 0x00}, 4},
        // A2B10G10R10: red in the low ten bits, alpha in the top two.
        ProfileCase{1, VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT,
                    {0xFF, 0x03, 0x00}, 4},
        ProfileCase{2, VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_ST2084_EXT,
                    {0xFF, 0x03, 0x00}, 4},
        // Half floats: red 1.0 is 0x3C00, then the low byte of green.
        ProfileCase{3, VK_FORMAT_R16G16B16A16_SFLOAT, VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT,
                    {0x00, 0x3C, 0x00}, 8}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) {
      // Becomes the last part of the test's name, so it must be unique and free of spaces and
      // punctuation.
      return "profile" + std::to_string(info.param.profile);
    });

// ---- pure parts of the capture ----

TEST(CaptureRect, InsideTheImage) {
  struct Case {
    int x, y, w, h;
    bool inside;
  };
  // The image is 10x5. {9, 4, 1, 1} ends exactly on both edges and is inside, while {5, 0,
  // INT_MAX, 1} would wrap to a negative end if x and w were added as ints.
  const Case cases[] = {
    {0, 0, 10, 5, true},  {9, 4, 1, 1, true},   {0, 0, 11, 5, false}, {0, 0, 10, 6, false},
    {-1, 0, 1, 1, false}, {0, 0, 0, 1, false},  {5, 0, INT_MAX, 1, false},
    {INT_MAX, INT_MAX, INT_MAX, INT_MAX, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    EXPECT_EQ(fl_vk_capture_rect_inside(c.x, c.y, c.w, c.h, 10, 5), c.inside);
  }
}

TEST(CaptureRect, PackKeepsTheFirstThreeBytesOfEachTexel) {
  const uint8_t four[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const uint8_t eight[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18};
  // Room for the three texels of the first call. The second call writes only six bytes, so only
  // those are compared.
  uint8_t out[9] = {};
  fl_vk_pack_rgb(four, 3, 4, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 9), (std::vector<uint8_t>{1, 2, 3, 5, 6, 7, 9, 10, 11}));
  fl_vk_pack_rgb(eight, 2, 8, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{1, 2, 3, 11, 12, 13}));

  // Whole blocks of four texels and a tail, against the byte-by-byte rule.
  for (size_t count : {4u, 5u, 8u, 11u, 64u}) {
    SCOPED_TRACE(count);
    std::vector<uint8_t> in(count * 4), got(count * 3), want;
    // The factor 37 is odd, so the values repeat only after 256 bytes and a misplaced byte shows.
    // The first texel is 11, 48, 85, 122, of which 122 must be dropped.
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 37 + 11);
    // The end pointer is exclusive and names the texel's fourth byte, which exists even for the
    // last texel.
    for (size_t t = 0; t < count; ++t) want.insert(want.end(), &in[t * 4], &in[t * 4 + 3]);
    fl_vk_pack_rgb(in.data(), count, 4, got.data());
    EXPECT_EQ(got, want);
  }
}

}  // namespace
