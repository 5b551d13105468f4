// The resource routines on the real device, under validation with
// synchronisation checks.
#include "Intercept.h"
#include "VkFixture.h"

#include <FL/Fl_Vk_Utils.H>

#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

using ::testing::HasSubstr;

namespace {

class ResourceTest : public InterceptVkFixture {
protected:
  // Runs rec on a one-off command buffer and waits for it.
  void run(const std::function<void(VkCommandBuffer)>& rec) {
    VkCommandBuffer cmd = beginSingleTimeCommands(device, pool);
    rec(cmd);
    endSingleTimeCommands(cmd, device, pool, queue);
  }

  // Copies the whole image (TRANSFER_DST layout) back through the fallback
  // transition to TRANSFER_SRC, as an owner reading its upload back would.
  std::vector<uint8_t> read_back(VkImage image, uint32_t w, uint32_t h, uint32_t d,
                                 VkDeviceSize bytes) {
    VkBuffer buf = VK_NULL_HANDLE;
    VkDeviceMemory mem = VK_NULL_HANDLE;
    createBuffer(device, gpu, bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                 VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, buf, mem);
    run([&](VkCommandBuffer cmd) {
      transitionImageLayout(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                            VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
      VkBufferImageCopy region = {};
      region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      region.imageExtent = {w, h, d};
      vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buf, 1, &region);
      VkBufferMemoryBarrier host = {};
      host.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
      host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
      host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
      host.srcQueueFamilyIndex = host.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
      host.buffer = buf;
      host.size = VK_WHOLE_SIZE;
      vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0,
                           nullptr, 1, &host, 0, nullptr);
    });
    std::vector<uint8_t> out(bytes);
    void* p = nullptr;
    EXPECT_EQ(vkMapMemory(device, mem, 0, bytes, 0, &p), VK_SUCCESS);
    if (p) std::memcpy(out.data(), p, bytes);
    vkUnmapMemory(device, mem);
    vkDestroyBuffer(device, buf, nullptr);
    vkFreeMemory(device, mem, nullptr);
    return out;
  }

