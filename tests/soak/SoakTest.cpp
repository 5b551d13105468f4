// Long use of windows on the real device: a window shown, resized, drawn,
// hidden and destroyed again and again, and a headless window rendered and
// captured again and again. The process's memory must not grow, and no
// Vulkan object may be left alive when the device and instance go (the
// validation layer lists every such object at their destruction).

#include "Growth.h"
#include "examples/vk_demo_window.H"
#include "tests/support/display_required.H"
#include "tests/support/window_steps.H"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Vk_Window_Driver.H>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_ASAN 1
#endif
#if defined(SOAK_ASAN)
// The sanitizer allocator's own accounts (not every compiler ships the header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_print_memory_profile(size_t top_percent, size_t max_contexts);
#endif

namespace {

using soak::kHeadlessPlan;
using soak::kWindow;
using soak::kWindowPlan;
using soak::Plan;

// The resident size moves in steps of whole arenas and pages (measured: up to
// 15 MB, once, ten copies side by side); a swapchain kept per cycle adds
// about 100 kB per cycle.
constexpr double kResidentKbPerCycle = 16;
constexpr long kResidentOneStepKb = 16 * 1024;

struct Memory {
  long resident_kb = 0;  // from /proc/self/statm
  long heap_bytes = 0;   // live heap blocks
};

Memory memory_now() {
  Memory m;
  long size = 0, resident = 0;
  if (FILE* f = fopen("/proc/self/statm", "r")) {
    if (fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    fclose(f);
  }
  m.resident_kb = resident * (sysconf(_SC_PAGESIZE) / 1024);
#if defined(SOAK_ASAN)
  // Under AddressSanitizer freed blocks sit in quarantine and the resident
  // size says little; the allocator's own count of live bytes is exact.
  m.heap_bytes = static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  m.heap_bytes = static_cast<long>(info.uordblks + info.hblkhd);
#endif
  return m;
}

// Everything written to standard output and standard error between start()
// and stop(), passed on afterwards so the test runner still sees it.
class Output_Capture {
public:
  void start() {
    fflush(stdout);
    fflush(stderr);
    file_ = tmpfile();
    if (!file_) throw std::runtime_error("tmpfile failed");
    saved_out_ = dup(1);
    saved_err_ = dup(2);
    dup2(fileno(file_), 1);
    dup2(fileno(file_), 2);
  }

  std::string stop() {
    fflush(stdout);
    fflush(stderr);
    dup2(saved_out_, 1);
    dup2(saved_err_, 2);
    close(saved_out_);
    close(saved_err_);
    std::string text;
    rewind(file_);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file_)) > 0) text.append(buffer, n);
    fclose(file_);
    file_ = nullptr;
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
    return text;
  }

private:
  FILE* file_ = nullptr;
  int saved_out_ = -1;
  int saved_err_ = -1;
};

// The objects the validation layer reports as still alive when their device
// or instance is destroyed: one line each.
int leaked_objects(const std::string& text) {
  int count = 0;
  for (size_t at = text.find("has not been destroyed"); at != std::string::npos;
       at = text.find("has not been destroyed", at + 1))
    ++count;
  return count;
}

void fatal_throws(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  throw std::runtime_error(text);
}

using vkt::pump_until;

// Memory after every measured cycle.
class Samples {
public:
  explicit Samples(Plan plan) : plan_(plan) {}

  void take(int finished) {
    if (finished <= plan_.warm_up) return;
    const Memory now = memory_now();
    heap_.push_back(now.heap_bytes);
    resident_.push_back(now.resident_kb);
  }

  void expect_flat() const {
    ASSERT_EQ(heap_.size(), size_t(plan_.measured));
    const soak::Growth heap = soak::steady_growth(heap_, kWindow, soak::kHeapOneStepBytes);
    const soak::Growth resident = soak::steady_growth(resident_, kWindow, kResidentOneStepKb);
    printf("memory over %d cycles: heap %+.0f bytes per cycle (floor %+ld, largest step %ld), floors %s\n",
           plan_.measured, heap.per_cycle, heap.rise, heap.largest_step, floors(heap_).c_str());
    printf("  resident %+.1f kB per cycle (floor %+ld, largest step %ld), floors %s\n", resident.per_cycle,
           resident.rise, resident.largest_step, floors(resident_).c_str());
    EXPECT_LE(heap.per_cycle, soak::kHeapBytesPerCycle) << "the heap grows";
#if defined(SOAK_ASAN)
    // Where the live heap was allocated, to find what grows.
    if (heap.per_cycle > soak::kHeapBytesPerCycle) __sanitizer_print_memory_profile(90, 40);
#else
    // Under AddressSanitizer freed blocks sit in quarantine and the resident
    // size says little.
    EXPECT_LE(resident.per_cycle, kResidentKbPerCycle) << "the resident size grows";
#endif
  }

private:
  // The floor at every window's start, to see where it rose.
  static std::string floors(const std::vector<long>& samples) {
    const std::vector<long> floor = soak::low_envelope(samples, kWindow);
    std::string text;
    for (size_t at = 0; at < floor.size(); at += kWindow) text += std::to_string(floor[at]) + " ";
    return text;
  }

