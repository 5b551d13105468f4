// Colour-space scores, fallbacks and headless candidates against made-up format lists.

#include "src/Fl_Vk_Format_Choice.H"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the choice of a surface format as plain functions over hand-written lists, so no device
// or window is needed. Permissions come from a caps word or a profile number; they decide which
// colour spaces may score, the scores rank the offered pairs, and the highest wins, with the
// earliest taking a tie. The tables test that path stage by stage, and the headless test runs it
// whole, from a profile's candidate list to the chosen pair. A score of -1 means refused, unlike
// 0, which a permitted pair can get.
constexpr Fl_Vk_Format_Permissions kAll{true, true};
constexpr Fl_Vk_Format_Permissions kNone{false, false};
// The members stand in the order hdr, wide_gamut. Swapping them here would refuse nothing in the
// P3 rows but would let HDR pairs through.
constexpr Fl_Vk_Format_Permissions kWideOnly{false, true};

// The format prints as its number and the colour space by name, which is enough to find the
// failing row.
std::string describe(const VkSurfaceFormatKHR& p) {
  return std::to_string(p.format) + "/" + fl_vk_color_space_name(p.colorSpace);
}

struct ScoreCase {
  VkFormat format;
  VkColorSpaceKHR space;
  Fl_Vk_Format_Permissions allowed;
  int score;
};

TEST(SurfaceFormatScore, Table) {
  // The expected numbers fit a sum of a colour-space part and a format part. sRGB gives 500, Dolby
  // Vision 1000, permitted P3 2000, HLG 3000 and PQ 4000; 8-bit UNORM adds 500, 10-bit 1500,
  // 16-bit UNORM 2000, and float or an _SRGB format 0. So 10-bit PQ is 4000 + 1500 = 5500. P3
  // without wide gamut keeps just the format part, 1500, while HDR spaces without HDR are refused
  // with -1.
  const ScoreCase cases[] = {
      // Standard outputs.
      {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, kAll, 1000},
      {VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, kNone, 1000},
      {VK_FORMAT_A8B8G8R8_UNORM_PACK32, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, kNone, 1000},
      {VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, kAll, 500},
      {VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, kNone, 2000},
      {VK_FORMAT_R16G16B16A16_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, kNone, 2500},
      // Wide gamut (Display P3).
      {VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT, kWideOnly, 3500},
      {VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT, kWideOnly, 2500},
      {VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT, kNone, 1500},
      // HDR10 and HLG need HDR and one of the four deep formats.
      {VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_ST2084_EXT, kAll, 5500},
      {VK_FORMAT_A2R10G10B10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_ST2084_EXT, kAll, 5500},
      {VK_FORMAT_R16G16B16A16_UNORM, VK_COLOR_SPACE_HDR10_ST2084_EXT, kAll, 6000},
      {VK_FORMAT_R16G16B16A16_SFLOAT, VK_COLOR_SPACE_HDR10_ST2084_EXT, kAll, 4000},
      {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_HDR10_ST2084_EXT, kAll, -1},
      {VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_ST2084_EXT, kWideOnly, -1},
      {VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_HLG_EXT, kAll, 4500},
      {VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_HDR10_HLG_EXT, kAll, -1},
      {VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_HLG_EXT, kNone, -1},
      // Dolby Vision needs HDR only.
      {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_DOLBYVISION_EXT, kAll, 1500},
      {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_DOLBYVISION_EXT, kWideOnly, -1},
      // Extended linear: float only, fixed score.
      {VK_FORMAT_R16G16B16A16_SFLOAT, VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT, kAll, 1500},
      {VK_FORMAT_R16G16B16A16_UNORM, VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT, kAll, -1},
      {VK_FORMAT_R16G16B16A16_SFLOAT, VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT, kWideOnly, -1},
      // Unnamed colour spaces score 0 but keep the format bonus.
      {VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_BT709_NONLINEAR_EXT, kAll, 1500},
      {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_PASS_THROUGH_EXT, kNone, 500},
      {VK_FORMAT_R16G16B16A16_SFLOAT, VK_COLOR_SPACE_EXTENDED_SRGB_NONLINEAR_EXT, kAll, 0},
  };
  for (const auto& c : cases) {
    // Permissions belong in the trace because the same pair appears with different ones: 10-bit P3
    // scores 3500 with wide gamut and 1500 without.
    SCOPED_TRACE(describe({c.format, c.space}) + " hdr=" + std::to_string(c.allowed.hdr) +
                 " wide=" + std::to_string(c.allowed.wide_gamut));
    EXPECT_EQ(fl_vk_surface_format_score({c.format, c.space}, c.allowed), c.score);
  }
}

