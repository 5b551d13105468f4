//
// Swapchain, depth image and framebuffers of Fl_Vk_Window_Driver.
//

#include "src/Fl_Vk_Swapchain_Rules.H"

#include <FL/Fl_Vk_Debug.H>
#include <FL/Fl_Vk_Window.H>
#include <FL/Fl_Vk_Window_Driver.H>

#include <vulkan/vk_enum_string_helper.h>

#include <algorithm>
#include <cstdio>

// ---- rules -----------------------------------------------------------------

VkExtent2D fl_vk_swapchain_extent(const VkSurfaceCapabilitiesKHR& caps, uint32_t pixel_w, uint32_t pixel_h) {
  // A width of 0xFFFFFFFF means the surface takes its size from the swapchain, so the window's own
  // pixel size is used, held within the surface's bounds. Any other value is the size to use as it
  // is, including 0x0 for a minimised window.
  if (caps.currentExtent.width != 0xFFFFFFFFu) return caps.currentExtent;
  auto clamp = [](uint32_t v, uint32_t lo, uint32_t hi) { return v < lo ? lo : std::min(v, hi); };
  return {clamp(pixel_w, caps.minImageExtent.width, caps.maxImageExtent.width),
          clamp(pixel_h, caps.minImageExtent.height, caps.maxImageExtent.height)};
}

// Rounds each side down to a multiple of the buffer scale, but not below one scale unit, then caps
// it. At scale 2, 801x601 becomes 800x600 and a side of 1 becomes 2. Scales below 2 change
// nothing.
VkExtent2D fl_vk_scaled_extent(VkExtent2D extent, int scale, VkExtent2D max_extent) {
  if (scale < 2) return extent;
  const uint32_t s = static_cast<uint32_t>(scale);
  auto fit = [s](uint32_t v, uint32_t hi) {
    v = v < s ? s : v - v % s;
    return std::min(v, hi);
  };
  return {fit(extent.width, max_extent.width), fit(extent.height, max_extent.height)};
}

VkExtent2D fl_vk_surface_size(const VkSurfaceCapabilitiesKHR& caps, uint32_t pixel_w, uint32_t pixel_h, int scale) {
  const VkExtent2D extent = fl_vk_swapchain_extent(caps, pixel_w, pixel_h);
  // Zero has to be caught before scaling: at scale 2 the rounding would lift 0 to 2, and a window
  // with nothing to show would seem to have a drawable size.
  if (extent.width == 0 || extent.height == 0) return extent;
  return fl_vk_scaled_extent(extent, scale, caps.maxImageExtent);
}

// The image, the framebuffer and the optional depth image share one size, so the smallest bound
// decides for each side. An entry of UINT32_MAX from format_max_extent() drops out of the minimum.
VkExtent2D fl_vk_drawable_extent(const Fl_Vk_Size_Limits& limits) {
  VkExtent2D most = {std::min({limits.max_image_dimension_2d, limits.max_framebuffer_width, limits.color_max.width}),
                     std::min({limits.max_image_dimension_2d, limits.max_framebuffer_height, limits.color_max.height})};
  // depth_max is left at zero when no depth image is wanted; reading it then would shrink the
  // result to nothing.
  if (limits.depth) {
    most.width = std::min(most.width, limits.depth_max.width);
    most.height = std::min(most.height, limits.depth_max.height);
  }
  return most;
}

// Zero on either side is tested first and reported as no size. The bounds are inclusive: with a
// limit of 16384, a width of 16384 fits and 16385 is too large.
Fl_Vk_Size_Wait fl_vk_size_wait(VkExtent2D extent, const Fl_Vk_Size_Limits& limits) {
  if (extent.width == 0 || extent.height == 0) return FL_VK_SIZE_NONE;
  const VkExtent2D most = fl_vk_drawable_extent(limits);
  if (extent.width > most.width || extent.height > most.height) return FL_VK_SIZE_TOO_LARGE;
  return FL_VK_SIZE_FITS;
}

