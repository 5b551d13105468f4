// The frame cycle's handling of acquire, present and fence results, driven by
// interposed Vulkan entry points on a real window, and the queue guard's use.

#include "window_fixture.h"

#include <FL/Fl_Cocoa_Vk_Window_Driver.H>

#include <map>
#include <memory>

namespace {

// Runs real windows through the frame cycle while chosen Vulkan calls are made to fail. A test
// queues results in interpose::State, where one matching call uses up one entry and an empty queue
// leaves the real result in place; counters there are compared with values saved before the step.
// A frame is vk_draw_begin(), draw(), vk_draw_end() and swap_buffers(), and the last three follow
// only if the first returned true. After a failure the tests look at the frame index, at
// m_swapchain_needs_recreation and at whether drawing resumes.
class FrameResults : public WindowTest {
protected:
  // A shown window that has drawn and has nothing pending.
  std::unique_ptr<Vk_Demo_Window> steady_window(const char* label = "results") {
    auto win = std::make_unique<Vk_Demo_Window>(160, 120, label);
    show_and_draw(*win);
    // A second frame gives work left over from showing the window a chance to finish, so that the
    // counts taken by the cases start from rest.
    redraw_and_wait(*win);
    // Not an ASSERT, because gtest's fatal checks cannot be used in a function that returns a
    // value.
    EXPECT_FALSE(win->m_swapchain_needs_recreation);
    return win;
  }

