// Two presenting windows and a headless one, made with the headless window first
// or last, and destroyed in every order: the others keep drawing on the same
// process-wide objects, and the last one leaves nothing behind (the validation
// layer lists any object still alive when the device and instance go).

#include "lifecycle_fixture.h"

#include <algorithm>
#include <array>

namespace lifecycle {
namespace {

struct OrderParam {
  bool headless_first;
  std::array<int, 3> destroy;  // indices: 0 and 1 present, 2 is headless
};

std::string name_of(const OrderParam& p) {
  const char* names[] = {"P", "Q", "H"};
  std::string s = p.headless_first ? "HeadlessMadeFirst_" : "HeadlessMadeLast_";
  for (int i : p.destroy) s += names[i];
  return s;
}

std::vector<OrderParam> all_orders() {
  std::vector<OrderParam> v;
  for (bool headless_first : {true, false}) {
    std::array<int, 3> order = {0, 1, 2};
    do v.push_back({headless_first, order});
    while (std::next_permutation(order.begin(), order.end()));
  }
  return v;
}

void PrintTo(const OrderParam& p, std::ostream* os) { *os << name_of(p); }

class AnyOrder : public Lifecycle, public ::testing::WithParamInterface<OrderParam> {};

TEST_P(AnyOrder, WindowsGoInAnyOrder) {
  const OrderParam& p = GetParam();
  std::array<WindowPtr, 3> w;
  if (p.headless_first) w[2] = headless("H");
  w[0] = presenting("P", 96, 72);
  w[1] = presenting("Q", 80, 60);
  if (!p.headless_first) w[2] = headless("H");
  for (WindowPtr& win : w) draws(*win);

  const VkInstance instance = Fl_Vk_Window::m_instance;
  const VkDevice device = Fl_Vk_Window::m_device;
  Fl_Vk_Queue_Guard* guard = Fl_Vk_Window::m_queue;
  EXPECT_EQ(lc::state().surfaces, 2);
  EXPECT_EQ(lc::state().command_pools, 3);

  for (size_t step = 0; step + 1 < p.destroy.size(); ++step) {
    SCOPED_TRACE("after destroying " + std::string(w[p.destroy[step]]->label()));
    w[p.destroy[step]].reset();
    EXPECT_EQ(Fl_Vk_Window::m_instance, instance);
    EXPECT_EQ(Fl_Vk_Window::m_device, device);
    EXPECT_EQ(Fl_Vk_Window::m_queue, guard);
    int surfaces = 0, pools = 0;
    for (WindowPtr& win : w) {
      if (!win) continue;
      ++pools;
      if (!win->m_headless) ++surfaces;
      expect_set_up(*win);
      draws(*win);
    }
    EXPECT_EQ(lc::state().surfaces, surfaces);
    EXPECT_EQ(lc::state().command_pools, pools);
    EXPECT_EQ(lc::state().devices, 1);
  }
  w[p.destroy.back()].reset();
  expect_all_gone();

  // A window made afterwards builds everything again.
  WindowPtr again = presenting("again");
  expect_set_up(*again);
  EXPECT_EQ(again->pVkWindowDriver->m_created_device, Fl_Vk_Window::m_device);
  again.reset();
  expect_all_gone();
}

INSTANTIATE_TEST_SUITE_P(Windows, AnyOrder, ::testing::ValuesIn(all_orders()),
                         [](const ::testing::TestParamInfo<OrderParam>& info) { return name_of(info.param); });

}  // namespace
}  // namespace lifecycle
