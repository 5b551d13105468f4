//
// Surface format and colour-space choice: the scores and fallbacks, free of any
// Vulkan call so that they can be checked against made-up format lists.
//

#ifndef Fl_Vk_Format_Choice_H
#define Fl_Vk_Format_Choice_H

#include <vulkan/vulkan.h>

#include <cstddef>
#include <vector>

// What an output may show.
struct Fl_Vk_Format_Permissions {
  bool hdr;
  bool wide_gamut;
};

// Permissions of a window with a surface: bit 0 of display_caps() allows HDR,
// bit 8 allows wide gamut.
Fl_Vk_Format_Permissions fl_vk_permissions_from_caps(int display_caps);

// Permissions of a headless window rendering for an output profile: HDR for
// profiles 2 and 3, wide gamut for every profile but 0.
Fl_Vk_Format_Permissions fl_vk_permissions_from_profile(int profile);

// True for the four formats deep enough for HDR10 and HLG.
bool fl_vk_is_hdr_format(VkFormat format);

// Bonus of a format: 16-bit unorm above 10-bit above 8-bit, the rest 0.
int fl_vk_format_bonus(VkFormat format);

// Score of one pair, or -1 when the pair must not be used.
int fl_vk_surface_format_score(const VkSurfaceFormatKHR& pair, Fl_Vk_Format_Permissions allowed);

// Outcome of scoring a list of pairs.
struct Fl_Vk_Format_Choice {
  VkSurfaceFormatKHR pair;   // what to use
  size_t index;              // its place in the list (0 when defaulted)
  bool defaulted;            // empty list or a lone undefined format: no scoring done
  bool fallback;             // every pair was rejected: the first one is used
  std::vector<int> scores;   // one score per pair, in list order (empty when defaulted)
};

// The pair used when a list gives nothing to score.
VkSurfaceFormatKHR fl_vk_default_surface_format();

// Chooses among the pairs: the first of the highest score wins, a rejected pair never does.
Fl_Vk_Format_Choice fl_vk_choose_surface_format(const std::vector<VkSurfaceFormatKHR>& pairs,
                                                Fl_Vk_Format_Permissions allowed);

// Candidate pairs of a headless output profile, before the GPU's support is checked.
std::vector<VkSurfaceFormatKHR> fl_vk_headless_candidate_list(int profile);

// Optimal-tiling features a headless candidate needs: colour attachment, blending, copy out.
constexpr VkFormatFeatureFlags FL_VK_HEADLESS_FORMAT_FEATURES =
    VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT | VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT |
    VK_FORMAT_FEATURE_TRANSFER_SRC_BIT;

// Name of a colour space for messages.
const char* fl_vk_color_space_name(VkColorSpaceKHR space);

#endif
