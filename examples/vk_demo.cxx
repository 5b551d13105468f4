//
// vk_demo: opens a Vulkan window on the user's display, clears it and draws a
// triangle; it redraws on every expose and resize until the window is closed.
//
//   vk_demo [--frames N] [--size WxH]
//
// --frames N draws N frames as fast as the display takes them, then exits.
//

#include "examples/vk_demo_window.H"

#include <FL/Fl.H>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* kProgram = "vk_demo";

// Every fatal report of the toolkit or of vkpane ends the demo with our name on it.
void fatal(const char* format, ...) {
  fprintf(stderr, "%s: ", kProgram);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  exit(2);
}

class Demo : public Vk_Demo_Window {
public:
  unsigned frames_wanted = 0;  // 0: draw when the toolkit asks

  using Vk_Demo_Window::Vk_Demo_Window;

  void draw() override {
    Vk_Demo_Window::draw();
    if (frames_wanted == 0) return;
    if (frames_drawn < frames_wanted)
      Fl::add_timeout(0.0, [](void* w) { static_cast<Demo*>(w)->redraw(); }, this);
    else
      Fl::add_timeout(0.0, [](void* w) { static_cast<Demo*>(w)->hide(); }, this);
  }
};

int usage() {
  fprintf(stderr, "usage: %s [--frames N] [--size WxH]\n", kProgram);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned frames = 0;
  int width = 640, height = 480;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--frames") && i + 1 < argc) {
      frames = static_cast<unsigned>(strtoul(argv[++i], nullptr, 10));
    } else if (!strcmp(argv[i], "--size") && i + 1 < argc) {
      if (sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1) return usage();
    } else {
      return usage();
    }
  }

  const char* display = getenv("DISPLAY");
  if (!display || !*display) {
    fprintf(stderr,
            "%s: no display: DISPLAY is not set. This program opens a window; run it in a desktop session "
            "or under a virtual X server (for example: xvfb-run -a %s).\n",
            kProgram, kProgram);
    return 2;
  }
  Fl::fatal = fatal;
  Fl::screen_count();  // opens the display now, so a bad DISPLAY is reported before anything else

  Demo win(width, height, "vkpane demo");
  win.frames_wanted = frames;
  win.show();
  const int status = Fl::run();
  if (frames) printf("%s: presented %u frames of %dx%d\n", kProgram, win.frames_drawn, win.pixel_w(), win.pixel_h());
  return status;
}