  // A 4x2 RGBA8 image with its memory, in TRANSFER_DST layout for uploads and
  // readable back, freed with the scope.
  struct Upload_Target {
    explicit Upload_Target(ResourceTest& t) : device(t.device) {
      image = createImage(device, VK_IMAGE_TYPE_2D, 4, 2, 1, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_TILING_OPTIMAL,
                          VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
      memory = allocateAndBindImageMemory(device, t.gpu, image, 0);
      t.run([&](VkCommandBuffer cmd) {
        transitionImageLayout(cmd, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
      });
    }
    ~Upload_Target() {
      vkDestroyImage(device, image, nullptr);
      vkFreeMemory(device, memory, nullptr);
    }
    Upload_Target(const Upload_Target&) = delete;
    Upload_Target& operator=(const Upload_Target&) = delete;

    VkDevice device;
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
  };

  static std::vector<uint8_t> pattern(VkDeviceSize bytes, uint8_t seed) {
    std::vector<uint8_t> p(bytes);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 7 + seed + (i >> 8));
    return p;
  }
};

// ---- upload, layout transitions and read-back ----

struct UploadCase {
  const char* name;
  VkImageType type;
  VkFormat format;
  uint32_t w, h, d;
  uint16_t size_of_format, component_size;  // their product is the texel size
};

const UploadCase upload_cases[] = {
  {"rgba8 2D 4x2", VK_IMAGE_TYPE_2D, VK_FORMAT_R8G8B8A8_UNORM, 4, 2, 1, 4, 1},
  {"rgba16 2D odd 5x3", VK_IMAGE_TYPE_2D, VK_FORMAT_R16G16B16A16_UNORM, 5, 3, 1, 4, 2},
  {"r8 3D 4x4x3", VK_IMAGE_TYPE_3D, VK_FORMAT_R8_UNORM, 4, 4, 3, 1, 1},
  {"rgba8 1D 7", VK_IMAGE_TYPE_1D, VK_FORMAT_R8G8B8A8_UNORM, 7, 1, 1, 4, 1},
  {"rgba8 2D 64x33", VK_IMAGE_TYPE_2D, VK_FORMAT_R8G8B8A8_UNORM, 64, 33, 1, 1, 4},
};

TEST_F(ResourceTest, UploadedPatternReadsBackUnchanged) {
  for (const UploadCase& c : upload_cases) {
    SCOPED_TRACE(c.name);
    const VkDeviceSize bytes = VkDeviceSize(c.w) * c.h * c.d * c.size_of_format * c.component_size;
    VkImage image = createImage(device, c.type, c.w, c.h, c.d, c.format, VK_IMAGE_TILING_OPTIMAL,
                                VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
    VkDeviceMemory mem =
        allocateAndBindImageMemory(device, gpu, image, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    run([&](VkCommandBuffer cmd) {
      transitionImageLayout(cmd, image, VK_IMAGE_LAYOUT_UNDEFINED,
                            VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    });
    const std::vector<uint8_t> pixels = pattern(bytes, 3);
    uploadTextureData(device, gpu, pool, queue, image, c.w, c.h, c.d, c.format, c.size_of_format,
                      c.component_size, pixels.data());
    EXPECT_EQ(read_back(image, c.w, c.h, c.d, bytes), pixels);
    vkDestroyImage(device, image, nullptr);
    vkFreeMemory(device, mem, nullptr);
  }
}

// A texture sampled, then re-uploaded: every transition on the way must make the
// previous writes visible, or synchronisation validation reports a hazard.
TEST_F(ResourceTest, ReuploadAfterShaderReadLayoutKeepsSecondPattern) {
  const uint32_t w = 8, h = 8;
  const VkDeviceSize bytes = w * h * 4;
  VkImage image = createImage(device, VK_IMAGE_TYPE_2D, w, h, 1, VK_FORMAT_R8G8B8A8_UNORM,
                              VK_IMAGE_TILING_OPTIMAL,
                              VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                  VK_IMAGE_USAGE_SAMPLED_BIT);
  VkDeviceMemory mem = allocateAndBindImageMemory(device, gpu, image, 0);
  const std::vector<uint8_t> first = pattern(bytes, 1), second = pattern(bytes, 100);

  run([&](VkCommandBuffer cmd) {
    transitionImageLayout(cmd, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  });
  uploadTextureData(device, gpu, pool, queue, image, w, h, 1, VK_FORMAT_R8G8B8A8_UNORM, 4, 1,
                    first.data());
  run([&](VkCommandBuffer cmd) {
    transitionImageLayout(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                          VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    transitionImageLayout(cmd, image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                          VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  });
  uploadTextureData(device, gpu, pool, queue, image, w, h, 1, VK_FORMAT_R8G8B8A8_UNORM, 4, 1,
                    second.data());
  EXPECT_EQ(read_back(image, w, h, 1, bytes), second);
  vkDestroyImage(device, image, nullptr);
  vkFreeMemory(device, mem, nullptr);
}

TEST_F(ResourceTest, UploadStagesExactlyTheTexelBytesAndFreesTheStaging) {
  const Upload_Target target(*this);
  const VkImage image = target.image;
  const std::vector<uint8_t> pixels = pattern(32, 0);
  intercept::reset();
  uploadTextureData(device, gpu, pool, queue, image, 4, 2, 1, VK_FORMAT_R8G8B8A8_UNORM, 4, 1,
                    pixels.data());
  EXPECT_EQ(intercept::buffer_sizes, std::vector<VkDeviceSize>{32});
  EXPECT_EQ(intercept::destroyed_buffers, 1);
  EXPECT_EQ(intercept::submits, 1);
}

TEST_F(ResourceTest, FailedStagingMapIsReportedAndNothingIsTransferred) {
  const Upload_Target target(*this);
  const VkImage image = target.image;
  const std::vector<uint8_t> pixels = pattern(32, 0);
  intercept::reset();
  intercept::fail = "vkMapMemory";
  intercept::fail_result = VK_ERROR_MEMORY_MAP_FAILED;
  testing::internal::CaptureStderr();
  uploadTextureData(device, gpu, pool, queue, image, 4, 2, 1, VK_FORMAT_R8G8B8A8_UNORM, 4, 1,
                    pixels.data());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("Vulkan: VK_ERROR_MEMORY_MAP_FAILED (4294967291) at "));
  EXPECT_EQ(intercept::submits, 0);
  EXPECT_EQ(intercept::destroyed_buffers, 1);
}

// Nothing to stage: the routines refuse before any Vulkan call (a buffer of no
// bytes is invalid, and llvmpipe hands out no memory for it).
TEST_F(ResourceTest, ZeroSizesThrowBeforeAnyVulkanCall) {
  const Upload_Target target(*this);
  const VkImage image = target.image;
  const std::vector<uint8_t> pixels = pattern(32, 0);
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory buffer_mem = VK_NULL_HANDLE;
  auto upload = [&](uint32_t w, uint32_t h, uint32_t d, uint16_t texel, uint16_t component) {
    return [=, &pixels] {
      uploadTextureData(device, gpu, pool, queue, image, w, h, d, VK_FORMAT_R8G8B8A8_UNORM, texel, component,
                        pixels.data());
    };
  };
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
    {"buffer of 0 bytes",
     [&] {
       createBuffer(device, gpu, 0, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, buffer, buffer_mem);
     },
     "Buffer size is zero"},
    {"width 0", upload(0, 2, 1, 4, 1), "Texture size is zero"},
    {"height 0", upload(4, 0, 1, 4, 1), "Texture size is zero"},
    {"depth 0", upload(4, 2, 0, 4, 1), "Texture size is zero"},
    {"first factor 0", upload(4, 2, 1, 0, 1), "Texture size is zero"},
    {"second factor 0", upload(4, 2, 1, 4, 0), "Texture size is zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    intercept::reset();
    try {
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_TRUE(intercept::buffer_sizes.empty()) << "a buffer was asked for";
    EXPECT_EQ(intercept::allocated_memories, 0);
    EXPECT_EQ(intercept::submits, 0);
    EXPECT_EQ(buffer, VK_NULL_HANDLE);
    EXPECT_EQ(buffer_mem, VK_NULL_HANDLE);
  }
}

// A staging step that throws: the buffer and memory made so far are freed (the
// layer would report them at device destruction) and the exception passes.
TEST_F(ResourceTest, StagingIsFreedWhenTheUploadThrows) {
  const Upload_Target target(*this);
  const VkImage image = target.image;
  const std::vector<uint8_t> pixels = pattern(32, 5);
  for (const auto& c : intercept::kBufferFailures) {
    SCOPED_TRACE(c.entry);
    intercept::reset();
    intercept::fail = c.entry;
    try {
      uploadTextureData(device, gpu, pool, queue, image, 4, 2, 1, VK_FORMAT_R8G8B8A8_UNORM, 4, 1,
                        pixels.data());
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
  // The image is untouched and takes the next upload.
  uploadTextureData(device, gpu, pool, queue, image, 4, 2, 1, VK_FORMAT_R8G8B8A8_UNORM, 4, 1,
                    pixels.data());
  EXPECT_EQ(read_back(image, 4, 2, 1, 32), pixels);
}

TEST_F(ResourceTest, EndSingleTimeCommandsSignalsTheGivenFence) {
  VkFenceCreateInfo fci = {};
  fci.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
  VkFence fence = VK_NULL_HANDLE;
  ASSERT_EQ(vkCreateFence(device, &fci, nullptr, &fence), VK_SUCCESS);
  VkCommandBuffer cmd = beginSingleTimeCommands(device, pool);
  ASSERT_NE(cmd, VK_NULL_HANDLE);
  endSingleTimeCommands(cmd, device, pool, queue, fence);
  EXPECT_EQ(vkGetFenceStatus(device, fence), VK_SUCCESS);
  vkDestroyFence(device, fence, nullptr);
}

// ---- the transition table ----

TEST(LayoutTransition, TableRowsAndFullBarrierForOtherPairs) {
  struct Case {
    VkImageLayout from, to;
    VkAccessFlags src, dst;
    VkPipelineStageFlags src_stage, dst_stage;
  };
  const Case cases[] = {
    {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
     VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT},
    {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
     VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT,
     VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT},
    {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
     VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
     VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT},
    {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
     VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT,
     VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT},
    {VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
     VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
     VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT},
    {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, 0,
     VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
     VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT},
    {VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
     VK_ACCESS_SHADER_READ_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
     VK_PIPELINE_STAGE_TRANSFER_BIT},
    // Pairs outside the table: a full barrier that makes earlier writes visible.
    {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_MEMORY_WRITE_BIT,
     VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
     VK_PIPELINE_STAGE_ALL_COMMANDS_BIT},
    {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
     VK_ACCESS_MEMORY_WRITE_BIT, VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT,
     VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT},
    // The reverse of a listed pair is not listed.
    {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_UNDEFINED, VK_ACCESS_MEMORY_WRITE_BIT,
     VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
     VK_PIPELINE_STAGE_ALL_COMMANDS_BIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    const Fl_Vk_Layout_Transition t = vk_layout_transition(c.from, c.to);
    EXPECT_EQ(t.srcAccessMask, c.src);
    EXPECT_EQ(t.dstAccessMask, c.dst);
    EXPECT_EQ(t.srcStage, c.src_stage);
    EXPECT_EQ(t.dstStage, c.dst_stage);
  }
}

TEST_F(ResourceTest, SetImageLayoutRecordsExactlyTheGivenBarrier) {
  VkImage image = createImage(device, VK_IMAGE_TYPE_2D, 4, 4, 1, VK_FORMAT_R8G8B8A8_UNORM,
                              VK_IMAGE_TILING_OPTIMAL, VK_IMAGE_USAGE_TRANSFER_DST_BIT);
  VkDeviceMemory mem = allocateAndBindImageMemory(device, gpu, image, 0);
  intercept::reset();
  run([&](VkCommandBuffer cmd) {
    set_image_layout(cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                     VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
  });
  ASSERT_EQ(intercept::barriers.size(), 1u);
  const VkImageMemoryBarrier& b = intercept::barriers[0];
  EXPECT_EQ(b.image, image);
  EXPECT_EQ(b.oldLayout, VK_IMAGE_LAYOUT_UNDEFINED);
  EXPECT_EQ(b.newLayout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  EXPECT_EQ(b.srcAccessMask, 0u);
  EXPECT_EQ(b.dstAccessMask, VkAccessFlags(VK_ACCESS_TRANSFER_WRITE_BIT));
  EXPECT_EQ(b.subresourceRange.aspectMask, VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT));
  EXPECT_EQ(b.subresourceRange.levelCount, 1u);
  EXPECT_EQ(b.subresourceRange.layerCount, 1u);
  EXPECT_EQ(intercept::barrier_stages,
            (std::vector<VkPipelineStageFlags>{VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                                               VK_PIPELINE_STAGE_TRANSFER_BIT}));
  vkDestroyImage(device, image, nullptr);
  vkFreeMemory(device, mem, nullptr);
}

// ---- views and samplers ----

TEST_F(ResourceTest, ViewTypeFollowsImageType) {
  struct Case {
    VkImageType type;
    uint32_t w, h, d;
    VkImageViewType view;
  };
  const Case cases[] = {
    {VK_IMAGE_TYPE_1D, 8, 1, 1, VK_IMAGE_VIEW_TYPE_1D},
    {VK_IMAGE_TYPE_2D, 8, 8, 1, VK_IMAGE_VIEW_TYPE_2D},
    {VK_IMAGE_TYPE_3D, 8, 8, 4, VK_IMAGE_VIEW_TYPE_3D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    VkImage image = createImage(device, c.type, c.w, c.h, c.d, VK_FORMAT_R8G8B8A8_UNORM,
                                VK_IMAGE_TILING_OPTIMAL, VK_IMAGE_USAGE_SAMPLED_BIT);
    VkDeviceMemory mem = allocateAndBindImageMemory(device, gpu, image, 0);
    intercept::reset();
    VkImageView view = createImageView(device, image, VK_FORMAT_R8G8B8A8_UNORM, c.type);
    EXPECT_NE(view, VK_NULL_HANDLE);
    EXPECT_EQ(intercept::view_types, std::vector<VkImageViewType>{c.view});
    vkDestroyImageView(device, view, nullptr);
    vkDestroyImage(device, image, nullptr);
    vkFreeMemory(device, mem, nullptr);
  }
}

TEST_F(ResourceTest, SamplerIsCreated) {
  VkSampler s = createSampler(device, VK_FILTER_LINEAR, VK_FILTER_NEAREST,
                              VK_SAMPLER_ADDRESS_MODE_REPEAT, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
                              VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER);
  EXPECT_NE(s, VK_NULL_HANDLE);
  vkDestroySampler(device, s, nullptr);
}

// ---- failures throw the routine's message ----

TEST_F(ResourceTest, FailedCallsThrowTheirMessage) {
  VkImage image = createImage(device, VK_IMAGE_TYPE_2D, 4, 4, 1, VK_FORMAT_R8G8B8A8_UNORM,
                              VK_IMAGE_TILING_OPTIMAL, VK_IMAGE_USAGE_SAMPLED_BIT);
  VkDeviceMemory image_mem = allocateAndBindImageMemory(device, gpu, image, 0);
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory buffer_mem = VK_NULL_HANDLE;
  VkImage fresh = VK_NULL_HANDLE;

  struct Case {
    const char* entry;
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
    {"vkCreateImage",
     [&] { createImage(device, VK_IMAGE_TYPE_2D, 4, 4, 1, VK_FORMAT_R8G8B8A8_UNORM,
                       VK_IMAGE_TILING_OPTIMAL, VK_IMAGE_USAGE_SAMPLED_BIT); },
     "Failed to create image"},
    {"vkCreateImageView",
     [&] { createImageView(device, image, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_TYPE_2D); },
     "Failed to create image view"},
    {"vkCreateSampler",
     [&] { createSampler(device, VK_FILTER_LINEAR, VK_FILTER_LINEAR, VK_SAMPLER_ADDRESS_MODE_REPEAT,
                         VK_SAMPLER_ADDRESS_MODE_REPEAT, VK_SAMPLER_ADDRESS_MODE_REPEAT); },
     "Failed to create sampler"},
    {"vkCreateBuffer",
     [&] { createBuffer(device, gpu, 64, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, 0, buffer, buffer_mem); },
     "Failed to create buffer"},
    {"vkAllocateMemory",
     [&] { createBuffer(device, gpu, 64, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, 0, buffer, buffer_mem); },
     "Failed to allocate buffer memory"},
    // A buffer without memory must not pass for a usable one.
    {"vkBindBufferMemory",
     [&] { createBuffer(device, gpu, 64, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, 0, buffer, buffer_mem); },
     "Failed to bind buffer memory"},
    {"vkAllocateMemory",
     [&] {
       fresh = createImage(device, VK_IMAGE_TYPE_2D, 4, 4, 1, VK_FORMAT_R8G8B8A8_UNORM,
                           VK_IMAGE_TILING_OPTIMAL, VK_IMAGE_USAGE_SAMPLED_BIT);
       allocateAndBindImageMemory(device, gpu, fresh, 0);
     },
     "Failed to allocate image memory"},
    {"vkBindImageMemory",
     [&] {
       fresh = createImage(device, VK_IMAGE_TYPE_2D, 4, 4, 1, VK_FORMAT_R8G8B8A8_UNORM,
                           VK_IMAGE_TILING_OPTIMAL, VK_IMAGE_USAGE_SAMPLED_BIT);
       allocateAndBindImageMemory(device, gpu, fresh, 0);
     },
     "Failed to bind image memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + ": " + c.message);
    intercept::fail = c.entry;
    try {
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    intercept::fail.clear();
    // The routines leave what they made before the failure to the caller.
    if (buffer_mem) vkFreeMemory(device, buffer_mem, nullptr);
    if (buffer) vkDestroyBuffer(device, buffer, nullptr);
    if (fresh) vkDestroyImage(device, fresh, nullptr);
    buffer = VK_NULL_HANDLE;
    buffer_mem = VK_NULL_HANDLE;
    fresh = VK_NULL_HANDLE;
  }
  vkDestroyImage(device, image, nullptr);
  vkFreeMemory(device, image_mem, nullptr);
}

// ---- memory types ----

TEST(MemoryType, LowestMatchingTypeWithinTheDeviceCount) {
  VkPhysicalDeviceMemoryProperties props = {};
  props.memoryTypeCount = 3;
  props.memoryTypes[0].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  props.memoryTypes[1].propertyFlags =
      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  props.memoryTypes[2].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT |
                                       VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                       VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  // Stale entries past the count must never be chosen.
  for (uint32_t i = 3; i < VK_MAX_MEMORY_TYPES; ++i) props.memoryTypes[i].propertyFlags = ~0u;

  const VkMemoryPropertyFlags host =
      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  struct Case {
    const char* name;
    uint32_t bits;
    VkMemoryPropertyFlags required;
    uint32_t expected;
  };
  const Case cases[] = {
    {"empty mask", 0, 0, UINT32_MAX},
    {"any flags, lowest allowed", 0x6, 0, 1},
    {"host visible, lowest", 0x7, host, 1},
    {"host visible, type 1 not allowed", 0x5, host, 2},
    {"device local and host visible", 0x7, host | VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 2},
    {"no type has the flags", 0x7, VK_MEMORY_PROPERTY_PROTECTED_BIT, UINT32_MAX},
    {"only bits past the count", 0xFFFFFFF8u, 0, UINT32_MAX},
    {"bit 31 past the count", 0x80000000u, 0, UINT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vk_find_memory_type(props, c.bits, c.required), c.expected);
  }

  props.memoryTypeCount = VK_MAX_MEMORY_TYPES;
  EXPECT_EQ(vk_find_memory_type(props, 0x80000000u, VK_MEMORY_PROPERTY_PROTECTED_BIT), 31u);
}

TEST_F(ResourceTest, MemoryTypeQueriesOnTheDevice) {
  VkPhysicalDeviceMemoryProperties props;
  vkGetPhysicalDeviceMemoryProperties(gpu, &props);
  ASSERT_LT(props.memoryTypeCount, 32u);
  const uint32_t past = 1u << props.memoryTypeCount;  // a bit naming no type of this device

  uint32_t index = 77;
  EXPECT_FALSE(memory_type_from_properties(gpu, 0, 0, &index));
  EXPECT_EQ(index, 77u);
  EXPECT_FALSE(memory_type_from_properties(gpu, past, 0, &index));
  EXPECT_EQ(index, 77u);
  EXPECT_TRUE(memory_type_from_properties(gpu, 1, 0, &index));
  EXPECT_EQ(index, 0u);

  EXPECT_EQ(findMemoryType(gpu, 1, 0), 0u);
  EXPECT_THROW(findMemoryType(gpu, past, 0), std::runtime_error);
  try {
    findMemoryType(gpu, ~0u, VK_MEMORY_PROPERTY_PROTECTED_BIT);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "failed to find suitable memory type!");
  }
}

// A buffer whose memory lacks the asked-for properties would only fail later.
TEST_F(ResourceTest, CreateBufferWithoutSuitableMemoryThrows) {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory mem = VK_NULL_HANDLE;
  try {
    createBuffer(device, gpu, 256, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                 VK_MEMORY_PROPERTY_PROTECTED_BIT, buffer, mem);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "failed to find suitable memory type!");
  }
  EXPECT_EQ(mem, VK_NULL_HANDLE);
  ASSERT_NE(buffer, VK_NULL_HANDLE);
  vkDestroyBuffer(device, buffer, nullptr);
}

}  // namespace