// Interval 0 asks for mailbox, which does not hold the program to the refresh rate; any other
// interval asks for FIFO. An empty list also ends at FIFO.
VkPresentModeKHR fl_vk_present_mode(int swap_interval, const std::vector<VkPresentModeKHR>& offered) {
  const VkPresentModeKHR wanted = swap_interval == 0 ? VK_PRESENT_MODE_MAILBOX_KHR : VK_PRESENT_MODE_FIFO_KHR;
  if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) return wanted;
  return VK_PRESENT_MODE_FIFO_KHR;  // every surface offers it
}

// Aims for at least three images, with one above the minimum for mailbox. A minimum of 3 gives 4
// in mailbox mode and 3 in FIFO.
uint32_t fl_vk_swapchain_image_count(const VkSurfaceCapabilitiesKHR& caps, VkPresentModeKHR mode) {
  uint32_t count = caps.minImageCount + (mode == VK_PRESENT_MODE_MAILBOX_KHR ? 1 : 0);
  count = std::max(count, 3u);
  // A maximum of 0 means no upper limit, so it must not enter the min(). The cap comes last and
  // overrides the wish for three: with a maximum of 2 the result is 2.
  if (caps.maxImageCount != 0) count = std::min(count, caps.maxImageCount);
  return count;
}

VkCompositeAlphaFlagBitsKHR fl_vk_composite_alpha(VkCompositeAlphaFlagsKHR supported) {
  // Order of preference: an opaque window first, then leaving the blending to the window system,
  // then the two modes that blend by the image's alpha.
  const VkCompositeAlphaFlagBitsKHR order[] = {
      VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR,
      VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR, VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR};
  for (VkCompositeAlphaFlagBitsKHR bit : order)
    if (supported & bit) return bit;
  return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}

// 0x30 is the union of the two bits, 16 for depth and 32 for stencil, that
// fl_vk_depth_format_candidates() reads. The two functions must agree, as prepare() takes a true
// result without a depth view for a failure.
bool fl_vk_mode_wants_depth(int mode) { return (mode & 0x30) != 0; }

// Candidates come in order of preference. A stencil-only mode starts with the pure stencil format
// and accepts combined ones after it; a mode with neither bit yields an empty list.
std::vector<VkFormat> fl_vk_depth_format_candidates(int mode) {
  const bool depth = (mode & 16) != 0, stencil = (mode & 32) != 0;
  if (depth && stencil)
    return {VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT, VK_FORMAT_D16_UNORM_S8_UINT};
  if (stencil)
    return {VK_FORMAT_S8_UINT, VK_FORMAT_D16_UNORM_S8_UINT, VK_FORMAT_D24_UNORM_S8_UINT,
            VK_FORMAT_D32_SFLOAT_S8_UINT};
  if (depth) return {VK_FORMAT_D16_UNORM, VK_FORMAT_D32_SFLOAT, VK_FORMAT_X8_D24_UNORM_PACK32};
  return {};
}

// The device test is passed in, which keeps this rule free of Vulkan calls. VK_FORMAT_UNDEFINED
// stands both for a mode that wants no depth and for a device that supports none of the
// candidates.
VkFormat fl_vk_choose_depth_format(int mode, const std::function<bool(VkFormat)>& can_attach) {
  for (VkFormat f : fl_vk_depth_format_candidates(mode))
    if (can_attach(f)) return f;
  return VK_FORMAT_UNDEFINED;
}

// The view made in prepare_depth() may name only aspects its format has: D24_UNORM_S8_UINT gives
// depth and stencil, D16_UNORM depth alone.
VkImageAspectFlags fl_vk_depth_aspect(VkFormat format) {
  switch (format) {
    case VK_FORMAT_S8_UINT:
      return VK_IMAGE_ASPECT_STENCIL_BIT;
    case VK_FORMAT_D16_UNORM_S8_UINT:
    case VK_FORMAT_D24_UNORM_S8_UINT:
    case VK_FORMAT_D32_SFLOAT_S8_UINT:
      return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    default:
      return VK_IMAGE_ASPECT_DEPTH_BIT;
  }
}

// ---- records -----------------------------------------------------------------

