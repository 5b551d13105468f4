// The order of a window's set-up, and what is made once per process and by
// which window: a presenting or headless window, first in the process or after
// a window of either kind.

#include "lifecycle_fixture.h"

#include <algorithm>

namespace lifecycle {
namespace {

// Records the Vulkan calls made while one window is set up and compares them with a table of
// expected and forbidden names. A case may first set up an earlier window without recording, so
// that calls made once per process must be missing from the second window's log. Both windows must
// then draw, and nothing may be left once they are gone.
enum class Before { nothing, presenting, headless };

struct OrderCase {
  const char* name;
  Before before;  // a window set up first, not recorded (every window chooses its GPU)
  bool headless;  // the recorded window
  std::vector<std::string> order;   // their first calls, in this order
  std::vector<std::string> absent;  // calls this window must not make
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class SetUpOrder : public Lifecycle, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SetUpOrder, StepsRunInOrderAndProcessObjectsAreMadeOnce) {
  const OrderCase& c = GetParam();
  WindowPtr earlier;
  if (c.before == Before::presenting) earlier = presenting("earlier");
  if (c.before == Before::headless) earlier = headless("earlier");

  lc::State& s = lc::state();
  // Taken before recording starts, so it describes the process as the recorded window finds it.
  s.allocator_seen = Fl_Vk_Window::m_allocator != VK_NULL_HANDLE;
  s.recording = true;
  WindowPtr win = c.headless ? headless("recorded") : presenting("recorded");
  s.recording = false;

  // Wanted and forbidden names are looked up together, so one comparison catches a missing call, a
  // wrong order and a forbidden call. For SecondPresentingWindow 12 names are expected; a stray
  // "device" would make 13. Repeated calls don't matter, as only first occurrences count.
  std::vector<std::string> all = c.order;
  all.insert(all.end(), c.absent.begin(), c.absent.end());
  EXPECT_EQ(lc::first_occurrences(all), c.order);

  // One instance and one device in the process, made by the first window.
  EXPECT_EQ(s.instances, 1);
  EXPECT_EQ(s.devices, 1);
  expect_set_up(*win);
  const bool first = c.before == Before::nothing;
  // The driver of the window that made the device holds its handle; a later window's driver holds
  // null, while the earlier one must still hold it.
  EXPECT_EQ(win->pVkWindowDriver->m_created_device, first ? Fl_Vk_Window::m_device : VK_NULL_HANDLE);
  EXPECT_EQ(win->m_instance_extensions.empty(), !first) << "only the window that made the instance lists its names";
  if (earlier) {
    expect_set_up(*earlier);
    EXPECT_EQ(earlier->pVkWindowDriver->m_created_device, Fl_Vk_Window::m_device);
    draws(*earlier);
  }
  EXPECT_EQ(win->m_frames.size(), 2u);
  draws(*win);

  // Both windows must be destroyed before the check; left to the end of the scope, they would
  // still be alive during it.
  win.reset();
  earlier.reset();
  expect_all_gone();
}

// Steps each presenting window repeats for itself, even after an earlier window; the headless list
// differs only in having "color-image" for "swapchain".
const std::vector<std::string> kWindowSteps = {"command-pool", "swapchain",   "depth-image", "render-pass",
                                               "framebuffer",  "fence",       "command-buffer"};
const std::vector<std::string> kHeadlessSteps = {"command-pool", "color-image", "depth-image",   "render-pass",
                                                 "framebuffer",  "fence",       "command-buffer"};

// The first list is taken by value and extended, so the shared step lists stay unchanged for the
// other cases.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SetUpOrder,
    ::testing::Values(
        OrderCase{"FirstPresentingWindow", Before::nothing, false,
                  join({"instance", "gpus", "debug-functions", "surface", "queue-family", "device", "queue",
                        "allocator", "formats", "device-functions"},
                       kWindowSteps),
                  {"color-image"}},
        OrderCase{"SecondPresentingWindow", Before::presenting, false,
                  join({"gpus", "surface", "queue-family", "formats", "device-functions"}, kWindowSteps),
                  {"instance", "debug-functions", "device", "queue", "allocator", "color-image"}},
        OrderCase{"FirstHeadlessWindow", Before::nothing, true,
                  join({"instance", "gpus", "debug-functions", "device", "queue", "allocator", "format-properties",
                        "device-functions"},
                       kHeadlessSteps),
                  {"surface", "queue-family", "formats", "swapchain"}},
        OrderCase{"HeadlessAfterAPresentingWindow", Before::presenting, true,
                  join({"gpus", "format-properties", "device-functions"}, kHeadlessSteps),
                  {"instance", "debug-functions", "device", "queue", "allocator", "surface",
                   "queue-family", "formats", "swapchain"}},
        OrderCase{"PresentingAfterAHeadlessWindow", Before::headless, false,
                  join({"gpus", "surface", "queue-family", "formats", "device-functions"}, kWindowSteps),
                  {"instance", "debug-functions", "device", "queue", "allocator", "color-image"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lifecycle
