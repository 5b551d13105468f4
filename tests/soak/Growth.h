// How fast a value sampled once per cycle grows for good, told apart from a
// one-off step (a cache of the driver or the validation layer filling once,
// whenever the machine's load lets it).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace soak {

// Cycles of each soak test: a warm-up, while caches of the toolkit, the X
// library, the driver and the validation layer fill, then the cycles measured.
// Measured with nothing leaking, ten copies side by side: the heap's floor
// rises by up to 450 kB in irregular steps over the first 150 to 250 window
// cycles (300 headless ones), then by 10 to 50 bytes per cycle.
struct Plan {
  int warm_up;
  int measured;
};
constexpr Plan kWindowPlan = {300, 300};
constexpr Plan kHeadlessPlan = {400, 400};
// Samples at the end that make one floor (so a block held in the last cycle
// does not count as kept).
constexpr size_t kWindow = 10;
// Allowed steady heap growth per cycle: a kilobyte kept per cycle, in batches
// of up to 100 kB, still measures above 340 bytes per cycle over the window
// test's cycles; a leaked image or buffer is far larger.
constexpr double kHeapBytesPerCycle = 256;
// One step of the heap's floor that is not counted: a cache filling once.
constexpr long kHeapOneStepBytes = 120 * 1024;

// The floor from each sample on: the least held at that cycle or at any later
// one. What is kept for good is in every later sample and raises it for good;
// a block held for a while and freed again does not. It ends at the floor of
// the last `window` samples.
inline std::vector<long> low_envelope(const std::vector<long>& samples, size_t window) {
  if (window == 0 || samples.size() < window) return {};
  std::vector<long> floor(samples.size() - window + 1);
  long low = *std::min_element(samples.end() - window, samples.end());
  for (size_t i = floor.size(); i-- > 0;) floor[i] = low = std::min(low, samples[i]);
  return floor;
}

struct Growth {
  double per_cycle = 0;   // kept for good per cycle, the one step left out
  long rise = 0;          // of the floor, over the cycles measured
  long largest_step = 0;  // of the floor, within `window` cycles
};

// The floor's whole rise, less its largest step (up to `one_step`), over the
// cycles it spans. Every batch of a leak but one stays in the rise, however
// the batches fall; a single step of up to `one_step` anywhere does not count.
// A step is the rise within `window` cycles, so one that a block held at the
// time splits over a few cycles is still one.
inline Growth steady_growth(const std::vector<long>& samples, size_t window, long one_step) {
  const std::vector<long> floor = low_envelope(samples, window);
  Growth g;
  if (floor.size() < 2) return g;
  g.rise = floor.back() - floor.front();
  for (size_t i = 0; i + 1 < floor.size(); ++i)
    g.largest_step = std::max(g.largest_step, floor[std::min(i + window, floor.size() - 1)] - floor[i]);
  g.per_cycle = double(g.rise - std::min(g.largest_step, one_step)) / double(floor.size() - 1);
  return g;
}

}  // namespace soak
