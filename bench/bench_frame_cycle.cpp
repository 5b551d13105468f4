// The frame cycle of a window (clear and one draw per frame) against a minimal
// hand-written Vulkan loop doing the same work on the same device, with the same
// render pass and pipeline: for a presenting window on the X display and for a
// headless window. The repetitions of the four cases run interleaved; prints
// our best time per frame over the loop's, from the reported runs.
//
//   bench_frame_cycle [benchmark options]     (presenting cases need DISPLAY)

#include "examples/vk_demo_window.H"

#include "interleaved_runs.h"

#include <FL/Fl.H>
#include <FL/Fl_Vk_Window_Driver.H>
#include <benchmark/benchmark.h>

#include <vulkan/vulkan.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// X11 last: its macros must not reach the headers above.
#include <X11/Xlib.h>
#include <vulkan/vulkan_xlib.h>

namespace {

// Side in pixels of both windows, the hand-written loop's images, its viewport and its X window.
// The two sides of a ratio fill the same number of pixels because they share it.
const int kSize = 256;

// A DISPLAY that is set but empty counts as no display, so the presenting cases are skipped
// instead of failing on opening a connection.
bool have_display() {
  const char* d = getenv("DISPLAY");
  return d && *d;
}

// The flag is set during construction, so it is in place before headless_window() makes the first
// render_offscreen() call.
class Offscreen_Window : public Vk_Demo_Window {
public:
  Offscreen_Window() : Vk_Demo_Window(kSize, kSize, "bench offscreen") { m_headless = true; }
};

// ---- a minimal loop of our own, on the window's device and pipeline ----------

struct Image {
  // Plain handles with no destructor: a copy refers to the same Vulkan objects, so exactly one
  // holder may pass them to free_image().
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
};

// Bit i of the mask stands for memory type i. With bits = 6 (types 1 and 2 allowed) and
// device-local memory just in types 0 and 2, type 0 fails the mask, type 1 fails the flag, and 2
// is returned.
uint32_t memory_type(const Fl_Vk_Window& win, uint32_t bits) {
  for (uint32_t i = 0; i < win.m_memory_properties.memoryTypeCount; ++i)
    if ((bits & (1u << i)) &&
        (win.m_memory_properties.memoryTypes[i].propertyFlags & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT))
      return i;
  return 0;
}

// Makes a single-level, single-layer image with memory of its own. The image comes first because
// its size and permitted memory types can be asked for once it exists.
Image make_image(const Fl_Vk_Window& win, VkFormat format, VkImageUsageFlags usage, VkImageAspectFlags aspect) {
  VkDevice dev = win.m_vk_device;
  Image img;
  VkImageCreateInfo info = {};
  info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = format;
  info.extent = {uint32_t(kSize), uint32_t(kSize), 1};
  info.mipLevels = 1;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = usage;
  vkCreateImage(dev, &info, nullptr, &img.image);
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(dev, img.image, &req);
  VkMemoryAllocateInfo alloc = {};
  alloc.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = memory_type(win, req.memoryTypeBits);
  vkAllocateMemory(dev, &alloc, nullptr, &img.memory);
  // Vulkan wants the memory bound before a view of the image is created, so this has to stay ahead
  // of vkCreateImageView.
  vkBindImageMemory(dev, img.image, img.memory, 0);
  VkImageViewCreateInfo view = {};
  view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
  view.image = img.image;
  view.viewType = VK_IMAGE_VIEW_TYPE_2D;
  view.format = format;
  view.subresourceRange = {aspect, 0, 1, 0, 1};
  vkCreateImageView(dev, &view, nullptr, &img.view);
  return img;
}

// The GPU must be done with the image by now; both callers get here after a vkDeviceWaitIdle in
// ~Loop. The view goes before the image it refers to, and the memory goes last because the image
// is bound to it.
void free_image(VkDevice dev, Image& img) {
  vkDestroyImageView(dev, img.view, nullptr);
  vkDestroyImage(dev, img.image, nullptr);
  vkFreeMemory(dev, img.memory, nullptr);
}

// Two frames in flight, one framebuffer per target view, the window's render
// pass and pipeline: wait, (acquire), record clear + draw, submit, (present or wait).
class Loop {
public:
  // The window must already have rendered once, since its queue, render pass, depth format and
  // pipeline are borrowed here or in frame(). It is held by reference and the views are not owned,
  // so the window and the views must outlive the loop.
  Loop(const Vk_Demo_Window& win, const std::vector<VkImageView>& views) : win_(win), dev_(win.m_vk_device) {
    queue_ = win.m_queue_guard->queue;
    VkCommandPoolCreateInfo pool = {};
    pool.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // Lets frame() reset one command buffer by itself while the other frame's buffer, from the
    // same pool, may still be executing.
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = win.m_graphics_queue_family;
    vkCreateCommandPool(dev_, &pool, nullptr, &pool_);
    // One depth image serves both frames in flight. Its format is the window's because the
    // framebuffers below must be compatible with the window's render pass.
    depth_ = make_image(win, win.m_depth.format, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                        VK_IMAGE_ASPECT_DEPTH_BIT);
    for (VkImageView v : views) {
      // The order is fixed by the render pass: colour is attachment 0 and depth is attachment 1.
      // The clear values in frame() follow the same order.
      const VkImageView att[2] = {v, depth_.view};
      VkFramebufferCreateInfo fb = {};
      fb.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
      fb.renderPass = win.m_renderPass;
      fb.attachmentCount = 2;
      fb.pAttachments = att;
      fb.width = fb.height = kSize;
      fb.layers = 1;
      VkFramebuffer f;
      vkCreateFramebuffer(dev_, &fb, nullptr, &f);
      framebuffers_.push_back(f);
      // The semaphore that presentation waits on belongs to a target image, not to a frame slot.
      // No fence tells when a present has consumed it, but acquiring the same image again does.
      // With three images there are three of these and still two acquire semaphores.
      VkSemaphoreCreateInfo sem = {};
      sem.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
      VkSemaphore s;
      vkCreateSemaphore(dev_, &sem, nullptr, &s);
      rendered_.push_back(s);
    }
    for (Frame& f : frames_) {
      VkCommandBufferAllocateInfo cb = {};
      cb.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
      cb.commandPool = pool_;
      cb.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
      cb.commandBufferCount = 1;
      vkAllocateCommandBuffers(dev_, &cb, &f.cmd);
      VkFenceCreateInfo fence = {};
      fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
      // Created signalled because frame() starts by waiting: an unsignalled fence with no
      // submission behind it would block the first frame forever.
      fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
      vkCreateFence(dev_, &fence, nullptr, &f.fence);
      VkSemaphoreCreateInfo sem = {};
      sem.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
      // This one belongs to the frame slot, since the image index is not known until the acquire
      // that signals it has returned.
      vkCreateSemaphore(dev_, &sem, nullptr, &f.acquired);
    }
  }

