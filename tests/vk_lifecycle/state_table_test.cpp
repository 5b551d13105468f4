// Every operation an owner can call on a window, in every state of its life:
// constructed, shown, drawn, hidden, shut down, headless before and after its
// first frame, after the last window took the process-wide objects with it, and
// inside a frame the owner drives by hand.
// Each cell runs in its own process (ctest runs each case alone) under the
// validation layer: the operation must work or do nothing, and keep what it was
// asked for until it can. A crash, a validation message, an exception or a hang
// (the alarm below) fails the cell; then the window must draw again, and once
// it is gone nothing of Vulkan may be left.

#include "lifecycle_fixture.h"

#include <FL/Fl_Vk_Debug.H>

#include <unistd.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace lifecycle {
namespace {

// The demo window, with the owner's access to the protected init().
class Table_Window : public Window {
public:
  using Window::Window;
  using Fl_Vk_Window::init;
};
using TablePtr = std::unique_ptr<Table_Window>;

// ---- states --------------------------------------------------------------------

struct State {
  const char* name;
  bool headless;
  std::function<void(Table_Window&)> reach;  // from a window just constructed
  // Another window set up and went before this one was made: no instance any
  // more, but the debug entry points stay loaded.
  bool after_last_window = false;
  // What the owner does after the operation to leave the state (null: nothing).
  std::function<void(Table_Window&)> leave = nullptr;
};

void draw_first(Table_Window& win) {
  if (win.m_headless) {
    win.render_offscreen();
    EXPECT_GT(win.frames_drawn, 0u) << "never drew";
    return;
  }
  win.show();
  EXPECT_TRUE(pump_until([&] { return win.frames_drawn > 0; })) << "never drew";
}

void open_frame(Table_Window& win) {
  draw_first(win);
  EXPECT_TRUE(win.vk_draw_begin()) << "opened no frame";
}

void record_frame(Table_Window& win) {
  open_frame(win);
  win.vk_draw_end();
}

void close_frame(Table_Window& win) {
  win.vk_draw_end();
  win.swap_buffers();
}

const State kStates[] = {
    {"constructed", false, [](Table_Window&) {}},
    {"shown", false, [](Table_Window& w) { w.show(); }},
    {"drawn", false, draw_first},
    {"hidden", false, [](Table_Window& w) { draw_first(w); w.hide(); }},
    {"shut_down", false, [](Table_Window& w) { draw_first(w); w.shutdown_vulkan(); }},
    {"headless_constructed", true, [](Table_Window&) {}},
    {"headless_with_driver", true, [](Table_Window& w) { w.resize(0, 0, w.w(), w.h()); }},
    {"headless_drawn", true, draw_first},
    {"headless_hidden", true, [](Table_Window& w) { draw_first(w); w.hide(); }},
    {"headless_shut_down", true, [](Table_Window& w) { draw_first(w); w.shutdown_vulkan(); }},
    {"after_last_window", false, [](Table_Window&) {}, true},
    // Inside a frame the owner opened by hand; the owner then closes it.
    {"frame_open", false, open_frame, false, close_frame},
    {"headless_frame_open", true, open_frame, false, close_frame},
    // A frame recorded by hand and not yet submitted; the owner then submits it.
    {"frame_recorded", false, record_frame, false, close_frame},
    {"headless_frame_recorded", true, record_frame, false, close_frame},
};
const State& kConstructed = kStates[0];
const State& kHeadlessConstructed = kStates[5];

// ---- operations ------------------------------------------------------------------

struct Op {
  const char* name;
  std::function<void(Table_Window&)> run;
  // Checked once the window has drawn again after the operation (null: nothing more).
  std::function<void(Table_Window&)> kept;
};

VkCommandBuffer current_cmd(const Table_Window& w) {
  return w.m_current_frame < w.m_frames.size() ? w.m_frames[w.m_current_frame].cmd : VK_NULL_HANDLE;
}

const Op kOps[] = {
    {"show", [](Table_Window& w) { w.show(); }, nullptr},
    {"hide", [](Table_Window& w) { w.hide(); }, nullptr},
    {"flush", [](Table_Window& w) { w.flush(); }, nullptr},
    {"resize_same", [](Table_Window& w) { w.resize(w.x(), w.y(), w.w(), w.h()); }, nullptr},
    {"resize_larger", [](Table_Window& w) { w.resize(w.x(), w.y(), w.w() + 8, w.h() + 6); },
     [](Table_Window& w) {
       EXPECT_EQ(w.m_buffers.at(0).width, uint32_t(w.w()));
       EXPECT_EQ(w.m_buffers.at(0).height, uint32_t(w.h()));
     }},
    {"handle", [](Table_Window& w) { w.handle(FL_NO_EVENT); }, nullptr},
    {"base_draw", [](Table_Window& w) { w.Fl_Vk_Window::draw(); }, nullptr},
    {"base_destroy", [](Table_Window& w) { w.Fl_Vk_Window::destroy(); }, nullptr},
    {"queries",
     [](Table_Window& w) {
       const Fl_Vk_Window& c = w;
       EXPECT_EQ(w.as_group(), &w);
       EXPECT_EQ(c.as_group(), &w);
       EXPECT_EQ(w.as_window(), &w);
       EXPECT_EQ(c.as_window(), &w);
       EXPECT_EQ(w.as_gl_window(), nullptr);
       EXPECT_EQ(c.as_gl_window(), nullptr);
       EXPECT_EQ(w.as_vk_window(), &w);
       EXPECT_EQ(c.as_vk_window(), &w);
       EXPECT_EQ(w.as_double_window(), nullptr);
       EXPECT_EQ(w.as_overlay_window(), nullptr);
       EXPECT_EQ(w.display_caps(), 0x0101);
       EXPECT_EQ(w.headless_output_profile(), FL_VK_OUTPUT_SRGB);
       EXPECT_STREQ(w.application_name(), "FLTK");
       EXPECT_STREQ(w.engine_name(), "FLTK");
       EXPECT_EQ(w.get_instance_extensions().size(), 1u);
       EXPECT_EQ(w.get_optional_extensions().size(), w.m_headless ? 1u : 3u);
       EXPECT_EQ(w.get_device_extensions().size(), 4u);
       EXPECT_EQ(w.get_max_frames_in_flight(), 2u);
       EXPECT_EQ(w.log_level(), 0);
       EXPECT_EQ(w.mode(), FL_DOUBLE | FL_DEPTH);
       EXPECT_EQ(Fl_Vk_Window::can_do(w.mode()), 0);
       EXPECT_EQ(w.pixels_per_unit(), 1.0f);
       EXPECT_EQ(w.pixel_w(), w.m_pixel_w ? w.m_pixel_w : w.w());
       EXPECT_EQ(w.pixel_h(), w.m_pixel_h ? w.m_pixel_h : w.h());
       EXPECT_STREQ(w.log_label(), "cell");
       EXPECT_TRUE(Fl_Vk_Window::is_equal_hdr_metadata(w.m_hdr_metadata, w.m_hdr_metadata));
     },
     nullptr},
    {"create_driver",
     [](Table_Window& w) {
       Fl_Vk_Window_Driver* d = w.create_driver();
       ASSERT_NE(d, nullptr);
       EXPECT_EQ(d->is_headless(), w.m_headless);
       delete d;
     },
     nullptr},
    {"init_colorspace", [](Table_Window& w) { w.init_colorspace(); }, nullptr},
    {"frame_by_hand",  // vk_draw_begin(), draw(), vk_draw_end(), swap_buffers()
     [](Table_Window& w) {
       const unsigned before = w.frames_drawn;
       const bool drew = frame(w);
       EXPECT_EQ(w.frames_drawn, before + (drew ? 1 : 0));
       w.wait_device();
     },
     nullptr},
    {"vk_draw_end", [](Table_Window& w) { w.vk_draw_end(); }, nullptr},
    {"swap_buffers", [](Table_Window& w) { w.swap_buffers(); }, nullptr},
    {"recreate_swapchain", [](Table_Window& w) { w.recreate_swapchain(); }, nullptr},
    {"begin_render_pass", [](Table_Window& w) { w.begin_render_pass(); }, nullptr},
    {"begin_render_pass_cmd", [](Table_Window& w) { w.begin_render_pass(current_cmd(w)); }, nullptr},
    {"end_render_pass", [](Table_Window& w) { w.end_render_pass(); }, nullptr},
    {"end_render_pass_cmd", [](Table_Window& w) { w.end_render_pass(current_cmd(w)); }, nullptr},
    {"set_hdr_metadata",
     [](Table_Window& w) {
       w.m_hdr_metadata.sType = VK_STRUCTURE_TYPE_HDR_METADATA_EXT;
       w.set_hdr_metadata();
     },
     nullptr},
    // A wish made before show() is kept and decides the present mode once shown.
    {"swap_interval_set", [](Table_Window& w) { w.swap_interval(1); },
     [](Table_Window& w) {
       if (w.m_headless) {
         EXPECT_EQ(w.swap_interval(), 0);
         return;
       }
       EXPECT_EQ(w.swap_interval(), 1);
       EXPECT_EQ(w.pVkWindowDriver->m_swapchain_present_mode, VK_PRESENT_MODE_FIFO_KHR);
     }},
    {"swap_interval_get", [](Table_Window& w) { EXPECT_EQ(w.swap_interval(), 0); }, nullptr},
    // Without depth: the next frame is drawn without the depth image.
    {"mode", [](Table_Window& w) { w.mode(FL_DOUBLE); },
     [](Table_Window& w) { EXPECT_EQ(w.m_depth.image != VK_NULL_HANDLE, (w.m_mode & 0x30) != 0); }},
    {"reselect_surface_format", [](Table_Window& w) { w.reselect_surface_format(); }, nullptr},
    {"init_vulkan", [](Table_Window& w) { w.init_vulkan(); }, nullptr},
    {"shutdown_vulkan", [](Table_Window& w) { w.shutdown_vulkan(); }, nullptr},
    {"destroy_common_resources", [](Table_Window& w) { w.destroy_common_resources(); },
     [](Table_Window& w) {
       EXPECT_NE(w.m_renderPass, VK_NULL_HANDLE);
       EXPECT_NE(w.m_pipeline, VK_NULL_HANDLE);
     }},
    {"wait_device", [](Table_Window& w) { w.wait_device(); }, nullptr},
    {"wait_queue", [](Table_Window& w) { w.wait_queue(); }, nullptr},
    {"render_offscreen", [](Table_Window& w) { w.render_offscreen(); }, nullptr},
    // Asked for before there is an instance: made once there is one.
    {"setup_debug_messenger", [](Table_Window& w) { w.setup_debug_messenger(); },
     [](Table_Window& w) { EXPECT_NE(w.m_debug_messenger, VK_NULL_HANDLE); }},
    {"load_debug_functions", [](Table_Window&) { Fl_Vk_Window::load_debug_functions(); },
     [](Table_Window&) { EXPECT_NE(vkpaneCreateDebugUtilsMessengerEXT, nullptr); }},
    {"set_object_name",
     [](Table_Window& w) { w.set_object_name(VK_OBJECT_TYPE_COMMAND_POOL, uint64_t(w.m_cmd_pool), "pool"); },
     nullptr},
    {"init_again", [](Table_Window& w) { w.init(); },
     [](Table_Window& w) { EXPECT_NE(w.m_cmd_pool, VK_NULL_HANDLE); }},
    {"destructor", nullptr, nullptr},  // the window is deleted; a new one must draw
};

// ---- cells -----------------------------------------------------------------------------

struct Cell {
  const State* state;
  const Op* op;
};

std::vector<Cell> all_cells() {
  std::vector<Cell> cells;
  for (const State& s : kStates)
    for (const Op& o : kOps) cells.push_back({&s, &o});
  return cells;
}

void PrintTo(const Cell& c, std::ostream* os) { *os << c.state->name << " x " << c.op->name; }

std::string cell_name(const ::testing::TestParamInfo<Cell>& info) {
  return std::string(info.param.state->name) + "__" + info.param.op->name;
}

class StateTable : public Lifecycle, public ::testing::WithParamInterface<Cell> {
protected:
  void SetUp() override {
    Lifecycle::SetUp();
    alarm(30);  // a hang ends the process, and with it the cell
  }
  void TearDown() override { alarm(0); }

