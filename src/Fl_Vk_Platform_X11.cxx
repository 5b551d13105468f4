//
// The platform layer on X11: the surface is an xlib surface on the toolkit's own
// window. There is no separate presentable layer, the backing scale is 1 and the
// screen reports no extended dynamic range.
//

#include "src/Fl_Vk_Platform.H"

#include <FL/Fl.H>
#include <FL/Fl_Vk_Toolkit.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <vulkan/vulkan_xlib.h>

Fl_Vk_Platform::~Fl_Vk_Platform() {}

namespace {

class Fl_Vk_Platform_X11 : public Fl_Vk_Platform {
public:
  const char* name() override { return "X11"; }

  std::vector<const char*> surface_extensions() override { return {"VK_KHR_surface", "VK_KHR_xlib_surface"}; }

  // The toolkit ends the process when it cannot open the display: try first, so
  // that a program without one (off screen, or asking can_do()) goes on. The
  // trial connection stays until the toolkit's is made: a server left by its
  // last client resets and refuses connections for a while.
  void open_display() override {
    if (fl_display) return;
    Display* probe = XOpenDisplay(nullptr);
    if (!probe) return;
    Fl_Vk_Toolkit::open_display();
    XCloseDisplay(probe);
  }

  bool has_native_window(Fl_Window* window) override { return window && fl_xid(window) != 0; }

  // The X window itself is the drawable: nothing to attach.
  bool attach_layer(Fl_Window* window) override { return has_native_window(window); }

  double backing_scale(Fl_Window*) override { return 1.0; }

  Bounds view_bounds(Fl_Window* window) override {
    Bounds b;
    if (has_native_window(window)) {
      b.width = window->w();
      b.height = window->h();
    }
    return b;
  }

  // The swapchain takes its size from the surface; the window's size is the drawable's.
  void set_drawable(Fl_Window*, double, double, double) override {}

  bool main_screen_headroom(double&) override { return false; }

  VkResult create_surface(VkInstance instance, Fl_Window* window, VkSurfaceKHR* surface) override {
    *surface = VK_NULL_HANDLE;
    if (!window || !fl_xid(window) || !fl_display) return VK_ERROR_INITIALIZATION_FAILED;
    VkXlibSurfaceCreateInfoKHR info = {};
    info.sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR;
    info.dpy = fl_display;
    info.window = fl_xid(window);
    return vkCreateXlibSurfaceKHR(instance, &info, nullptr, surface);
  }
};

Fl_Vk_Platform* g_installed = nullptr;

}  // namespace

Fl_Vk_Platform* Fl_Vk_Platform::native() {
  static Fl_Vk_Platform_X11 platform;
  return &platform;
}

Fl_Vk_Platform* Fl_Vk_Platform::current() { return g_installed ? g_installed : native(); }

void Fl_Vk_Platform::install(Fl_Vk_Platform* platform) { g_installed = platform; }
