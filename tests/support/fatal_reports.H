// Fatal reports recorded by a handler that returns, as an application's may:
// the window layer must then stop the set-up by itself.
#ifndef VKPANE_TESTS_FATAL_REPORTS_H
#define VKPANE_TESTS_FATAL_REPORTS_H

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace vkt {

// The reports, in order.
inline std::vector<std::string>& fatal_reports() {
  static std::vector<std::string> reports;
  return reports;
}

inline void recording_fatal(const char* fmt, ...) {
  char text[2048];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  fatal_reports().push_back(text);
}

}  // namespace vkt

#endif
