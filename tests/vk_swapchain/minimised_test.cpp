// Windows that wait for a size they can draw: a surface without a size (a
// minimised window, injected), a surface that lets the window choose and allows
// no size (injected), and a window beyond the device's limits (real). While one
// waits: no frame, no acquisition, no invalid call, no redraw loop, and a message
// only for the size beyond the limits, once. The event loop is stepped a fixed
// number of times and the flushes and early wake-ups are counted. Then the size
// comes back and the window draws again.

#include "window_fixture.h"

#include <chrono>

namespace {

// The window's flush() calls: a redraw loop flushes at every event-loop step.
class Counting_Window : public Vk_Demo_Window {
public:
  unsigned flushes = 0;
  using Vk_Demo_Window::Vk_Demo_Window;
  void flush() override {
    ++flushes;
    Vk_Demo_Window::flush();
  }
};

const int kIdleSteps = 20;
// Of kIdleSteps, what an idle window may still see: the events of its own resize.
// A redraw loop flushes at every step and wakes every wait.
const int kIdleAllowance = 5;

struct Idle {
  int flushes;  // flush() calls during the steps
  int woken;    // waits that returned before half of their 50 ms
};

// Load only makes a wait last longer, never return sooner, so an idle window
// cannot be counted as woken however busy the machine is.
Idle step_idle(Counting_Window& win) {
  const unsigned flushes = win.flushes;
  int woken = 0;
  for (int i = 0; i < kIdleSteps; ++i) {
    const auto start = std::chrono::steady_clock::now();
    Fl::wait(0.05);
    if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(25)) ++woken;
  }
  return {int(win.flushes - flushes), woken};
}

void expect_idle(const Idle& idle) {
  printf("while waiting: %d flushes, %d early wake-ups in %d steps\n", idle.flushes, idle.woken, kIdleSteps);
  EXPECT_LE(idle.flushes, kIdleAllowance) << "flushes in " << kIdleSteps << " idle steps";
  EXPECT_LE(idle.woken, kIdleAllowance) << "early wake-ups in " << kIdleSteps << " idle steps";
}

const char kTooLarge[] = " is beyond the device's limit of ";

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One way to have no size to draw at, and the size the window has meanwhile.
struct Wait_Case {
  const char* name;
  int w, h;
  bool minimised;            // the surface reports no size
  bool window_chooses_zero;  // the surface lets the window choose, within 0 x 0
  bool reported;             // a size beyond the device's limits: one message says so
};

const Wait_Case kWaitCases[] = {
    {"minimised: the surface has no size", 200, 150, true, false, false},
    {"the window chooses and the surface allows no size", 200, 150, false, true, false},
    {"beyond the device's limits", 17000, 20, false, false, true},
};

void lose_size(const Wait_Case& c) {
  interpose::state().minimised = c.minimised;
  interpose::state().window_chooses_zero = c.window_chooses_zero;
}

// The size comes back at 200 x 150 (the redraw stands for the expose that
// follows): the window rebuilds, draws and shows the new size.
void expect_draws_once_it_has_a_size(Counting_Window& win) {
  const unsigned frames = win.frames_drawn;
  interpose::state().minimised = false;
  interpose::state().window_chooses_zero = false;
  win.resize(win.x(), win.y(), 200, 150);
  win.redraw();
  ASSERT_TRUE(pump_until([&] { return win.frames_drawn > frames && !win.m_swapchain_needs_recreation; }))
      << "no frame after the window got its size back";
  EXPECT_FALSE(win.m_swapchain_postponed);
  EXPECT_EQ(win.m_pixel_w, 200);
  EXPECT_EQ(win.m_pixel_h, 150);
  EXPECT_EQ(interpose::state().live_swapchains(), 1);
  Rgb seen{};
  EXPECT_TRUE(shows(win, 100, 77, kTriangle, &seen)) << "centre shows " << show(seen);
  EXPECT_TRUE(shows(win, 197, 147, kClear, &seen)) << "far corner shows " << show(seen);
}

class WaitForSize : public WindowTest {
protected:
  // Runs `body` once for each way of waiting, each on a new window that has drawn.
  static void for_each_wait_case(const char* label,
                                 const std::function<void(const Wait_Case&, Counting_Window&)>& body) {
    for (const Wait_Case& c : kWaitCases) {
      SCOPED_TRACE(c.name);
      interpose::reset();
      Counting_Window win(160, 120, label);
      show_and_draw(win);
      redraw_and_wait(win);
      body(c, win);
    }
  }
};

