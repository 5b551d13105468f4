//
// Surface format and colour-space choice of Fl_Vk_Window_Driver.
//

#include "src/Fl_Vk_Format_Choice.H"

#include <FL/Fl_Vk_Debug.H>
#include <FL/Fl_Vk_Window.H>
#include <FL/Fl_Vk_Window_Driver.H>

#include <vulkan/vk_enum_string_helper.h>

#include <cstdio>
#include <cstring>

// ---- scoring ---------------------------------------------------------------

Fl_Vk_Format_Permissions fl_vk_permissions_from_caps(int display_caps) {
  // Bit 0 of the caps grants HDR and bit 8 grants wide gamut: 0x100 gives wide gamut alone, 0x101
  // gives both, and 0x2 gives neither because the other bits are not tested.
  return {(display_caps & 0x1) != 0, (display_caps & 0x100) != 0};
}

// Headless counterpart of the caps test. Profile 0 grants nothing, 1 grants wide gamut alone, and
// 2 and 3 grant both, matching the pairs fl_vk_headless_candidate_list() offers for each number.
Fl_Vk_Format_Permissions fl_vk_permissions_from_profile(int profile) {
  return {profile == 2 || profile == 3, profile != 0};
}

// Gates the two HDR10 colour spaces in the scoring: a format with 8 bits per channel is refused
// there, however the display is rated.
bool fl_vk_is_hdr_format(VkFormat format) {
  switch (format) {
    case VK_FORMAT_A2R10G10B10_UNORM_PACK32:
    case VK_FORMAT_A2B10G10R10_UNORM_PACK32:
    case VK_FORMAT_R16G16B16A16_UNORM:
    case VK_FORMAT_R16G16B16A16_SFLOAT:
      return true;
    default:
      return false;
  }
}

// Added to the colour-space score, so it ranks formats within one space. The float format falls to
// 0 here, hence 10-bit HDR10 (4000 + 1500) beats float HDR10 (4000 + 0).
int fl_vk_format_bonus(VkFormat format) {
  switch (format) {
    case VK_FORMAT_R16G16B16A16_UNORM:
      return 2000;
    case VK_FORMAT_A2R10G10B10_UNORM_PACK32:
    case VK_FORMAT_A2B10G10R10_UNORM_PACK32:
      return 1500;
    case VK_FORMAT_R8G8B8A8_UNORM:
    case VK_FORMAT_B8G8R8A8_UNORM:
    case VK_FORMAT_A8B8G8R8_UNORM_PACK32:
      return 500;
    default:
      return 0;
  }
}

// Returns -1 for a pair that must not be chosen, otherwise space score plus format bonus. 8-bit
// sRGB gets 500 + 500 = 1000, and 10-bit Display P3 with wide gamut allowed gets 2000 + 1500 =
// 3500. A usable pair can score 0, so callers must test for a negative value and not for zero.
int fl_vk_surface_format_score(const VkSurfaceFormatKHR& pair, Fl_Vk_Format_Permissions allowed) {
  const int rejected = -1;
  int space = 0;
  switch (pair.colorSpace) {
    case VK_COLOR_SPACE_SRGB_NONLINEAR_KHR:
      space = 500;
      break;
    case VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT:
      // Without wide-gamut permission the pair loses its space score but is not rejected, unlike
      // the HDR spaces below.
      space = allowed.wide_gamut ? 2000 : 0;
      break;
    case VK_COLOR_SPACE_HDR10_ST2084_EXT:
      if (!allowed.hdr || !fl_vk_is_hdr_format(pair.format)) return rejected;
      space = 4000;
      break;
    case VK_COLOR_SPACE_HDR10_HLG_EXT:
      if (!allowed.hdr || !fl_vk_is_hdr_format(pair.format)) return rejected;
      space = 3000;
      break;
    case VK_COLOR_SPACE_DOLBYVISION_EXT:
      if (!allowed.hdr) return rejected;
      space = 1000;
      break;
    case VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT:
      // Only a float format holds values beyond 1.0; the score is fixed.
      if (!allowed.hdr || pair.format != VK_FORMAT_R16G16B16A16_SFLOAT) return rejected;
      return 1500;
    default:
      space = 0;  // unknown spaces stay usable and keep their format bonus
      break;
  }
  return space + fl_vk_format_bonus(pair.format);
}