void Fl_Vk_SwapchainBuffer::destroy(VkDevice& device, VmaAllocator allocator) {
  // Goes from user to used: the framebuffer refers to the view, and the view to the image. Each
  // handle is nulled once destroyed, so a second call does nothing.
  if (framebuffer) {
    vkDestroyFramebuffer(device, framebuffer, nullptr);
    framebuffer = VK_NULL_HANDLE;
  }
  if (view) {
    vkDestroyImageView(device, view, nullptr);
    view = VK_NULL_HANDLE;
  }
  if (semaphore) {
    vkDestroySemaphore(device, semaphore, nullptr);
    semaphore = VK_NULL_HANDLE;
  }
  if (allocation) {  // an off-screen image; swapchain images belong to the swapchain
    vmaDestroyImage(allocator, image, allocation);
    allocation = VK_NULL_HANDLE;
  }
  // A swapchain image is just forgotten here. Its record has no allocation, so the allocator goes
  // unused and callers with swapchain images may pass a null one.
  image = VK_NULL_HANDLE;
  width = 0;
  height = 0;
}

// The view goes before the image it refers to. The nulled view is also what prepare() looks at to
// learn whether a later prepare_depth() succeeded.
void Fl_Vk_Depth::destroy(VkDevice& device, VmaAllocator allocator) {
  if (view) {
    vkDestroyImageView(device, view, nullptr);
    view = VK_NULL_HANDLE;
  }
  if (image || allocation) {
    vmaDestroyImage(allocator, image, allocation);
    image = VK_NULL_HANDLE;
    allocation = VK_NULL_HANDLE;
  }
}

// ---- the driver's operations -------------------------------------------------

namespace {

// Forgets the swapchain description, as when there is no swapchain.
void clear_description(Fl_Vk_Window_Driver* d) {
  // The undefined format is the mark that matters most: prepare_buffers() will not keep a
  // swapchain while it is set, whatever the other fields say.
  d->m_swapchain_width = 0;
  d->m_swapchain_height = 0;
  d->m_swapchain_format = VK_FORMAT_UNDEFINED;
  d->m_swapchain_color_space = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  d->m_swapchain_present_mode = VK_PRESENT_MODE_FIFO_KHR;
}

// The device must have finished with these objects. Emptying the list also makes buffers_ready()
// false for a headless window.
void destroy_buffers(Fl_Vk_Window* win, VmaAllocator allocator) {
  for (Fl_Vk_SwapchainBuffer& b : win->m_buffers) b.destroy(win->m_vk_device, allocator);
  win->m_buffers.clear();
}

// Used both to ask for the largest image size and to create the swapchain, so the limit is the one
// for the usage really requested.
const VkImageUsageFlags kSwapchainUsage =
    VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;

// Tests optimal tiling because prepare_depth() creates its image that way.
bool can_attach_depth(VkPhysicalDevice gpu, VkFormat format) {
  VkFormatProperties props{};
  vkGetPhysicalDeviceFormatProperties(gpu, format, &props);
  return (props.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) != 0;
}

// The format prepare_depth() takes for the window's mode.
VkFormat depth_format(const Fl_Vk_Window* win) {
  VkPhysicalDevice gpu = win->m_gpu;
  return fl_vk_choose_depth_format(win->m_mode, [gpu](VkFormat f) { return can_attach_depth(gpu, f); });
}

// The largest 2D image of the format for the usage. A format that makes no such
// image sets no bound here: its creation reports that.
VkExtent2D format_max_extent(VkPhysicalDevice gpu, VkFormat format, VkImageUsageFlags usage) {
  VkImageFormatProperties props{};
  if (format == VK_FORMAT_UNDEFINED ||
      vkGetPhysicalDeviceImageFormatProperties(gpu, format, VK_IMAGE_TYPE_2D, VK_IMAGE_TILING_OPTIMAL, usage, 0,
                                               &props) != VK_SUCCESS)
    return {UINT32_MAX, UINT32_MAX};
  return {props.maxExtent.width, props.maxExtent.height};
}

// Reads m_format and m_mode, so the surface format has to be chosen first. The depth limit is
// taken from the same depth_format() that prepare_depth() uses, which keeps the size check and the
// later image in step.
Fl_Vk_Size_Limits size_limits(const Fl_Vk_Window* win) {
  const VkPhysicalDeviceLimits& device = win->m_gpu_props.limits;
  Fl_Vk_Size_Limits limits{};
  limits.max_image_dimension_2d = device.maxImageDimension2D;
  limits.max_framebuffer_width = device.maxFramebufferWidth;
  limits.max_framebuffer_height = device.maxFramebufferHeight;
  limits.color_max = format_max_extent(win->m_gpu, win->m_format, kSwapchainUsage);
  limits.depth = fl_vk_mode_wants_depth(win->m_mode);
  if (limits.depth)
    limits.depth_max = format_max_extent(win->m_gpu, depth_format(win), VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT);
  return limits;
}

// Every path that finds no size to draw at comes here. While the window waits,
// its rebuild stays pending and is marked postponed, so that flush() asks for no
// redraws: the resize or expose that brings a drawable size draws again. A size
// beyond the device's limits is reported once for each stretch of not fitting.
bool wait_for_size(Fl_Vk_Window_Driver* driver, VkExtent2D extent) {
  Fl_Vk_Window* win = driver->pWindow;
  const Fl_Vk_Size_Limits limits = size_limits(win);
  const Fl_Vk_Size_Wait wait = fl_vk_size_wait(extent, limits);
  // Set anew on each call, so the postponed mark also goes away here as soon as the size fits.
  win->m_swapchain_postponed = wait != FL_VK_SIZE_FITS;
  if (wait == FL_VK_SIZE_FITS) {
    // Re-arms the message. A zero size does not pass here, so a window that is too large, then
    // minimised, then too large again is reported once.
    driver->m_too_large_reported = false;
    return false;
  }
  // Nothing was rebuilt, so the request has to stay set or the window would keep its outdated
  // swapchain once it has a usable size.
  win->m_swapchain_needs_recreation = true;
  if (wait == FL_VK_SIZE_TOO_LARGE && !driver->m_too_large_reported) {
    const VkExtent2D most = fl_vk_drawable_extent(limits);
    fprintf(stderr, "%s Window size %ux%u is beyond the device's limit of %ux%u: not drawing until it fits\n",
            win->log_label(), extent.width, extent.height, most.width, most.height);
    driver->m_too_large_reported = true;
  }
  return true;
}

// Shared by waits_for_size() and prepare_buffers(), so both judge the same scaled extent and
// cannot disagree about waiting.
VkExtent2D surface_size(Fl_Vk_Window_Driver* driver, const VkSurfaceCapabilitiesKHR& caps) {
  const Fl_Vk_Window* win = driver->pWindow;
  return fl_vk_surface_size(caps, static_cast<uint32_t>(win->pixel_w()), static_cast<uint32_t>(win->pixel_h()),
                            driver->get_surface_buffer_scale());
}

}  // namespace