TEST_F(WaitForSize, NothingIsDrawnNorAskedForUntilTheWindowHasASize) {
  for_each_wait_case("waits", [](const Wait_Case& c, Counting_Window& win) {
    interpose::State& s = interpose::state();
    const VkSwapchainKHR swapchain = win.m_swapchain;
    const unsigned frames = win.frames_drawn;
    const int acquires = s.acquires, created = s.swapchains_created;

    testing::internal::CaptureStderr();
    lose_size(c);
    win.resize(win.x(), win.y(), c.w, c.h);
    const bool waiting = pump_until([&] { return win.m_swapchain_postponed; });
    const Idle idle = step_idle(win);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(waiting) << "the window never found that it must wait";

    expect_idle(idle);
    EXPECT_EQ(win.frames_drawn, frames) << "frames drawn while waiting";
    EXPECT_EQ(s.acquires, acquires) << "acquisitions while waiting";
    EXPECT_EQ(s.swapchains_created, created);
    EXPECT_EQ(win.m_swapchain, swapchain) << "the swapchain is kept while waiting";
    EXPECT_TRUE(win.m_swapchain_needs_recreation);
    if (c.reported) {
      EXPECT_EQ(count(err, "\n"), 1) << err;
      EXPECT_EQ(err.rfind("waits Window size 17000x20 is beyond the device's limit of ", 0), 0u) << err;
    } else {
      EXPECT_EQ(err, "");
    }

    expect_draws_once_it_has_a_size(win);
  });
}

// The surface loses its drawable size between frames, with no rebuild pending:
// the acquisition is suboptimal, the rebuild it asks for waits, and the image
// already acquired (its semaphore pending) is drawn instead of acquiring again.
TEST_F(WaitForSize, SuboptimalImageIsDrawnWithoutAcquiringAgain) {
  for_each_wait_case("suboptimal", [](const Wait_Case& c, Counting_Window& win) {
    interpose::State& s = interpose::state();

    lose_size(c);
    win.Fl_Window::resize(win.x(), win.y(), c.w, c.h);  // the X window only: no rebuild is marked
    x_sync();
    ASSERT_FALSE(win.m_swapchain_needs_recreation);
    const int acquires = s.acquires;
    ASSERT_TRUE(frame(win)) << "the acquired image was not drawn";
    ASSERT_EQ(s.acquire_results.back(), VK_SUBOPTIMAL_KHR) << "the resize did not make the image suboptimal";
    EXPECT_EQ(s.acquires, acquires + 1);
    EXPECT_TRUE(win.m_swapchain_needs_recreation);
    EXPECT_TRUE(win.m_swapchain_postponed);

    // Further frames are skipped without acquiring until the surface has a size.
    EXPECT_FALSE(frame(win));
    EXPECT_EQ(s.acquires, acquires + 1);
    expect_draws_once_it_has_a_size(win);
  });
}

// An owner's own call of recreate_swapchain() waits the same way: nothing is
// built at a size that cannot be drawn, and the rebuild stays pending and
// postponed until the size comes back.
TEST_F(WaitForSize, RebuildAskedForDirectlyWaitsToo) {
  for_each_wait_case("direct", [](const Wait_Case& c, Counting_Window& win) {
    const int created = interpose::state().swapchains_created;

    lose_size(c);
    win.resize(win.x(), win.y(), c.w, c.h);
    testing::internal::CaptureStderr();
    win.recreate_swapchain();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(win.m_swapchain_needs_recreation);
    EXPECT_TRUE(win.m_swapchain_postponed);
    EXPECT_EQ(interpose::state().swapchains_created, created);
    EXPECT_EQ(count(err, kTooLarge), c.reported ? 1 : 0) << err;
    expect_idle(step_idle(win));

    expect_draws_once_it_has_a_size(win);
  });
}

// Shown beyond the device's limits: the set-up stops before any invalid call,
// says why once, and does not loop; it succeeds once the window fits.
TEST_F(WaitForSize, WindowShownTooLargeSetsUpOnceItFits) {
  Counting_Window win(17000, 20, "shown large");
  testing::internal::CaptureStderr();
  win.show();
  const bool waiting = pump_until([&] { return win.m_swapchain_postponed; });
  const Idle idle = step_idle(win);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(waiting) << "the window never found that it must wait";
  expect_idle(idle);
  EXPECT_EQ(win.frames_drawn, 0u);
  EXPECT_EQ(count(err, kTooLarge), 1) << err;
  EXPECT_EQ(interpose::state().live_swapchains(), 0);

  expect_draws_once_it_has_a_size(win);
}

// The message comes once for each stretch of not fitting: other sizes beyond the
// limits add none, a stretch that follows a drawn frame has its own.
TEST_F(WaitForSize, TooLargeIsReportedOncePerStretch) {
  Counting_Window win(160, 120, "stretch");
  show_and_draw(win);
  auto grow = [&](int w, int h) {
    win.resize(win.x(), win.y(), w, h);
    EXPECT_FALSE(frame(win));
  };
  testing::internal::CaptureStderr();
  grow(17000, 20);
  grow(18000, 20);
  grow(20, 17000);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(err, kTooLarge), 1) << err;

  win.resize(win.x(), win.y(), 160, 120);
  ASSERT_TRUE(frame(win));
  testing::internal::CaptureStderr();
  grow(17000, 20);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(err, kTooLarge), 1) << err;
}

}  // namespace
