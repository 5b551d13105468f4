// Pure rules of the window and its diagnostics: pixel size, display mode from an
// attribute list, the HDR headroom rule, HDR metadata equality, the allocator's
// memory-type choice, result reports and validation-message tags.

#include <FL/Fl_Cocoa_Vk_Window_Driver.H>
#include <FL/Fl_Vk_Allocator.H>
#include <FL/Fl_Vk_Debug.H>
#include <FL/Fl_Vk_Window.H>

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

namespace {

// A stored size other than 0 is returned unchanged; 0 means that the size is worked out from units
// and scale.
TEST(PixelSize, Rule) {
  struct Case {
    // The row {7, 0, 0.0f} gives 7 although the product is 0, which shows that the stored size is
    // looked at first.
    int stored, units;
    float scale;
    // The product is rounded by adding 0.5 and cutting off the fraction: 101 * 1.5 = 151.5 becomes
    // 152, 333 * 1.25 = 416.25 becomes 416, and 1 * 0.49 + 0.5 = 0.99 becomes 0.
    int want;
  } cases[] = {
      {0, 640, 1.0f, 640},  {0, 101, 1.5f, 152}, {0, 3, 0.5f, 2},    {0, 1, 0.25f, 0},
      {0, 0, 2.0f, 0},      {0, 333, 1.25f, 416}, {800, 400, 1.0f, 800}, {7, 0, 0.0f, 7},
      {0, 1, 0.49f, 0},     {0, 1, 0.5f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " " << c.units << " x " << c.scale);
    EXPECT_EQ(fl_vk_pixel_size(c.stored, c.units, c.scale), c.want);
  }
}

// Sizes and scales whose product leaves the int range saturate instead of
// converting out of range (undefined: UBSan stops, a plain build gets INT_MIN).
TEST(PixelSize, SaturatesOutsideTheIntRange) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    // Units become a float with 24 significant bits. 2^30 - 1 rounds up to 2^30, so twice that is
    // 2^31, just past INT_MAX. 2147483520 is 2^31 - 128, which a float holds exactly, so it comes
    // through unchanged.
    int units;
    // Infinity saturates by its sign, but infinity times 0 units is NaN, and NaN gives 0.
    float scale;
    // The cut goes towards zero, also below it: 100 * -1 = -100, plus 0.5 is -99.5, which becomes
    // -99.
    int want;
  } cases[] = {
      {"INT_MAX at 1", INT_MAX, 1.0f, INT_MAX},
      {"2^30 at 2", 1 << 30, 2.0f, INT_MAX},
      {"2^30 - 1 at 2 (rounds to 2^31 in a float)", (1 << 30) - 1, 2.0f, INT_MAX},
      {"2^29 at 2", 1 << 29, 2.0f, 1 << 30},
      {"largest float below 2^31", 2147483520, 1.0f, 2147483520},
      {"INT_MAX at 0.5", INT_MAX, 0.5f, 1 << 30},
      {"INT_MIN at 1", INT_MIN, 1.0f, INT_MIN},
      {"INT_MAX at -1", INT_MAX, -1.0f, INT_MIN},
      {"negative scale", 100, -1.0f, -99},
      {"infinite scale", 100, inf, INT_MAX},
      {"minus infinite scale", 100, -inf, INT_MIN},
      {"infinite scale of no units", 0, inf, 0},
      {"NaN scale", 100, nan, 0},
      {"largest float scale", 2, std::numeric_limits<float>::max(), INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fl_vk_pixel_size(0, c.units, c.scale), c.want);
  }
  EXPECT_EQ(fl_vk_pixel_size(640, INT_MAX, nan), 640);  // a stored size is kept as it is
}

TEST(ModeFromAttributeList, DoubleBufferJoinsOnce) {
  // A list ends at its first 0, so the length is not passed along.
  const int with5[] = {8, 5, 0};
  const int without5[] = {8, 1, 0};
  // The 5 lies behind the terminator; seeing it would mean that the search reads past the end of a
  // list.
  const int after_end[] = {8, 0, 5, 0};
  const int only5[] = {5, 0};
  struct Case {
    const char* what;
    int m;
    const int* a;
    // The value 2 is the double-buffer bit and is joined by OR, not by addition: 0 becomes 2,
    // while 18 = 16 + 2 has the bit already and stays 18. A null list leaves the mode alone.
    int want;
  } cases[] = {
      {"5 before the end adds double buffering", 0, with5, 2},
      {"the default mode stays 18", 18, with5, 18},
      {"an already double mode is unchanged", 2, only5, 2},
      {"no 5 in the list", 16, without5, 16},
      {"a 5 after the terminating 0 is not seen", 16, after_end, 16},
      {"no list", 16, nullptr, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fl_vk_mode_from_alist(c.m, c.a), c.want);
  }
}