  // Draws until a frame goes through; the window must recover within a few frames.
  static void expect_recovers(Fl_Vk_Window& win) {
    bool drawn = false;
    // At most four tries, ending at the first frame that goes through. The rebuild flag must be
    // down by then too, so a window that draws but keeps asking for rebuilds also fails.
    for (int i = 0; i < 4 && !drawn; ++i) drawn = frame(win);
    EXPECT_TRUE(drawn) << "no frame after the failure";
    EXPECT_FALSE(win.m_swapchain_needs_recreation);
  }
};

// The results are handed out in order, one per acquire, and then the real call answers. One
// suboptimal entry therefore means two acquires and one new swapchain, while two out-of-date
// entries use up the single retry and leave a rebuild pending.
struct AcquireCase {
  const char* name;
  std::vector<VkResult> results;
  bool begins;
  bool rebuild_pending;
  int acquires;
  int new_swapchains;
  const char* message;  // expected on standard error, or empty
};

TEST_F(FrameResults, AcquireResults) {
  const AcquireCase cases[] = {
      {"success", {}, true, false, 1, 0, ""},
      {"suboptimal: rebuild and acquire again", {VK_SUBOPTIMAL_KHR}, true, false, 2, 1, ""},
      {"out of date: rebuild and acquire again", {VK_ERROR_OUT_OF_DATE_KHR}, true, false, 2, 1, ""},
      {"not ready: rebuild and acquire again", {VK_NOT_READY}, true, false, 2, 1, ""},
      {"second acquire fails too",
       {VK_ERROR_OUT_OF_DATE_KHR, VK_ERROR_OUT_OF_DATE_KHR},
       false,
       true,
       2,
       1,
       "vkAcquireNextImageKHR retry failed: VK_ERROR_OUT_OF_DATE_KHR\n"},
      {"time-out skips the frame only", {VK_TIMEOUT}, false, false, 1, 0, ""},
      {"surface lost", {VK_ERROR_SURFACE_LOST_KHR}, false, true, 1, 0,
       "results Surface lost, triggering recreation\n"},
      {"other failure", {VK_ERROR_DEVICE_LOST}, false, false, 1, 0,
       "vkAcquireNextImageKHR failed: VK_ERROR_DEVICE_LOST\n"},
  };
  auto win = steady_window();
  for (const AcquireCase& c : cases) {
    SCOPED_TRACE(c.name);
    interpose::State& s = interpose::state();
    s.acquire.assign(c.results.begin(), c.results.end());
    // The counters run on from case to case, so the checks below use differences.
    const int acquires = s.acquires, created = s.swapchains_created;
    const uint32_t frame_before = win->m_current_frame;

    testing::internal::CaptureStderr();
    const bool begun = win->vk_draw_begin();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(begun, c.begins);
    EXPECT_EQ(win->m_swapchain_needs_recreation, c.rebuild_pending);
    EXPECT_EQ(s.acquires - acquires, c.acquires);
    EXPECT_EQ(s.swapchains_created - created, c.new_swapchains);
    // A rebuild replaces the swapchain: the created count goes up by one, but the old one must be
    // gone.
    EXPECT_EQ(s.live_swapchains(), 1);
    // An empty message demands silence; output of any kind then fails the case.
    if (*c.message)
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    else
      EXPECT_EQ(err, "");
    // A skip that asks for no rebuild must keep the index, so that the next try works with the
    // same frame. With a rebuild pending the index is not checked, as the rebuild restarts it at
    // 0.
    if (!c.begins && !c.rebuild_pending) {
      EXPECT_EQ(win->m_current_frame, frame_before);
    }
    // A begun frame already holds an acquired image, so it is ended and presented before the next
    // case.
    if (begun) {
      win->draw();
      win->vk_draw_end();
      win->swap_buffers();
    }
    // Drops results the case did not use, so that recovery is judged on real acquires.
    s.acquire.clear();
    expect_recovers(*win);
  }
}

// The index advances only after a successful present. The other results leave it alone, whether or
// not they ask for a rebuild.
struct PresentCase {
  const char* name;
  VkResult result;  // VK_SUCCESS: nothing injected
  bool advances;
  bool rebuild_pending;
  const char* message;
};

TEST_F(FrameResults, PresentResults) {
  const PresentCase cases[] = {
      {"success", VK_SUCCESS, true, false, ""},
      {"suboptimal", VK_SUBOPTIMAL_KHR, false, true, ""},
      {"out of date", VK_ERROR_OUT_OF_DATE_KHR, false, true, ""},
      {"not ready: skipped, not presented again", VK_NOT_READY, false, true, ""},
      {"other failure", VK_ERROR_DEVICE_LOST, false, false, "vkQueuePresentKHR failed: VK_ERROR_DEVICE_LOST\n"},
  };
  auto win = steady_window();
  for (const PresentCase& c : cases) {
    SCOPED_TRACE(c.name);
    interpose::State& s = interpose::state();
    if (c.result != VK_SUCCESS) s.present.push_back(c.result);
    const int presents = s.presents;
    const uint32_t frame_before = win->m_current_frame;

    ASSERT_TRUE(win->vk_draw_begin());
    win->draw();
    win->vk_draw_end();
    // Capture starts after vk_draw_end(), so the text or silence checked below belongs to
    // swap_buffers() alone.
    testing::internal::CaptureStderr();
    win->swap_buffers();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(s.presents - presents, 1) << "presented more than once";
    // Counts on two frames in flight: from index 1 a successful present goes on to (1 + 1) % 2 =
    // 0.
    EXPECT_EQ(win->m_current_frame, c.advances ? (frame_before + 1) % 2 : frame_before);
    EXPECT_EQ(win->m_swapchain_needs_recreation, c.rebuild_pending);
    if (*c.message)
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    else
      EXPECT_EQ(err, "");
    if (c.rebuild_pending) {
      // The next frame rebuilds first and starts again at frame 0.
      ASSERT_TRUE(win->vk_draw_begin());
      EXPECT_EQ(win->m_current_frame, 0u);
      EXPECT_FALSE(win->m_swapchain_needs_recreation);
      win->draw();
      win->vk_draw_end();
      win->swap_buffers();
    }
    expect_recovers(*win);
  }
}

// Both failures skip the frame, but they part in what follows: the time-out asks for a rebuild,
// the lost device does not.
struct FenceCase {
  const char* name;
  VkResult result;
  bool rebuild_pending;
  const char* message;
};

TEST_F(FrameResults, FenceWaitResults) {
  const FenceCase cases[] = {
      {"time-out: skip and rebuild", VK_TIMEOUT, true, "vkWaitForFences timed out, attempting recovery\n"},
      {"failure", VK_ERROR_DEVICE_LOST, false, "Fl_Vk_Window - vkWaitForFences failed: VK_ERROR_DEVICE_LOST\n"},
  };
  auto win = steady_window();
  win->m_verbose = true;  // the time-out line is a trace line
  for (const FenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    interpose::State& s = interpose::state();
    s.frame_fence_wait.push_back(c.result);
    const int acquires = s.acquires;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(win->vk_draw_begin());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // The frame is given up at this point, so an image acquired for it would not be presented.
    EXPECT_EQ(s.acquires, acquires) << "acquired after a failed fence wait";
    EXPECT_EQ(win->m_swapchain_needs_recreation, c.rebuild_pending);
    // m_verbose is still on, so the recovery frames write trace lines too; these are swallowed and
    // not checked.
    testing::internal::CaptureStderr();
    expect_recovers(*win);
    testing::internal::GetCapturedStderr();
  }
}

TEST_F(FrameResults, PendingRebuildComesBeforeTheFenceAndRestartsAtFrameZero) {
  auto win = steady_window();
  // The window may have come to rest on either index. Starting from 1 gives the test its meaning,
  // because from 0 a restart at 0 could not be told from no restart.
  if (win->m_current_frame == 0) {
    ASSERT_TRUE(frame(*win));
  }
  ASSERT_EQ(win->m_current_frame, 1u);
  const int created = interpose::state().swapchains_created;
  // Set by hand with no failure queued, so the rebuild at the start of vk_draw_begin() is tested
  // by itself.
  win->m_swapchain_needs_recreation = true;
  ASSERT_TRUE(win->vk_draw_begin());
  EXPECT_EQ(win->m_current_frame, 0u);
  EXPECT_EQ(interpose::state().swapchains_created, created + 1);
  // The window's stored scale must agree with the live value once the rebuild is done.
  EXPECT_EQ(win->m_pixels_per_unit, win->pixels_per_unit());
  win->draw();
  win->vk_draw_end();
  win->swap_buffers();
  EXPECT_EQ(win->m_current_frame, 1u);
}

TEST_F(FrameResults, MinimisedWindowPostponesTheRebuild) {
  auto win = steady_window();
  const VkSwapchainKHR swapchain = win->m_swapchain;
  const size_t images = win->m_buffers.size();
  const int created = interpose::state().swapchains_created;
  win->m_swapchain_needs_recreation = true;
  // A swapchain cannot be made with a zero extent. Just one entry is queued, so the later frame()
  // sees the real size and can rebuild.
  interpose::state().surface_extent.push_back({0, 0});
  const int acquires = interpose::state().acquires;
  EXPECT_FALSE(win->vk_draw_begin());  // nothing to draw into: skipped without acquiring
  EXPECT_EQ(interpose::state().acquires, acquires);
  EXPECT_TRUE(win->m_swapchain_needs_recreation);
  // Both flags are up: the rebuild is still wanted, and it is marked as put off.
  EXPECT_TRUE(win->m_swapchain_postponed);
  // The old swapchain and its images stay until a new one can be made, so the skipped frame leaves
  // the window's objects as they were.
  EXPECT_EQ(win->m_swapchain, swapchain);
  EXPECT_EQ(win->m_buffers.size(), images);
  EXPECT_EQ(interpose::state().swapchains_created, created);
  // Once the window has a size again the rebuild happens.
  ASSERT_TRUE(frame(*win));
  EXPECT_FALSE(win->m_swapchain_needs_recreation);
  EXPECT_FALSE(win->m_swapchain_postponed);
  EXPECT_EQ(interpose::state().swapchains_created, created + 1);
  EXPECT_EQ(interpose::state().live_swapchains(), 1);
}

// Windows that keep their own number of frames in flight.
class Frames_Window : public Vk_Demo_Window {
public:
  // Public and changeable, so a test can ask for another number while the window is live; m_frames
  // follows at the next rebuild.
  uint32_t in_flight;
  Frames_Window(uint32_t n) : Vk_Demo_Window(120, 90, "frames"), in_flight(n) {}
  uint32_t get_max_frames_in_flight() override { return in_flight; }
};

TEST_F(FrameResults, FrameIndexRunsThroughTheFramesInFlight) {
  struct Case {
    uint32_t wanted;
    size_t frames;
    std::vector<uint32_t> sequence;
  };
  // The index counts up and wraps at the size of m_frames, so three frames give 0, 1, 2, 0, 1.
  const Case cases[] = {
      {2, 2, {0, 1, 0, 1, 0}},
      {3, 3, {0, 1, 2, 0, 1}},
      {1, 1, {0, 0, 0, 0, 0}},
      {0, 1, {0, 0, 0, 0, 0}},  // none asked for: one frame, not a division by zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("wanted " + std::to_string(c.wanted));
    Frames_Window win(c.wanted);
    show_and_draw(win);
    redraw_and_wait(win);
    ASSERT_EQ(win.m_frames.size(), c.frames);
    // The frames drawn above leave the index at a place that depends on the count, so it is put at
    // 0 for a known start.
    win.m_current_frame = 0;
    std::vector<uint32_t> seen;
    for (size_t i = 0; i < c.sequence.size(); ++i) {
      ASSERT_TRUE(win.vk_draw_begin());
      // Noted between begin and present, because swap_buffers() moves the index on.
      seen.push_back(win.m_current_frame);
      win.draw();
      win.vk_draw_end();
      win.swap_buffers();
    }
    EXPECT_EQ(seen, c.sequence);
  }
}

// A rebuild made by the acquisition may change the number of frames in flight:
// the frame being begun must be one of the new frames.
TEST_F(FrameResults, AcquireRebuildWithAnotherNumberOfFrames) {
  struct Case {
    uint32_t from, to;
    uint32_t at;  // frame index when the rebuild happens
  };
  // The first and last cases shrink the set past the current index: 2 -> 1 at index 1 and 3 -> 2
  // at index 2. Keeping the old index there would reach beyond the new m_frames. The middle case
  // grows the set, and index 0 stays valid.
  for (const Case c : {Case{2, 1, 1}, Case{1, 3, 0}, Case{3, 2, 2}}) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " at frame " + std::to_string(c.at));
    Frames_Window win(c.from);
    show_and_draw(win);
    redraw_and_wait(win);
    while (win.m_current_frame != c.at) ASSERT_TRUE(frame(win));
    // Has no effect until the rebuild, which the queued suboptimal result sets off inside
    // vk_draw_begin(), when the wait for the old frame's fence is already over.
    win.in_flight = c.to;
    interpose::state().acquire.push_back(VK_SUBOPTIMAL_KHR);
    testing::internal::CaptureStderr();
    const bool begun = win.vk_draw_begin();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(begun) << err;
    EXPECT_EQ(err, "");
    ASSERT_EQ(win.m_frames.size(), c.to);
    // Fatal, since going on to draw with an index outside m_frames would read past its end.
    ASSERT_LT(win.m_current_frame, c.to);
    win.draw();
    win.vk_draw_end();
    win.swap_buffers();
    EXPECT_FALSE(win.m_swapchain_needs_recreation);
    ASSERT_TRUE(frame(win));
  }
}

