#include "x_readback.h"

#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

pid_t g_server = 0;

// At exit the test is over: nothing here may keep it from ending. The display
// is not closed (that waits for the server's answer); the server is asked to
// go, and killed if it has not gone in a few seconds.
void end_server() {
  if (g_server <= 0) return;
  static Display* const left = fl_display;  // still reachable: not a leak
  (void)left;
  fl_display = nullptr;
  kill(g_server, SIGTERM);
  for (int i = 0; i < 500; ++i) {
    if (waitpid(g_server, nullptr, WNOHANG) != 0) {
      g_server = 0;
      return;
    }
    usleep(10000);
  }
  kill(g_server, SIGKILL);
  waitpid(g_server, nullptr, 0);
  g_server = 0;
}

// Starts Xvfb on a free display number and points DISPLAY at it.
bool start_server() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server goes with its test, also one killed by a signal
    unsetenv("LD_PRELOAD");            // a sanitizer runtime preloaded for the test is not the server's
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    const std::string fd = std::to_string(fds[1]);
    // -noreset: the probe below is the first client, and its leaving must not restart the server.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "640x480x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return false;
  }
  g_server = pid;
  atexit(end_server);
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

}  // namespace

bool x_display_available() {
  if (fl_display) return true;
  if (!start_server()) {
    const char* d = getenv("DISPLAY");
    if (!d || !*d) return false;
  }
  Display* probe = XOpenDisplay(nullptr);
  if (!probe) return false;
  XCloseDisplay(probe);
  fl_open_display();
  return fl_display != nullptr;
}

static int channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  const unsigned long v = (pixel >> shift) & mask;
  return static_cast<int>(v * 255 / mask);
}

bool x_read_pixel(Fl_Window* window, int x, int y, Rgb* out) {
  if (!fl_display || !window->shown()) return false;
  XSync(fl_display, False);
  XImage* image = XGetImage(fl_display, fl_xid(window), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  const unsigned long p = XGetPixel(image, 0, 0);
  out->r = channel(p, image->red_mask);
  out->g = channel(p, image->green_mask);
  out->b = channel(p, image->blue_mask);
  XDestroyImage(image);
  return true;
}

void x_sync() {
  if (fl_display) XSync(fl_display, False);
}