TEST(HdrHeadroom, Rule) {
  struct Case {
    // Without a reported value the headroom does not count, however large it is: {false, 16.0} is
    // not HDR.
    bool reported;
    // The limit is strict: 2.01 itself is not HDR, 2.0100001 is. The type must stay double,
    // because both numbers round to the same float.
    double headroom;
    bool want;
  } cases[] = {
      {true, 2.01, false}, {true, 2.5, true}, {true, 1.0, false}, {true, 2.0100001, true}, {false, 16.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reported << " " << c.headroom);
    EXPECT_EQ(fl_vk_is_hdr_headroom(c.reported, c.headroom), c.want);
  }
}

TEST(HdrMetadata, EqualityComparesTheTwelveFloats) {
  VkHdrMetadataEXT base = {};
  base.sType = VK_STRUCTURE_TYPE_HDR_METADATA_EXT;
  base.displayPrimaryRed = {0.68f, 0.32f};
  base.displayPrimaryGreen = {0.265f, 0.69f};
  base.displayPrimaryBlue = {0.15f, 0.06f};
  base.whitePoint = {0.3127f, 0.329f};
  base.maxLuminance = 1000.0f;
  base.minLuminance = 0.001f;
  base.maxContentLightLevel = 1000.0f;
  base.maxFrameAverageLightLevel = 400.0f;

  // Four x/y pairs make eight floats and the luminance and light levels four more. The pointers
  // refer to base and serve only to find the offset of each member.
  float* fields[] = {&base.displayPrimaryRed.x,   &base.displayPrimaryRed.y, &base.displayPrimaryGreen.x,
                     &base.displayPrimaryGreen.y, &base.displayPrimaryBlue.x, &base.displayPrimaryBlue.y,
                     &base.whitePoint.x,          &base.whitePoint.y,         &base.maxLuminance,
                     &base.minLuminance,          &base.maxContentLightLevel, &base.maxFrameAverageLightLevel};
  // The 12 has to match the length of fields.
  for (size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(testing::Message() << "field " << i);
    // A fresh copy in each pass, so that exactly one float differs from base.
    VkHdrMetadataEXT other = base;
    // The member's distance in bytes from the start of base, applied to the copy in the next line.
    // Adding 0.5 changes even the largest value, 1000, so the two can never compare equal.
    size_t offset = (char*)fields[i] - (char*)&base;
    *(float*)((char*)&other + offset) += 0.5f;
    EXPECT_FALSE(Fl_Vk_Window::is_equal_hdr_metadata(base, other));
  }
  // Only sType and pNext differ here, and the records still count as equal. A comparison of the
  // raw bytes would fail this check.
  VkHdrMetadataEXT other = base;
  other.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  other.pNext = &base;
  EXPECT_TRUE(Fl_Vk_Window::is_equal_hdr_metadata(base, other));
}

// Builds a table whose type indices follow the order of the list. The list may hold at most
// VK_MAX_MEMORY_TYPES entries, the length of the array.
VkPhysicalDeviceMemoryProperties memory(std::initializer_list<VkMemoryPropertyFlags> types) {
  VkPhysicalDeviceMemoryProperties p = {};
  for (VkMemoryPropertyFlags f : types) p.memoryTypes[p.memoryTypeCount++].propertyFlags = f;
  // The zero fill leaves each type at heap index 0, so one heap is enough for a consistent table.
  p.memoryHeapCount = 1;
  return p;
}