// A platform driver whose buffer scale a test sets.
class Scaled_Driver : public Fl_Cocoa_Vk_Window_Driver {
public:
  // Starts at 1, so the window sets itself up normally before a test raises it.
  int scale = 1;
  using Fl_Cocoa_Vk_Window_Driver::Fl_Cocoa_Vk_Window_Driver;
  int get_surface_buffer_scale() const override { return scale; }
};

class Scaled_Window : public Vk_Demo_Window {
public:
  using Vk_Demo_Window::Vk_Demo_Window;
  Fl_Vk_Window_Driver* create_driver() override { return new Scaled_Driver(this); }
  // The cast holds as long as pVkWindowDriver is the object that create_driver() above made.
  Scaled_Driver* driver() { return static_cast<Scaled_Driver*>(pVkWindowDriver); }
};

TEST_F(FrameResults, OddImageIsNotPresentedOnAScaleOfTwo) {
  Scaled_Window win(201, 121, "scaled");
  show_and_draw(win);
  redraw_and_wait(win);
  // The test rests on this odd width: 201 divided by a scale of 2 leaves 1, so the image no longer
  // fits the surface.
  ASSERT_EQ(win.m_buffers[0].width, 201u);

  // Raised when the swapchain is already built and no rebuild is pending, so vk_draw_begin() still
  // succeeds and the mismatch is caught in swap_buffers().
  win.driver()->scale = 2;
  const int presents = interpose::state().presents;
  const uint32_t frame_before = win.m_current_frame;
  ASSERT_TRUE(win.vk_draw_begin());
  win.draw();
  win.vk_draw_end();
  testing::internal::CaptureStderr();
  win.swap_buffers();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("scaled : ***************ERROR*********** Would present wrong image size, index "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("201x121"), std::string::npos) << err;
  // The present call is left out altogether. The index therefore stays, and the flag checked below
  // brings the rebuild.
  EXPECT_EQ(interpose::state().presents, presents);
  EXPECT_EQ(win.m_current_frame, frame_before);
  EXPECT_TRUE(win.m_swapchain_needs_recreation);

  // Back on a scale of 1 (an X11 surface keeps the window's exact size), the
  // rebuild presents again from frame 0.
  win.driver()->scale = 1;
  ASSERT_TRUE(frame(win));
  EXPECT_FALSE(win.m_swapchain_needs_recreation);
  EXPECT_EQ(win.m_current_frame, 1u);
  EXPECT_EQ(interpose::state().presents, presents + 1);
}

