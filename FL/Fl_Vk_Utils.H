//
// Vulkan resource routines and run-time shader compilation for vkpane.
//
// Stateless helpers: every handle comes in as an argument and every object
// made here is returned to the caller, who owns and destroys it.  Memory
// comes straight from vkAllocateMemory, not from the window's allocator.
//
// Routines that fail throw std::runtime_error with a short message.
// A caller passing the shared graphics queue must hold its queue guard.
//

#ifndef Fl_Vk_Utils_H
#define Fl_Vk_Utils_H

#include <vulkan/vulkan.h>
#include <shaderc/shaderc.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --- one-off command buffers -------------------------------------------------

VkCommandBuffer beginSingleTimeCommands(VkDevice device, VkCommandPool commandPool);

// Submits, waits for the queue to be idle and frees the command buffer.
void endSingleTimeCommands(VkCommandBuffer commandBuffer, VkDevice device,
                           VkCommandPool commandPool, VkQueue queue,
                           VkFence fence = VK_NULL_HANDLE);

// --- layout transitions ------------------------------------------------------

void set_image_layout(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspectMask,
                      VkImageLayout old_image_layout, VkImageLayout new_image_layout,
                      VkAccessFlags srcAccessMask, VkPipelineStageFlags src_stages,
                      VkAccessFlags dstAccessMask, VkPipelineStageFlags dest_stages);

void transitionImageLayout(VkCommandBuffer cmd, VkImage image, VkImageLayout oldLayout,
                           VkImageLayout newLayout);

// The access masks and stages transitionImageLayout records for a pair of layouts.
struct Fl_Vk_Layout_Transition {
  VkAccessFlags srcAccessMask;
  VkAccessFlags dstAccessMask;
  VkPipelineStageFlags srcStage;
  VkPipelineStageFlags dstStage;
};

Fl_Vk_Layout_Transition vk_layout_transition(VkImageLayout oldLayout, VkImageLayout newLayout);

// --- images, views, samplers, buffers ----------------------------------------

// Bytes per texel of an uncompressed colour format; 0 for any other format.
uint32_t vk_format_texel_size(VkFormat format);

VkImageView createImageView(VkDevice device, VkImage image, VkFormat format,
                            VkImageType imageType);

// One mip level, one layer. A side 0, or a side the type lacks (height and
// depth of a 1D image, depth of a 2D one) other than 1, throws a message naming
// the size before any Vulkan call. Given the physical device, so does a side
// past its maxImageDimension1D/2D/3D for the type; the device alone does not
// tell its limits.
VkImage createImage(VkDevice device, VkPhysicalDevice physicalDevice, VkImageType imageType,
                    uint32_t width, uint32_t height, uint32_t depth, VkFormat format,
                    VkImageTiling tiling, VkImageUsageFlags usage);
VkImage createImage(VkDevice device, VkImageType imageType, uint32_t width, uint32_t height,
                    uint32_t depth, VkFormat format, VkImageTiling tiling,
                    VkImageUsageFlags usage);

bool memory_type_from_properties(VkPhysicalDevice gpu, uint32_t typeBits,
                                 VkFlags requirements_mask, uint32_t* typeIndex);

// The lowest memory type of the mask with every required flag; UINT32_MAX if none.
uint32_t vk_find_memory_type(const VkPhysicalDeviceMemoryProperties& props,
                             uint32_t typeBits, VkMemoryPropertyFlags required);

// Memory larger than the heap of its type or the device's maxMemoryAllocationSize
// throws a message naming the size before it is asked for.
VkDeviceMemory allocateAndBindImageMemory(VkDevice device, VkPhysicalDevice physicalDevice,
                                          VkImage image, VkMemoryPropertyFlags properties);

uint32_t findMemoryType(VkPhysicalDevice physicalDevice, uint32_t typeFilter,
                        VkMemoryPropertyFlags properties);

// A size of 0, or past the device's maxBufferSize, maxMemoryAllocationSize or
// the largest heap of a memory type with the required flags, throws a message
// naming the size before any Vulkan call. On a later failure the buffer made
// so far is left in `buffer` for the caller to destroy.
void createBuffer(VkDevice device, VkPhysicalDevice physicalDevice, VkDeviceSize size,
                  VkBufferUsageFlags usage, VkMemoryPropertyFlags properties,
                  VkBuffer& buffer, VkDeviceMemory& bufferMemory);

VkSampler createSampler(VkDevice device, VkFilter magFilter, VkFilter minFilter,
                        VkSamplerAddressMode addressModeU, VkSamplerAddressMode addressModeV,
                        VkSamplerAddressMode addressModeW);

// A copy between a box of an image's colour layer (mip level 0, layer 0) and a
// buffer that holds its texels tightly packed from offset 0.
VkBufferImageCopy vk_color_copy_region(VkOffset3D offset, VkExtent3D extent);

// Copies width x height x depth texels of size_of_format * componentSize bytes
// each into an image that is already in TRANSFER_DST_OPTIMAL layout. Any of them
// 0, or a byte count past 64 bits, throws before any Vulkan call; the staging
// buffer is checked as createBuffer checks it, and freed on every path.
void uploadTextureData(VkDevice device, VkPhysicalDevice physicalDevice,
                       VkCommandPool commandPool, VkQueue queue, VkImage image,
                       uint32_t width, uint32_t height, uint32_t depth, VkFormat format,
                       uint16_t size_of_format, uint16_t componentSize, const void* pixels);

// --- shaders -----------------------------------------------------------------

// GLSL to SPIR-V for Vulkan 1.2, entry point "main", always run through the
// performance passes.  Throws on a compilation error.
std::vector<uint32_t> compile_glsl_to_spirv(const std::string& source,
                                            shaderc_shader_kind kind,
                                            const std::string& name, bool optimize);

// The performance passes; the input unchanged when they fail.
std::vector<uint32_t> optimize_spirv(const std::vector<uint32_t>& words);

// A null handle, after a message on stderr, when the code is not a valid module
// (vk_is_spirv) or the driver refuses it.
VkShaderModule create_shader_module(VkDevice device, const std::vector<uint32_t>& words);
VkShaderModule create_shader_module(VkDevice device, const uint32_t* code, size_t size);

// Whether code of size bytes is a SPIR-V module for Vulkan 1.2: whole words in
// this machine's byte order that the SPIR-V validator accepts.
bool vk_is_spirv(const uint32_t* code, size_t size);

#endif // Fl_Vk_Utils_H
