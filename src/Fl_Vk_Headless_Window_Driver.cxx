//
// Fl_Vk_Headless_Window_Driver: renders a window off screen and reads it back.
//

#include <FL/Fl_Vk_Headless_Window_Driver.H>

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Vk_Utils.H>
#include <FL/Fl_Vk_Window.H>

#include "src/Fl_Vk_Staging.H"

#include <vulkan/vk_enum_string_helper.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

Fl_Vk_Headless_Window_Driver::Fl_Vk_Headless_Window_Driver(Fl_Vk_Window* window)
    : Fl_Vk_Window_Driver(window) {}

Fl_Vk_Headless_Window_Driver::~Fl_Vk_Headless_Window_Driver() {}

bool Fl_Vk_Headless_Window_Driver::is_headless() const { return true; }

bool fl_vk_capture_rect_inside(int x, int y, int w, int h, uint32_t image_w, uint32_t image_h) {
  if (w <= 0 || h <= 0 || x < 0 || y < 0) return false;
  return int64_t(x) + w <= int64_t(image_w) && int64_t(y) + h <= int64_t(image_h);
}

void fl_vk_pack_rgb(const uint8_t* texels, size_t count, uint32_t texel_size, uint8_t* rgb) {
  size_t i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (texel_size == 4) {
    // Four texels into twelve bytes with two loads and two stores: the capture
    // spends most of its time here.
    for (; i + 4 <= count; i += 4, texels += 16, rgb += 12) {
      uint64_t a, b;
      std::memcpy(&a, texels, 8);
      std::memcpy(&b, texels + 8, 8);
      const uint64_t lo = (a & 0xFFFFFFull) | ((a >> 8) & 0xFFFFFF000000ull) | (b << 48);
      const uint32_t hi = uint32_t((b >> 16) & 0xFFu) | uint32_t((b >> 24) & 0xFFFFFF00u);
      std::memcpy(rgb, &lo, 8);
      std::memcpy(rgb + 8, &hi, 4);
    }
  }
#endif
  for (; i < count; ++i, texels += texel_size, rgb += 3) {
    rgb[0] = texels[0];
    rgb[1] = texels[1];
    rgb[2] = texels[2];
  }
}

// Large captures touch tens of megabytes of fresh memory: ask for huge pages,
// which cuts the page faults that otherwise dominate the read-back.
static void prefer_huge_pages(void* p, size_t bytes) {
#ifdef MADV_HUGEPAGE
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (uintptr_t(p) + page - 1) & ~(page - 1);
  const uintptr_t end = (uintptr_t(p) + bytes) & ~(page - 1);
  if (end > begin + (uintptr_t(2) << 20))
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
#else
  (void)p;
  (void)bytes;
#endif
}

// Reads the rectangle of the current off-screen image back as 8-bit RGB: the
// first three bytes of every texel, whatever the format, unconverted.
Fl_RGB_Image* Fl_Vk_Headless_Window_Driver::capture_vk_rectangle(int x, int y, int w, int h) {
  Fl_Vk_Window* win = pWindow;
  if (w <= 0 || h <= 0 || !win || win->m_current_buffer >= win->m_buffers.size()) return nullptr;
  const Fl_Vk_SwapchainBuffer& target = win->m_buffers[win->m_current_buffer];
  // Outside the image the copy would read memory that is not the image's.
  if (!fl_vk_capture_rect_inside(x, y, w, h, target.width, target.height)) return nullptr;
  // The staging buffer holds whole texels of the format the image was made
  // with: the window's own may have been chosen anew since (it is used from the
  // next frame on).
  const uint32_t texel_size = vk_format_texel_size(m_swapchain_format);
  if (texel_size < 3) return nullptr;

  const VkDeviceSize size = VkDeviceSize(w) * VkDeviceSize(h) * texel_size;
  VkDevice device = win->m_vk_device;
  Fl_Vk_Queue_Guard* guard = Fl_Vk_Window::m_queue;

  Fl_Vk_Staging staging_buffer(device);  // freed however this returns
  createBuffer(device, m_physical_device, size, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
               VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
               staging_buffer.buffer, staging_buffer.memory);
  VkBuffer staging = staging_buffer.buffer;
  VkDeviceMemory memory = staging_buffer.memory;

  void* data = nullptr;
  const VkResult result = vkMapMemory(device, memory, 0, size, 0, &data);
  if (result != VK_SUCCESS) {
    fprintf(stderr, "capture_vk_rectangle: vkMapMemory failed: %s\n", string_VkResult(result));
    return nullptr;
  }
  // Mapped before the copy, so the copy already writes into huge pages.
  prefer_huge_pages(data, size_t(size));

  VkCommandBuffer cmd = beginSingleTimeCommands(device, win->m_cmd_pool);
  const VkBufferImageCopy region = vk_color_copy_region({x, y, 0}, {uint32_t(w), uint32_t(h), 1});
  vkCmdCopyImageToBuffer(cmd, target.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, staging, 1,
                         &region);
  // The host reads the copy once the queue is idle.
  VkBufferMemoryBarrier to_host = {};
  to_host.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
  to_host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  to_host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
  to_host.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  to_host.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  to_host.buffer = staging;
  to_host.offset = 0;
  to_host.size = VK_WHOLE_SIZE;
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0,
                       nullptr, 1, &to_host, 0, nullptr);
  {
    std::lock_guard<std::mutex> lock(guard->mutex);
    endSingleTimeCommands(cmd, device, win->m_cmd_pool, guard->queue);
  }

  const size_t count = size_t(w) * size_t(h);
  std::unique_ptr<uchar[]> pixels(new uchar[count * 3]);
  prefer_huge_pages(pixels.get(), count * 3);
  fl_vk_pack_rgb(static_cast<const uint8_t*>(data), count, texel_size, pixels.get());
  vkUnmapMemory(device, memory);

  Fl_RGB_Image* image = new Fl_RGB_Image(pixels.get(), w, h, 3, 0);
  pixels.release();
  image->alloc_array = 1;
  return image;
}

std::vector<const char*> Fl_Vk_Headless_Window_Driver::get_instance_extensions() { return {}; }

void Fl_Vk_Headless_Window_Driver::create_surface() {}

bool Fl_Vk_Headless_Window_Driver::has_hdr_monitor() { return false; }