// The two flags mark different outcomes. defaulted means the list held nothing to score and the
// function supplied a pair of its own; fallback means the first offered pair was taken although
// every score was -1.
struct ChoiceCase {
  const char* name;
  std::vector<VkSurfaceFormatKHR> offered;
  Fl_Vk_Format_Permissions allowed;
  VkSurfaceFormatKHR expected;
  size_t index;
  bool defaulted;
  bool fallback;
};

TEST(SurfaceFormatChoice, Table) {
  const VkSurfaceFormatKHR bgra{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
  // Same colour space as bgra but an _SRGB format, which scores 500 against 1000.
  const VkSurfaceFormatKHR bgra_srgb{VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
  const VkSurfaceFormatKHR rgba{VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
  const VkSurfaceFormatKHR a2b10_srgb{VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
  const VkSurfaceFormatKHR a2b10_p3{VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT};
  // With HDR allowed the PQ pairs rank r16_pq 6000, a2b10_pq 5500, f16_pq 4000, and bgra_pq is
  // refused. More bits per channel do not win by themselves: 16-bit float loses to 10-bit.
  const VkSurfaceFormatKHR a2b10_pq{VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_ST2084_EXT};
  const VkSurfaceFormatKHR r16_pq{VK_FORMAT_R16G16B16A16_UNORM, VK_COLOR_SPACE_HDR10_ST2084_EXT};
  const VkSurfaceFormatKHR f16_pq{VK_FORMAT_R16G16B16A16_SFLOAT, VK_COLOR_SPACE_HDR10_ST2084_EXT};
  const VkSurfaceFormatKHR f16_linear{VK_FORMAT_R16G16B16A16_SFLOAT, VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT};
  const VkSurfaceFormatKHR a2b10_hlg{VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_HLG_EXT};
  const VkSurfaceFormatKHR bgra_pq{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_HDR10_ST2084_EXT};
  const VkSurfaceFormatKHR bgra_dv{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_DOLBYVISION_EXT};
  // Alone in the list it leads to the default pair; among others it is scored like them and loses
  // to rgba.
  const VkSurfaceFormatKHR undefined{VK_FORMAT_UNDEFINED, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};

  // On the standard display the four scores are 1000, 2000, -1 and -1, so index 1 wins. In the
  // last row all three are -1, so index 0 is taken and fallback is set.
  const ChoiceCase cases[] = {
      // What llvmpipe's xlib surface offers.
      {"llvmpipe xlib surface", {bgra_srgb, bgra}, kAll, bgra, 1, false, false},
      {"equal scores: first listed wins", {bgra, rgba}, kAll, bgra, 0, false, false},
      {"equal scores, other order", {rgba, bgra}, kAll, rgba, 0, false, false},
      {"empty list", {}, kAll, bgra, 0, true, false},
      {"lone undefined format", {undefined}, kAll, bgra, 0, true, false},
      {"undefined among others is scored", {undefined, rgba}, kAll, rgba, 1, false, false},
      // Standard display: no HDR, no wide gamut.
      {"standard: 10-bit sRGB beats 8-bit", {bgra, a2b10_srgb, a2b10_pq, f16_linear}, kNone, a2b10_srgb, 1,
       false, false},
      // Wide gamut (Display P3).
      {"P3 display", {bgra, a2b10_srgb, a2b10_p3}, kWideOnly, a2b10_p3, 2, false, false},
      {"P3 display refuses HDR", {a2b10_pq, a2b10_hlg, bgra}, kWideOnly, bgra, 2, false, false},
      // HDR10.
      {"HDR10: 16-bit unorm beats 10-bit", {a2b10_pq, r16_pq, bgra}, kAll, r16_pq, 1, false, false},
      {"HDR10: 10-bit beats float", {f16_pq, a2b10_pq, a2b10_p3}, kAll, a2b10_pq, 1, false, false},
      {"HDR10 on 8-bit is rejected", {bgra_pq, rgba}, kAll, rgba, 1, false, false},
      // Extended linear.
      {"extended linear below HDR10", {f16_linear, f16_pq}, kAll, f16_pq, 1, false, false},
      {"extended linear below 10-bit sRGB", {f16_linear, a2b10_srgb}, kAll, a2b10_srgb, 1, false, false},
      {"extended linear beats 8-bit sRGB", {bgra, f16_linear}, kAll, f16_linear, 1, false, false},
      // Nothing usable: the first pair is used.
      {"all rejected", {bgra_pq, f16_linear, bgra_dv}, kNone, bgra_pq, 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Fl_Vk_Format_Choice got = fl_vk_choose_surface_format(c.offered, c.allowed);
    // Compared member by member, since the Vulkan C struct has no equality operator.
    EXPECT_EQ(got.pair.format, c.expected.format);
    EXPECT_EQ(got.pair.colorSpace, c.expected.colorSpace);
    EXPECT_EQ(got.index, c.index);
    EXPECT_EQ(got.defaulted, c.defaulted);
    EXPECT_EQ(got.fallback, c.fallback);
    // Scores run parallel to the offered list, refused pairs included, so index fits both. A
    // defaulted choice has no scores, even for the lone undefined format, and its index 0 must not
    // be used to read them.
    EXPECT_EQ(got.scores.size(), c.defaulted ? 0u : c.offered.size());
  }
}

TEST(SurfaceFormatChoice, PermissionsFromCapsAndProfiles) {
  struct Case {
    const char* name;
    Fl_Vk_Format_Permissions got;
    bool hdr, wide;
  };
  // Bit 0 of the caps grants HDR and bit 8 wide gamut, independently. 0x0101 sets both; 0x00FE
  // sets bits 1 to 7 and grants neither. Profile 7, outside the named ones, gets wide gamut
  // without HDR.
  const Case cases[] = {
      {"default caps 0x0101", fl_vk_permissions_from_caps(0x0101), true, true},
      {"caps 0", fl_vk_permissions_from_caps(0), false, false},
      {"caps 0x0100", fl_vk_permissions_from_caps(0x0100), false, true},
      {"caps 0x0001", fl_vk_permissions_from_caps(0x0001), true, false},
      {"caps 0x00FE (no bit 0)", fl_vk_permissions_from_caps(0x00FE), false, false},
      {"profile 0 sRGB", fl_vk_permissions_from_profile(0), false, false},
      {"profile 1 P3", fl_vk_permissions_from_profile(1), false, true},
      {"profile 2 HDR10", fl_vk_permissions_from_profile(2), true, true},
      {"profile 3 extended linear", fl_vk_permissions_from_profile(3), true, true},
      {"profile 7 unknown", fl_vk_permissions_from_profile(7), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got.hdr, c.hdr);
    EXPECT_EQ(c.got.wide_gamut, c.wide);
  }
}

// Each headless profile's list, all formats renderable, picks its leading pair.
TEST(HeadlessCandidates, ProfilesChooseTheirPair) {
  struct Case {
    int profile;
    size_t length;
    VkSurfaceFormatKHR expected;
    int score;
  };
  // Profile -4 gets the same two-pair list as profile 0. For profile 3 the float pair leads with
  // 1500 against the 1000 of the closing 8-bit pairs, a narrower win than the 5500 of profile 2.
  const Case cases[] = {
      {0, 2, {VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}, 1000},
      {1, 4, {VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT}, 3500},
      {2, 4, {VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_ST2084_EXT}, 5500},
      {3, 3, {VK_FORMAT_R16G16B16A16_SFLOAT, VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT}, 1500},
      {-4, 2, {VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("profile " + std::to_string(c.profile));
    const auto list = fl_vk_headless_candidate_list(c.profile);
    // Stops the test on a wrong length, because the indexes below could otherwise run outside the
    // list. The shortest expected length is 2, so length - 2 does not wrap below 0.
    ASSERT_EQ(list.size(), c.length);
    // Every list ends with the two 8-bit sRGB pairs.
    EXPECT_EQ(list[c.length - 2].format, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(list[c.length - 1].format, VK_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(list[c.length - 1].colorSpace, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR);
    // List and permissions must come from the same profile. With HDR withheld, the leading pair of
    // profile 2 would score -1 and lose to a later one.
    const auto got = fl_vk_choose_surface_format(list, fl_vk_permissions_from_profile(c.profile));
    EXPECT_EQ(got.pair.format, c.expected.format);
    EXPECT_EQ(got.pair.colorSpace, c.expected.colorSpace);
    // Reading scores by index is valid here because the list is not empty and holds real formats,
    // so the choice is not a defaulted one.
    EXPECT_EQ(got.scores[got.index], c.score);
  }
}

TEST(ColorSpaceName, NamedAndUnhandled) {
  // EXPECT_STREQ compares the characters, not the pointers, so the names need not share storage
  // with these literals.
  EXPECT_STREQ(fl_vk_color_space_name(VK_COLOR_SPACE_SRGB_NONLINEAR_KHR), "VK_COLOR_SPACE_SRGB_NONLINEAR_KHR");
  EXPECT_STREQ(fl_vk_color_space_name(VK_COLOR_SPACE_EXTENDED_SRGB_NONLINEAR_EXT),
               "VK_COLOR_SPACE_EXTENDED_SRGB_NONLINEAR_EXT");
  EXPECT_STREQ(fl_vk_color_space_name(VK_COLOR_SPACE_DISPLAY_NATIVE_AMD), "VK_COLOR_SPACE_DISPLAY_NATIVE_AMD");
  // No enumerator has this value, yet a printable string must come back, since describe() joins
  // the name into its text.
  EXPECT_STREQ(fl_vk_color_space_name(static_cast<VkColorSpaceKHR>(12345)), "Unhandled VkColorSpaceKHR");
}

}  // namespace