TEST(AllocatorMemoryType, Choice) {
  const VkMemoryPropertyFlags DL = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  const VkMemoryPropertyFlags HV = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
  const VkMemoryPropertyFlags HC = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  struct Case {
    const char* what;
    VkPhysicalDeviceMemoryProperties props;
    // Bit i allows type i: 0x3 allows types 0 and 1, 0x1 only type 0.
    uint32_t bits;
    // GPU-only is a preference: with no device-local type allowed, the first allowed one is taken.
    // CPU-only is a demand: a table with nothing but device-local memory yields no type.
    VmaMemoryUsage usage;
    // Flags a type must have whatever the usage: requiring HV skips type 0, which is DL alone, and
    // gives 1.
    VkMemoryPropertyFlags required;
    // The index of the chosen type, or UINT32_MAX when none qualifies.
    uint32_t want;
  } cases[] = {
      {"device-local preferred for GPU-only", memory({HV | HC, DL}), 0x3, VMA_MEMORY_USAGE_GPU_ONLY, 0, 1},
      {"first allowed type when none is device local", memory({HV, HV | HC}), 0x3, VMA_MEMORY_USAGE_GPU_ONLY, 0,
       0},
      {"type bits exclude the device-local type", memory({HV, DL}), 0x1, VMA_MEMORY_USAGE_GPU_ONLY, 0, 0},
      {"required flags filter", memory({DL, HV | HC}), 0x3, VMA_MEMORY_USAGE_UNKNOWN, HV, 1},
      {"CPU-only needs host-visible coherent memory", memory({DL, DL | HV | HC}), 0x3, VMA_MEMORY_USAGE_CPU_ONLY, 0,
       1},
      {"nothing qualifies", memory({DL}), 0x1, VMA_MEMORY_USAGE_CPU_ONLY, 0, UINT32_MAX},
      {"no types", memory({}), 0xffffffff, VMA_MEMORY_USAGE_GPU_ONLY, 0, UINT32_MAX},
      {"this machine: one type with everything", memory({DL | HV | HC | VK_MEMORY_PROPERTY_HOST_CACHED_BIT}), 0x1,
       VMA_MEMORY_USAGE_GPU_ONLY, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VmaAllocationCreateInfo info = {};
    info.usage = c.usage;
    info.requiredFlags = c.required;
    EXPECT_EQ(fl_vk_choose_memory_type(c.props, c.bits, info), c.want);
  }
}

TEST(Allocator, NullObjectsAreAccepted) {
  // Passes by returning; there is no result to check.
  vmaDestroyAllocator(VK_NULL_HANDLE);
  vmaDestroyImage(VK_NULL_HANDLE, VK_NULL_HANDLE, VK_NULL_HANDLE);
  // Starts non-null, so the null expected below must come from the failing call. The zero-filled
  // info names neither an instance nor a device, so creation cannot succeed.
  VmaAllocator a = (VmaAllocator)1;
  VmaAllocatorCreateInfo info = {};
  EXPECT_NE(vmaCreateAllocator(&info, &a), VK_SUCCESS);
  EXPECT_EQ(a, VK_NULL_HANDLE);
}

TEST(CheckResult, Lines) {
  struct Case {
    // The number is printed as unsigned 32-bit: VK_ERROR_DEVICE_LOST is -4, so 2^32 - 4 =
    // 4294967292 appears, and -12345 appears as 4294954951.
    VkResult result;
    // Success prints nothing, but other codes that are not errors, such as VK_TIMEOUT, are
    // reported too.
    std::string want;
  } cases[] = {
      {VK_SUCCESS, ""},
      {VK_ERROR_DEVICE_LOST, "Vulkan: VK_ERROR_DEVICE_LOST (4294967292) at unit.cxx, line 12\n"},
      {VK_SUBOPTIMAL_KHR, "Vulkan: VK_SUBOPTIMAL_KHR (1000001003) at unit.cxx, line 12\n"},
      {VK_TIMEOUT, "Vulkan: VK_TIMEOUT (2) at unit.cxx, line 12\n"},
      {(VkResult)-12345, "Vulkan: Unhandled VkResult (4294954951) at unit.cxx, line 12\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    testing::internal::CaptureStderr();
    vk_check_result(c.result, "unit.cxx", 12);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.want);
  }
}

TEST(ValidationCallback, TagsBySeverity) {
  struct Case {
    // Taken as a bit mask in which the gravest known bit wins: 0x111 holds verbose, info and
    // warning and is tagged as a warning. A value with no known bit, such as 0x2, gets an empty
    // tag.
    unsigned severity;
    const char* tag;
  } cases[] = {
      {0x1, "[VERBOSE]"}, {0x10, "[INFO]"},  {0x100, "[WARNING]"}, {0x111, "[WARNING]"},
      {0x11, "[INFO]"},   {0x0, ""},         {0x2, ""},            {0x1000, "[ERROR]"},
      {0x1111, "[ERROR]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_STREQ(vk_severity_tag(c.severity), c.tag);
  }

  VkDebugUtilsMessengerCallbackDataEXT data = {};
  data.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT;
  data.pMessage = "a made-up message";
  struct Line {
    unsigned severity;
    // An empty tag still leaves its space, hence the blank before the colon in the 0x0 line.
    std::string want;
  } lines[] = {
      {0x100, "Vulkan validation [WARNING]: a made-up message\n"},
      {0x11, "Vulkan validation [INFO]: a made-up message\n"},
      {0x0, "Vulkan validation : a made-up message\n"},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.want);
    testing::internal::CaptureStderr();
    // No line here uses the error severity, because that would end the test process; the death
    // test below covers it.
    VkBool32 r = vulkan_debug_callback((VkDebugUtilsMessageSeverityFlagBitsEXT)l.severity, 7, &data, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), l.want);
    // VK_FALSE tells the validation layer to let the call that caused the message go on.
    EXPECT_EQ(r, VK_FALSE);
  }
}