  Plan plan_;
  std::vector<long> heap_, resident_;
};

class Offscreen_Window : public Vk_Demo_Window {
public:
  Offscreen_Window(int w, int h) : Vk_Demo_Window(w, h, "soak offscreen") { m_headless = true; }
};

class Soak : public ::testing::Test {
protected:
  void SetUp() override { Fl::fatal = fatal_throws; }
};

// One window's whole life: shown, drawn, resized larger or smaller, drawn
// again, hidden and destroyed.
void window_life(int cycle) {
  auto win = std::make_unique<Vk_Demo_Window>(160 + cycle % 4 * 16, 120, "soak");
  win->show();
  ASSERT_TRUE(pump_until([&] { return win->frames_drawn > 0; })) << "the window never drew";
  const unsigned before = win->frames_drawn;
  win->resize(win->x(), win->y(), cycle % 2 ? 120 : 240, cycle % 2 ? 90 : 180);
  win->redraw();
  ASSERT_TRUE(pump_until([&] { return win->frames_drawn > before; })) << "no frame after the resize";
  win->hide();
  Fl::check();
  win.reset();
  Fl::check();
}

// Destroys the last window, which takes the device and the instance with it,
// and returns the number of objects the validation layer found still alive.
template <typename Window>
int destroy_last(std::unique_ptr<Window>& win) {
  Output_Capture capture;
  capture.start();
  win.reset();
  const std::string output = capture.stop();
  EXPECT_EQ(Fl_Vk_Window::m_device, VK_NULL_HANDLE) << "the last window left the device alive";
  EXPECT_EQ(Fl_Vk_Window::m_instance, VK_NULL_HANDLE) << "the last window left the instance alive";
  return leaked_objects(output);
}

TEST_F(Soak, WindowShownResizedDrawnHiddenAndDestroyed) {
  const char* display = getenv("DISPLAY");
  if (!display || !*display) return vkt::no_display("no X display: set DISPLAY (the test scripts run Xvfb)");

  // Alone, each window is the last one and ends Vulkan for the process.
  for (int cycle = 0; cycle < 5; ++cycle) {
    SCOPED_TRACE("alone, cycle " + std::to_string(cycle));
    auto win = std::make_unique<Vk_Demo_Window>(160, 120, "soak alone");
    win->show();
    ASSERT_TRUE(pump_until([&] { return win->frames_drawn > 0; })) << "the window never drew";
    win->hide();
    EXPECT_EQ(destroy_last(win), 0);
  }

  // Beside a window that keeps the instance and the device, so that what one
  // window's life leaves behind adds up and shows at their destruction (a new
  // instance each time would also measure the loader opening and closing the
  // drivers).
  auto keeper = std::make_unique<Vk_Demo_Window>(64, 48, "soak keeper");
  keeper->show();
  ASSERT_TRUE(pump_until([&] { return keeper->frames_drawn > 0; })) << "the keeper never drew";
  Samples samples(kWindowPlan);
  for (int cycle = 0; cycle < kWindowPlan.warm_up + kWindowPlan.measured; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    window_life(cycle);
    if (HasFatalFailure()) return;
    samples.take(cycle + 1);
  }
  samples.expect_flat();
  keeper->hide();
  EXPECT_EQ(destroy_last(keeper), 0);
}

TEST_F(Soak, HeadlessWindowRenderedAndCaptured) {
  Samples samples(kHeadlessPlan);
  auto win = std::make_unique<Offscreen_Window>(128, 96);
  for (int cycle = 0; cycle < kHeadlessPlan.warm_up + kHeadlessPlan.measured; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    // Two sizes in turn, so the off-screen image is rebuilt every time.
    win->resize(0, 0, cycle % 2 ? 96 : 128, 96);
    win->render_offscreen();
    ASSERT_TRUE(win->pVkWindowDriver && win->pVkWindowDriver->buffers_ready());
    std::unique_ptr<Fl_RGB_Image> image(win->pVkWindowDriver->capture_vk_rectangle(0, 0, 8, 8));
    ASSERT_TRUE(image) << "no capture";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(image->data()[0]);
    // The clear colour of the demo window (0.2, 0.4, 0.6) in the corner.
    EXPECT_NEAR(p[0], 51, 1);
    EXPECT_NEAR(p[1], 102, 1);
    EXPECT_NEAR(p[2], 153, 1);
    samples.take(cycle + 1);
  }
  samples.expect_flat();
  EXPECT_EQ(destroy_last(win), 0);
}

}  // namespace
