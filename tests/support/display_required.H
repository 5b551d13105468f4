// Window tests without a display: skipped where none can be had, but a failure
// where the test script started one (it sets VKPANE_TEST_DISPLAY_REQUIRED=1),
// so a display that cannot be opened never passes as a skip.

#ifndef display_required_H
#define display_required_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace vkt {

inline bool display_required() {
  const char* required = getenv("VKPANE_TEST_DISPLAY_REQUIRED");
  return required && *required && strcmp(required, "0") != 0;
}

// Ends the set-up or test that called it (which then returns): a skip saying
// `why`, or a failure when a display is required.
inline void no_display(const char* why) {
  if (display_required())
    GTEST_FAIL() << why << ", but the test script started a display (VKPANE_TEST_DISPLAY_REQUIRED is set)";
  else
    GTEST_SKIP() << why;
}

}  // namespace vkt

#endif
