// The platform driver's rules with a fake platform layer: surface extensions,
// drawable size from the backing scale, the HDR headroom, surface failures,
// entry-point lookup, display mode and configuration search.

#include "vk_window_support.H"

#include <FL/Fl_Cocoa_Vk_Window_Driver.H>
#include <FL/Fl_Vk_Toolkit.H>

#include "src/Fl_Vk_Platform.H"

#include <gtest/gtest.h>

#include <string>

namespace {

// Answers as a platform would and records what the driver asked for.
class Fake_Platform : public Fl_Vk_Platform {
public:
  const char* name() override { return "macOS"; }
  // The tests set these fields to choose the answers; the counters and recorded values further
  // down tell what the driver did with them.
  bool native_window = false;
  double scale = 1.0;
  Bounds bounds;
  bool headroom_reported = false;
  double headroom = 1.0;
  VkResult surface_result = VK_SUCCESS;

  int displays_opened = 0;
  int layers_attached = 0;
  int drawables_set = 0;
  double drawable_scale = 0, drawable_w = 0, drawable_h = 0;
  VkInstance surface_instance = VK_NULL_HANDLE;

  std::vector<const char*> surface_extensions() override { return {"VK_KHR_surface", "VK_EXT_metal_surface"}; }
  void open_display() override { ++displays_opened; }
  bool has_native_window(Fl_Window*) override { return native_window; }
  bool attach_layer(Fl_Window*) override {
    ++layers_attached;
    return native_window;
  }
  double backing_scale(Fl_Window*) override { return scale; }
  Bounds view_bounds(Fl_Window*) override { return bounds; }
  void set_drawable(Fl_Window*, double s, double w, double h) override {
    ++drawables_set;
    drawable_scale = s;
    drawable_w = w;
    drawable_h = h;
  }
  // The value is written even when the result is false, so a driver that ignores the result would
  // be caught using it.
  bool main_screen_headroom(double& value) override {
    value = headroom;
    return headroom_reported;
  }
  // The surface handle is a made-up number that tests only compare; it must never reach a real
  // Vulkan call.
  VkResult create_surface(VkInstance instance, Fl_Window*, VkSurfaceKHR* surface) override {
    surface_instance = instance;
    *surface = surface_result == VK_SUCCESS ? (VkSurfaceKHR)0x5eed : VK_NULL_HANDLE;
    return surface_result;
  }
};

class CocoaDriver : public testing::Test {
protected:
  void SetUp() override {
    vkt::install_handlers();
    Fl_Vk_Platform::install(&platform);
  }
  // These are process-wide settings. The platform pointer must go before the member it points to
  // is destroyed, and first may still point to a record on the finished test's stack.
  void TearDown() override {
    Fl_Vk_Platform::install(nullptr);
    Fl_Vk_Toolkit::use_high_res_VK(0);
    Fl_Vk_Window_Driver::first = nullptr;
  }
  Fake_Platform platform;
};

TEST_F(CocoaDriver, FactoryMakesThePlatformDriver) {
  vkt::Window win(100, 100);
  // The caller owns the new driver, which is why the test deletes it.
  Fl_Vk_Window_Driver* d = win.create_driver();
  EXPECT_NE(dynamic_cast<Fl_Cocoa_Vk_Window_Driver*>(d), nullptr);
  EXPECT_EQ(d->pWindow, &win);
  EXPECT_FALSE(d->is_headless());
  EXPECT_EQ(d->get_surface_buffer_scale(), 1);
  EXPECT_EQ(d->m_swap_interval, 0);
  EXPECT_EQ(d->m_swapchain_present_mode, VK_PRESENT_MODE_FIFO_KHR);
  delete d;
  // The global driver belongs to no window, and asking twice gives the same object.
  EXPECT_EQ(Fl_Vk_Window_Driver::global()->pWindow, nullptr);
  EXPECT_EQ(Fl_Vk_Window_Driver::global(), Fl_Vk_Window_Driver::global());
}

TEST_F(CocoaDriver, InstanceExtensionsComeFromThePlatform) {
  Fl_Cocoa_Vk_Window_Driver d(nullptr);
  std::vector<const char*> a = d.get_instance_extensions();
  std::vector<const char*> b = d.get_instance_extensions();
  ASSERT_EQ(a.size(), 2u);
  EXPECT_STREQ(a[0], "VK_KHR_surface");
  EXPECT_STREQ(a[1], "VK_EXT_metal_surface");
  // Compares addresses, not text: both lists must point to the same strings, so the pointers stay
  // good after a list is gone.
  EXPECT_EQ(a[0], b[0]) << "static strings";
  // A new list each time: what a caller does to its list leaves the next one whole.
  a[0] = "VK_changed";
  a.push_back("VK_appended");
  std::vector<const char*> c = d.get_instance_extensions();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_STREQ(c[0], "VK_KHR_surface");
  EXPECT_STREQ(c[1], "VK_EXT_metal_surface");

  // With the fake removed the answer comes from this machine's own platform layer, which names the
  // Xlib surface.
  Fl_Vk_Platform::install(nullptr);
  std::vector<const char*> here = d.get_instance_extensions();
  ASSERT_EQ(here.size(), 2u);
  EXPECT_STREQ(here[0], "VK_KHR_surface");
  EXPECT_STREQ(here[1], "VK_KHR_xlib_surface");
}

TEST_F(CocoaDriver, DrawableSizeFollowsTheBackingScale) {
  // The wanted size is the view's bounds times the backing scale: 400 x 300 at scale 2 gives 800 x
  // 600. A set of 0 means that set_drawable must not be called at all.
  struct Case {
    const char* what;
    int high_res;
    double scale;
    double bw, bh;
    int set;
    double want_w, want_h;
  } cases[] = {
      {"high resolution on a scale-2 display", 1, 2.0, 400, 300, 1, 800, 600},
      {"high resolution on a scale-1 display", 1, 1.0, 400, 300, 1, 400, 300},
      {"no view: a zero rectangle", 1, 2.0, 0, 0, 1, 0, 0},
      {"without high resolution the layer keeps its size", 0, 2.0, 400, 300, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new platform for each case starts the counters at zero. It is declared before the window
    // and the driver, so it outlives both.
    Fake_Platform p;
    p.native_window = true;
    p.scale = c.scale;
    p.bounds = {c.bw, c.bh};
    Fl_Vk_Platform::install(&p);
    Fl_Vk_Toolkit::use_high_res_VK(c.high_res);
    vkt::Window win(400, 300);
    // Not a real instance; the test only checks that the driver passes this value on to
    // create_surface.
    win.m_vk_instance = (VkInstance)0x1234;
    Fl_Cocoa_Vk_Window_Driver d(&win);
    d.create_surface();
    EXPECT_EQ(p.layers_attached, 1);
    EXPECT_EQ(p.drawables_set, c.set);
    if (c.set) {
      EXPECT_EQ(p.drawable_scale, c.scale);
      EXPECT_EQ(p.drawable_w, c.want_w);
      EXPECT_EQ(p.drawable_h, c.want_h);
    }
    EXPECT_EQ(p.surface_instance, win.m_vk_instance);
    EXPECT_EQ(win.m_surface, (VkSurfaceKHR)0x5eed);
    // Clears the made-up handle so that nothing run while the window is destroyed can take it for
    // a real surface.
    win.m_surface = VK_NULL_HANDLE;
  }
}

TEST_F(CocoaDriver, SurfaceFailureIsFatal) {
  platform.surface_result = VK_ERROR_INITIALIZATION_FAILED;
  vkt::Window win(100, 100);
  Fl_Cocoa_Vk_Window_Driver d(&win);
  // The fatal report arrives as an exception here, so create_surface must not return; if it does,
  // FAIL ends the test.
  try {
    d.create_surface();
    FAIL() << "no fatal report";
  } catch (const vkt::Fatal& e) {
    EXPECT_STREQ(e.what(), "Failed to create macOS Vulkan surface");
  }
  EXPECT_EQ(win.m_surface, VK_NULL_HANDLE);
}

TEST_F(CocoaDriver, HdrMonitorFromTheHeadroom) {
  struct Case {
    bool reported;
    double headroom;
    // Both conditions count: 4.0 without a report is no HDR monitor, and neither is a reported
    // 2.01, while a reported 2.5 is. The limit thus lies from 2.01 up to just below 2.5.
    bool want;
  } cases[] = {{false, 4.0, false}, {true, 2.01, false}, {true, 2.5, true}, {true, 1.0, false}};
  Fl_Cocoa_Vk_Window_Driver d(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reported << " " << c.headroom);
    platform.headroom_reported = c.reported;
    platform.headroom = c.headroom;
    EXPECT_EQ(d.has_hdr_monitor(), c.want);
  }
  Fl_Vk_Platform::install(nullptr);
  EXPECT_FALSE(d.has_hdr_monitor()) << "this machine reports no headroom";
}

TEST_F(CocoaDriver, EntryPointsThroughTheProcess) {
  Fl_Cocoa_Vk_Window_Driver d(nullptr);
  // The lookup must find the very function this program is linked with, not another copy of it.
  EXPECT_EQ(d.GetProcAddress("vkCreateInstance"), (void*)&vkCreateInstance);
  EXPECT_EQ(d.GetProcAddress("vkpane_no_such_entry_point"), nullptr);
}

TEST_F(CocoaDriver, ModeOnHiddenAndShownWindows) {
  const int with5[] = {5, 0};
  vkt::Window win(100, 100);
  Fl_Cocoa_Vk_Window_Driver* d = new Fl_Cocoa_Vk_Window_Driver(&win);
  // Puts this driver in the window's place for one, so the mode calls below go through it.
  win.pVkWindowDriver = d;

  // Hidden: mode and list stored, no choice, no redraw.
  win.clear_damage();
  EXPECT_EQ(win.mode(18, with5), 1);
  EXPECT_EQ(win.m_mode, 18) << "18 already has double buffering";
  // The list is kept as a pointer, not copied, so the caller's array has to live as long as the
  // window uses it.
  EXPECT_EQ(win.m_alist, with5);
  EXPECT_EQ(win.m_mode_choice, nullptr);
  EXPECT_EQ(win.damage(), 0);
  EXPECT_EQ(platform.displays_opened, 0);

  EXPECT_EQ(win.mode(18, with5), 0) << "the same mode and list";
  // The list adds the double-buffer bit, so 16 is stored as 16 | 2 = 18. The result is 1 although
  // 18 with this list was already stored: the mode asked for, 16, differs from the stored one.
  EXPECT_EQ(win.mode(16, with5), 1);
  EXPECT_EQ(win.m_mode, 18);
  EXPECT_EQ(win.mode(16, nullptr), 1);
  EXPECT_EQ(win.m_mode, 16);
  EXPECT_EQ(win.m_alist, nullptr);

  // Shown: the configuration is looked up and the window redrawn.
  platform.native_window = true;
  Fl_Vk_Choice choice;
  choice.mode = 32;
  choice.alist = with5;
  Fl_Vk_Window_Driver::first = &choice;
  // The list turns 32 into 32 | 2 = 34 before the search, so the record with mode 32 is not found.
  EXPECT_EQ(win.mode(32, with5), 1);
  EXPECT_EQ(win.m_mode, 34);
  EXPECT_EQ(win.m_mode_choice, nullptr) << "records match the mode after the list";
  EXPECT_EQ(platform.displays_opened, 1);
  // Now the mode stays 32 and equals the record's, but the record still carries the list, so there
  // is no match.
  EXPECT_EQ(win.mode(32, nullptr), 1);
  EXPECT_EQ(win.m_mode_choice, nullptr);
  choice.alist = nullptr;
  EXPECT_EQ(win.mode(34, nullptr), 1);
  EXPECT_EQ(win.m_mode_choice, nullptr) << "no record for 34";
  choice.mode = 2;
  // Mode and list, here null, both equal the record's at last, so the choice is set.
  EXPECT_EQ(win.mode(2, nullptr), 1);
  EXPECT_EQ(win.m_mode_choice, &choice);
}

TEST_F(CocoaDriver, ConfigurationsMatchByPointer) {
  const int list[] = {5, 0};
  const int same[] = {5, 0};
  Fl_Vk_Choice second;
  second.mode = 18;
  second.alist = list;
  Fl_Vk_Choice head;
  head.mode = 2;
  // The chain is head, then second, so a search for 18 has to go past the first record.
  head.next = &second;
  struct Case {
    const char* what;
    Fl_Vk_Choice* first;
    int m;
    const int* a;
    Fl_Vk_Choice* want;
  } cases[] = {
      {"empty list", nullptr, 18, list, nullptr},
      {"found further down", &head, 18, list, &second},
      {"an equal list elsewhere in memory", &head, 18, same, nullptr},
      {"the head", &head, 2, nullptr, &head},
      {"mode differs", &head, 16, list, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fl_Vk_Window_Driver::first = c.first;
    // Both the mode and the address of the list must match. The case with equal contents in
    // another array finds nothing.
    EXPECT_EQ(Fl_Vk_Window_Driver::find_begin(c.m, c.a), c.want);
    EXPECT_EQ(Fl_Vk_Window::can_do(c.m, c.a), c.want ? 1 : 0);
  }
  EXPECT_GE(platform.displays_opened, 1) << "can_do opens the display through find";
}

TEST_F(CocoaDriver, BaseHooksDoNothing) {
  vkt::Window win(100, 100);
  vkt::Offscreen_Driver d(&win);
  // Starts at 0, so the check below shows that the base hook leaves the caller's flag alone.
  int need_after = 0;
  d.before_show(need_after);
  EXPECT_EQ(need_after, 0);
  EXPECT_EQ(d.flush_begin(), 0);
  EXPECT_EQ(d.mode_(2, nullptr), 0);
  EXPECT_EQ(d.find(18, nullptr), nullptr);
  // The Cocoa driver finds this same name; the base version looks nothing up.
  EXPECT_EQ(d.GetProcAddress("vkCreateInstance"), nullptr);
  EXPECT_EQ(d.genlistsize(), 0);
  EXPECT_EQ(d.need_scissor(), 0);
  EXPECT_EQ(d.capture_vk_rectangle(0, 0, 1, 1), nullptr);
  d.swap_interval(1);
  EXPECT_EQ(d.swap_interval(), 1);
  // The qualified name calls the base version even if the derived driver overrides it.
  EXPECT_TRUE(d.Fl_Vk_Window_Driver::has_hdr_monitor());
  EXPECT_EQ(Fl_Vk_Window_Driver::cached_window, nullptr);
  EXPECT_EQ(Fl_Vk_Window_Driver::vk_scale, 1.0f);
}

TEST_F(CocoaDriver, FontDescriptorListOfTheToolkitTable) {
  vkt::Window win(100, 100);
  vkt::Offscreen_Driver d(&win);
  // The entry's name is the toolkit's own font name: the table's layout is read right.
  for (int f = 0; f < 16; ++f) {
    SCOPED_TRACE(f);
    Fl_Font_Descriptor** head = d.fontnum_to_fontdescriptor(f);
    // Steps back from the descriptor head over 128 bytes and one pointer to the start of the
    // entry, where the name pointer lies. With 8-byte pointers the head is at offset 136, and 136
    // - 8 - 128 = 0.
    const char* const* name = (const char* const*)((char*)head - sizeof(char*) - 128);
    // Compares the pointers themselves, so an equal name stored elsewhere would not pass.
    EXPECT_EQ(*name, Fl::get_font(f));
  }
}

}  // namespace