// More than a query: for a window with a surface it updates the postponed and pending marks
// through wait_for_size() and may print the size message. Headless windows have no surface to wait
// for.
bool Fl_Vk_Window_Driver::waits_for_size() {
  Fl_Vk_Window* win = pWindow;
  if (!win || is_headless() || !win->m_surface) return false;
  VkSurfaceCapabilitiesKHR caps{};
  // A failed query is the rebuild's to report.
  if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(win->m_gpu, win->m_surface, &caps) != VK_SUCCESS) return false;
  return wait_for_size(this, surface_size(this, caps));
}

// A headless window has no swapchain, so its single image record is the sign of success. An
// on-screen one counts as ready while it holds a swapchain, including an old one kept during a
// wait.
bool Fl_Vk_Window_Driver::buffers_ready() const {
  if (!pWindow) return false;
  if (is_headless()) return !pWindow->m_buffers.empty();
  return pWindow->m_swapchain != VK_NULL_HANDLE;
}

// The order is fixed by what each step reads: the images settle m_pixel_w and m_pixel_h, the depth
// image takes that size, and the framebuffers need the render pass and both kinds of view.
void Fl_Vk_Window_Driver::prepare() {
  Fl_Vk_Window* win = pWindow;
  resize(1, win->pixel_w(), win->pixel_h());

  if (is_headless())
    prepare_offscreen_buffers();
  else
    prepare_buffers();
  // Without images there is nothing to size a depth image or framebuffers by.
  if (!buffers_ready() || win->m_buffers.empty()) return;

  prepare_depth();
  if (fl_vk_mode_wants_depth(win->m_mode) && !win->m_depth.view) {
    // Framebuffers and barriers need the depth view: fail the whole preparation.
    destroy_buffers(win, Fl_Vk_Window::m_allocator);
    // The views in the buffer records were released just before, as they refer to images the
    // swapchain owns. With the swapchain and the list gone, buffers_ready() reports the failure.
    if (win->m_swapchain) {
      vkDestroySwapchainKHR(win->m_vk_device, win->m_swapchain, nullptr);
      win->m_swapchain = VK_NULL_HANDLE;
    }
    clear_description(this);
    return;
  }

  win->prepare_render_pass();
  prepare_framebuffers();
}