TEST_F(FrameResults, QueueGuardIsHeldExactlyAroundQueueWork) {
  auto win = steady_window();
  interpose::State& s = interpose::state();
  // Hands the interposer the mutex to test; guard_log then gets pairs of a call's name and whether
  // the mutex was held.
  s.guard = &Fl_Vk_Window::m_queue->mutex;
  ASSERT_TRUE(frame(*win));
  win->m_swapchain_needs_recreation = true;  // the rebuild waits for the device
  ASSERT_TRUE(frame(*win));
  // Waiting and hiding happen while the mutex is still watched, so their calls are logged as well.
  win->wait_queue();
  win->hide();
  // Cleared while the window still lives, because the mutex is part of the queue guard, which goes
  // with the last window.
  s.guard = nullptr;

  std::map<std::string, std::pair<int, int>> seen;  // call: (held, free)
  // A held call adds to first and a free one to second, so three guarded submits give (3, 0).
  for (const auto& e : s.guard_log) (e.second ? seen[e.first].first : seen[e.first].second)++;
  // Vulkan leaves it to the caller to keep other threads off a queue during submit, present and
  // the idle waits. The count must also be above 0, or a call that was not made at all would pass.
  for (const char* call : {"vkQueueSubmit", "vkQueuePresentKHR", "vkDeviceWaitIdle", "vkQueueWaitIdle"}) {
    SCOPED_TRACE(call);
    EXPECT_GT(seen[call].first, 0) << "never called";
    EXPECT_EQ(seen[call].second, 0) << "called without the guard";
  }
  // Acquiring and waiting for a fence can block and do not need the queue locked. Holding the
  // guard meanwhile would make other users of the queue wait as well.
  for (const char* call : {"vkAcquireNextImageKHR", "vkWaitForFences", "vkResetFences"}) {
    SCOPED_TRACE(call);
    EXPECT_GT(seen[call].second, 0) << "never called";
    EXPECT_EQ(seen[call].first, 0) << "called while holding the guard";
  }
}

