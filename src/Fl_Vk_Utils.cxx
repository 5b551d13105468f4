//
// Vulkan resource routines and shader modules for vkpane.
//

#include <FL/Fl_Vk_Utils.H>
#include <FL/Fl_Vk_Debug.H>

#include "src/Fl_Vk_Limits.H"
#include "src/Fl_Vk_Staging.H"

#include <spirv-tools/libspirv.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

// --- one-off command buffers -------------------------------------------------

VkCommandBuffer beginSingleTimeCommands(VkDevice device, VkCommandPool commandPool) {
  // The result is a primary buffer already in the recording state, so the caller can record
  // commands at once. It must come back through endSingleTimeCommands with the same pool, which
  // submits and frees it. Vulkan wants a pool used by one thread at a time, and that holds from
  // here until the buffer is freed.
  VkCommandBufferAllocateInfo allocInfo = {};
  allocInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
  allocInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  allocInfo.commandPool = commandPool;
  allocInfo.commandBufferCount = 1;

  VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
  vkAllocateCommandBuffers(device, &allocInfo, &commandBuffer);

  VkCommandBufferBeginInfo beginInfo = {};
  beginInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  // One submission is all this buffer gets: endSingleTimeCommands frees it right after, so the
  // driver may skip whatever it would keep for a resubmission.
  beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(commandBuffer, &beginInfo);
  return commandBuffer;
}

// Second half of the pair begun by beginSingleTimeCommands. It blocks until the work is done, so
// resources used by the recorded commands may be released as soon as it returns. The fence goes
// along with the submission for callers that want a signal as well; the wait here does not depend
// on it.
void endSingleTimeCommands(VkCommandBuffer commandBuffer, VkDevice device,
                           VkCommandPool commandPool, VkQueue queue, VkFence fence) {
  vkEndCommandBuffer(commandBuffer);

  VkSubmitInfo submitInfo = {};
  submitInfo.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  submitInfo.commandBufferCount = 1;
  submitInfo.pCommandBuffers = &commandBuffer;
  vkQueueSubmit(queue, 1, &submitInfo, fence);
  // Waits for everything on the queue, not just this submission, so a call in the middle of a
  // frame also stalls on work queued earlier. The wait has to precede the free below, because a
  // command buffer may not be freed while it is still pending.
  vkQueueWaitIdle(queue);

  vkFreeCommandBuffers(device, commandPool, 1, &commandBuffer);
}

// --- layout transitions ------------------------------------------------------