  // Up to two frames may still be executing, so nothing can be destroyed before the device is
  // idle.
  ~Loop() {
    vkDeviceWaitIdle(dev_);
    for (Frame& f : frames_) {
      vkDestroyFence(dev_, f.fence, nullptr);
      vkDestroySemaphore(dev_, f.acquired, nullptr);
    }
    for (VkFramebuffer f : framebuffers_) vkDestroyFramebuffer(dev_, f, nullptr);
    for (VkSemaphore s : rendered_) vkDestroySemaphore(dev_, s, nullptr);
    free_image(dev_, depth_);
    // Destroying the pool also frees the command buffers of both frames, which is why they are not
    // released one by one.
    vkDestroyCommandPool(dev_, pool_, nullptr);
  }

  // One frame; with a swapchain it acquires and presents, without one it waits for the queue.
  void frame(VkSwapchainKHR swapchain) {
    // Slots alternate 0, 1, 0, 1. The third frame takes slot 0 again and waits for the first
    // frame's fence, which bounds the work in flight to two frames and makes the slot's command
    // buffer and acquire semaphore reusable.
    Frame& f = frames_[current_];
    vkWaitForFences(dev_, 1, &f.fence, VK_TRUE, UINT64_MAX);
    // Stays 0 without a swapchain, which selects the single framebuffer of the headless case.
    uint32_t index = 0;
    if (swapchain) vkAcquireNextImageKHR(dev_, swapchain, UINT64_MAX, f.acquired, VK_NULL_HANDLE, &index);
    vkResetCommandBuffer(f.cmd, 0);
    VkCommandBufferBeginInfo begin = {};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    vkBeginCommandBuffer(f.cmd, &begin);

    VkImageMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.dstAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    // The first frame moves the image out of the undefined layout; from the second frame on, old
    // and new layout are equal and no transition takes place.
    barrier.oldLayout = depth_layout_;
    barrier.newLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = depth_.image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(f.cmd, VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT, VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT,
                         0, 0, nullptr, 0, nullptr, 1, &barrier);
    depth_layout_ = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;

    // Indexed by attachment number, colour then depth. Depth is cleared to 1.0, the far end of the
    // viewport's 0 to 1 range, and alpha is fixed at 1.0 instead of being read from the window.
    VkClearValue clear[2] = {};
    clear[0].color = {{win_.m_clear_color[0], win_.m_clear_color[1], win_.m_clear_color[2], 1.0f}};
    clear[1].depthStencil = {1.0f, 0};
    VkRenderPassBeginInfo rp = {};
    rp.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    rp.renderPass = win_.m_renderPass;
    rp.framebuffer = framebuffers_[index];
    rp.renderArea = {{0, 0}, {uint32_t(kSize), uint32_t(kSize)}};
    rp.clearValueCount = 2;
    rp.pClearValues = clear;
    vkCmdBeginRenderPass(f.cmd, &rp, VK_SUBPASS_CONTENTS_INLINE);
    const VkViewport viewport = {0, 0, float(kSize), float(kSize), 0.0f, 1.0f};
    const VkRect2D scissor = {{0, 0}, {uint32_t(kSize), uint32_t(kSize)}};
    // Viewport, scissor, pipeline and push constants are recorded anew each frame, because a
    // command buffer keeps no state across a reset.
    vkCmdSetViewport(f.cmd, 0, 1, &viewport);
    vkCmdSetScissor(f.cmd, 0, 1, &scissor);
    vkCmdBindPipeline(f.cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, win_.m_pipeline);
    vkCmdPushConstants(f.cmd, win_.pipeline_layout(), VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(win_.triangle_color),
                       win_.triangle_color);
    // No vertex buffer is bound, so the window's pipeline has to be one that produces its three
    // vertices without any.
    vkCmdDraw(f.cmd, 3, 1, 0, 0);
    vkCmdEndRenderPass(f.cmd);
    vkEndCommandBuffer(f.cmd);

    // Work before colour output may start while the image is still being acquired; clearing and
    // writing the colour wait for the semaphore.
    const VkPipelineStageFlags stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submit = {};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &f.cmd;
    // Headless frames use no semaphores: nobody would signal the first one, and nobody would
    // consume the second before it was signalled again.
    if (swapchain) {
      submit.waitSemaphoreCount = 1;
      submit.pWaitSemaphores = &f.acquired;
      submit.pWaitDstStageMask = &stage;
      submit.signalSemaphoreCount = 1;
      submit.pSignalSemaphores = &rendered_[index];
    }
    // Reset after the wait above and directly before the submit that signals it again, so the next
    // wait on this slot refers to this submission.
    vkResetFences(dev_, 1, &f.fence);
    vkQueueSubmit(queue_, 1, &submit, f.fence);
    if (swapchain) {
      VkPresentInfoKHR present = {};
      present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
      present.waitSemaphoreCount = 1;
      // Holds the image back from the screen until the submission above has finished drawing it.
      present.pWaitSemaphores = &rendered_[index];
      present.swapchainCount = 1;
      present.pSwapchains = &swapchain;
      present.pImageIndices = &index;
      vkQueuePresentKHR(queue_, &present);
    } else {
      // Each headless frame completes on the GPU before the call returns, so its measured time
      // covers the rendering as well as the recording.
      vkQueueWaitIdle(queue_);
    }
    current_ = (current_ + 1) % 2;
  }

private:
  struct Frame {
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    VkSemaphore acquired = VK_NULL_HANDLE;
  };
  const Vk_Demo_Window& win_;
  VkDevice dev_;
  VkQueue queue_;
  VkCommandPool pool_ = VK_NULL_HANDLE;
  Image depth_;
  // The layout the depth image has once the commands recorded so far have run. It starts
  // undefined, as make_image() leaves the initial layout at zero.
  VkImageLayout depth_layout_ = VK_IMAGE_LAYOUT_UNDEFINED;
  std::vector<VkFramebuffer> framebuffers_;
  std::vector<VkSemaphore> rendered_;
  Frame frames_[2];
  uint32_t current_ = 0;
};

// A plain X window with a swapchain like the one the window made for itself.
class X_Target {
public:
  // Format, colour space, present mode and image count are copied from the window's driver, so the
  // window must already have its swapchain. The matching format also lets these views be used with
  // the window's render pass.
  explicit X_Target(const Vk_Demo_Window& win) : dev_(win.m_vk_device) {
    // The driver probes X extensions on this connection; what the server lacks is not news.
    previous_handler_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    display_ = XOpenDisplay(nullptr);
    // Placed at x = 300 while the measured window is requested at x = 0 with a width of 256, so
    // the requested positions do not overlap.
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 300, 0, kSize, kSize, 0, 0, 0);
    XMapWindow(display_, window_);
    // Waits until the server has handled the create and map requests, so the surface is made on a
    // window that exists there.
    XSync(display_, False);
    VkXlibSurfaceCreateInfoKHR info = {};
    info.sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR;
    info.dpy = display_;
    info.window = window_;
    vkCreateXlibSurfaceKHR(Fl_Vk_Window::m_instance, &info, nullptr, &surface_);
    VkSurfaceCapabilitiesKHR caps;
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(win.m_gpu, surface_, &caps);
    const Fl_Vk_Window_Driver* d = win.pVkWindowDriver;
    VkSwapchainCreateInfoKHR sc = {};
    sc.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    sc.surface = surface_;
    sc.minImageCount = win.m_swapchainImageCount;
    sc.imageFormat = d->m_swapchain_format;
    sc.imageColorSpace = d->m_swapchain_color_space;
    sc.imageExtent = caps.currentExtent;
    sc.imageArrayLayers = 1;
    sc.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    sc.preTransform = caps.currentTransform;
    sc.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    sc.presentMode = d->m_swapchain_present_mode;
    sc.clipped = VK_TRUE;
    vkCreateSwapchainKHR(dev_, &sc, nullptr, &swapchain_);
    uint32_t n = 0;
    // Asked for the count first, because the driver may create more images than the minimum
    // requested. Views are then stored in image order, so an acquired index also selects the right
    // framebuffer in Loop.
    vkGetSwapchainImagesKHR(dev_, swapchain_, &n, nullptr);
    std::vector<VkImage> images(n);
    vkGetSwapchainImagesKHR(dev_, swapchain_, &n, images.data());
    for (VkImage image : images) {
      VkImageViewCreateInfo view = {};
      view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
      view.image = image;
      view.viewType = VK_IMAGE_VIEW_TYPE_2D;
      view.format = d->m_swapchain_format;
      view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
      VkImageView v;
      vkCreateImageView(dev_, &view, nullptr, &v);
      views.push_back(v);
    }
  }