// Frames skipped for any reason are drawn again without anyone asking.
TEST_F(FrameResults, SkippedFramesAreDrawnAgain) {
  struct Case {
    const char* name;
    std::vector<VkResult> acquire;
    VkResult present;
  };
  // Rows with two acquire results fail the retry after the rebuild, not just the first acquire.
  // That is a separate way out of vk_draw_begin(), and it too must lead to another frame.
  const Case cases[] = {
      {"acquire time-out", {VK_TIMEOUT}, VK_SUCCESS},
      {"acquire retry time-out", {VK_SUBOPTIMAL_KHR, VK_TIMEOUT}, VK_SUCCESS},
      {"acquire retry not ready", {VK_ERROR_OUT_OF_DATE_KHR, VK_NOT_READY}, VK_SUCCESS},
      {"acquire retry surface lost", {VK_SUBOPTIMAL_KHR, VK_ERROR_SURFACE_LOST_KHR}, VK_SUCCESS},
      {"surface lost", {VK_ERROR_SURFACE_LOST_KHR}, VK_SUCCESS},
      {"present out of date", {}, VK_ERROR_OUT_OF_DATE_KHR},
  };
  auto win = steady_window("skipped");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    interpose::State& s = interpose::state();
    s.acquire.assign(c.acquire.begin(), c.acquire.end());
    if (c.present != VK_SUCCESS) s.present.push_back(c.present);
    const int presents = s.presents;
    testing::internal::CaptureStderr();
    win->redraw();  // one request only
    // A failed present is counted as a call too. Starting from 10 presents, the failing one makes
    // 11, so only the twelfth proves a redraw. The acquire rows skip the present altogether, and
    // the eleventh is enough.
    EXPECT_TRUE(pump_until([&] { return s.presents > presents + (c.present != VK_SUCCESS ? 1 : 0); }))
        << "the skipped frame was not drawn again";
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(win->m_swapchain_needs_recreation);
  }
}