void Fl_Vk_Window_Driver::prepare_framebuffers() {
  Fl_Vk_Window* win = pWindow;
  const bool depth = fl_vk_mode_wants_depth(win->m_mode);
  for (Fl_Vk_SwapchainBuffer& b : win->m_buffers) {
    // Colour is attachment 0 and depth attachment 1. Without depth the count below is 1, and the
    // second entry is not read.
    const VkImageView attachments[2] = {b.view, win->m_depth.view};
    VkFramebufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    info.renderPass = win->m_renderPass;
    info.attachmentCount = depth ? 2 : 1;
    info.pAttachments = attachments;
    // Every attachment must be at least this large, which holds because prepare_buffers() and
    // prepare_depth() work with the same m_pixel_w and m_pixel_h.
    info.width = static_cast<uint32_t>(win->m_pixel_w);
    info.height = static_cast<uint32_t>(win->m_pixel_h);
    info.layers = 1;
    if (b.framebuffer) {  // a kept swapchain: its framebuffer belongs to the previous render pass
      vkDestroyFramebuffer(win->m_vk_device, b.framebuffer, nullptr);
      b.framebuffer = VK_NULL_HANDLE;
    }
    vk_check_result(vkCreateFramebuffer(win->m_vk_device, &info, nullptr, &b.framebuffer), __FILE__, __LINE__);
  }
}

