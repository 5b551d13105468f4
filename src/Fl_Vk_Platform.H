//
// The native calls of the platform driver, behind one small interface.
//
// Fl_Cocoa_Vk_Window_Driver keeps the driver's logic (which extensions, when to
// size the drawable, the HDR rule) and asks this layer for what only the native
// window system knows. Each platform provides one implementation in a file named
// after it (Fl_Vk_Platform_X11.cxx on this machine); tests install a fake.
//

#ifndef Fl_Vk_Platform_H
#define Fl_Vk_Platform_H

#include <vulkan/vulkan.h>

#include <vector>

class Fl_Window;

class Fl_Vk_Platform {
public:
  // A rectangle of the native view, in toolkit units.
  struct Bounds {
    double width = 0;
    double height = 0;
  };

  virtual ~Fl_Vk_Platform();

  // The window system the surface is made for ("macOS", "X11"), for messages.
  virtual const char* name() = 0;

  // Instance extensions a surface on this platform needs, in order (static strings).
  virtual std::vector<const char*> surface_extensions() = 0;
  // Opens the display connection if needed; does nothing when none can be opened.
  virtual void open_display() = 0;
  // True when the toolkit has made the native window of `window`.
  virtual bool has_native_window(Fl_Window* window) = 0;
  // Gives the native view a fresh presentable layer; false when there is no view.
  virtual bool attach_layer(Fl_Window* window) = 0;
  // Backing scale of the native window; 1 without one.
  virtual double backing_scale(Fl_Window* window) = 0;
  // Bounds of the native view; zero without one.
  virtual Bounds view_bounds(Fl_Window* window) = 0;
  // Sets the layer's contents scale and drawable size in pixels.
  virtual void set_drawable(Fl_Window* window, double contents_scale, double width, double height) = 0;
  // The main screen's extended-dynamic-range headroom; false when there is no main
  // screen or it does not report one.
  virtual bool main_screen_headroom(double& headroom) = 0;
  // Creates the surface on the window's layer.
  virtual VkResult create_surface(VkInstance instance, Fl_Window* window, VkSurfaceKHR* surface) = 0;

  // The layer in use: the machine's own unless one was installed (tests).
  static Fl_Vk_Platform* current();
  // Installs a layer (not owned); null goes back to the machine's own.
  static void install(Fl_Vk_Platform* platform);
  // The machine's own layer.
  static Fl_Vk_Platform* native();
};

#endif