  // Goes backwards through the construction: views before their swapchain, swapchain before its
  // surface, surface before the X window and connection. The error handler is process-wide and is
  // put back last, so X errors during teardown are ignored too.
  ~X_Target() {
    vkDeviceWaitIdle(dev_);
    for (VkImageView v : views) vkDestroyImageView(dev_, v, nullptr);
    vkDestroySwapchainKHR(dev_, swapchain_, nullptr);
    vkDestroySurfaceKHR(Fl_Vk_Window::m_instance, surface_, nullptr);
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
    XSetErrorHandler(previous_handler_);
  }

  VkSwapchainKHR swapchain() const { return swapchain_; }
  std::vector<VkImageView> views;

private:
  VkDevice dev_;
  XErrorHandler previous_handler_ = nullptr;
  Display* display_ = nullptr;
  Window window_ = 0;
  VkSurfaceKHR surface_ = VK_NULL_HANDLE;
  VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
};

// ---- the cases -------------------------------------------------------------------

// The presenting window lives for the whole run, so both cases use one device.
Vk_Demo_Window* presenting_window() {
  // Built on the first call and returned by later ones. Events are pumped until one frame has been
  // drawn, because X_Target and Loop copy from a window that has its swapchain and pipeline.
  static Vk_Demo_Window* win = [] {
    auto* w = new Vk_Demo_Window(0, 0, kSize, kSize, "bench window");
    w->show();
    while (w->frames_drawn == 0) Fl::wait(0.01);
    return w;
  }();
  return win;
}

