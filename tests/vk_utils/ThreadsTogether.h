// Many threads started together on one table of cases, each walking it from its
// own place so different cases overlap. (A data race shows in the sanitizer build
// as a wrong result or a crash; the count of threads is what makes one likely,
// not time.)
#pragma once

#include <atomic>
#include <cstddef>
#include <future>
#include <thread>
#include <vector>

// How many of the calls ok(i) returned false, over rounds passes of rows 0..n-1
// on each of the threads.
template <class Ok>
int failures_on_threads_started_together(int threads, int rounds, size_t n, Ok ok) {
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  std::atomic<int> failures{0};
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t)
    running.emplace_back([&, t] {
      started.wait();
      for (size_t k = 0; k < size_t(rounds) * n; ++k)
        if (!ok((k + size_t(t)) % n)) ++failures;
    });
  go.set_value();
  for (std::thread& th : running) th.join();
  return failures.load();
}