void Fl_Vk_Window_Driver::prepare_buffers() {
  Fl_Vk_Window* win = pWindow;
  // The old handle is set aside and the member nulled, so each way out has to either put the old
  // swapchain back or destroy it. Leaving the member null tells buffers_ready() that the
  // preparation failed.
  VkSwapchainKHR old = win->m_swapchain;
  win->m_swapchain = VK_NULL_HANDLE;

  VkSurfaceCapabilitiesKHR caps{};
  VkResult r = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(win->m_gpu, win->m_surface, &caps);
  if (r != VK_SUCCESS) {
    fprintf(stderr, "vkGetPhysicalDeviceSurfaceCapabilitiesKHR failed: %s\n", string_VkResult(r));
    // The surface is gone: release the old swapchain rather than lose it.
    destroy_buffers(win, VK_NULL_HANDLE);
    if (old) vkDestroySwapchainKHR(win->m_vk_device, old, nullptr);
    clear_description(this);
    return;
  }

  const VkExtent2D extent = surface_size(this, caps);
  if (wait_for_size(this, extent)) {  // the old swapchain stays until there is a size to draw
    win->m_swapchain = old;
    return;
  }
  // Stored only once the size is known to be drawable; during a wait the fields go on describing
  // the old images.
  win->m_pixel_w = static_cast<int>(extent.width);
  win->m_pixel_h = static_cast<int>(extent.height);

  uint32_t mode_count = 0;
  vk_check_result(vkGetPhysicalDeviceSurfacePresentModesKHR(win->m_gpu, win->m_surface, &mode_count, nullptr),
                  __FILE__, __LINE__);
  std::vector<VkPresentModeKHR> modes(mode_count);
  if (mode_count > 0)
    vk_check_result(
        vkGetPhysicalDeviceSurfacePresentModesKHR(win->m_gpu, win->m_surface, &mode_count, modes.data()),
        __FILE__, __LINE__);
  // Drops entries the second call did not fill, so that a zeroed slot is not taken for an offered
  // mode.
  modes.resize(mode_count);
  const VkPresentModeKHR present_mode = fl_vk_present_mode(swap_interval(), modes);

  // The old swapchain is kept only if size, format, colour space and present mode all match the
  // recorded description and its buffer records still exist. A window going from 800x600 to
  // 801x600 fails the width test and gets a new one.
  if (old && !win->m_buffers.empty() && m_swapchain_format != VK_FORMAT_UNDEFINED &&
      extent.width == m_swapchain_width && extent.height == m_swapchain_height &&
      win->m_format == m_swapchain_format && win->m_color_space == m_swapchain_color_space &&
      present_mode == m_swapchain_present_mode) {
    win->m_swapchain = old;  // nothing changed: keep swapchain, records and framebuffers
    return;
  }

  VkSwapchainCreateInfoKHR info{};

  info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
  info.surface = win->m_surface;
  // This is a request for a minimum. The driver may create more images, so the real number is
  // asked for after creation.
  info.minImageCount = fl_vk_swapchain_image_count(caps, present_mode);
  info.imageFormat = win->m_format;
  info.imageColorSpace = win->m_color_space;
  info.imageExtent = extent;
  info.imageArrayLayers = 1;
  info.imageUsage = kSwapchainUsage;
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  // Passing the current transform back means the presentation engine has no rotation of its own to
  // apply.
  info.preTransform = caps.currentTransform;
  info.compositeAlpha = fl_vk_composite_alpha(caps.supportedCompositeAlpha);
  info.presentMode = present_mode;
  info.clipped = VK_TRUE;
  // Lets the driver reuse resources of the swapchain being replaced. Ownership stays here, so the
  // old handle must still be destroyed.
  info.oldSwapchain = old;

  // The old views must go before the old swapchain whose images they refer to. The new values are
  // already copied into info, so clearing the description does not affect the creation.
  destroy_buffers(win, VK_NULL_HANDLE);
  clear_description(this);

  r = vkCreateSwapchainKHR(win->m_vk_device, &info, nullptr, &win->m_swapchain);
  // Destroyed after the creation call, which still needs it as oldSwapchain, and on failure too: a
  // swapchain passed that way is retired whether or not the new one is created.
  if (old) vkDestroySwapchainKHR(win->m_vk_device, old, nullptr);
  if (r != VK_SUCCESS || !win->m_swapchain) {
    fprintf(stderr, "vkCreateSwapchainKHR failed: %s\n", string_VkResult(r));
    win->m_swapchain = VK_NULL_HANDLE;
    return;
  }
  // Recorded only after success, because the next call compares against these fields to decide
  // whether this swapchain can stay.
  m_swapchain_width = extent.width;
  m_swapchain_height = extent.height;
  m_swapchain_format = win->m_format;
  m_swapchain_color_space = win->m_color_space;
  m_swapchain_present_mode = present_mode;

  uint32_t count = 0;
  vk_check_result(vkGetSwapchainImagesKHR(win->m_vk_device, win->m_swapchain, &count, nullptr), __FILE__,
                  __LINE__);
  std::vector<VkImage> images(count);
  if (count > 0)
    vk_check_result(vkGetSwapchainImagesKHR(win->m_vk_device, win->m_swapchain, &count, images.data()),
                    __FILE__, __LINE__);
  images.resize(count);
  // The list was emptied by destroy_buffers(), so every record starts fresh, without a handle left
  // from the previous swapchain.
  win->m_buffers.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    Fl_Vk_SwapchainBuffer& b = win->m_buffers[i];
    VkSemaphoreCreateInfo sem{};
    sem.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    vk_check_result(vkCreateSemaphore(win->m_vk_device, &sem, nullptr, &b.semaphore), __FILE__, __LINE__);
    VkImageViewCreateInfo view{};
    view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    view.image = images[i];
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = win->m_format;
    view.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                       VK_COMPONENT_SWIZZLE_IDENTITY};
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vk_check_result(vkCreateImageView(win->m_vk_device, &view, nullptr, &b.view), __FILE__, __LINE__);
    // The allocation field stays unset, which is how Fl_Vk_SwapchainBuffer::destroy() knows that
    // this image is not its own to free.
    b.image = images[i];
    b.width = extent.width;
    b.height = extent.height;
  }
}