  static TablePtr make_window(const State& s) {
    if (s.after_last_window) {
      TablePtr first = std::make_unique<Table_Window>(96, 72, "first");
      draw_first(*first);
      first.reset();
      EXPECT_EQ(Fl_Vk_Window::m_instance, VK_NULL_HANDLE);
    }
    TablePtr win = std::make_unique<Table_Window>(96, 72, "cell");
    win->m_headless = s.headless;
    s.reach(*win);
    return win;
  }

  // The window draws a frame, showing it first if needed.
  static void draws_again(Table_Window& win) {
    if (!win.m_headless && !win.shown()) win.show();
    draws(win);
  }
};

TEST_P(StateTable, WorksOrWaitsAndTheWindowDrawsAgain) {
  const Cell& c = GetParam();
  TablePtr win = make_window(*c.state);
  if (HasFatalFailure() || HasFailure()) return;

  if (!c.op->run) {  // the destructor
    win.reset();
    win = make_window(c.state->headless ? kHeadlessConstructed : kConstructed);
  } else {
    c.op->run(*win);
  }
  if (c.state->leave) c.state->leave(*win);
  draws_again(*win);
  if (c.op->kept) c.op->kept(*win);
  win.reset();
  expect_all_gone();
}

INSTANTIATE_TEST_SUITE_P(Cells, StateTable, ::testing::ValuesIn(all_cells()), cell_name);

}  // namespace
}  // namespace lifecycle
