// The resource routines on the real device, under validation with
// synchronisation checks.
#include "Intercept.h"
#include "VkFixture.h"

#include <FL/Fl_Vk_Allocator.H>
#include <FL/Fl_Vk_Utils.H>

#include "src/Fl_Vk_Limits.H"

#include <gmock/gmock.h>

#include <climits>
#include <cstring>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

using ::testing::HasSubstr;

namespace {

// Adds to the fixture the helpers that the device tests share: one-off command buffers, reading an
// image back, a ready upload target and a reproducible byte pattern. The device, gpu, pool and
// queue they use are inherited.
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
    // The image must be in TRANSFER_DST layout on entry and is left in TRANSFER_SRC, so a second
    // call on the same image needs a transition back first.
    VkBuffer buf = VK_NULL_HANDLE;
    VkDeviceMemory mem = VK_NULL_HANDLE;
    // Host-coherent memory lets the CPU read the mapped bytes without a
    // vkInvalidateMappedMemoryRanges call.
    createBuffer(device, gpu, bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                 VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, buf, mem);
    run([&](VkCommandBuffer cmd) {
      // This pair has no row of its own in the transition table, so it gets the full barrier that
      // LayoutTransition checks below. That barrier is what makes the upload's writes visible to
      // the copy that follows.
      transitionImageLayout(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                            VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
      // Row length and image height stay 0, which means tightly packed: the buffer receives
      // exactly w * h * d texels with no padding, matching the layout of the uploaded bytes. Only
      // mip level 0 and array layer 0 are copied.
      VkBufferImageCopy region = {};
      region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      region.imageExtent = {w, h, d};
      vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buf, 1, &region);
      // Waiting for the submission does not by itself make the copy's writes visible to the CPU;
      // this barrier from transfer write to host read does.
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
    // ASSERT_EQ cannot be used in a function that returns a value, so the check is not fatal and
    // the copy is guarded by p instead.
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
    // The order matters: an image needs its memory bound before a command may use it, so the
    // transition comes last. Building a target submits a command buffer and allocates memory,
    // which is why tests that count calls run intercept::reset() after creating one.
    explicit Upload_Target(ResourceTest& t) : device(t.device) {
      image = createImage(device, VK_IMAGE_TYPE_2D, 4, 2, 1, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_TILING_OPTIMAL,
                          VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
      // Required property flags of 0 accept whichever memory type the image itself allows.
      memory = allocateAndBindImageMemory(device, t.gpu, image, 0);
      t.run([&](VkCommandBuffer cmd) {
        transitionImageLayout(cmd, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
      });
    }
    ~Upload_Target() {
      vkDestroyImage(device, image, nullptr);
      vkFreeMemory(device, memory, nullptr);
    }
    // A copy would destroy the same image and free the same memory a second time.
    Upload_Target(const Upload_Target&) = delete;
    Upload_Target& operator=(const Upload_Target&) = delete;

    VkDevice device;
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
  };

  static std::vector<uint8_t> pattern(VkDeviceSize bytes, uint8_t seed) {
    std::vector<uint8_t> p(bytes);
    // The value wraps at 256. With seed 3, byte 0 is 3, byte 1 is 10 and byte 37 is 262 - 256 = 6.
    // Since i * 7 alone repeats every 256 bytes, i >> 8 shifts each further block: byte 256 is 4,
    // not 3. Without it, the 256-byte rows of the 64x33 RGBA8 case would all be alike and swapped
    // rows would go unnoticed.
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

// The byte counts are 32, 120, 48, 28 and 8448. The 5x3 case has rows of 40 bytes, the 3D case
// needs all its slices copied, and the last case gives the texel size as 1 * 4 instead of 4 * 1,
// so that only the product of the two factors may matter.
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
    // The cast comes first so that the whole product is computed in 64 bits.
    const VkDeviceSize bytes = VkDeviceSize(c.w) * c.h * c.d * c.size_of_format * c.component_size;
    VkImage image = createImage(device, c.type, c.w, c.h, c.d, c.format, VK_IMAGE_TILING_OPTIMAL,
                                VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
    VkDeviceMemory mem =
        allocateAndBindImageMemory(device, gpu, image, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // The upload expects the image in TRANSFER_DST layout already. Coming from UNDEFINED is
    // allowed because a new image has no contents worth keeping.
    run([&](VkCommandBuffer cmd) {
      transitionImageLayout(cmd, image, VK_IMAGE_LAYOUT_UNDEFINED,
                            VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    });
    const std::vector<uint8_t> pixels = pattern(bytes, 3);
    uploadTextureData(device, gpu, pool, queue, image, c.w, c.h, c.d, c.format, c.size_of_format,
                      c.component_size, pixels.data());
    // read_back() names TRANSFER_DST as the old layout, so this also relies on the upload leaving
    // the image in that layout.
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
  // With 256 bytes the two patterns differ by 99 (modulo 256) at every position, so any byte left
  // over from the first upload shows as a mismatch.
  const std::vector<uint8_t> first = pattern(bytes, 1), second = pattern(bytes, 100);

  run([&](VkCommandBuffer cmd) {
    transitionImageLayout(cmd, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  });
  uploadTextureData(device, gpu, pool, queue, image, w, h, 1, VK_FORMAT_R8G8B8A8_UNORM, 4, 1,
                    first.data());
  // No draw happens between the two transitions. They form a chain through the fragment shader
  // stage: the first barrier waits for the transfer and blocks that stage, the second waits for
  // that stage and blocks the next transfer. If either named another stage there, the second
  // upload could overlap the first.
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
  // Has to follow the construction of target, whose own submission would otherwise make the submit
  // count 2.
  intercept::reset();
  uploadTextureData(device, gpu, pool, queue, image, 4, 2, 1, VK_FORMAT_R8G8B8A8_UNORM, 4, 1,
                    pixels.data());
  // 4 * 2 * 1 texels of 4 * 1 bytes make 32. Comparing the whole vector also proves that just one
  // buffer was requested.
  EXPECT_EQ(intercept::buffer_sizes, std::vector<VkDeviceSize>{32});
  EXPECT_EQ(intercept::destroyed_buffers, 1);
  // The copy has to go out in a single submission, without extra ones for layout changes.
  EXPECT_EQ(intercept::submits, 1);
}

TEST_F(ResourceTest, FailedStagingMapIsReportedAndNothingIsTransferred) {
  const Upload_Target target(*this);
  const VkImage image = target.image;
  const std::vector<uint8_t> pixels = pattern(32, 0);
  // Clears the fault as well as the counters, so the two assignments that arm it must stay below.
  intercept::reset();
  intercept::fail = "vkMapMemory";
  intercept::fail_result = VK_ERROR_MEMORY_MAP_FAILED;
  // This failure is printed rather than thrown, unlike the ones in
  // StagingIsFreedWhenTheUploadThrows, so the message is taken from stderr. An exception from the
  // upload would fail the test.
  testing::internal::CaptureStderr();
  uploadTextureData(device, gpu, pool, queue, image, 4, 2, 1, VK_FORMAT_R8G8B8A8_UNORM, 4, 1,
                    pixels.data());
  const std::string err = testing::internal::GetCapturedStderr();
  // The result is printed as an unsigned 32-bit number: VK_ERROR_MEMORY_MAP_FAILED is -5, and
  // 4294967296 - 5 = 4294967291. The text after "at " is left open, so the test does not depend on
  // what follows it.
  EXPECT_THAT(err, HasSubstr("Vulkan: VK_ERROR_MEMORY_MAP_FAILED (4294967291) at "));
  EXPECT_EQ(intercept::submits, 0);
  // The staging buffer existed before the map failed, so it still has to be destroyed.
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
  // Builds the call now and runs it later in the loop. The sizes are captured by value because the
  // parameters are gone once this lambda returns; pixels can go by reference since it outlives the
  // table.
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
  // Each upload row takes the valid 4x2x1 upload of 4 * 1 bytes and sets one factor to zero, so a
  // check that skipped any of the five would let its row through.
  const Case cases[] = {
    {"buffer of 0 bytes",
     [&] {
       // buffer and buffer_mem are captured by reference, so the null checks at the end of the
       // loop see anything this call might have written to them.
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
      // Records a failure without leaving the test, so the checks below and the remaining cases
      // still run.
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // The wrapper lists a size before it forwards or fails, so an empty list means vkCreateBuffer
    // was never entered.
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
    // Set after reset(), which would clear it. fail_result keeps its default, since the expected
    // message depends only on which call failed.
    intercept::fail = c.entry;
    try {
      uploadTextureData(device, gpu, pool, queue, image, 4, 2, 1, VK_FORMAT_R8G8B8A8_UNORM, 4, 1,
                        pixels.data());
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // Disarmed before the next use of the device; after the last round the upload below has to
    // succeed.
    intercept::fail.clear();
    // An armed vkCreateBuffer returns before a buffer exists, so there is nothing to destroy. In
    // the other two cases the buffer was made before the failure and must be destroyed once.
    const int made = std::string(c.entry) == "vkCreateBuffer" ? 0 : 1;
    EXPECT_EQ(intercept::destroyed_buffers, made);
    // Works for all three faults: with vkCreateBuffer or vkAllocateMemory failing both counts are
    // 0, as a refused allocation is not counted, and with vkBindBufferMemory failing both are 1.
    EXPECT_EQ(intercept::freed_memories, intercept::allocated_memories);
    EXPECT_EQ(intercept::submits, 0);
  }
  // The image is untouched and takes the next upload.
  uploadTextureData(device, gpu, pool, queue, image, 4, 2, 1, VK_FORMAT_R8G8B8A8_UNORM, 4, 1,
                    pixels.data());
  EXPECT_EQ(read_back(image, 4, 2, 1, 32), pixels);
}

TEST_F(ResourceTest, EndSingleTimeCommandsSignalsTheGivenFence) {
  // Flags of 0 create the fence unsignalled, so finding it signalled later can only come from the
  // submission.
  VkFenceCreateInfo fci = {};
  fci.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
  VkFence fence = VK_NULL_HANDLE;
  ASSERT_EQ(vkCreateFence(device, &fci, nullptr, &fence), VK_SUCCESS);
  VkCommandBuffer cmd = beginSingleTimeCommands(device, pool);
  ASSERT_NE(cmd, VK_NULL_HANDLE);
  endSingleTimeCommands(cmd, device, pool, queue, fence);
  // The status is read once, without waiting. It is VK_SUCCESS only if endSingleTimeCommands()
  // passed this fence to the submission and returned after the work had finished.
  EXPECT_EQ(vkGetFenceStatus(device, fence), VK_SUCCESS);
  vkDestroyFence(device, fence, nullptr);
}

// ---- the transition table ----

TEST(LayoutTransition, TableRowsAndFullBarrierForOtherPairs) {
  // One expected row: the layout pair that goes in, then the access masks and pipeline stages that
  // must come out.
  struct Case {
    VkImageLayout from, to;
    VkAccessFlags src, dst;
    VkPipelineStageFlags src_stage, dst_stage;
  };
  // The listed pairs name only the accesses and stages involved. From UNDEFINED the source access
  // is 0 at TOP_OF_PIPE, because the old contents are dropped and there is no write to wait for.
  // That holds for listed pairs only: UNDEFINED to SHADER_READ_ONLY is not listed and gets the
  // full barrier.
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
    // Layouts print as their numbers: UNDEFINED to TRANSFER_DST reads "0 -> 7".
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
  // Forgets what the setup recorded, so the counts below belong to set_image_layout() alone.
  intercept::reset();
  run([&](VkCommandBuffer cmd) {
    // The arguments pair up as access, then stage: 0 and TOP_OF_PIPE for the source,
    // TRANSFER_WRITE and TRANSFER for the destination. The checks below would catch the pairs
    // being swapped.
    set_image_layout(cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                     VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
  });
  // Fatal, because the next line indexes the vector and an empty one has no element 0.
  ASSERT_EQ(intercept::barriers.size(), 1u);
  // A reference into the recorder's vector, valid only until the next recorded barrier or reset().
  // Nothing between here and the last check does either.
  const VkImageMemoryBarrier& b = intercept::barriers[0];
  EXPECT_EQ(b.image, image);
  EXPECT_EQ(b.oldLayout, VK_IMAGE_LAYOUT_UNDEFINED);
  EXPECT_EQ(b.newLayout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  EXPECT_EQ(b.srcAccessMask, 0u);
  EXPECT_EQ(b.dstAccessMask, VkAccessFlags(VK_ACCESS_TRANSFER_WRITE_BIT));
  EXPECT_EQ(b.subresourceRange.aspectMask, VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT));
  EXPECT_EQ(b.subresourceRange.levelCount, 1u);
  EXPECT_EQ(b.subresourceRange.layerCount, 1u);
  // One image barrier leaves two entries, its source stage and then its destination stage.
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
  // The extents differ by type because a 1D image must be one row and a 2D image one slice;
  // otherwise the creation itself would be refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    VkImage image = createImage(device, c.type, c.w, c.h, c.d, VK_FORMAT_R8G8B8A8_UNORM,
                                VK_IMAGE_TILING_OPTIMAL, VK_IMAGE_USAGE_SAMPLED_BIT);
    VkDeviceMemory mem = allocateAndBindImageMemory(device, gpu, image, 0);
    // The recorder appends, so without a reset in each round the second round would compare two
    // view types with one.
    intercept::reset();
    VkImageView view = createImageView(device, image, VK_FORMAT_R8G8B8A8_UNORM, c.type);
    EXPECT_NE(view, VK_NULL_HANDLE);
    // The view type is taken from the create info the wrapper saw, since Vulkan offers no way to
    // ask a finished view for it.
    EXPECT_EQ(intercept::view_types, std::vector<VkImageViewType>{c.view});
    vkDestroyImageView(device, view, nullptr);
    vkDestroyImage(device, image, nullptr);
    vkFreeMemory(device, mem, nullptr);
  }
}

TEST_F(ResourceTest, SamplerIsCreated) {
  // Each axis gets a different address mode and the two filters differ too, so the call covers
  // mixed settings. Vulkan cannot report a sampler's settings back, so only the handle is checked.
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
  // Made before any fault is armed, because the vkCreateImageView case needs a working image to
  // reach its own failure.
  VkDeviceMemory image_mem = allocateAndBindImageMemory(device, gpu, image, 0);
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory buffer_mem = VK_NULL_HANDLE;
  // Image made inside a case whose later step throws. Keeping it out here lets the loop destroy
  // it, as the exception skips the rest of the lambda.
  VkImage fresh = VK_NULL_HANDLE;

  struct Case {
    const char* entry;
    std::function<void()> call;
    const char* message;
  };
  // vkAllocateMemory appears twice because buffers and image memory go through different routines,
  // each with its own message. The entry name alone therefore does not identify a case, which is
  // why the trace adds the message.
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
    // Has to happen in every round, or the fault would still be armed when the next case begins;
    // this test never calls reset().
    intercept::fail.clear();
    // The routines leave what they made before the failure to the caller.
    if (buffer_mem) vkFreeMemory(device, buffer_mem, nullptr);
    // What there is to release depends on the fault: nothing after vkCreateBuffer, the buffer
    // alone after vkAllocateMemory, and the buffer with its memory after vkBindBufferMemory.
    if (buffer) vkDestroyBuffer(device, buffer, nullptr);
    if (fresh) vkDestroyImage(device, fresh, nullptr);
    // Back to null so that the next round does not release the same handles again when its own
    // case never sets them.
    buffer = VK_NULL_HANDLE;
    buffer_mem = VK_NULL_HANDLE;
    fresh = VK_NULL_HANDLE;
  }
  vkDestroyImage(device, image, nullptr);
  vkFreeMemory(device, image_mem, nullptr);
}

// ---- memory types ----

TEST(MemoryType, LowestMatchingTypeWithinTheDeviceCount) {
  // A hand-made table of three types lets the search be checked without a device: type 0 is device
  // local, type 1 is host visible and coherent, type 2 has all three flags.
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
  // Bit i of bits allows type i; expected is the index to return, or UINT32_MAX when none
  // qualifies.
  struct Case {
    const char* name;
    uint32_t bits;
    VkMemoryPropertyFlags required;
    uint32_t expected;
  };
  // Mask 0x6 allows types 1 and 2, so with no flags required the answer is 1. Mask 0x5 allows 0
  // and 2: type 0 is not host visible, leaving 2. Mask 0xFFFFFFF8 allows only types from 3 up,
  // which lie past the count and must be ignored although their flags would match everything.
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

  // With the full count, entry 31 becomes a real type and still has every flag set from the loop
  // above. It must now be found, which shows that the search reaches the highest bit of the mask.
  props.memoryTypeCount = VK_MAX_MEMORY_TYPES;
  EXPECT_EQ(vk_find_memory_type(props, 0x80000000u, VK_MEMORY_PROPERTY_PROTECTED_BIT), 31u);
}

TEST_F(ResourceTest, MemoryTypeQueriesOnTheDevice) {
  VkPhysicalDeviceMemoryProperties props;
  vkGetPhysicalDeviceMemoryProperties(gpu, &props);
  // Shifting a 32-bit value by 32 is undefined, so a device that used all 32 types would leave no
  // bit for past.
  ASSERT_LT(props.memoryTypeCount, 32u);
  const uint32_t past = 1u << props.memoryTypeCount;  // a bit naming no type of this device

  // 77 cannot be a memory type index, since there are at most 32 types. Finding it unchanged after
  // a failed query shows that the output is written only on success.
  uint32_t index = 77;
  EXPECT_FALSE(memory_type_from_properties(gpu, 0, 0, &index));
  EXPECT_EQ(index, 77u);
  EXPECT_FALSE(memory_type_from_properties(gpu, past, 0, &index));
  EXPECT_EQ(index, 77u);
  // Only bit 0 is allowed and no flags are required, so type 0 is the one possible answer.
  EXPECT_TRUE(memory_type_from_properties(gpu, 1, 0, &index));
  EXPECT_EQ(index, 0u);

  EXPECT_EQ(findMemoryType(gpu, 1, 0), 0u);
  EXPECT_THROW(findMemoryType(gpu, past, 0), std::runtime_error);
  try {
    // Every type is allowed, so the search can fail only because of the flag. This expects a
    // device without protected memory, as do the checks in
    // CreateBufferWithoutSuitableMemoryThrows.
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
  // The buffer has to exist before its memory requirements can be asked, so it is already made
  // when the search for a memory type throws. It stays in the caller's variable and is the
  // caller's to destroy. The check is fatal because a null handle would mean that this order had
  // changed.
  ASSERT_NE(buffer, VK_NULL_HANDLE);
  vkDestroyBuffer(device, buffer, nullptr);
}

// ---- sizes the device cannot take ----

// The routine's message, or "" when it did not throw.
std::string thrown(const std::function<void()>& call) {
  // Catches runtime_error only; another exception type passes through and fails the calling test.
  // The message is copied into the returned string before the exception object goes away.
  try {
    call();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// Made-up limits: each side of a check can be told apart.
VkPhysicalDeviceLimits fake_limits() {
  // Limits not set here stay 0. The five values all differ, so a check that read the wrong limit
  // would print the wrong number. The framebuffer limits lie below the 2D image limit, which
  // leaves room for sizes that break only the framebuffer rule, such as 151x1.
  VkPhysicalDeviceLimits l = {};
  l.maxImageDimension1D = 100;
  l.maxImageDimension2D = 200;
  l.maxImageDimension3D = 50;
  l.maxFramebufferWidth = 150;
  l.maxFramebufferHeight = 120;
  return l;
}

TEST(SizeLimits, ImageAndFramebufferSizes) {
  const VkPhysicalDeviceLimits l = fake_limits();
  // One size and the exact message expected for it. Framebuffer rows use only the width and
  // height; their type and depth are placeholders.
  struct Case {
    const char* name;
    bool framebuffer;  // else an image of `type`
    VkImageType type;
    VkExtent3D e;
    const char* problem;  // "" when it fits
  };
  // Each limit is tried at its value and one past it: 200x200 fits, while 201x1 and 1x201 do not,
  // so both sides are checked. The order of the checks shows as well: 201x1 as a framebuffer
  // breaks both the image limit of 200 and the framebuffer width of 150, and the image message is
  // the one expected.
  const Case cases[] = {
    {"1D zero", false, VK_IMAGE_TYPE_1D, {0, 1, 1}, "Image size 0x1x1 is empty"},
    {"1D limit", false, VK_IMAGE_TYPE_1D, {100, 1, 1}, ""},
    {"1D limit+1", false, VK_IMAGE_TYPE_1D, {101, 1, 1},
     "Image size 101x1x1 exceeds the device's maxImageDimension1D of 100"},
    {"1D two rows", false, VK_IMAGE_TYPE_1D, {8, 2, 1},
     "Image size 8x2x1 is not one row: a 1D image is 1 high and 1 deep"},
    {"2D zero height", false, VK_IMAGE_TYPE_2D, {4, 0, 1}, "Image size 4x0x1 is empty"},
    {"2D limit both ways", false, VK_IMAGE_TYPE_2D, {200, 200, 1}, ""},
    {"2D width limit+1", false, VK_IMAGE_TYPE_2D, {201, 1, 1},
     "Image size 201x1x1 exceeds the device's maxImageDimension2D of 200"},
    {"2D height limit+1", false, VK_IMAGE_TYPE_2D, {1, 201, 1},
     "Image size 1x201x1 exceeds the device's maxImageDimension2D of 200"},
    {"2D largest sides", false, VK_IMAGE_TYPE_2D, {UINT32_MAX, UINT32_MAX, 1},
     "Image size 4294967295x4294967295x1 exceeds the device's maxImageDimension2D of 200"},
    {"2D two deep", false, VK_IMAGE_TYPE_2D, {4, 4, 2}, "Image size 4x4x2 is not flat: a 2D image is 1 deep"},
    {"3D zero depth", false, VK_IMAGE_TYPE_3D, {1, 1, 0}, "Image size 1x1x0 is empty"},
    {"3D limit", false, VK_IMAGE_TYPE_3D, {50, 50, 50}, ""},
    {"3D depth limit+1", false, VK_IMAGE_TYPE_3D, {1, 1, 51},
     "Image size 1x1x51 exceeds the device's maxImageDimension3D of 50"},
    {"framebuffer zero", true, VK_IMAGE_TYPE_2D, {0, 10, 1}, "Image size 0x10x1 is empty"},
    {"framebuffer limit", true, VK_IMAGE_TYPE_2D, {150, 120, 1}, ""},
    {"framebuffer width limit+1", true, VK_IMAGE_TYPE_2D, {151, 1, 1},
     "Framebuffer size 151x1 exceeds the device's maxFramebufferWidth of 150"},
    {"framebuffer height limit+1", true, VK_IMAGE_TYPE_2D, {1, 121, 1},
     "Framebuffer size 1x121 exceeds the device's maxFramebufferHeight of 120"},
    {"framebuffer past the image limit too", true, VK_IMAGE_TYPE_2D, {201, 1, 1},
     "Image size 201x1x1 exceeds the device's maxImageDimension2D of 200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.framebuffer ? fl_vk_framebuffer_size_problem(c.e.width, c.e.height, l)
                            : fl_vk_image_size_problem(c.type, c.e, l),
              c.problem);
  }
}

TEST(SizeLimits, AllocationBufferAndTexelSizes) {
  // Types 0 and 2 live in heap 0 with 1000 bytes, type 1 in heap 1 with 4000. Type 3 and heap 2
  // are filled in but lie past their counts, so neither may influence a result.
  VkPhysicalDeviceMemoryProperties props = {};
  props.memoryHeapCount = 2;
  props.memoryHeaps[0].size = 1000;
  props.memoryHeaps[1].size = 4000;
  props.memoryTypeCount = 3;
  props.memoryTypes[0] = {VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0};
  props.memoryTypes[1] = {VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, 1};
  props.memoryTypes[2] = {VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0};
  props.memoryTypes[3] = {0, 1};  // past the count
  props.memoryHeaps[2].size = 1u << 30;
  // All types allowed: the larger of 1000 and 4000.
  EXPECT_EQ(fl_vk_largest_heap(props, ~0u, 0), 4000u);
  // Mask 0x5 allows types 0 and 2, both in heap 0, so the larger heap is out of reach.
  EXPECT_EQ(fl_vk_largest_heap(props, 0x5, 0), 1000u);
  EXPECT_EQ(fl_vk_largest_heap(props, ~0u, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT), 1000u);
  // Type 0 is allowed but not host visible, so no type qualifies and the result is 0 rather than
  // an error.
  EXPECT_EQ(fl_vk_largest_heap(props, 0x1, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT), 0u);
  // Bit 3 names the entry past the count. If it were considered, this would give the 4000 bytes of
  // heap 1.
  EXPECT_EQ(fl_vk_largest_heap(props, 0x8, 0), 0u);

  // Used with a heap of 4000 bytes, these put three different bounds in play: 2000 for a buffer,
  // 3000 for one allocation and 4000 for the heap. The bound that a message names therefore tells
  // which check fired.
  Fl_Vk_Memory_Limits limits;
  limits.max_allocation = 3000;
  limits.max_buffer = 2000;
  struct Case {
    const char* name;
    bool buffer;  // else an allocation of image memory
    VkDeviceSize size;
    const char* problem;
  };
  // Sizes that break several bounds fix the order. 4001 bytes of image memory exceed both the
  // allocation limit and the heap, and the heap is named; 3001 exceed only the allocation limit. A
  // buffer of UINT64_MAX bytes exceeds all three bounds, and maxBufferSize is named.
  const Case cases[] = {
    {"buffer zero", true, 0, "Buffer size is zero"},
    {"buffer limit", true, 2000, ""},
    {"buffer limit+1", true, 2001, "Buffer of 2001 bytes exceeds the device's maxBufferSize of 2000"},
    {"buffer of every byte", true, UINT64_MAX,
     "Buffer of 18446744073709551615 bytes exceeds the device's maxBufferSize of 2000"},
    {"image memory zero", false, 0, "Image memory size is zero"},
    {"image memory at the allocation limit", false, 3000, ""},
    {"image memory limit+1", false, 3001,
     "Image memory of 3001 bytes exceeds the device's maxMemoryAllocationSize of 3000"},
    {"image memory past the heap", false, 4001, "Image memory of 4001 bytes exceeds the memory heap of 4000 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.buffer ? fl_vk_buffer_size_problem(c.size, 4000, limits)
                       : fl_vk_allocation_problem("Image memory", c.size, 4000, limits),
              c.problem);
  }
  // The first argument opens the message, so the same check serves buffers and image memory.
  EXPECT_EQ(fl_vk_allocation_problem("Buffer", 1001, 1000, Fl_Vk_Memory_Limits()),
            "Buffer of 1001 bytes exceeds the memory heap of 1000 bytes");

  // Extent, the two factors of the texel size, whether the product fits in 64 bits, and the
  // product if it does.
  struct Texels {
    uint32_t w, h, d;
    uint16_t f1, f2;
    bool fits;
    VkDeviceSize bytes;
  };
  // Two sides of UINT32_MAX give (2^32 - 1)^2 = 2^64 - 2^33 + 1, which still fits. 65536 cubed is
  // 2^48; times 0xFFFF it stays just below 2^64, and doubling that overflows. The next row
  // overflows through the texel factors, while the last has already done so in the extent alone.
  const Texels texels[] = {
    {4, 2, 1, 4, 1, true, 32},
    {UINT32_MAX, UINT32_MAX, 1, 1, 1, true, 0xFFFFFFFE00000001ull},
    {65536, 65536, 65536, 0xFFFF, 1, true, 0xFFFF000000000000ull},  // the last that fits
    {65536, 65536, 65536, 0xFFFF, 2, false, 0},
    {65536, 65536, 65536, 0x10000 - 1, 0xFFFF, false, 0},
    {UINT32_MAX, UINT32_MAX, UINT32_MAX, 0xFFFF, 0xFFFF, false, 0},
  };
  for (const Texels& t : texels) {
    SCOPED_TRACE(testing::Message() << t.w << "x" << t.h << "x" << t.d << " x " << t.f1 << " x " << t.f2);
    VkDeviceSize bytes = 0;
    EXPECT_EQ(fl_vk_texel_bytes(t.w, t.h, t.d, t.f1, t.f2, bytes), t.fits);
    // On overflow only the return value is checked; the content of bytes is not part of what this
    // test requires.
    if (t.fits) {
      EXPECT_EQ(bytes, t.bytes);
    }
  }
}

// Every routine that takes a size, at zero, at the device's limit, one past it
// and where its byte count overflows. A size the device cannot take throws its
// message before Vulkan sees it: the entry point that would make the object is
// armed to fail, so reaching it shows as that call's message instead (and
// without the arming the validation layer would report it).
TEST_F(ResourceTest, SizesByRoutineAgainstTheDeviceLimits) {
  VkPhysicalDeviceProperties props;
  vkGetPhysicalDeviceProperties(gpu, &props);
  const VkPhysicalDeviceLimits& l = props.limits;
  VkPhysicalDeviceMemoryProperties mem_props;
  vkGetPhysicalDeviceMemoryProperties(gpu, &mem_props);
  const VkMemoryPropertyFlags host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  const Fl_Vk_Memory_Limits mem_limits = fl_vk_memory_limits(gpu);
  // The largest buffer that createBuffer() should accept with these flags: the smallest of the
  // largest suitable heap, the allocation limit and the buffer limit. Which of them decides varies
  // by device, so the limit+1 message is matched only up to "exceeds the ".
  const VkDeviceSize buffer_limit = std::min({fl_vk_largest_heap(mem_props, ~0u, host), mem_limits.max_allocation,
                                              mem_limits.max_buffer});
  const Upload_Target target(*this);
  const std::vector<uint8_t> pixels = pattern(32, 0);

  // Returns a call to be run later under the tripwire. The image never gets memory, so trying the
  // largest allowed dimensions costs no allocation.
  auto image = [&](VkImageType type, uint32_t w, uint32_t h, uint32_t d) {
    return [=] {
      VkImage made = createImage(device, gpu, type, w, h, d, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_TILING_OPTIMAL,
                                 VK_IMAGE_USAGE_SAMPLED_BIT);
      vkDestroyImage(device, made, nullptr);
    };
  };
  // The row at the limit is not armed to fail, so it really allocates buffer_limit bytes and
  // releases them at once.
  auto buffer = [&](VkDeviceSize size) {
    return [=] {
      VkBuffer b = VK_NULL_HANDLE;
      VkDeviceMemory m = VK_NULL_HANDLE;
      createBuffer(device, gpu, size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, host, b, m);
      vkDestroyBuffer(device, b, nullptr);
      vkFreeMemory(device, m, nullptr);
    };
  };
  // Image memory for a w x h RGBA32F image (16 bytes a texel).
  auto image_memory = [&](uint32_t w, uint32_t h) {
    return [=] {
      VkImage made = createImage(device, gpu, VK_IMAGE_TYPE_2D, w, h, 1, VK_FORMAT_R32G32B32A32_SFLOAT,
                                 VK_IMAGE_TILING_OPTIMAL, VK_IMAGE_USAGE_SAMPLED_BIT);
      // The rows that exceed the heap throw from allocateAndBindImageMemory(), skipping the code
      // after it. The destructor runs either way, so the image does not outlive the call.
      struct Guard {
        VkDevice d;
        VkImage i;
        ~Guard() { vkDestroyImage(d, i, nullptr); }
      } guard{device, made};
      vkFreeMemory(device, allocateAndBindImageMemory(device, gpu, made, 0), nullptr);
    };
  };
  // Only for sizes that must be refused: pixels holds 32 bytes, so a larger upload that got as far
  // as copying would read past its end.
  auto upload = [&](uint32_t w, uint32_t h, uint32_t d, uint16_t f1, uint16_t f2) {
    return [=, &pixels, &target] {
      uploadTextureData(device, gpu, pool, queue, target.image, w, h, d, VK_FORMAT_R8G8B8A8_UNORM, f1, f2,
                        pixels.data());
    };
  };
  const std::string one = std::to_string(l.maxImageDimension1D), two = std::to_string(l.maxImageDimension2D),
                    three = std::to_string(l.maxImageDimension3D);
  // One past each limit, as text for the expected messages.
  const std::string past1 = std::to_string(l.maxImageDimension1D + 1),
                    past2 = std::to_string(l.maxImageDimension2D + 1),
                    past3 = std::to_string(l.maxImageDimension3D + 1);
  // The most RGBA32F rows of the widest image that one heap holds.
  const uint32_t wide = l.maxImageDimension2D;
  // Bytes available divided by the bytes of one row, capped at the 2D limit that also applies to
  // the height. For a width of 16384 a row takes 16384 * 16 = 262144 bytes, so 2 GiB would hold
  // 8192 rows. The cast keeps the row size from overflowing 32 bits.
  const uint32_t rows = uint32_t(std::min<VkDeviceSize>(
      wide, std::min(fl_vk_largest_heap(mem_props, ~0u, 0), mem_limits.max_allocation) / (VkDeviceSize(wide) * 16)));
  struct Case {
    std::string name;
    std::function<void()> call;
    const char* tripwire;  // the entry point the call must not reach
    std::string message;   // "" when the size fits
  };
  // The 4 GiB rows are 16384 * 16384 * 16 = 4294967296 bytes. They expect a device that allows
  // 16384 as a 2D side but offers less than 4 GiB for one buffer or allocation, and the
  // 20000x20000 row expects a 2D limit below 20000. The 64-bit overflow rows fail on every device.
  const Case cases[] = {
    {"createImage 1D zero", image(VK_IMAGE_TYPE_1D, 0, 1, 1), "vkCreateImage", "Image size 0x1x1 is empty"},
    {"createImage 1D limit", image(VK_IMAGE_TYPE_1D, l.maxImageDimension1D, 1, 1), "", ""},
    {"createImage 1D limit+1", image(VK_IMAGE_TYPE_1D, l.maxImageDimension1D + 1, 1, 1), "vkCreateImage",
     "Image size " + past1 + "x1x1 exceeds the device's maxImageDimension1D of " + one},
    {"createImage 2D zero", image(VK_IMAGE_TYPE_2D, 4, 0, 1), "vkCreateImage", "Image size 4x0x1 is empty"},
    {"createImage 2D limit", image(VK_IMAGE_TYPE_2D, l.maxImageDimension2D, 1, 1), "", ""},
    {"createImage 2D width limit+1", image(VK_IMAGE_TYPE_2D, l.maxImageDimension2D + 1, 1, 1), "vkCreateImage",
     "Image size " + past2 + "x1x1 exceeds the device's maxImageDimension2D of " + two},
    {"createImage 2D height limit+1", image(VK_IMAGE_TYPE_2D, 1, l.maxImageDimension2D + 1, 1), "vkCreateImage",
     "Image size 1x" + past2 + "x1 exceeds the device's maxImageDimension2D of " + two},
    {"createImage 2D 20000x20000", image(VK_IMAGE_TYPE_2D, 20000, 20000, 1), "vkCreateImage",
     "Image size 20000x20000x1 exceeds the device's maxImageDimension2D of " + two},
    {"createImage 3D zero", image(VK_IMAGE_TYPE_3D, 1, 1, 0), "vkCreateImage", "Image size 1x1x0 is empty"},
    {"createImage 3D limit", image(VK_IMAGE_TYPE_3D, 1, 1, l.maxImageDimension3D), "", ""},
    {"createImage 3D limit+1", image(VK_IMAGE_TYPE_3D, 1, 1, l.maxImageDimension3D + 1), "vkCreateImage",
     "Image size 1x1x" + past3 + " exceeds the device's maxImageDimension3D of " + three},
    {"createImage without the GPU, zero",
     [&] {
       // The overload without the GPU has no device limits to compare with, so an empty size is
       // what is tried on it.
       createImage(device, VK_IMAGE_TYPE_2D, 0, 4, 1, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_TILING_OPTIMAL,
                   VK_IMAGE_USAGE_SAMPLED_BIT);
     },
     "vkCreateImage", "Image size 0x4x1 is empty"},
    {"createBuffer zero", buffer(0), "vkCreateBuffer", "Buffer size is zero"},
    {"createBuffer limit", buffer(buffer_limit), "", ""},
    {"createBuffer limit+1", buffer(buffer_limit + 1), "vkCreateBuffer",
     "Buffer of " + std::to_string(buffer_limit + 1) + " bytes exceeds the "},
    {"createBuffer of every byte", buffer(UINT64_MAX), "vkCreateBuffer",
     "Buffer of 18446744073709551615 bytes exceeds the "},
    {"image memory at the heap", image_memory(wide, rows), "", ""},
    {"image memory of 4 GiB", image_memory(16384, 16384), "vkAllocateMemory",
     "Image memory of 4294967296 bytes exceeds the "},
    {"upload zero", upload(4, 2, 0, 4, 1), "vkCreateBuffer", "Texture size is zero"},
    {"upload of 4 GiB RGBA32F", upload(16384, 16384, 1, 4, 4), "vkCreateBuffer",
     "Buffer of 4294967296 bytes exceeds the "},
    {"upload overflowing 64 bits", upload(UINT32_MAX, UINT32_MAX, 2, 1, 1), "vkCreateBuffer",
     "Texture size 4294967295x4294967295x2 of 1x1 bytes per texel overflows 64 bits"},
    {"upload overflowing in the texel size", upload(65536, 65536, 65536, 0xFFFF, 2), "vkCreateBuffer",
     "Texture size 65536x65536x65536 of 65535x2 bytes per texel overflows 64 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    intercept::reset();
    // Armed after reset(). For sizes that fit the tripwire is "", which matches no entry point, so
    // those calls go through to the driver.
    intercept::fail = c.tripwire;
    const std::string got = thrown(c.call);
    intercept::fail.clear();
    // The empty message needs its own comparison: every string starts with "", so StartsWith would
    // accept any exception here.
    if (c.message.empty())
      EXPECT_EQ(got, "");
    else
      EXPECT_THAT(got, testing::StartsWith(c.message));
  }
}

// The allocator of the window layer refuses image memory past its heap the way
// a driver would, without asking for it.
TEST_F(ResourceTest, AllocatorRefusesImageMemoryPastTheHeap) {
  VmaAllocatorCreateInfo info = {};
  info.physicalDevice = gpu;
  info.device = device;
  info.instance = instance;
  VmaAllocator allocator = VK_NULL_HANDLE;
  ASSERT_EQ(vmaCreateAllocator(&info, &allocator), VK_SUCCESS);

  VkImageCreateInfo image = {};
  image.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
  image.imageType = VK_IMAGE_TYPE_2D;
  image.format = VK_FORMAT_R32G32B32A32_SFLOAT;
  // 16384 * 16384 texels of 16 bytes. The refusal expected below needs a device whose heap is
  // smaller than that.
  image.extent = {16384, 16384, 1};  // 4 GiB
  image.mipLevels = 1;
  image.arrayLayers = 1;
  image.samples = VK_SAMPLE_COUNT_1_BIT;
  image.tiling = VK_IMAGE_TILING_OPTIMAL;
  image.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  VmaAllocationCreateInfo alloc = {};
  alloc.usage = VMA_MEMORY_USAGE_GPU_ONLY;
  VkImage made = VK_NULL_HANDLE;
  VmaAllocation allocation = VK_NULL_HANDLE;
  intercept::fail = "vkAllocateMemory";  // a tripwire: it must not be asked
  // The default fail_result is the very code expected from the refusal. A different one keeps a
  // request that reached vkAllocateMemory from looking like the allocator's own answer.
  intercept::fail_result = VK_ERROR_UNKNOWN;
  EXPECT_EQ(vmaCreateImage(allocator, &image, &alloc, &made, &allocation, nullptr), VK_ERROR_OUT_OF_DEVICE_MEMORY);
  // Disarms the tripwire so the second creation can allocate. fail_result keeps its value until
  // the next reset(), which does no harm while fail is empty.
  intercept::fail.clear();
  EXPECT_EQ(made, VK_NULL_HANDLE);
  EXPECT_EQ(allocation, VK_NULL_HANDLE);

  // 64 * 64 * 16 = 65536 bytes. The same allocator and settings must now succeed, so the refusal
  // above came from the size and left the allocator usable.
  image.extent = {64, 64, 1};
  ASSERT_EQ(vmaCreateImage(allocator, &image, &alloc, &made, &allocation, nullptr), VK_SUCCESS);
  // The image and its allocation go first, because the allocator must have no live allocations
  // when it is destroyed.
  vmaDestroyImage(allocator, made, allocation);
  vmaDestroyAllocator(allocator);
}

}  // namespace