// A set-up that fails is retried at the next flush with the same command pool.
TEST_F(FrameResults, RetriedSetUpReusesTheCommandPool) {
  interpose::State& s = interpose::state();
  // Queued before the window exists, so its first set-up meets the failure.
  s.create_swapchain.push_back(VK_ERROR_OUT_OF_HOST_MEMORY);
  Vk_Demo_Window win(120, 90, "retry");
  testing::internal::CaptureStderr();
  win.show();
  // An empty queue means that the failure has been used up, so the flush() below is a retry and
  // not the first attempt.
  pump_until([&] { return s.create_swapchain.empty(); });
  win.flush();  // the first attempt failed; this one succeeds
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("vkCreateSwapchainKHR failed: VK_ERROR_OUT_OF_HOST_MEMORY\n"), std::string::npos) << err;
  EXPECT_NE(err.find("prepare() failed\n"), std::string::npos) << err;
  EXPECT_NE(err.find("retry Vulkan initialization failed\n"), std::string::npos) << err;
  ASSERT_TRUE(win.pVkWindowDriver->buffers_ready());
  EXPECT_EQ(s.command_pools_created - s.command_pools_destroyed, 1) << "a command pool was left behind";
  // The difference above shows that no pool is left over. The plain count says more: the retry
  // kept the first pool instead of destroying it and making another.
  EXPECT_EQ(s.command_pools_created, 1);
  redraw_and_wait(win);
  Rgb seen{};
  // A pixel with the clear colour shows that the retried set-up really draws and does not just
  // report itself ready. seen holds the colour found, for the failure message.
  EXPECT_TRUE(shows(win, 3, 3, kClear, &seen)) << show(seen);
}

// Without its depth image the set-up fails as a whole and is retried.
TEST_F(FrameResults, FailedDepthImageFailsTheSetUp) {
  interpose::State& s = interpose::state();
  s.create_depth_image.push_back(VK_ERROR_OUT_OF_DEVICE_MEMORY);
  Vk_Demo_Window win(120, 90, "depth");
  testing::internal::CaptureStderr();
  win.show();
  pump_until([&] { return s.create_depth_image.empty(); });
  // Read before flush(), whose retry succeeds and would hide the failed state.
  const bool ready_after_failure = win.pVkWindowDriver->buffers_ready();
  win.flush();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ready_after_failure);
  EXPECT_NE(err.find("vmaCreateImage (depth) failed: VK_ERROR_OUT_OF_DEVICE_MEMORY\n"), std::string::npos) << err;
  EXPECT_NE(err.find("prepare() failed\n"), std::string::npos) << err;
  ASSERT_TRUE(win.pVkWindowDriver->buffers_ready());
  EXPECT_NE(win.m_depth.view, VK_NULL_HANDLE);
  // A swapchain from the failed attempt must not stay alive beside the new one.
  EXPECT_EQ(s.live_swapchains(), 1);
  redraw_and_wait(win);
}

// A frame object that cannot be made ends in shutdown_vulkan(); the device stays
// and the next redraw sets the window up again.
TEST_F(FrameResults, FailedFrameObjectShutsDownAndSetsUpAgain) {
  struct Case {
    const char* name;
    bool at_rebuild;
  };
  for (const Case c : {Case{"at set-up", false}, Case{"at a rebuild", true}}) {
    SCOPED_TRACE(c.name);
    interpose::State& s = interpose::state();
    auto win = std::make_unique<Vk_Demo_Window>(120, 90, "objects");
    if (c.at_rebuild) {
      show_and_draw(*win);
      win->m_swapchain_needs_recreation = true;
    }
    // Queued after the ordinary set-up of the rebuild case. Any earlier, that set-up would use up
    // the failure and the rebuild would go through.
    s.create_fence.push_back(VK_ERROR_OUT_OF_DEVICE_MEMORY);
    testing::internal::CaptureStderr();
    if (c.at_rebuild) {
      // The rebuild runs inside vk_draw_begin(), so the failure can be met by a direct call; at
      // set-up it is the event loop that leads to it.
      EXPECT_FALSE(win->vk_draw_begin());
    } else {
      win->show();
      pump_until([&] { return s.create_fence.empty(); });
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("vkCreateFence failed: VK_ERROR_OUT_OF_DEVICE_MEMORY\n"), std::string::npos) << err;
    EXPECT_FALSE(win->pVkWindowDriver->buffers_ready());
    EXPECT_EQ(win->m_cmd_pool, VK_NULL_HANDLE);
    EXPECT_EQ(win->m_surface, VK_NULL_HANDLE);
    // The window's own objects, surface and pool included, are gone, but the device handle stays,
    // so the next redraw can set up again on the same device.
    EXPECT_NE(win->m_vk_device, VK_NULL_HANDLE);
    EXPECT_EQ(s.live_swapchains(), 0);

    // One redraw must be enough to bring back everything released above, with no second show().
    redraw_and_wait(*win);
    EXPECT_TRUE(win->pVkWindowDriver->buffers_ready());
    EXPECT_EQ(s.live_swapchains(), 1);
    Rgb seen{};
    EXPECT_TRUE(shows(*win, 3, 3, kClear, &seen)) << show(seen);
  }
}

}  // namespace
