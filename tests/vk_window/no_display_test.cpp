// Fl_Vk_Window::can_do() asked by a program that has no display: it answers and
// the program goes on. Each case runs in a child process with its own DISPLAY.

#include <FL/Enumerations.H>
#include <FL/Fl_Vk_Window.H>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The toolkit's display connection (an X11 Display*), without the X headers.
struct _XDisplay;
extern _XDisplay* fl_display;

namespace {

// Asks twice (with and without an attribute list), prints the answers and ends
// the child: status 0 when both are 0 and the display is open exactly when one
// can be.
[[noreturn]] void ask(bool display_expected) {
  static const int attributes[] = {5, 0};
  const int plain = Fl_Vk_Window::can_do(FL_RGB | FL_DOUBLE);
  const int listed = Fl_Vk_Window::can_do(FL_RGB, attributes);
  const bool open = fl_display != nullptr;
  fprintf(stderr, "answers %d %d, display %s\n", plain, listed, open ? "open" : "closed");
  std::exit(plain == 0 && listed == 0 && open == display_expected ? 0 : 3);
}

class NoDisplay : public testing::Test {
protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(NoDisplay, CanDoAnswersWithoutEndingTheProgram) {
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        ask(false);
      },
      testing::ExitedWithCode(0), "answers 0 0, display closed");

  // A display number that no server has.
  const char* missing = ":64999";
  struct stat st;
  if (stat("/tmp/.X11-unix/X64999", &st) == 0) GTEST_SKIP() << "display " << missing << " exists here";
  EXPECT_EXIT(
      {
        setenv("DISPLAY", missing, 1);
        ask(false);
      },
      testing::ExitedWithCode(0), "answers 0 0, display closed");
}

// With a display, asking still opens it, as before.
TEST_F(NoDisplay, CanDoOpensADisplayThatExists) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  EXPECT_EXIT(ask(true), testing::ExitedWithCode(0), "answers 0 0, display open");
}

}  // namespace