void set_image_layout(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspectMask,
                      VkImageLayout old_image_layout, VkImageLayout new_image_layout,
                      VkAccessFlags srcAccessMask, VkPipelineStageFlags src_stages,
                      VkAccessFlags dstAccessMask, VkPipelineStageFlags dest_stages) {
  VkImageMemoryBarrier barrier = {};
  barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
  barrier.srcAccessMask = srcAccessMask;
  barrier.dstAccessMask = dstAccessMask;
  barrier.oldLayout = old_image_layout;
  barrier.newLayout = new_image_layout;
  // Equal family indices mean that no queue family ownership transfer takes place, whichever
  // family the queue belongs to. The barrier only orders access and changes the layout.
  barrier.srcQueueFamilyIndex = 0;
  barrier.dstQueueFamilyIndex = 0;
  barrier.image = image;
  barrier.subresourceRange.aspectMask = aspectMask;
  // Covers the base mip level and the first array layer, which is the whole of an image from
  // createImage. An image with more levels or layers would keep its old layout in the rest.
  barrier.subresourceRange.baseMipLevel = 0;
  barrier.subresourceRange.levelCount = 1;
  barrier.subresourceRange.baseArrayLayer = 0;
  barrier.subresourceRange.layerCount = 1;

  vkCmdPipelineBarrier(cmd, src_stages, dest_stages, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

// Looks up the access masks and pipeline stages for a layout change and records nothing itself;
// transitionImageLayout feeds the answer to set_image_layout. An upload typically uses two rows:
// undefined to transfer destination before the copy, then transfer destination to shader read
// after it.
Fl_Vk_Layout_Transition vk_layout_transition(VkImageLayout oldLayout, VkImageLayout newLayout) {
  struct Row {
    VkImageLayout from, to;
    Fl_Vk_Layout_Transition t;
  };
  // Rows that start from the undefined layout have a source access of 0 and the top-of-pipe stage:
  // the old contents are discarded, so there is no earlier write to wait for. Shader reads are
  // tied to the fragment stage; an image sampled in a vertex or compute shader is not covered by
  // these rows and needs its masks passed to set_image_layout directly.
  static const Row rows[] = {
    {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
     {0, VK_ACCESS_TRANSFER_WRITE_BIT,
      VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT}},
    {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
     {VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT,
      VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT}},
    {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
     {VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT,
      VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT}},
    {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
     {VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT,
      VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT}},
    {VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
     {VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
      VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT}},
    {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
     {0, VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
      VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT}},
    {VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
     {VK_ACCESS_SHADER_READ_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
      VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT}},
  };
  // Direction matters: a pair matches only as listed. Transfer source to color attachment has a
  // row, for example, while transfer source to shader read has none and falls through to the full
  // barrier.
  for (const Row& row : rows)
    if (row.from == oldLayout && row.to == newLayout) return row.t;

  // Any other pair: a full barrier.  Empty masks here would leave earlier
  // writes unavailable to whatever comes next.
  return {VK_ACCESS_MEMORY_WRITE_BIT, VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT,
          VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT};
}

// For color images only, as the aspect is fixed; a depth image has to go through set_image_layout
// with its own aspect. The command buffer must be recording, and oldLayout must be the layout the
// image is really in, or undefined when its contents may be lost.
void transitionImageLayout(VkCommandBuffer cmd, VkImage image, VkImageLayout oldLayout,
                           VkImageLayout newLayout) {
  const Fl_Vk_Layout_Transition t = vk_layout_transition(oldLayout, newLayout);
  set_image_layout(cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, oldLayout, newLayout,
                   t.srcAccessMask, t.srcStage, t.dstAccessMask, t.dstStage);
}

// --- images, views, samplers -------------------------------------------------

uint32_t vk_format_texel_size(VkFormat format) {
  // Runs of the format enumeration that share one texel size.
  struct Run {
    VkFormat first, last;
    uint32_t bytes;
  };
  // Relies on Vulkan numbering related formats consecutively. VK_FORMAT_B8G8R8A8_SRGB is not named
  // here, but it lies between R8G8B8A8_UNORM and A2B10G10R10_SINT_PACK32 and so yields 4. The last
  // row stands apart because those two formats have values far beyond the core range.
  static const Run runs[] = {
    {VK_FORMAT_R4G4_UNORM_PACK8, VK_FORMAT_R4G4_UNORM_PACK8, 1},
    {VK_FORMAT_R4G4B4A4_UNORM_PACK16, VK_FORMAT_A1R5G5B5_UNORM_PACK16, 2},
    {VK_FORMAT_R8_UNORM, VK_FORMAT_R8_SRGB, 1},
    {VK_FORMAT_R8G8_UNORM, VK_FORMAT_R8G8_SRGB, 2},
    {VK_FORMAT_R8G8B8_UNORM, VK_FORMAT_B8G8R8_SRGB, 3},
    {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_A2B10G10R10_SINT_PACK32, 4},
    {VK_FORMAT_R16_UNORM, VK_FORMAT_R16_SFLOAT, 2},
    {VK_FORMAT_R16G16_UNORM, VK_FORMAT_R16G16_SFLOAT, 4},
    {VK_FORMAT_R16G16B16_UNORM, VK_FORMAT_R16G16B16_SFLOAT, 6},
    {VK_FORMAT_R16G16B16A16_UNORM, VK_FORMAT_R16G16B16A16_SFLOAT, 8},
    {VK_FORMAT_R32_UINT, VK_FORMAT_R32_SFLOAT, 4},
    {VK_FORMAT_R32G32_UINT, VK_FORMAT_R32G32_SFLOAT, 8},
    {VK_FORMAT_R32G32B32_UINT, VK_FORMAT_R32G32B32_SFLOAT, 12},
    {VK_FORMAT_R32G32B32A32_UINT, VK_FORMAT_R32G32B32A32_SFLOAT, 16},
    {VK_FORMAT_R64_UINT, VK_FORMAT_R64_SFLOAT, 8},
    {VK_FORMAT_R64G64_UINT, VK_FORMAT_R64G64_SFLOAT, 16},
    {VK_FORMAT_R64G64B64_UINT, VK_FORMAT_R64G64B64_SFLOAT, 24},
    {VK_FORMAT_R64G64B64A64_UINT, VK_FORMAT_R64G64B64A64_SFLOAT, 32},
    {VK_FORMAT_B10G11R11_UFLOAT_PACK32, VK_FORMAT_E5B9G9R9_UFLOAT_PACK32, 4},
    {VK_FORMAT_A4R4G4B4_UNORM_PACK16, VK_FORMAT_A4B4G4R4_UNORM_PACK16, 2},
  };
  for (const Run& r : runs)
    if (format >= r.first && format <= r.last) return r.bytes;
  // Zero means no single texel size is known, as for depth and block-compressed formats. Callers
  // must test for it before multiplying or dividing by the result.
  return 0;
}

// The caller owns the view and must destroy it before the image. The view type follows the image
// type, and anything other than 1D or 2D is viewed as 3D.
VkImageView createImageView(VkDevice device, VkImage image, VkFormat format,
                            VkImageType imageType) {
  VkImageViewCreateInfo viewInfo = {};
  viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
  viewInfo.image = image;
  switch (imageType) {
    case VK_IMAGE_TYPE_1D: viewInfo.viewType = VK_IMAGE_VIEW_TYPE_1D; break;
    case VK_IMAGE_TYPE_2D: viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D; break;
    default: viewInfo.viewType = VK_IMAGE_VIEW_TYPE_3D; break;
  }
  viewInfo.format = format;
  viewInfo.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                         VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};
  // Color aspect, one level, one layer: the same range that set_image_layout and
  // vk_color_copy_region work on, so the view shows exactly what an upload fills.
  viewInfo.subresourceRange.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
  viewInfo.subresourceRange.baseMipLevel = 0;
  viewInfo.subresourceRange.levelCount = 1;
  viewInfo.subresourceRange.baseArrayLayer = 0;
  viewInfo.subresourceRange.layerCount = 1;

  VkImageView imageView = VK_NULL_HANDLE;
  if (vkCreateImageView(device, &viewInfo, nullptr, &imageView) != VK_SUCCESS)
    throw std::runtime_error("Failed to create image view");
  return imageView;
}

// Throws the problem, when there is one, as the routine's error.
static void refuse(const std::string& problem) {
  // An empty text counts as acceptance, which lets callers pass the result of a check straight in.
  if (!problem.empty()) throw std::runtime_error(problem);
}

static VkPhysicalDeviceLimits no_dimension_limits() {
  VkPhysicalDeviceLimits limits = {};
  limits.maxImageDimension1D = limits.maxImageDimension2D = limits.maxImageDimension3D = UINT32_MAX;
  return limits;
}

// Makes the image without memory. It cannot be used until allocateAndBindImageMemory has bound
// some, and the caller owns both. Oversized extents are refused with a readable message before
// Vulkan is asked, since passing them on would be invalid use rather than a reliable error code.
VkImage createImage(VkDevice device, VkPhysicalDevice physicalDevice, VkImageType imageType, uint32_t width,
                    uint32_t height, uint32_t depth, VkFormat format, VkImageTiling tiling,
                    VkImageUsageFlags usage) {
  VkPhysicalDeviceLimits limits = no_dimension_limits();
  if (physicalDevice) {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(physicalDevice, &props);
    limits = props.limits;
  }
  refuse(fl_vk_image_size_problem(imageType, {width, height, depth}, limits));

  VkImageCreateInfo imageInfo = {};
  imageInfo.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
  imageInfo.imageType = imageType;
  imageInfo.format = format;
  imageInfo.extent = {width, height, depth};
  imageInfo.mipLevels = 1;
  imageInfo.arrayLayers = 1;
  imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
  imageInfo.tiling = tiling;
  imageInfo.usage = usage;
  imageInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  // The image starts with undefined contents, so its first transition must name the undefined
  // layout as the old one. transitionImageLayout has rows from there to transfer destination and
  // to color attachment.
  imageInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;

  VkImage image = VK_NULL_HANDLE;
  if (vkCreateImage(device, &imageInfo, nullptr, &image) != VK_SUCCESS)
    throw std::runtime_error("Failed to create image");
  return image;
}

VkImage createImage(VkDevice device, VkImageType imageType, uint32_t width, uint32_t height,
                    uint32_t depth, VkFormat format, VkImageTiling tiling,
                    VkImageUsageFlags usage) {
  // The null physical device selects no_dimension_limits, so this overload does not compare the
  // extent with what the device supports. Callers that have the physical device get the stricter
  // check from the other one.
  return createImage(device, VK_NULL_HANDLE, imageType, width, height, depth, format, tiling, usage);
}

VkSampler createSampler(VkDevice device, VkFilter magFilter, VkFilter minFilter,
                        VkSamplerAddressMode addressModeU, VkSamplerAddressMode addressModeV,
                        VkSamplerAddressMode addressModeW) {
  VkSamplerCreateInfo samplerInfo = {};
  samplerInfo.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
  samplerInfo.magFilter = magFilter;
  samplerInfo.minFilter = minFilter;
  samplerInfo.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
  samplerInfo.addressModeU = addressModeU;
  samplerInfo.addressModeV = addressModeV;
  samplerInfo.addressModeW = addressModeW;
  samplerInfo.mipLodBias = 0.0f;
  samplerInfo.anisotropyEnable = VK_FALSE;
  samplerInfo.maxAnisotropy = 1.0f;
  samplerInfo.compareEnable = VK_FALSE;
  samplerInfo.compareOp = VK_COMPARE_OP_NEVER;
  // With both ends of the level range at 0, sampling stays on the base level, the only one
  // createImage makes. The linear mipmap mode above therefore has nothing to blend.
  samplerInfo.minLod = 0.0f;
  samplerInfo.maxLod = 0.0f;
  samplerInfo.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
  samplerInfo.unnormalizedCoordinates = VK_FALSE;

  VkSampler sampler = VK_NULL_HANDLE;
  if (vkCreateSampler(device, &samplerInfo, nullptr, &sampler) != VK_SUCCESS)
    throw std::runtime_error("Failed to create sampler");
  return sampler;
}

// Describes a copy between a buffer and the base level of a color image, with the data starting at
// the first byte of the buffer.
VkBufferImageCopy vk_color_copy_region(VkOffset3D offset, VkExtent3D extent) {
  VkBufferImageCopy region = {};
  region.bufferOffset = 0;
  // Zero row length and image height mean tightly packed data, taken from the extent. A region 256
  // texels wide with 4-byte texels has rows of 1024 bytes, with no padding between rows or slices.
  region.bufferRowLength = 0;
  region.bufferImageHeight = 0;
  region.imageSubresource.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
  region.imageSubresource.mipLevel = 0;
  region.imageSubresource.baseArrayLayer = 0;
  region.imageSubresource.layerCount = 1;
  region.imageOffset = offset;
  region.imageExtent = extent;
  return region;
}

// --- memory ------------------------------------------------------------------

uint32_t vk_find_memory_type(const VkPhysicalDeviceMemoryProperties& props,
                             uint32_t typeBits, VkMemoryPropertyFlags required) {
  // Bits past memoryTypeCount name no type of this device, whatever the mask says.
  const uint32_t count = props.memoryTypeCount < VK_MAX_MEMORY_TYPES
                             ? props.memoryTypeCount : VK_MAX_MEMORY_TYPES;
  // The lowest fitting index wins, which is what Vulkan's ordering of memory types is meant for.
  // Say typeBits is 0b1010 and host visible is required: types 0 and 2 are skipped, and type 3 is
  // returned if type 1 lacks the flag and type 3 has it.
  for (uint32_t i = 0; i < count; ++i) {
    // Comparing with the whole mask demands every required flag; a plain non-zero test would
    // accept a type that is host visible but not coherent. With no flags required, the first type
    // allowed by typeBits is taken.
    if ((typeBits & (1u << i)) &&
        (props.memoryTypes[i].propertyFlags & required) == required)
      return i;
  }
  // Cannot be mistaken for an index, as there are at most 32 types.
  return UINT32_MAX;
}

static VkPhysicalDeviceMemoryProperties memory_properties(VkPhysicalDevice gpu) {
  VkPhysicalDeviceMemoryProperties props = {};
  vkGetPhysicalDeviceMemoryProperties(gpu, &props);
  return props;
}

// Reports failure by its return value and leaves *typeIndex untouched then, for callers that can
// fall back to other flags. findMemoryType does the same search but throws.
bool memory_type_from_properties(VkPhysicalDevice gpu, uint32_t typeBits,
                                 VkFlags requirements_mask, uint32_t* typeIndex) {
  const uint32_t i = vk_find_memory_type(memory_properties(gpu), typeBits, requirements_mask);
  if (i == UINT32_MAX) return false;
  *typeIndex = i;
  return true;
}

uint32_t findMemoryType(VkPhysicalDevice physicalDevice, uint32_t typeFilter,
                        VkMemoryPropertyFlags properties) {
  const uint32_t i = vk_find_memory_type(memory_properties(physicalDevice), typeFilter,
                                         properties);
  if (i == UINT32_MAX) throw std::runtime_error("failed to find suitable memory type!");
  return i;
}

// Memory for an object with these requirements, of a type with every required
// flag (findMemoryType throws when there is none: a staging buffer that is not
// host visible, say, would make the caller's mapping or copy fail later,
// silently). A size past the type's heap or the device's allocation limit is
// refused before Vulkan sees it; `what` names the object in that message.
// Throws `failure` when the allocation itself fails.
static VkDeviceMemory allocate_memory(VkDevice device, VkPhysicalDevice physicalDevice,
                                      const VkMemoryRequirements& requirements,
                                      VkMemoryPropertyFlags properties, const char* what,
                                      const char* failure) {
  VkMemoryAllocateInfo allocInfo = {};
  allocInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  allocInfo.allocationSize = requirements.size;
  allocInfo.memoryTypeIndex =
      findMemoryType(physicalDevice, requirements.memoryTypeBits, properties);
  // The mask holds just the chosen type, so the size is compared with the heap that will really
  // serve it. Type 3, for example, gives the mask 8.
  const VkDeviceSize heap =
      fl_vk_largest_heap(memory_properties(physicalDevice), 1u << allocInfo.memoryTypeIndex, 0);
  // Checks the size Vulkan asked for, which alignment and padding can make larger than the size of
  // the object's data.
  refuse(fl_vk_allocation_problem(what, requirements.size, heap, fl_vk_memory_limits(physicalDevice)));

  VkDeviceMemory memory = VK_NULL_HANDLE;
  if (vkAllocateMemory(device, &allocInfo, nullptr, &memory) != VK_SUCCESS)
    throw std::runtime_error(failure);
  return memory;
}

// The image stays the caller's on every path, also when this throws; only the memory made here is
// cleaned up. On success the caller frees the returned memory, after destroying the image.
VkDeviceMemory allocateAndBindImageMemory(VkDevice device, VkPhysicalDevice physicalDevice,
                                          VkImage image, VkMemoryPropertyFlags properties) {
  VkMemoryRequirements memRequirements;
  vkGetImageMemoryRequirements(device, image, &memRequirements);
  VkDeviceMemory imageMemory = allocate_memory(device, physicalDevice, memRequirements, properties,
                                               "Image memory", "Failed to allocate image memory");

  // Memory that is not bound is of no use to the caller, who never receives it.
  if (vkBindImageMemory(device, image, imageMemory, 0) != VK_SUCCESS) {
    vkFreeMemory(device, imageMemory, nullptr);
    throw std::runtime_error("Failed to bind image memory");
  }
  return imageMemory;
}

// Hands out its results through the references as it goes. If allocation or binding throws, buffer
// already holds a live handle, and after a failed bind bufferMemory does too, so the caller must
// release them. Start both as null handles and keep them in an owner, as uploadTextureData does
// with Fl_Vk_Staging.
void createBuffer(VkDevice device, VkPhysicalDevice physicalDevice, VkDeviceSize size,
                  VkBufferUsageFlags usage, VkMemoryPropertyFlags properties,
                  VkBuffer& buffer, VkDeviceMemory& bufferMemory) {
  // A buffer of no bytes is not valid, and some drivers hand out no memory for
  // it; one no heap of a fitting type can hold is refused before it is made.
  // Without such a type, findMemoryType reports it below.
  VkDeviceSize heap = fl_vk_largest_heap(memory_properties(physicalDevice), ~0u, properties);
  // A zero heap means no type has these properties. Lifting the bound keeps the size check from
  // blaming the size, so that the missing type is what gets reported.
  if (heap == 0) heap = UINT64_MAX;
  refuse(fl_vk_buffer_size_problem(size, heap, fl_vk_memory_limits(physicalDevice)));

  VkBufferCreateInfo bufferInfo = {};
  bufferInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  bufferInfo.size = size;
  bufferInfo.usage = usage;
  bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (vkCreateBuffer(device, &bufferInfo, nullptr, &buffer) != VK_SUCCESS) {
    // After a failed creation the handle's value is not to be relied on; null tells the caller's
    // cleanup that there is nothing to destroy.
    buffer = VK_NULL_HANDLE;
    throw std::runtime_error("Failed to create buffer");
  }

  VkMemoryRequirements memRequirements;
  // Asked of the buffer itself, because its size may be rounded up and only some memory types may
  // suit its usage.
  vkGetBufferMemoryRequirements(device, buffer, &memRequirements);
  bufferMemory = allocate_memory(device, physicalDevice, memRequirements, properties, "Buffer",
                                 "Failed to allocate buffer memory");

  if (vkBindBufferMemory(device, buffer, bufferMemory, 0) != VK_SUCCESS)
    throw std::runtime_error("Failed to bind buffer memory");
}

// --- upload ------------------------------------------------------------------

void uploadTextureData(VkDevice device, VkPhysicalDevice physicalDevice,
                       VkCommandPool commandPool, VkQueue queue, VkImage image,
                       uint32_t width, uint32_t height, uint32_t depth, VkFormat /*format*/,
                       uint16_t size_of_format, uint16_t componentSize, const void* pixels) {
  if (width == 0 || height == 0 || depth == 0 || size_of_format == 0 || componentSize == 0)
    throw std::runtime_error("Texture size is zero");
  // Total bytes to move, in 64 bits: a 256x256x1 texture at 4x1 bytes per texel takes 262144. The
  // pixels pointer must supply that many bytes, tightly packed, since the memcpy below reads them
  // all.
  VkDeviceSize imageSize = 0;
  if (!fl_vk_texel_bytes(width, height, depth, size_of_format, componentSize, imageSize))
    throw std::runtime_error(fl_vk_limit_text("Texture size %ux%ux%u of %ux%u bytes per texel overflows 64 bits",
                                              width, height, depth, unsigned(size_of_format),
                                              unsigned(componentSize)));

  Fl_Vk_Staging staging(device);  // freed however this returns
  // Host visible so that it can be mapped, and host coherent so that the memcpy needs no explicit
  // flush before the device reads it.
  createBuffer(device, physicalDevice, imageSize, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
               VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
               staging.buffer, staging.memory);

  void* data = nullptr;
  VkResult result = vkMapMemory(device, staging.memory, 0, imageSize, 0, &data);
  vk_check_result(result, __FILE__, __LINE__);
  if (result == VK_SUCCESS) {
    std::memcpy(data, pixels, size_t(imageSize));
    // The mapping is no longer needed once the bytes are written; coherent writes made before the
    // submission are visible to the copy.
    vkUnmapMemory(device, staging.memory);

    VkCommandBuffer cmd = beginSingleTimeCommands(device, commandPool);
    const VkBufferImageCopy region = vk_color_copy_region({0, 0, 0}, {width, height, depth});
    // No layout change is recorded here. The image must already be in the transfer destination
    // layout when this runs, and the caller moves it on afterwards, for instance to shader read
    // with transitionImageLayout.
    vkCmdCopyBufferToImage(cmd, staging.buffer, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                           &region);
    // Blocks until the copy is complete. The staging buffer is destroyed when this function
    // returns, which is allowed only because the device has finished reading it.
    endSingleTimeCommands(cmd, device, commandPool, queue);
  }
  // Without a mapping there is nothing worth transferring: the image keeps its contents.
}

// --- shaders -----------------------------------------------------------------

namespace {

// The first word of a module in this machine's byte order. One written in the opposite order would
// read as 0x03022307 and be refused.
const uint32_t kSpirvMagic = 0x07230203u;

// The validator's context, kept per thread: validating with it is read-only, but
// nothing promises that one context may serve two threads at once.
struct Kept_Spirv_Context {
  const spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_2);
  Kept_Spirv_Context() = default;
  ~Kept_Spirv_Context() { spvContextDestroy(context); }
  // A copy would hold the same context pointer, and both destructors would then destroy it.
  Kept_Spirv_Context(const Kept_Spirv_Context&) = delete;
  Kept_Spirv_Context& operator=(const Kept_Spirv_Context&) = delete;
};

// Made on a thread's first call and destroyed when that thread ends, so the pointer must not be
// kept or passed to another thread. It can be null if the context could not be created, which
// vk_is_spirv checks.
spv_context thread_spirv_context() {
  thread_local Kept_Spirv_Context kept;
  return kept.context;
}

} // namespace