TEST(ValidationCallbackDeathTest, ErrorEndsTheProcess) {
  VkDebugUtilsMessengerCallbackDataEXT data = {};
  data.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT;
  data.pMessage = "a made-up failure";
  // The statement runs in a child process, whose stderr is matched as a regular expression; the
  // brackets of the tag are therefore escaped.
  EXPECT_DEATH(vulkan_debug_callback(VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, 2, &data, nullptr),
               "Vulkan validation \\[ERROR\\]: a made-up failure\nAborting on Vulkan validation error!");
}

// Stand-ins for the debug-utils entry points.
struct Recorded {
  int begins = 0, ends = 0, names = 0;
  // A copy, since the text passed to an entry point need not outlive the call.
  std::string label;
  float color[4] = {};
  // Both fake_begin and fake_name write type and label, so a test has to check them before it
  // makes the next call. The start value is one that no check expects.
  VkStructureType type = VK_STRUCTURE_TYPE_MAX_ENUM;
  uint64_t handle = 0;
  VkObjectType object_type = VK_OBJECT_TYPE_UNKNOWN;
} rec;

// The signature and calling convention must match the PFN type, or the assignment to the
// entry-point variable would not compile.
VKAPI_ATTR void VKAPI_CALL fake_begin(VkCommandBuffer, const VkDebugUtilsLabelEXT* l) {
  ++rec.begins;
  rec.label = l->pLabelName;
  rec.type = l->sType;
  for (int i = 0; i < 4; ++i) rec.color[i] = l->color[i];
}
VKAPI_ATTR void VKAPI_CALL fake_end(VkCommandBuffer) { ++rec.ends; }
VKAPI_ATTR VkResult VKAPI_CALL fake_name(VkDevice, const VkDebugUtilsObjectNameInfoEXT* n) {
  ++rec.names;
  rec.label = n->pObjectName;
  rec.type = n->sType;
  rec.handle = n->objectHandle;
  rec.object_type = n->objectType;
  return VK_ERROR_UNKNOWN;  // not looked at
}

// Relies on the three entry points being null. The next test installs its own functions and leaves
// them in place, so this one has to run first, as it does in gtest's default order.
TEST(DebugLabels, NothingWithoutTheEntryPoints) {
  // rec is shared by the tests of this file, so each user clears it first.
  rec = {};
  vk_begin_debug_label(VK_NULL_HANDLE, "frame", 1, 0, 0, 1);
  vk_end_debug_label(VK_NULL_HANDLE);
  vk_set_object_name(VK_NULL_HANDLE, VK_OBJECT_TYPE_BUFFER, 42, "buffer");
  // The counters only go up, so a sum of 0 means that each of them is 0.
  EXPECT_EQ(rec.begins + rec.ends + rec.names, 0);
}

TEST(DebugLabels, RecordsThroughTheEntryPoints) {
  rec = {};
  vkpaneCmdBeginDebugUtilsLabelEXT = fake_begin;
  vkpaneCmdEndDebugUtilsLabelEXT = fake_end;
  vkpaneSetDebugUtilsObjectNameEXT = fake_name;

  // The null command buffer is fine because fake_begin ignores it. Four different colour values
  // would show a mix-up of the components.
  vk_begin_debug_label(VK_NULL_HANDLE, "frame", 0.25f, 0.5f, 0.75f, 1.0f);
  EXPECT_EQ(rec.begins, 1);
  EXPECT_EQ(rec.label, "frame");
  EXPECT_EQ(rec.type, VK_STRUCTURE_TYPE_DEBUG_UTILS_LABEL_EXT);
  EXPECT_FLOAT_EQ(rec.color[0], 0.25f);
  EXPECT_FLOAT_EQ(rec.color[3], 1.0f);
  vk_end_debug_label(VK_NULL_HANDLE);
  EXPECT_EQ(rec.ends, 1);

  // The handle is an arbitrary number that is only recorded, so the check below shows that it
  // arrives unchanged.
  vk_set_object_name(VK_NULL_HANDLE, VK_OBJECT_TYPE_IMAGE, 0x1234, "depth");
  EXPECT_EQ(rec.names, 1);
  EXPECT_EQ(rec.label, "depth");
  EXPECT_EQ(rec.type, VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT);
  EXPECT_EQ(rec.handle, 0x1234u);
  EXPECT_EQ(rec.object_type, VK_OBJECT_TYPE_IMAGE);
}

}  // namespace