// Also what the chooser returns when it has no list to score.
VkSurfaceFormatKHR fl_vk_default_surface_format() {
  return {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
}

Fl_Vk_Format_Choice fl_vk_choose_surface_format(const std::vector<VkSurfaceFormatKHR>& pairs,
                                                Fl_Vk_Format_Permissions allowed) {
  Fl_Vk_Format_Choice choice{fl_vk_default_surface_format(), 0, false, false, {}};
  // A single VK_FORMAT_UNDEFINED entry is a surface's way of stating no preference. It is not a
  // format an image can be created with, so it must not reach the scoring loop.
  if (pairs.empty() || (pairs.size() == 1 && pairs[0].format == VK_FORMAT_UNDEFINED)) {
    choice.defaulted = true;  // the surface takes anything: use plain 8-bit sRGB
    return choice;
  }
  // Starting at the rejected score means a rejected pair cannot win. The strict comparison keeps
  // the earliest of equal scores, so list order breaks ties: for headless profile 0 both sRGB
  // pairs score 1000 and R8G8B8A8 at index 0 is taken.
  int best = -1;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const int score = fl_vk_surface_format_score(pairs[i], allowed);
    // One score is stored per pair, rejected ones included, so that scores and pairs share their
    // indices when select_surface_format() prints them.
    choice.scores.push_back(score);
    if (score > best) {
      best = score;
      choice.index = i;
    }
  }
  choice.fallback = best < 0;
  choice.pair = pairs[choice.index];  // index stays 0 when all were rejected
  return choice;
}

std::vector<VkSurfaceFormatKHR> fl_vk_headless_candidate_list(int profile) {
  std::vector<VkSurfaceFormatKHR> list;
  switch (profile) {
    case 1:
      list = {{VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT},
              {VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT}};
      break;
    case 2:
      list = {{VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_ST2084_EXT},
              {VK_FORMAT_R16G16B16A16_SFLOAT, VK_COLOR_SPACE_HDR10_ST2084_EXT}};
      break;
    case 3:
      list = {{VK_FORMAT_R16G16B16A16_SFLOAT, VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT}};
      break;
    default:
      break;
  }
  // Both 8-bit sRGB pairs end the list for every profile, so a device that lacks the richer
  // formats above still has something to offer. They score 1000, below the first entry of profiles
  // 1, 2 and 3 (3500, 5500 and 1500).
  list.push_back({VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR});
  list.push_back({VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR});
  return list;
}

const char* fl_vk_color_space_name(VkColorSpaceKHR space) {
  return string_VkColorSpaceKHR(space);
}

// ---- the driver's operations -------------------------------------------------

std::vector<VkSurfaceFormatKHR> Fl_Vk_Window_Driver::query_surface_formats() {
  Fl_Vk_Window* win = pWindow;
  std::vector<VkSurfaceFormatKHR> pairs;

  // Stays null when the extension was not enabled on the instance or the lookup finds nothing; the
  // original query further down then does the work.
  PFN_vkGetPhysicalDeviceSurfaceFormats2KHR get_formats2 = nullptr;
  for (const char* name : win->m_instance_extensions) {
    if (std::strcmp(name, VK_KHR_GET_SURFACE_CAPABILITIES_2_EXTENSION_NAME) == 0) {
      get_formats2 = reinterpret_cast<PFN_vkGetPhysicalDeviceSurfaceFormats2KHR>(
          vkGetInstanceProcAddr(Fl_Vk_Window::m_instance, "vkGetPhysicalDeviceSurfaceFormats2KHR"));
      break;
    }
  }

  uint32_t count = 0;
  if (get_formats2) {
    VkPhysicalDeviceSurfaceInfo2KHR info{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SURFACE_INFO_2_KHR, nullptr,
                                         win->m_surface};
    vk_check_result(get_formats2(win->m_gpu, &info, &count, nullptr), __FILE__, __LINE__);
    // Vulkan reads sType in each output record, so all of them are filled in before the second
    // call.
    std::vector<VkSurfaceFormat2KHR> records(count, {VK_STRUCTURE_TYPE_SURFACE_FORMAT_2_KHR, nullptr, {}});
    if (count > 0) vk_check_result(get_formats2(win->m_gpu, &info, &count, records.data()), __FILE__, __LINE__);
    // The second call writes back how many records it filled, which may be fewer than the first
    // call announced; the tail is cut so that blank records do not become pairs.
    records.resize(count, {VK_STRUCTURE_TYPE_SURFACE_FORMAT_2_KHR, nullptr, {}});
    for (const VkSurfaceFormat2KHR& r : records) pairs.push_back(r.surfaceFormat);
    return pairs;
  }

  vk_check_result(vkGetPhysicalDeviceSurfaceFormatsKHR(win->m_gpu, win->m_surface, &count, nullptr), __FILE__,
                  __LINE__);
  pairs.resize(count);
  if (count > 0)
    vk_check_result(vkGetPhysicalDeviceSurfaceFormatsKHR(win->m_gpu, win->m_surface, &count, pairs.data()),
                    __FILE__, __LINE__);
  pairs.resize(count);
  return pairs;
}