void BM_Window_Present(benchmark::State& state) {
  if (!have_display()) return state.SkipWithError("no display (set DISPLAY)");
  Vk_Demo_Window* win = presenting_window();
  for (auto _ : state) win->flush();
  // Runs after the timed loop has ended, so this wait is not part of the reported time.
  win->wait_device();
}

void BM_Loop_Present(benchmark::State& state) {
  if (!have_display()) return state.SkipWithError("no display (set DISPLAY)");
  Vk_Demo_Window* win = presenting_window();
  // Declared before the loop so that it is destroyed after it: the framebuffers must go before the
  // views they were made from. Setup and teardown both fall outside the timed iterations.
  X_Target target(*win);
  Loop loop(*win, target.views);
  for (auto _ : state) loop.frame(target.swapchain());
}

Offscreen_Window* headless_window() {
  static Offscreen_Window* win = [] {
    auto* w = new Offscreen_Window;
    // One frame is rendered up front so that Loop finds the device objects it borrows, and so that
    // first-time setup stays out of the measurement.
    w->render_offscreen();
    return w;
  }();
  return win;
}

void BM_Window_Headless(benchmark::State& state) {
  Offscreen_Window* win = headless_window();
  for (auto _ : state) win->render_offscreen();
}

void BM_Loop_Headless(benchmark::State& state) {
  Offscreen_Window* win = headless_window();
  Image target = make_image(*win, win->m_format, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                            VK_IMAGE_ASPECT_COLOR_BIT);
  {
    // The inner scope ends the loop, which waits for the device and drops its framebuffer, before
    // the target image is freed.
    Loop loop(*win, {target.view});
    for (auto _ : state) loop.frame(VK_NULL_HANDLE);
  }
  free_image(win->m_vk_device, target);
}

