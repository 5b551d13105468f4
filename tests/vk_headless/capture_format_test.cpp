// Off-screen captures off the main road, under synchronisation validation: a
// capture between a new surface-format choice and the next frame reads the image
// by the format it was made with, and a capture whose staging fails frees what it
// made before the exception passes.

#include "../vk_utils/Intercept.h"
#include "TriangleWindow.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Vk_Window_Driver.H>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const int W = 64, H = 64;

using Bytes = std::vector<unsigned char>;

class CaptureFormat : public ::testing::Test {
protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // off-screen rendering needs none
    intercept::reset();
  }
  void TearDown() override { intercept::reset(); }

  // The whole image read back, or empty when there is none.
  static Bytes capture(Fl_Vk_Window& win) {
    std::unique_ptr<Fl_RGB_Image> img(win.pVkWindowDriver->capture_vk_rectangle(0, 0, W, H));
    if (!img) return {};
    const unsigned char* p = reinterpret_cast<const unsigned char*>(img->data()[0]);
    return Bytes(p, p + size_t(W) * H * 3);
  }
  static Bytes corner(const Bytes& b) { return b.empty() ? b : Bytes(b.begin(), b.begin() + 3); }
};

struct Profile {
  int profile;
  VkFormat format;
  VkDeviceSize texel_bytes;
  Bytes clear;  // the first three bytes of a texel of the red background
};

const Profile kSrgb = {0, VK_FORMAT_R8G8B8A8_UNORM, 4, {0xFF, 0x00, 0x00}};
// Half floats: red 1.0 is 0x3C00, then the low byte of green.
const Profile kLinear = {3, VK_FORMAT_R16G16B16A16_SFLOAT, 8, {0x00, 0x3C, 0x00}};

TEST_F(CaptureFormat, BetweenANewChoiceAndTheNextFrameTheImageKeepsItsOwnFormat) {
  struct Case {
    const char* name;
    Profile from, to;
  };
  const Case cases[] = {{"extended linear, then sRGB", kLinear, kSrgb}, {"sRGB, then extended linear", kSrgb, kLinear}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriangleWindow win(W, H, c.from.profile);
    win.render_offscreen();
    ASSERT_EQ(win.m_format, c.from.format);
    const Bytes drawn = capture(win);
    ASSERT_EQ(corner(drawn), c.from.clear);

    win.m_profile = c.to.profile;
    win.reselect_surface_format();
    EXPECT_EQ(win.m_format, c.to.format);  // chosen now, used from the next frame on
    intercept::reset();
    EXPECT_EQ(capture(win), drawn) << "the same image, read by the format it was made with";
    EXPECT_EQ(intercept::buffer_sizes, std::vector<VkDeviceSize>{W * H * c.from.texel_bytes});

    win.render_offscreen();
    intercept::reset();
    const Bytes next = capture(win);
    EXPECT_EQ(intercept::buffer_sizes, std::vector<VkDeviceSize>{W * H * c.to.texel_bytes});
    EXPECT_EQ(corner(next), c.to.clear);
  }
}

TEST_F(CaptureFormat, FailedStagingIsFreedAndTheExceptionPasses) {
  TriangleWindow win(W, H);
  win.render_offscreen();
  const Bytes drawn = capture(win);
  ASSERT_FALSE(drawn.empty());
  for (const auto& c : intercept::kBufferFailures) {
    SCOPED_TRACE(c.entry);
    intercept::reset();
    intercept::fail = c.entry;
    try {
      std::unique_ptr<Fl_RGB_Image> img(win.pVkWindowDriver->capture_vk_rectangle(0, 0, W, H));
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    intercept::fail.clear();
    const int made = std::string(c.entry) == "vkCreateBuffer" ? 0 : 1;
    EXPECT_EQ(intercept::destroyed_buffers, made);
    EXPECT_EQ(intercept::freed_memories, intercept::allocated_memories);
    EXPECT_EQ(intercept::submits, 0);
  }
  // The window goes on drawing and capturing.
  win.render_offscreen();
  EXPECT_EQ(capture(win), drawn);
}

}  // namespace