// The size is in bytes: 20 bytes are five words, while 22 are refused as no whole number of words.
// The null and zero-size tests come before code[0] is read, so empty input is rejected without
// touching memory.
bool vk_is_spirv(const uint32_t* code, size_t size) {
  // The validator reads either byte order, the driver only this machine's.
  if (code == nullptr || size % sizeof(uint32_t) != 0 || size == 0 || code[0] != kSpirvMagic)
    return false;
  const spv_context context = thread_spirv_context();
  // No context means no validation, and that counts as a refusal. The null argument asks for no
  // diagnostic, so the caller learns only yes or no.
  return context &&
         spvValidateBinary(context, code, size / sizeof(uint32_t), nullptr) == SPV_SUCCESS;
}

// Unlike the create routines above, this reports failure by returning a null handle and does not
// throw, so callers must test the result. The code is needed only during the call; the caller owns
// the module.
VkShaderModule create_shader_module(VkDevice device, const uint32_t* code, size_t size) {
  // Drivers need not check the code, and some crash on a bad module: refuse it here.
  VkResult result = VK_ERROR_INVALID_SHADER_NV;
  VkShaderModule module = VK_NULL_HANDLE;
  if (vk_is_spirv(code, size)) {
    VkShaderModuleCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    createInfo.codeSize = size;
    createInfo.pCode = code;
    result = vkCreateShaderModule(device, &createInfo, nullptr, &module);
  }
  // Both kinds of failure end here. Code refused by vk_is_spirv never reaches the driver and
  // prints the preset value, -1000012000; any other number came from vkCreateShaderModule.
  if (result != VK_SUCCESS) {
    std::fprintf(stderr, "Shader module creation failed: %d\n", int(result));
    std::fflush(stderr);
    return VK_NULL_HANDLE;
  }
  return module;
}

VkShaderModule create_shader_module(VkDevice device, const std::vector<uint32_t>& words) {
  // Converts the word count to the byte count the other overload expects, so 5 words become 20. An
  // empty vector gives size 0 and is refused there.
  return create_shader_module(device, words.data(), words.size() * sizeof(uint32_t));
}
