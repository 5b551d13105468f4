// A window whose surface has no size (a minimised window): no frame, no
// acquisition and no redraw loop while it lasts, and frames again once an expose
// comes. The zero extent is injected into the surface capabilities; the event
// loop is stepped a fixed number of times and what happened is counted.

#include "window_fixture.h"

#include <sys/resource.h>

namespace {

const int kSteps = 50;  // event-loop steps while minimised, each waiting at most 10 ms

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void step_event_loop(int steps) {
  for (int i = 0; i < steps; ++i) Fl::wait(0.01);
}

using Minimised = WindowTest;

TEST_F(Minimised, NothingIsDrawnNorAskedForUntilTheWindowHasASize) {
  Vk_Demo_Window win(160, 120, "minimised");
  show_and_draw(win);
  redraw_and_wait(win);
  interpose::State& s = interpose::state();
  const VkSwapchainKHR swapchain = win.m_swapchain;

  // Resized while minimised: a rebuild is pending, and the real surface no longer
  // matches the swapchain (its next acquisition would be suboptimal).
  s.minimised = true;
  win.resize(win.x(), win.y(), 200, 150);
  ASSERT_TRUE(win.m_swapchain_needs_recreation);
  const unsigned frames = win.frames_drawn;
  const int acquires = s.acquires;
  const double cpu = cpu_seconds();
  step_event_loop(kSteps);
  const double spent = cpu_seconds() - cpu;

  // A redraw loop would draw once per step; at most a frame or two may go
  // through while the window learns that it has no size.
  EXPECT_LE(win.frames_drawn - frames, 2u) << "frames drawn while minimised, in " << kSteps << " steps";
  EXPECT_LE(s.acquires - acquires, 2) << "acquisitions while minimised, in " << kSteps << " steps";
  EXPECT_TRUE(win.m_swapchain_needs_recreation);
  EXPECT_TRUE(win.m_swapchain_postponed);
  EXPECT_EQ(win.m_swapchain, swapchain) << "the swapchain is kept while minimised";
  // Idle steps cost microseconds of CPU each. The bound, a second for all of
  // them, is generous by orders of magnitude and only catches a spinning loop.
  EXPECT_LT(spent, 1.0) << "CPU seconds spent while minimised";

  // The window gets its size back and is exposed: it rebuilds and draws.
  s.minimised = false;
  win.redraw();
  ASSERT_TRUE(pump_until([&] { return win.frames_drawn > frames && !win.m_swapchain_needs_recreation; }))
      << "no frame after the window got its size back";
  EXPECT_FALSE(win.m_swapchain_postponed);
  EXPECT_EQ(win.m_pixel_w, 200);
  EXPECT_EQ(win.m_pixel_h, 150);
  EXPECT_EQ(s.live_swapchains(), 1);
  Rgb seen{};
  EXPECT_TRUE(shows(win, 100, 77, kTriangle, &seen)) << "centre shows " << show(seen);
  EXPECT_TRUE(shows(win, 197, 147, kClear, &seen)) << "far corner shows " << show(seen);
}

// The surface loses its size between frames, with no rebuild pending: the
// acquisition is suboptimal, the rebuild it asks for is postponed, and the image
// already acquired (its semaphore pending) is drawn instead of acquiring again.
TEST_F(Minimised, SuboptimalImageIsDrawnWithoutAcquiringAgain) {
  Vk_Demo_Window win(160, 120, "suboptimal");
  show_and_draw(win);
  redraw_and_wait(win);
  interpose::State& s = interpose::state();

  s.minimised = true;
  win.Fl_Window::resize(win.x(), win.y(), 200, 150);  // the X window only: no rebuild is marked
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
  s.minimised = false;
  ASSERT_TRUE(frame(win));
  EXPECT_FALSE(win.m_swapchain_needs_recreation);
  EXPECT_EQ(win.m_pixel_w, 200);
  EXPECT_EQ(s.live_swapchains(), 1);
}

}  // namespace