// Interleaving the repetitions keeps slow drifts of the machine out of the ratio.
const int kRepetitions = 5;
// Real time is used because waiting for the GPU or the display costs no CPU time and would
// otherwise not be counted.
BENCHMARK(BM_Window_Present)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(BM_Loop_Present)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(BM_Window_Headless)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(BM_Loop_Headless)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime()->Repetitions(kRepetitions);

// A negative best time means the case did not run, and a zero loop time is refused because it is
// the divisor. Times are in seconds: 0.00021 against 0.0002 prints as 210.0 us, 200.0 us and a
// ratio of 1.050.
void print_ratio(const bench::BestOfRuns& runs, const char* what, const char* ours, const char* loop) {
  const double a = runs.best(ours), b = runs.best(loop);
  if (a < 0.0 || b <= 0.0) {
    printf("%-20s not measured\n", what);
    return;
  }
  printf("%-20s %9.1f us/frame, loop %9.1f us/frame, ratio %.3f (goal <= 1.10)\n", what, a * 1e6, b * 1e6,
         a / b);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::initialize_interleaved(argc, argv)) return 1;
  bench::BestOfRuns runs;
  benchmark::RunSpecifiedBenchmarks(&runs);
  benchmark::Shutdown();
  printf("\nframe cycle against a hand-written loop on the same device (best of the reported repetitions):\n");
  print_ratio(runs, "presenting window", "BM_Window_Present", "BM_Loop_Present");
  print_ratio(runs, "headless window", "BM_Window_Headless", "BM_Loop_Headless");
  // The windows stay until exit; tear them down in order so Vulkan ends cleanly.
  if (runs.best("BM_Window_Present") >= 0.0) delete presenting_window();
  // Asking for a window creates it if it does not exist yet, so the check on the best time keeps a
  // case that was filtered out from building a window just to delete it.
  if (runs.best("BM_Window_Headless") >= 0.0) delete headless_window();
  return 0;
}
