// What the last window's destructor destroys, and in which order; hide() then
// show() and a frame again on the same instance and device, for either kind of
// window, alone or beside another.

#include "lifecycle_fixture.h"

#include <FL/Fl_Vk_Debug.H>

namespace lifecycle {
namespace {

// Destroys or hides windows while the fixture records Vulkan calls by name, then compares that
// record with an expected order. A test turns recording on just around the step it studies, so
// set-up and later clean-up stay out of the list. The messenger's destroy function is reached
// through a pointer, so the tests save that pointer here, put noting_destroy_messenger() in its
// place after setup_debug_messenger(), and restore it once the window is gone. The process-wide
// objects are static members of Fl_Vk_Window, copied beforehand to show whether they were kept or
// remade.
PFN_vkDestroyDebugUtilsMessengerEXT g_destroy_messenger = nullptr;

VKAPI_ATTR void VKAPI_CALL noting_destroy_messenger(VkInstance instance, VkDebugUtilsMessengerEXT messenger,
                                                    const VkAllocationCallbacks* a) {
  // The name goes into the same list as the fixture's other events, so its place among them can be
  // compared. The real call must still follow, or the messenger would not be destroyed before its
  // instance.
  if (lc::state().recording) lc::state().events.emplace_back("~messenger");
  g_destroy_messenger(instance, messenger, a);
}

using Teardown = Lifecycle;

TEST_F(Teardown, LastWindowReleasesItsObjectsThenTheProcessWideOnes) {
  struct Case {
    const char* name;
    bool headless;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"presenting",
       false,
       {"device-idle", "~command-buffer", "~fence", "~command-pool", "~pipeline", "~render-pass", "~framebuffer",
        "~swapchain", "~surface", "~pipeline-cache", "~device", "~messenger", "~instance"}},
      {"headless",
       true,
       {"device-idle", "~command-buffer", "~fence", "~command-pool", "~pipeline", "~render-pass", "~framebuffer",
        "~pipeline-cache", "~device", "~messenger", "~instance"}},
  };
  // All thirteen names are watched in both cases, not just the expected ones. The headless case
  // expects eleven, so a stray ~swapchain or ~surface there shows up as an extra entry and fails
  // the comparison.
  const std::vector<std::string> watched = {"device-idle", "~command-buffer", "~fence",     "~command-pool",
                                            "~pipeline",   "~render-pass",    "~framebuffer", "~swapchain",
                                            "~surface",    "~pipeline-cache", "~device",    "~messenger",
                                            "~instance"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lc::reset();
    WindowPtr win = c.headless ? headless("last") : presenting("last");
    // The owner's pipeline cache and messenger go with the window and the instance.
    VkPipelineCacheCreateInfo cache = {};
    cache.sType = VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO;
    ASSERT_EQ(vkCreatePipelineCache(win->m_vk_device, &cache, nullptr, &win->m_pipeline_cache), VK_SUCCESS);
    win->setup_debug_messenger();
    g_destroy_messenger = vkpaneDestroyDebugUtilsMessengerEXT;
    vkpaneDestroyDebugUtilsMessengerEXT = noting_destroy_messenger;

    testing::internal::CaptureStderr();  // the messenger repeats the layer's chatter
    lc::state().recording = true;
    win.reset();
    lc::state().recording = false;
    testing::internal::GetCapturedStderr();
    // Put back before the next case runs. If the wrapper stayed installed, that case could save
    // the wrapper itself as the real function, and it would then call itself without end.
    vkpaneDestroyDebugUtilsMessengerEXT = g_destroy_messenger;

    EXPECT_EQ(lc::first_occurrences(watched), c.order);
    const lc::State& s = lc::state();
    // The guard and the allocator are not among the watched names, so their place before the
    // device is told by flags instead of events.
    EXPECT_TRUE(s.device_destroyed_after_guard) << "the guard goes before the device";
    EXPECT_TRUE(s.device_destroyed_after_allocator) << "the allocator goes before the device";
    EXPECT_TRUE(s.instance_destroyed_after_device);
    expect_all_gone();
  }
}

// A window that is not the last releases only its own objects; its messenger goes
// while the instance lives on.
TEST_F(Teardown, EarlierWindowLeavesTheProcessWideObjects) {
  for (bool first_headless : {false, true}) {
    SCOPED_TRACE(first_headless ? "headless goes first" : "presenting goes first");
    lc::reset();
    WindowPtr first = first_headless ? headless("first") : presenting("first");
    WindowPtr last = first_headless ? presenting("last") : headless("last");
    first->setup_debug_messenger();
    g_destroy_messenger = vkpaneDestroyDebugUtilsMessengerEXT;
    vkpaneDestroyDebugUtilsMessengerEXT = noting_destroy_messenger;
    const VkInstance instance = Fl_Vk_Window::m_instance;
    const VkDevice device = Fl_Vk_Window::m_device;
    Fl_Vk_Queue_Guard* guard = Fl_Vk_Window::m_queue;

    testing::internal::CaptureStderr();
    lc::state().recording = true;
    first.reset();
    lc::state().recording = false;
    testing::internal::GetCapturedStderr();
    vkpaneDestroyDebugUtilsMessengerEXT = g_destroy_messenger;

    std::vector<std::string> order = {"~command-pool", "~framebuffer"};
    if (!first_headless) order.push_back("~surface");
    order.push_back("~messenger");
    // ~device and ~instance are watched but not expected. With the presenting window going first
    // the list must be exactly ~command-pool, ~framebuffer, ~surface, ~messenger; an early release
    // of a process-wide object would add an entry.
    EXPECT_EQ(lc::first_occurrences({"~command-pool", "~framebuffer", "~surface", "~messenger", "~device",
                                     "~instance"}),
              order);
    EXPECT_EQ(Fl_Vk_Window::m_instance, instance);
    EXPECT_EQ(Fl_Vk_Window::m_device, device);
    EXPECT_EQ(Fl_Vk_Window::m_queue, guard);
    EXPECT_NE(Fl_Vk_Window::m_allocator, VK_NULL_HANDLE);
    // Equal handles alone would not show that the shared objects still work, so the remaining
    // window must also draw.
    expect_set_up(*last);
    draws(*last);
    last.reset();
    expect_all_gone();
  }
}

enum class Other { none, presenting, headless };

// Making the device and outliving the other window are separate roles, hence two flags: in the
// second row the hidden window makes the device and is still destroyed first.
struct HideCase {
  const char* name;
  bool hidden_headless;  // the window hidden and brought back
  Other other;           // a window living beside it
  bool hidden_first;     // the hidden window is made first (and makes the device)
  bool hidden_last;      // and is destroyed last
};

TEST_F(Teardown, HideThenShowAndDrawReusesInstanceAndDevice) {
  const HideCase cases[] = {
      {"presenting window alone", false, Other::none, true, true},
      {"presenting window that made the device, beside a presenting one", false, Other::presenting, true, false},
      {"second presenting window, beside the one that made the device", false, Other::presenting, false, true},
      {"presenting window that made the device, beside a headless one", false, Other::headless, true, true},
      {"headless window beside a presenting one that made the device", true, Other::presenting, false, false},
      {"headless window alone", true, Other::none, true, true},
  };
  for (const HideCase& c : cases) {
    SCOPED_TRACE(c.name);
    lc::reset();
    auto make_hidden = [&] { return c.hidden_headless ? headless("hidden") : presenting("hidden"); };
    // Would give a headless window for Other::none too, so it is called only once that value is
    // ruled out.
    auto make_other = [&] { return c.other == Other::presenting ? presenting("other") : headless("other"); };
    WindowPtr hidden, other;
    if (c.hidden_first) hidden = make_hidden();
    if (c.other != Other::none) other = make_other();
    // Still empty here when the other window had to come first and make the device.
    if (!hidden) hidden = make_hidden();

    const VkInstance instance = Fl_Vk_Window::m_instance;
    const VkDevice device = Fl_Vk_Window::m_device;
    const VmaAllocator allocator = Fl_Vk_Window::m_allocator;
    Fl_Vk_Queue_Guard* guard = Fl_Vk_Window::m_queue;
    const int other_surfaces = c.other == Other::presenting ? 1 : 0;

    lc::State& s = lc::state();
    s.recording = true;
    hidden->hide();
    EXPECT_FALSE(hidden->pVkWindowDriver->buffers_ready());
    EXPECT_EQ(hidden->m_cmd_pool, VK_NULL_HANDLE);
    EXPECT_EQ(hidden->m_surface, VK_NULL_HANDLE);
    EXPECT_EQ(hidden->m_swapchain, VK_NULL_HANDLE);
    EXPECT_TRUE(hidden->m_buffers.empty());
    EXPECT_EQ(hidden->m_renderPass, VK_NULL_HANDLE);
    EXPECT_EQ(hidden->m_vk_device, device) << "the window's copies keep naming the live objects";
    EXPECT_EQ(hidden->m_vk_instance, instance);
    EXPECT_EQ(s.surfaces, other_surfaces);
    // The hidden window gives up its pool, so what is left is the other window's one, or none if
    // it was alone.
    EXPECT_EQ(s.command_pools, c.other == Other::none ? 0 : 1);
    // Drawn while its neighbour is hidden, to show that hide() took nothing this window needs.
    if (other) draws(*other);

    // Back again: set up anew on the same process-wide objects.
    if (c.hidden_headless) {
      draws(*hidden);
    } else {
      // Read before show(), so that a frame drawn during that call counts as well.
      const unsigned before = hidden->frames_drawn;
      hidden->show();
      ASSERT_TRUE(pump_until([&] { return hidden->frames_drawn > before; })) << "no frame after show()";
    }
    s.recording = false;
    expect_set_up(*hidden);
    // find() gives -1 for a name that was not recorded. Recording ran from before hide() until
    // after the new frame, so neither a destruction nor a second creation could slip by.
    EXPECT_EQ(lc::find("instance"), -1);
    EXPECT_EQ(lc::find("device"), -1);
    EXPECT_EQ(lc::find("~device"), -1);
    EXPECT_EQ(lc::find("~instance"), -1);
    EXPECT_EQ(Fl_Vk_Window::m_instance, instance);
    EXPECT_EQ(Fl_Vk_Window::m_device, device);
    EXPECT_EQ(Fl_Vk_Window::m_allocator, allocator);
    EXPECT_EQ(Fl_Vk_Window::m_queue, guard);
    // Beside a presenting window the count returns to 1 + 1 = 2; a headless window adds no
    // surface.
    EXPECT_EQ(s.surfaces, other_surfaces + (c.hidden_headless ? 0 : 1));
    draws(*hidden);
    if (other) draws(*other);

    // Whichever window goes first, the one left must still draw on the shared objects.
    if (c.hidden_last) {
      other.reset();
      draws(*hidden);
    } else {
      hidden.reset();
      if (other) draws(*other);
    }
    // At least one of the two is already empty by now, and resetting it again does nothing.
    hidden.reset();
    other.reset();
    expect_all_gone();
  }
}

}  // namespace
}  // namespace lifecycle
