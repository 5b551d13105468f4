// Instance, GPU, device-extension, queue and feature choices against made-up
// capability records: no GPU needed.

#include "src/Fl_Vk_Device_Choice.H"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Table-driven checks of the functions that choose a GPU, device extensions, a decode family,
// graphics and present families, queues, feature flags and instance extensions. Each function
// takes plain vectors, numbers or structs and returns a value, so the cases hold no Vulkan handle,
// share no changing state and can run in any order. A row's `what` goes to SCOPED_TRACE, so a
// failure names its row. Name lists pass through this helper because comparing const char* would
// compare addresses, not text.
std::vector<std::string> strings(const std::vector<const char*>& v) { return {v.begin(), v.end()}; }

constexpr VkPhysicalDeviceType DISCRETE = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
constexpr VkPhysicalDeviceType INTEGRATED = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
constexpr VkPhysicalDeviceType CPU = VK_PHYSICAL_DEVICE_TYPE_CPU;
constexpr VkPhysicalDeviceType VIRTUAL = VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU;

// The highest score wins and a tie keeps the earlier device, so {DISCRETE, DISCRETE} gives 0. A
// virtual GPU does not outscore a CPU: {CPU, VIRTUAL} also gives 0.
TEST(GpuChoice, ScoresAndUserIndex) {
  struct Case {
    const char* what;
    std::vector<VkPhysicalDeviceType> types;
    // Counts as the user's choice just when it lies in 0 to count - 1. With two devices, 2, 5 and
    // -7 all fall back to scoring, the same as -1.
    int gpu_index;
    uint32_t want;
    // True when gpu_index was honoured, even if scoring would have picked another device: {CPU,
    // DISCRETE} with index 0 gives 0 and true.
    bool user;
  } cases[] = {
      {"two discrete: the first listed", {DISCRETE, DISCRETE}, -1, 0, false},
      {"integrated before discrete loses", {INTEGRATED, DISCRETE}, -1, 1, false},
      {"integrated beats cpu", {CPU, INTEGRATED, VIRTUAL}, -1, 1, false},
      {"only other types: device 0", {CPU, VIRTUAL}, -1, 0, false},
      {"a single cpu device", {CPU}, -1, 0, false},
      {"user index in range wins over scores", {DISCRETE, CPU}, 1, 1, true},
      {"user index 0", {CPU, DISCRETE}, 0, 0, true},
      {"user index out of range scores silently", {CPU, DISCRETE}, 5, 1, false},
      {"user index equal to the count scores", {DISCRETE, CPU}, 2, 0, false},
      {"negative index other than -1 scores", {CPU, INTEGRATED}, -7, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fl_Vk_Gpu_Pick pick = fl_vk_choose_gpu(c.types, c.gpu_index);
    EXPECT_EQ(pick.index, c.want);
    EXPECT_EQ(pick.user_selected, c.user);
  }
  // The table above would pass with any scores in the same order; these lines pin the numbers
  // themselves.
  EXPECT_EQ(fl_vk_gpu_score(DISCRETE), 1000);
  EXPECT_EQ(fl_vk_gpu_score(INTEGRATED), 500);
  EXPECT_EQ(fl_vk_gpu_score(CPU), 0);
  EXPECT_EQ(fl_vk_gpu_score(VK_PHYSICAL_DEVICE_TYPE_OTHER), 0);
}

// The order counts: the plan lists these names in this order, whatever order the driver offers
// them in.
const std::vector<const char*> kWindowWanted = {"VK_EXT_extended_dynamic_state", "VK_EXT_extended_dynamic_state2",
                                                "VK_EXT_extended_dynamic_state3", "VK_EXT_color_write_enable"};

// The fixed names come out in the driver's order, while the window's names follow the window's
// list. The two video names are taken as a pair or not at all, and it is the pair that brings
// VK_KHR_synchronization2: the second row offers that name without the pair and does not get it.
TEST(DeviceExtensions, Assembly) {
  struct Case {
    const char* what;
    // What the driver lists, in its order. Matching is on the whole name and its case, so neither
    // VK_KHR_swapchain_mutable_format nor vk_khr_swapchain counts as the swapchain.
    std::vector<std::string> offered;
    // Compared as a sequence, so a change of order fails as much as a lost name.
    std::vector<std::string> want;
    bool swapchain;
    bool video;
  } cases[] = {
      {"nothing offered: nothing, window list not consulted", {}, {}, false, false},
      {"this machine's device",
       {"VK_KHR_8bit_storage", "VK_KHR_swapchain", "VK_EXT_color_write_enable", "VK_EXT_extended_dynamic_state3",
        "VK_EXT_extended_dynamic_state", "VK_EXT_extended_dynamic_state2", "VK_KHR_synchronization2"},
       {"VK_KHR_swapchain", "VK_EXT_extended_dynamic_state", "VK_EXT_extended_dynamic_state2",
        "VK_EXT_extended_dynamic_state3", "VK_EXT_color_write_enable"},
       true, false},
      {"driver order for the fixed names",
       {"VK_KHR_get_physical_device_properties2", "VK_KHR_portability_subset", "VK_KHR_swapchain"},
       {"VK_KHR_get_physical_device_properties2", "VK_KHR_portability_subset", "VK_KHR_swapchain"}, true, false},
      {"both video extensions bring synchronization2",
       {"VK_KHR_video_decode_queue", "VK_KHR_swapchain", "VK_KHR_video_queue"},
       {"VK_KHR_swapchain", "VK_KHR_synchronization2", "VK_KHR_video_queue", "VK_KHR_video_decode_queue"}, true,
       true},
      {"video queue alone gives no video names", {"VK_KHR_video_queue", "VK_KHR_swapchain"}, {"VK_KHR_swapchain"},
       true, false},
      {"no swapchain offered", {"VK_EXT_color_write_enable"}, {"VK_EXT_color_write_enable"}, false, false},
      {"names match exactly", {"VK_KHR_swapchain_mutable_format", "vk_khr_swapchain"}, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fl_Vk_Device_Extension_Plan plan = fl_vk_plan_device_extensions(c.offered, kWindowWanted);
    EXPECT_EQ(strings(plan.names), c.want);
    EXPECT_EQ(plan.has_swapchain, c.swapchain);
    EXPECT_EQ(plan.has_video_decode, c.video);
  }
}

// The plan must return the caller's own pointers, not pointers into the offered strings, which may
// be gone by the time the device is created.
TEST(DeviceExtensions, WindowNamesKeepTheirPointers) {
  // The window's list holds the window's own static strings.
  std::vector<const char*> wanted = {"VK_EXT_color_write_enable"};
  // The offered list is a temporary that dies at the end of this statement; a plan that pointed
  // into it would dangle on the lines below.
  Fl_Vk_Device_Extension_Plan plan = fl_vk_plan_device_extensions({"VK_EXT_color_write_enable"}, wanted);
  // ASSERT rather than EXPECT, since names[0] is read next and an empty plan has none.
  ASSERT_EQ(plan.names.size(), 1u);
  // Both sides are const char*, so this compares addresses on purpose.
  EXPECT_EQ(plan.names[0], wanted[0]);
}

constexpr VkQueueFlags G = VK_QUEUE_GRAPHICS_BIT;
constexpr VkQueueFlags C = VK_QUEUE_COMPUTE_BIT;
constexpr VkQueueFlags T = VK_QUEUE_TRANSFER_BIT;
constexpr VkQueueFlags D = VK_QUEUE_VIDEO_DECODE_BIT_KHR;
constexpr VkVideoCodecOperationFlagsKHR H264 = VK_VIDEO_CODEC_OPERATION_DECODE_H264_BIT_KHR;

// The defaults describe a family with one queue that has no codecs and cannot present, so a row
// spells out just what matters to it.
Fl_Vk_Family_Caps family(VkQueueFlags flags, VkVideoCodecOperationFlagsKHR ops = 0, bool present = false) {
  Fl_Vk_Family_Caps f;
  f.flags = flags;
  f.video_codec_operations = ops;
  f.queue_count = 1;
  f.present = present;
  return f;
}

// A family qualifies with both the decode bit and at least one codec operation. The first
// qualifying one is kept until a dedicated one, with neither graphics nor compute, turns up; after
// that nothing replaces it. For {G | D, D, D} the choice goes 0, then 1, and stays 1. Transfer
// does not make a family shared, so D | T replaces C | D.
TEST(DecodeFamily, Choice) {
  struct Case {
    const char* what;
    std::vector<Fl_Vk_Family_Caps> families;
    int want;
  } cases[] = {
      {"no decode family", {family(G | C | T)}, -1},
      {"decode bit without codecs does not qualify", {family(G), family(D)}, -1},
      {"codecs without the decode bit do not qualify", {family(G | C, H264)}, -1},
      {"first qualifying", {family(G), family(G | D, H264), family(C | D, H264)}, 1},
      {"a later dedicated family replaces a shared one", {family(G | D, H264), family(T), family(D, H264)}, 2},
      {"a dedicated family stays", {family(D, H264), family(D | T, H264)}, 0},
      {"compute counts as shared", {family(C | D, H264), family(D | T, H264)}, 1},
      {"the first dedicated one stays after replacing", {family(G | D, H264), family(D, H264), family(D, H264)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fl_vk_choose_decode_family(c.families), c.want);
  }
}

TEST(GraphicsPresentFamily, Choice) {
  struct Case {
    const char* what;
    std::vector<Fl_Vk_Family_Caps> families;
    // -1 stands for not found. first_graphics ignores presenting, so for {G}, {T, present}, {G,
    // present} it is 0 while the pair settles on 2 and 2, a single family being preferred to two
    // separate ones.
    int graphics, present, first_graphics;
  } cases[] = {
      {"one family does both", {family(G | C | T, 0, true)}, 0, 0, 0},
      {"the first family with both", {family(G), family(T, 0, true), family(G, 0, true)}, 2, 2, 0},
      {"separate families", {family(T, 0, true), family(G)}, 1, 0, 1},
      {"no present", {family(G), family(C)}, 0, -1, 0},
      {"no graphics", {family(C, 0, true)}, -1, 0, -1},
      {"no families", {}, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fl_Vk_Graphics_Present gp = fl_vk_choose_graphics_present(c.families);
    EXPECT_EQ(gp.graphics, c.graphics);
    EXPECT_EQ(gp.present, c.present);
    EXPECT_EQ(fl_vk_first_graphics_family(c.families), c.first_graphics);
  }
}

TEST(QueuePlan, Requests) {
  // Family index 0 equals the graphics family passed to fl_vk_plan_queues below, so decoding must
  // fit into that family's queues; `other`, with index 2, gets a request of its own.
  Fl_Vk_Video_Queue_Family same{0, 0, G | D, H264};
  Fl_Vk_Video_Queue_Family other{2, 0, D, H264};
  struct Case {
    const char* what;
    // Null means that no decode family was found.
    const Fl_Vk_Video_Queue_Family* decode;
    // How many queues the graphics family has. When decoding lives there too, 2 gives the request
    // {0, 2} with decoding on queue 1, while 1 gives {0, 1} with both kinds of work on queue 0.
    uint32_t g_count;
    std::vector<std::pair<uint32_t, uint32_t>> requests;
    bool has_decode, shares;
    uint32_t decode_family, decode_index;
  } cases[] = {
      {"no decode family: one graphics queue", nullptr, 4, {{0, 1}}, false, false, 0, 0},
      {"decode in the graphics family with 2 queues", &same, 2, {{0, 2}}, true, false, 0, 1},
      {"decode in the graphics family with 1 queue shares it", &same, 1, {{0, 1}}, true, true, 0, 0},
      {"decode in its own family", &other, 1, {{0, 1}, {2, 1}}, true, false, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fl_Vk_Queue_Plan plan = fl_vk_plan_queues(0, c.decode, c.g_count);
    // Turned into pairs, which compare and print without help from the request type.
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (const Fl_Vk_Queue_Request& r : plan.requests) got.push_back({r.family, r.count});
    EXPECT_EQ(got, c.requests);
    EXPECT_EQ(plan.has_decode, c.has_decode);
    EXPECT_EQ(plan.decode_shares_graphics, c.shares);
    // Without a decode queue the family and index carry no meaning, so the zeros in the first row
    // are not checked.
    if (c.has_decode) {
      EXPECT_EQ(plan.decode_family, c.decode_family);
      EXPECT_EQ(plan.decode_index, c.decode_index);
    }
  }
}

// Each flag is the AND of enabled and reported, taken separately: {1, 0, 1, 0} with {1, 1, 0, 1}
// gives {1, 0, 0, 0}.
TEST(FeatureFlags, NeedExtensionAndFeature) {
  Fl_Vk_Feature_Flags all{true, true, true, true}, none{};
  struct Case {
    const char* what;
    // The braces fill the flags by position; the third is the colour-write mask of dynamic state
    // 3.
    Fl_Vk_Feature_Flags enabled, reported, want;
  } cases[] = {
      {"all enabled, all reported", all, all, all},
      {"nothing enabled", none, all, none},
      {"nothing reported", all, none, none},
      {"dynamic state 3 enabled without the colour-write-mask feature",
       all, {true, true, false, true}, {true, true, false, true}},
      {"each flag on its own", {true, false, true, false}, {true, true, false, true}, {true, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fl_Vk_Feature_Flags f = fl_vk_feature_flags(c.enabled, c.reported);
    EXPECT_EQ(f.extended_dynamic_state, c.want.extended_dynamic_state);
    EXPECT_EQ(f.extended_dynamic_state2, c.want.extended_dynamic_state2);
    EXPECT_EQ(f.dyn_state3_color_write_mask, c.want.dyn_state3_color_write_mask);
    EXPECT_EQ(f.color_write_enable, c.want.color_write_enable);
  }
}

// Used in two roles: as the driver's required names in the windowed rows, and in every row as the
// platform's surface names.
const std::vector<const char*> kSurface = {"VK_KHR_surface", "VK_KHR_xlib_surface"};
const std::vector<const char*> kWindowRequired = {"VK_EXT_debug_utils"};
// The last name is absent from kLoader, so the rows that use both expect it in missing_optional
// and not among the enabled names.
const std::vector<const char*> kOptional = {"VK_KHR_get_physical_device_properties2",
                                            "VK_KHR_get_surface_capabilities2", "VK_EXT_swapchain_colorspace"};
const std::vector<std::string> kLoader = {"VK_KHR_surface",
                                          "VK_EXT_debug_report",
                                          "VK_KHR_xlib_surface",
                                          "VK_EXT_debug_utils",
                                          "VK_KHR_portability_enumeration",
                                          "VK_KHR_get_physical_device_properties2",
                                          "VK_KHR_get_surface_capabilities2"};

// Required names come first, the driver's before the window's, then the optional ones the loader
// has, then additions in the loader's order. A name already present is not added again. An absent
// required name stays in the list and is reported as well, whereas an absent optional one is
// reported and left out.
TEST(InstanceExtensions, Plan) {
  struct Case {
    const char* what;
    std::vector<std::string> loader;
    std::vector<const char*> driver;
    std::vector<const char*> optional;
    // Decides about VK_EXT_debug_report alone; the loader lists it in both of the first two rows,
    // but just the second asks for it.
    bool debug;
    std::vector<std::string> want;
    // True exactly when the loader lists VK_KHR_portability_enumeration, which is then enabled
    // too.
    bool portability;
    std::vector<std::string> missing_driver, missing_window, missing_optional;
  } cases[] = {
      {"windowed, no debug", kLoader, kSurface, kOptional, false,
       {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_EXT_debug_utils", "VK_KHR_get_physical_device_properties2",
        "VK_KHR_get_surface_capabilities2", "VK_KHR_portability_enumeration"},
       true, {}, {}, {"VK_EXT_swapchain_colorspace"}},
      {"windowed, debug: debug_report in the loader's order", kLoader, kSurface, kOptional, true,
       {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_EXT_debug_utils", "VK_KHR_get_physical_device_properties2",
        "VK_KHR_get_surface_capabilities2", "VK_EXT_debug_report", "VK_KHR_portability_enumeration"},
       true, {}, {}, {"VK_EXT_swapchain_colorspace"}},
      {"headless first window still enables the platform's surface names", kLoader, {},
       {"VK_KHR_get_physical_device_properties2"}, false,
       {"VK_EXT_debug_utils", "VK_KHR_get_physical_device_properties2", "VK_KHR_surface", "VK_KHR_xlib_surface",
        "VK_KHR_portability_enumeration"},
       true, {}, {}, {}},
      {"a loader without portability: flags 0", {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_EXT_debug_utils"},
       kSurface, {}, false, {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_EXT_debug_utils"}, false, {}, {}, {}},
      {"missing required names are kept and reported", {"VK_KHR_surface"}, kSurface, {}, false,
       {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_EXT_debug_utils"}, false, {"VK_KHR_xlib_surface"},
       {"VK_EXT_debug_utils"}, {}},
      {"platform names the loader lacks are not added", {"VK_EXT_debug_utils"}, {}, {}, false,
       {"VK_EXT_debug_utils"}, false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fl_Vk_Instance_Plan plan =
        fl_vk_plan_instance_extensions(c.loader, c.driver, kWindowRequired, c.optional, kSurface, c.debug);
    EXPECT_EQ(strings(plan.names), c.want);
    EXPECT_EQ(plan.portability, c.portability);
    EXPECT_EQ(strings(plan.missing_driver), c.missing_driver);
    EXPECT_EQ(strings(plan.missing_window), c.missing_window);
    EXPECT_EQ(strings(plan.missing_optional), c.missing_optional);
  }
}

}  // namespace
