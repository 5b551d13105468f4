// The one process-wide queue guard across windows of both kinds: held around
// every submission, presentation and idle wait (frames, rebuilds, captures,
// failed set-ups, hiding, the last tear-down) and around nothing else; and
// another thread that uses the shared queue under the guard never meets the
// window layer on it (the validation layer's thread checks watch).

#include "lifecycle_fixture.h"

#include <atomic>
#include <thread>

namespace lifecycle {
namespace {

using QueueGuard = Lifecycle;

TEST_F(QueueGuard, HeldExactlyAroundQueueWorkOfEveryWindow) {
  lc::State& s = lc::state();
  s.watch_guard = true;
  WindowPtr p = presenting("P");
  WindowPtr h = headless("H");
  draws(*p);
  draws(*h);

  // Rebuilds of both kinds.
  p->resize(p->x(), p->y(), 120, 90);
  h->resize(0, 0, 80, 60);
  draws(*p);
  draws(*h);

  // Failed set-ups: the clean-up after a failed command pool and after a swapchain
  // without images waits for the device.
  testing::internal::CaptureStderr();
  s.create_command_pool.push_back(VK_ERROR_OUT_OF_HOST_MEMORY);
  WindowPtr f = std::make_unique<Window>(64, 48, "F");
  f->show();
  f->flush();
  s.zero_image_count_query = s.image_count_queries + 2;
  f->flush();
  testing::internal::GetCapturedStderr();
  f->flush();
  expect_set_up(*f);
  f.reset();

  p->hide();
  p->show();
  draws(*p);
  h.reset();
  p.reset();
  s.watch_guard = false;
  expect_all_gone();

  for (const char* call : {"submit", "present", "queue-idle", "device-idle"}) {
    SCOPED_TRACE(call);
    EXPECT_GT(s.guard[call].first, 0) << "never called under the guard";
    EXPECT_EQ(s.guard[call].second, 0) << "called without the guard";
  }
  for (const char* call : {"acquire", "fence-wait", "fence-reset", "reset-command-buffer", "command-buffer", "fence",
                           "~fence", "swapchain", "~swapchain", "framebuffer", "~framebuffer", "command-pool",
                           "~command-pool", "color-image", "depth-image", "render-pass", "~render-pass", "formats",
                           "queue-family", "format-properties"}) {
    SCOPED_TRACE(call);
    EXPECT_GT(s.guard[call].second, 0) << "never called";
    EXPECT_EQ(s.guard[call].first, 0) << "called while holding the guard";
  }
}

// Another thread waits on the shared queue again and again, holding the guard as
// the layer asks of anyone who uses that queue, while the windows draw, rebuild,
// capture, hide and go.
TEST_F(QueueGuard, AnotherThreadUnderTheGuardNeverMeetsTheWindows) {
  WindowPtr p = presenting("P");
  WindowPtr q = presenting("Q", 80, 60);
  WindowPtr h = headless("H");
  std::atomic<bool> stop{false};
  std::atomic<int> waits{0};
  Fl_Vk_Queue_Guard* guard = Fl_Vk_Window::m_queue;
  std::thread other([&] {
    while (!stop) {
      {
        std::lock_guard<std::mutex> lock(guard->mutex);
        vkQueueWaitIdle(guard->queue);
      }
      ++waits;
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 24; ++i) {
    SCOPED_TRACE(i);
    draws(*p);
    draws(*h);
    if (i % 6 == 2) p->resize(p->x(), p->y(), 96 + 8 * (i % 3), 72);
    if (i % 6 == 3) h->resize(0, 0, 64 + 4 * (i % 4), 48);
    if (i % 8 == 5) {
      q->hide();
      q->show();
    }
    draws(*q);
  }
  q.reset();
  draws(*p);
  draws(*h);
  stop = true;
  other.join();
  EXPECT_GT(waits.load(), 0);
  p.reset();
  h.reset();
  expect_all_gone();
}

}  // namespace
}  // namespace lifecycle
