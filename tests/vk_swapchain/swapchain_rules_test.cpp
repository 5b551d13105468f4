// Swapchain extent, present mode, image count, composite alpha and depth format rules.

#include "src/Fl_Vk_Swapchain_Rules.H"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Builds surface capabilities for the tables below; fields not set here are zero. A max_count of 0
// is Vulkan's way of saying that the surface sets no upper limit on images.
VkSurfaceCapabilitiesKHR caps(uint32_t cur_w, uint32_t cur_h, VkExtent2D min, VkExtent2D max,
                              uint32_t min_count = 2, uint32_t max_count = 0) {
  VkSurfaceCapabilitiesKHR c{};
  c.currentExtent = {cur_w, cur_h};
  c.minImageExtent = min;
  c.maxImageExtent = max;
  c.minImageCount = min_count;
  c.maxImageCount = max_count;
  return c;
}

// Vulkan's special currentExtent value: the surface has no size of its own and takes that of the
// swapchain.
constexpr uint32_t kAny = 0xFFFFFFFFu;

TEST(SwapchainExtent, Table) {
  struct Case {
    const char* name;
    VkSurfaceCapabilitiesKHR caps;
    uint32_t pixel_w, pixel_h;
    VkExtent2D expected;
  };
  // A fixed extent is returned as it is, even 0x0. A free one is the window size clamped on each
  // side separately: 5000x900 within 1024x768 gives 1024x768, and 10x20 with a minimum of 64x32
  // gives 64x32.
  const Case cases[] = {
      {"fixed extent wins over the window", caps(640, 480, {1, 1}, {4096, 4096}), 800, 600, {640, 480}},
      {"minimised window", caps(0, 0, {0, 0}, {4096, 4096}), 800, 600, {0, 0}},
      {"free extent: the window size", caps(kAny, kAny, {1, 1}, {4096, 4096}), 800, 600, {800, 600}},
      {"free extent: below the minimum", caps(kAny, kAny, {64, 32}, {4096, 4096}), 10, 20, {64, 32}},
      {"free extent: above the maximum", caps(kAny, kAny, {1, 1}, {1024, 768}), 5000, 900, {1024, 768}},
      {"free extent: zero window", caps(kAny, kAny, {0, 0}, {4096, 4096}), 0, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VkExtent2D e = fl_vk_swapchain_extent(c.caps, c.pixel_w, c.pixel_h);
    EXPECT_EQ(e.width, c.expected.width);
    EXPECT_EQ(e.height, c.expected.height);
  }
}

TEST(SwapchainExtent, ScaleTable) {
  struct Case {
    VkExtent2D in;
    int scale;
    VkExtent2D max;
    VkExtent2D expected;
  };
  // Each side is rounded down to a multiple of the scale but not below one scale: 5x7 at 3 gives
  // 3x6, and 1x1 at 2 gives 2x2. Scale 0 acts as 1. The maximum has the last word, even if the
  // result is no longer a multiple: 4097 at 2 becomes 4096, then 4095.
  const Case cases[] = {
      {{801, 601}, 1, {4096, 4096}, {801, 601}},
      {{801, 601}, 0, {4096, 4096}, {801, 601}},
      {{801, 601}, 2, {4096, 4096}, {800, 600}},
      {{800, 600}, 2, {4096, 4096}, {800, 600}},
      {{1, 1}, 2, {4096, 4096}, {2, 2}},
      {{5, 7}, 3, {4096, 4096}, {3, 6}},
      {{4097, 100}, 2, {4095, 4096}, {4095, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.in.width) + "x" + std::to_string(c.in.height) + " scale " +
                 std::to_string(c.scale));
    const VkExtent2D e = fl_vk_scaled_extent(c.in, c.scale, c.max);
    EXPECT_EQ(e.width, c.expected.width);
    EXPECT_EQ(e.height, c.expected.height);
  }
}

TEST(SwapchainExtent, SurfaceSizeKeepsNoSizeAsNoSize) {
  struct Case {
    const char* name;
    VkSurfaceCapabilitiesKHR caps;
    uint32_t pixel_w, pixel_h;
    int scale;
    VkExtent2D expected;
  };
  // The extent rule and the scale rule combined, with one exception: a side of 0 stays 0. If it
  // were raised to one scale, as 1 is, a minimised window at scale 2 would seem to have a drawable
  // 2x2 size. 17000x20 passes through unchanged, since device limits are judged separately by
  // fl_vk_size_wait().
  const Case cases[] = {
      {"minimised, scale 2: no size, not the scale", caps(0, 0, {0, 0}, {0, 0}), 800, 600, 2, {0, 0}},
      {"window chooses within 0 x 0", caps(kAny, kAny, {0, 0}, {0, 0}), 800, 600, 1, {0, 0}},
      {"one side of 0", caps(800, 0, {0, 0}, {4096, 4096}), 800, 600, 2, {800, 0}},
      {"fixed extent beyond every device: kept for the limits to judge", caps(17000, 20, {17000, 20}, {17000, 20}),
       160, 120, 1, {17000, 20}},
      {"scale 2 rounds down within the maximum", caps(kAny, kAny, {1, 1}, {4096, 4096}), 801, 601, 2, {800, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VkExtent2D e = fl_vk_surface_size(c.caps, c.pixel_w, c.pixel_h, c.scale);
    EXPECT_EQ(e.width, c.expected.width);
    EXPECT_EQ(e.height, c.expected.height);
  }
}

// Device limits as llvmpipe has them, then with one limit lowered at a time.
Fl_Vk_Size_Limits limits(uint32_t image = 16384, uint32_t fb_w = 16384, uint32_t fb_h = 16384,
                         VkExtent2D color = {16384, 16384}, bool depth = true, VkExtent2D depth_max = {16384, 16384}) {
  // Filled by position, so the order must match the fields of Fl_Vk_Size_Limits. Callers lower one
  // limit by giving the arguments up to it: limits(16384, 8192) changes the framebuffer width
  // alone.
  return {image, fb_w, fb_h, color, depth, depth_max};
}

// Checks two functions on the same limits: fl_vk_size_wait() judges one extent,
// fl_vk_drawable_extent() gives the largest that fits. A wrong minimum in the second would show
// even in rows whose verdict is right.
TEST(SizeWait, Table) {
  struct Case {
    const char* name;
    Fl_Vk_Size_Limits limits;
    VkExtent2D extent;
    Fl_Vk_Size_Wait expected;
    VkExtent2D drawable;
  };
  const VkExtent2D all = {16384, 16384};
  // Limits are inclusive, so 16384 fits. Zero is tested first: 0x17000 counts as no size, not as
  // too large. One side beyond its bound is enough: 4000x3000 fails against 4096x2048 by its
  // height only. The drawable extent is the smallest bound on each side, and the depth bound takes
  // part only when the depth flag is set.
  const Case cases[] = {
      {"within every limit", limits(), {800, 600}, FL_VK_SIZE_FITS, all},
      {"at every limit", limits(), {16384, 16384}, FL_VK_SIZE_FITS, all},
      {"no width", limits(), {0, 600}, FL_VK_SIZE_NONE, all},
      {"no height", limits(), {800, 0}, FL_VK_SIZE_NONE, all},
      {"no size wins over too large", limits(), {0, 17000}, FL_VK_SIZE_NONE, all},
      {"wider than any 2D image", limits(), {17000, 20}, FL_VK_SIZE_TOO_LARGE, all},
      {"taller than any 2D image", limits(), {20, 17000}, FL_VK_SIZE_TOO_LARGE, all},
      {"wider than a framebuffer", limits(16384, 8192), {9000, 20}, FL_VK_SIZE_TOO_LARGE, {8192, 16384}},
      {"framebuffer width does not bound the height", limits(16384, 8192), {20, 9000}, FL_VK_SIZE_FITS,
       {8192, 16384}},
      {"taller than a framebuffer", limits(16384, 16384, 4096), {20, 5000}, FL_VK_SIZE_TOO_LARGE, {16384, 4096}},
      {"beyond the colour format", limits(16384, 16384, 16384, {4096, 2048}), {4000, 3000}, FL_VK_SIZE_TOO_LARGE,
       {4096, 2048}},
      {"beyond the depth format", limits(16384, 16384, 16384, all, true, {1024, 1024}), {2000, 20},
       FL_VK_SIZE_TOO_LARGE, {1024, 1024}},
      {"the depth format does not count without depth", limits(16384, 16384, 16384, all, false, {1024, 1024}),
       {2000, 20}, FL_VK_SIZE_FITS, all},
      {"a format without a bound of its own", limits(16384, 16384, 16384, {UINT32_MAX, UINT32_MAX}),
       {16384, 20}, FL_VK_SIZE_FITS, all},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fl_vk_size_wait(c.extent, c.limits), c.expected);
    // Depends on the limits alone, so rows with the same limits expect the same value whatever
    // their extent.
    const VkExtent2D most = fl_vk_drawable_extent(c.limits);
    EXPECT_EQ(most.width, c.drawable.width);
    EXPECT_EQ(most.height, c.drawable.height);
  }
}

TEST(PresentModeAndImageCount, Table) {
  // Immediate mode is offered here too, yet interval 0 is expected to choose mailbox, and FIFO
  // where mailbox is missing.
  const std::vector<VkPresentModeKHR> llvmpipe = {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR,
                                                  VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_FIFO_RELAXED_KHR};
  const std::vector<VkPresentModeKHR> fifo_only = {VK_PRESENT_MODE_FIFO_KHR};
  struct Case {
    const char* name;
    int interval;
    std::vector<VkPresentModeKHR> offered;
    uint32_t min_count, max_count;
    VkPresentModeKHR mode;
    uint32_t count;
  };
  // Mailbox asks for one image above the minimum and at least 3: a minimum of 3 gives 4, and 1
  // gives 3. FIFO takes the minimum itself, again at least 3: 2 gives 3, and 5 stays 5. A maximum
  // other than 0 then caps the count, even below 3, as with 2 and 2. An empty mode list still
  // gives FIFO.
  const Case cases[] = {
      {"interval 0 with mailbox", 0, llvmpipe, 3, 0, VK_PRESENT_MODE_MAILBOX_KHR, 4},
      {"interval 0 with mailbox, small minimum", 0, llvmpipe, 1, 0, VK_PRESENT_MODE_MAILBOX_KHR, 3},
      {"interval 0 with mailbox, capped", 0, llvmpipe, 3, 3, VK_PRESENT_MODE_MAILBOX_KHR, 3},
      {"interval 0 without mailbox", 0, fifo_only, 2, 0, VK_PRESENT_MODE_FIFO_KHR, 3},
      {"interval 0 without mailbox, big minimum", 0, fifo_only, 5, 0, VK_PRESENT_MODE_FIFO_KHR, 5},
      {"interval 1", 1, llvmpipe, 3, 0, VK_PRESENT_MODE_FIFO_KHR, 3},
      {"interval -1", -1, llvmpipe, 3, 0, VK_PRESENT_MODE_FIFO_KHR, 3},
      {"minimum 2 maximum 2", 1, fifo_only, 2, 2, VK_PRESENT_MODE_FIFO_KHR, 2},
      {"empty mode list", 0, {}, 2, 0, VK_PRESENT_MODE_FIFO_KHR, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VkPresentModeKHR mode = fl_vk_present_mode(c.interval, c.offered);
    EXPECT_EQ(mode, c.mode);
    // The mode just chosen feeds the count, as the two rules depend on each other. The extents
    // passed to caps() play no part in the count.
    EXPECT_EQ(fl_vk_swapchain_image_count(caps(kAny, kAny, {1, 1}, {1, 1}, c.min_count, c.max_count), mode),
              c.count);
  }
}

TEST(CompositeAlpha, Table) {
  struct Case {
    VkCompositeAlphaFlagsKHR supported;
    VkCompositeAlphaFlagBitsKHR expected;
  };
  // Each row with two bits shows which one wins: opaque over inherit, inherit over
  // post-multiplied, pre-multiplied over post-multiplied. With no bit set the answer is opaque, so
  // the caller still gets a single valid flag.
  const Case cases[] = {
      {VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR | VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR},
      {VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR | VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR,
       VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR},
      {VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR | VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR,
       VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR},
      {VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR, VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR},
      {0, VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("supported " + std::to_string(c.supported));
    EXPECT_EQ(fl_vk_composite_alpha(c.supported), c.expected);
  }
}

TEST(DepthFormat, FromModeBitsAndSupport) {
  const std::set<VkFormat> all = {VK_FORMAT_D16_UNORM,         VK_FORMAT_D32_SFLOAT,
                                  VK_FORMAT_X8_D24_UNORM_PACK32, VK_FORMAT_S8_UINT,
                                  VK_FORMAT_D16_UNORM_S8_UINT, VK_FORMAT_D24_UNORM_S8_UINT,
                                  VK_FORMAT_D32_SFLOAT_S8_UINT};
  // Neither the packed 24-bit depth-stencil format nor the stencil-only one, which forces both
  // kinds of stencil request onto the 32-bit float format.
  const std::set<VkFormat> no_d24s8_no_s8 = {VK_FORMAT_D16_UNORM, VK_FORMAT_D32_SFLOAT,
                                             VK_FORMAT_D32_SFLOAT_S8_UINT};
  struct Case {
    const char* name;
    int mode;
    std::set<VkFormat> supported;
    VkFormat expected;
    VkImageAspectFlags aspect;
  };
  const VkImageAspectFlags D = VK_IMAGE_ASPECT_DEPTH_BIT, S = VK_IMAGE_ASPECT_STENCIL_BIT;
  // Bit 16 asks for depth and bit 32 for stencil; the 2 in some modes has no effect. The default
  // 18 is 16 + 2, so it asks for depth only. The expected aspect follows the format found, not the
  // request: stencil alone without S8 ends in a combined format and so carries both aspects.
  const Case cases[] = {
      {"default mode 18: depth", 18, all, VK_FORMAT_D16_UNORM, D},
      {"mode 2: no depth image", 2, all, VK_FORMAT_UNDEFINED, 0},
      {"mode 0: no depth image", 0, all, VK_FORMAT_UNDEFINED, 0},
      {"depth and stencil", 2 | 16 | 32, all, VK_FORMAT_D24_UNORM_S8_UINT, D | S},
      {"stencil only", 2 | 32, all, VK_FORMAT_S8_UINT, S},
      {"depth and stencil without D24S8", 16 | 32, no_d24s8_no_s8, VK_FORMAT_D32_SFLOAT_S8_UINT, D | S},
      {"stencil only without S8", 32, no_d24s8_no_s8, VK_FORMAT_D32_SFLOAT_S8_UINT, D | S},
      {"depth only without D16", 16, {VK_FORMAT_D32_SFLOAT}, VK_FORMAT_D32_SFLOAT, D},
      {"nothing supported", 16 | 32, {}, VK_FORMAT_UNDEFINED, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 0x30 is 16 | 32, so a stencil-only mode counts as wanting depth too. The answer comes from
    // the mode alone and stays true when no format is supported.
    EXPECT_EQ(fl_vk_mode_wants_depth(c.mode), (c.mode & 0x30) != 0);
    // The set takes the place of a device query: the chooser sees support only through this
    // callback, so no Vulkan device is needed.
    const VkFormat f = fl_vk_choose_depth_format(c.mode, [&](VkFormat x) { return c.supported.count(x) > 0; });
    EXPECT_EQ(f, c.expected);
    // An undefined format means that no depth image is made, so there is no aspect to ask for; the
    // 0 in those rows is only a filler.
    if (f != VK_FORMAT_UNDEFINED) {
      EXPECT_EQ(fl_vk_depth_aspect(f), c.aspect);
    }
  }
}

}  // namespace