void Fl_Vk_Window_Driver::prepare_depth() {
  Fl_Vk_Window* win = pWindow;
  if (!fl_vk_mode_wants_depth(win->m_mode)) return;
  win->m_depth.destroy(win->m_vk_device, Fl_Vk_Window::m_allocator);  // never leak an earlier one

  const VkFormat format = depth_format(win);
  // Stored before the check, so that m_depth does not go on naming an earlier format when none is
  // supported.
  win->m_depth.format = format;
  // Failure is signalled by leaving m_depth.view null, here and after a failed image creation
  // below; prepare() then takes down the colour buffers as well.
  if (format == VK_FORMAT_UNDEFINED) {
    fprintf(stderr, "vmaCreateImage (depth) failed: %s\n", string_VkResult(VK_ERROR_FORMAT_NOT_SUPPORTED));
    return;
  }

  VkImageCreateInfo image{};

  image.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
  image.imageType = VK_IMAGE_TYPE_2D;
  image.format = format;
  // The size comes from the fields set by the buffer step, not from the window, since the surface
  // may have imposed another extent.
  image.extent = {static_cast<uint32_t>(win->m_pixel_w), static_cast<uint32_t>(win->m_pixel_h), 1};
  image.mipLevels = 1;
  image.arrayLayers = 1;
  image.samples = VK_SAMPLE_COUNT_1_BIT;
  image.tiling = VK_IMAGE_TILING_OPTIMAL;
  image.usage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
  image.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  image.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  VmaAllocationCreateInfo alloc{};
  // Gives the image a memory block of its own instead of a share of a larger one.
  alloc.flags = VMA_ALLOCATION_CREATE_DEDICATED_MEMORY_BIT;
  alloc.usage = VMA_MEMORY_USAGE_GPU_ONLY;
  const VkResult r =
      vmaCreateImage(Fl_Vk_Window::m_allocator, &image, &alloc, &win->m_depth.image, &win->m_depth.allocation, nullptr);
  if (r != VK_SUCCESS) {
    fprintf(stderr, "vmaCreateImage (depth) failed: %s\n", string_VkResult(r));
    // Nulled so that a later destroy() does not hand the allocator an image that was not created.
    win->m_depth.image = VK_NULL_HANDLE;
    win->m_depth.allocation = VK_NULL_HANDLE;
    return;
  }

  VkImageViewCreateInfo view{};

  view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
  view.image = win->m_depth.image;
  view.viewType = VK_IMAGE_VIEW_TYPE_2D;
  view.format = format;
  view.subresourceRange = {fl_vk_depth_aspect(format), 0, 1, 0, 1};
  vk_check_result(vkCreateImageView(win->m_vk_device, &view, nullptr, &win->m_depth.view), __FILE__, __LINE__);
  // A new image has no defined contents or layout. The tracked layout must return to the image's
  // initialLayout, or the next barrier would start from the layout of the image just destroyed.
  win->m_depth_layout = VK_IMAGE_LAYOUT_UNDEFINED;
}

void Fl_Vk_Window_Driver::destroy_resources() {
  Fl_Vk_Window* win = pWindow;
  // Each destroy call below needs the device, so without one nothing is touched.
  if (!win || !win->m_vk_device) {
    fprintf(stderr, "destroy_resources: Invalid device\n");
    return;
  }
  win->destroy_common_resources();
  // Here the real allocator is required: a headless window's record owns its image. The records
  // also have to go before the swapchain, since their views refer to its images.
  destroy_buffers(win, Fl_Vk_Window::m_allocator);
  win->m_depth.destroy(win->m_vk_device, Fl_Vk_Window::m_allocator);
  if (win->m_swapchain) {
    vkDestroySwapchainKHR(win->m_vk_device, win->m_swapchain, nullptr);
    win->m_swapchain = VK_NULL_HANDLE;
  }
  // With the description cleared, a later prepare_buffers() cannot take the destroyed swapchain
  // for one worth keeping.
  clear_description(this);
}

// A surface must outlive the swapchains made from it, so destroy_resources() has to come first.
// The handle is nulled, which makes a repeated call harmless and has waits_for_size() return
// false.
void Fl_Vk_Window_Driver::destroy_surface() {
  Fl_Vk_Window* win = pWindow;
  if (!win || !Fl_Vk_Window::m_instance || !win->m_surface) return;
  vkDestroySurfaceKHR(Fl_Vk_Window::m_instance, win->m_surface, nullptr);
  win->m_surface = VK_NULL_HANDLE;
}
