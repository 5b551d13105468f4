// How fast a value sampled once per cycle grows for good, told apart from a
// one-off step (a cache of the driver or the validation layer filling once,
// whenever the machine's load lets it).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace soak {

// The lowest sample of each whole window of `window` cycles: the driver and
// the layer hold large blocks for a while and free them later, and what
// remains is the floor.
inline std::vector<long> window_floors(const std::vector<long>& samples, size_t window) {
  std::vector<long> floors;
  for (size_t at = 0; window > 0 && at + window <= samples.size(); at += window)
    floors.push_back(*std::min_element(samples.begin() + at, samples.begin() + at + window));
  return floors;
}

// A steady leak raises every window's floor; a step raises one. So the growth
// per cycle is the median of the rises from one floor to the next, divided by
// the window: a few steps, wherever they fall, do not move it. Without three
// windows there is nothing to measure.
inline double steady_growth_per_cycle(const std::vector<long>& samples, size_t window) {
  const std::vector<long> floors = window_floors(samples, window);
  if (floors.size() < 3) return 0.0;
  std::vector<double> rises;
  for (size_t i = 1; i < floors.size(); ++i) rises.push_back(double(floors[i] - floors[i - 1]));
  const size_t mid = rises.size() / 2;
  std::nth_element(rises.begin(), rises.begin() + mid, rises.end());
  double median = rises[mid];
  if (rises.size() % 2 == 0) median = (median + *std::max_element(rises.begin(), rises.begin() + mid)) / 2;
  return median / double(window);
}

}  // namespace soak