std::vector<VkSurfaceFormatKHR> Fl_Vk_Window_Driver::headless_candidates(Fl_Vk_Output_Profile profile) {
  std::vector<VkSurfaceFormatKHR> kept;
  for (const VkSurfaceFormatKHR& pair : fl_vk_headless_candidate_list(profile)) {
    VkFormatProperties props{};
    vkGetPhysicalDeviceFormatProperties(pWindow->m_gpu, pair.format, &props);
    // All bits of the mask must be present, not just some of them. Optimal tiling is the one
    // tested because prepare_offscreen_buffers() creates its image with it.
    if ((props.optimalTilingFeatures & FL_VK_HEADLESS_FORMAT_FEATURES) == FL_VK_HEADLESS_FORMAT_FEATURES)
      kept.push_back(pair);
  }
  return kept;
}

// Must run before the images are made: the off-screen image, the swapchain and the size limits all
// read the m_format set here.
void Fl_Vk_Window_Driver::select_surface_format() {
  Fl_Vk_Window* win = pWindow;
  const bool headless = is_headless();
  Fl_Vk_Format_Permissions allowed;
  std::vector<VkSurfaceFormatKHR> pairs;
  if (headless) {
    const Fl_Vk_Output_Profile profile = win->headless_output_profile();
    allowed = fl_vk_permissions_from_profile(profile);
    pairs = headless_candidates(profile);
  } else {
    allowed = fl_vk_permissions_from_caps(win->display_caps());
    pairs = query_surface_formats();
  }
  const int level = win->log_level();

  const Fl_Vk_Format_Choice choice = fl_vk_choose_surface_format(pairs, allowed);
  if (level >= 2) {
    // Bounded by the scores, not the pairs: a defaulted choice has no scores, so nothing is listed
    // even if the surface returned its one undefined entry.
    for (size_t i = 0; i < choice.scores.size(); ++i)
      printf("[%zu] format = %s color space = %s score = %d\n", i, string_VkFormat(pairs[i].format),
             fl_vk_color_space_name(pairs[i].colorSpace), choice.scores[i]);
    if (choice.fallback) fprintf(stderr, "No ideal format found, using fallback\n");
  }

  // The two separate fields and the combined record hold the same choice and have to change
  // together.
  win->m_format = choice.pair.format;
  win->m_color_space = choice.pair.colorSpace;
  win->m_surface_format = choice.pair;

  if (level >= 3) {
    const char* where = headless ? "offscreen" : "window";
    int hdr = allowed.hdr, wide = allowed.wide_gamut;
    // A window reports the full low and second bytes of its caps, while a headless run has no
    // display and reports the permissions its profile gave.
    if (!headless) {
      const int caps = win->display_caps();
      hdr = caps & 0xFF;
      wide = (caps >> 8) & 0xFF;
    }
    printf("\tSelected %s format = %s\n\tSelected %s color space = %s\n\tdisplay caps: hdr=%d wide_gamut=%d\n",
           where, string_VkFormat(choice.pair.format), where, fl_vk_color_space_name(choice.pair.colorSpace), hdr,
           wide);
  }
}
