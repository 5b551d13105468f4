// The soak tests' leak measure on made-up series: a steady leak must show,
// one-off steps and blocks held for a while must not.

#include "Growth.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kCycles = 400;
constexpr size_t kWindow = 10;
constexpr double kBound = 512;  // bytes per cycle, as the soak tests allow

struct Series_Case {
  const char* name;
  long leak_per_cycle;         // kept for good every cycle
  std::vector<size_t> steps;   // cycles where 140 kB is kept once
  bool holds_blocks;           // a 64 kB block held for a few cycles now and then
  bool leaks;                  // what the measure must say
};

std::vector<long> make_series(const Series_Case& c) {
  std::mt19937 random(7);
  std::uniform_int_distribution<long> jitter(-2048, 2048);
  std::vector<long> samples;
  long kept = 16 << 20;
  for (size_t cycle = 0; cycle < kCycles; ++cycle) {
    kept += c.leak_per_cycle;
    for (size_t at : c.steps)
      if (cycle == at) kept += 140 * 1024;
    long now = kept + jitter(random);
    if (c.holds_blocks && cycle % 7 < 3) now += 64 * 1024;
    samples.push_back(now);
  }
  return samples;
}

TEST(SoakGrowth, SteadyLeaksShowAndStepsDoNot) {
  const Series_Case cases[] = {
      {"flat", 0, {}, false, false},
      {"blocks held for a while", 0, {}, true, false},
      {"caches filling by 100 bytes per cycle", 100, {}, true, false},
      {"one step at the start", 0, {3}, false, false},
      {"one step in the middle", 0, {200}, true, false},
      {"one step at a window's edge", 0, {209}, false, false},
      {"one step at the end", 0, {395}, false, false},
      {"several steps", 0, {40, 130, 250, 380}, true, false},
      {"1 kB per cycle", 1024, {}, false, true},
      {"1 kB per cycle with blocks held", 1024, {}, true, true},
      {"1 kB per cycle with steps", 1024, {100, 300}, true, true},
      {"a large object per cycle", 256 * 1024, {}, false, true},
  };
  for (const Series_Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double growth = soak::steady_growth_per_cycle(make_series(c), kWindow);
    if (c.leaks)
      EXPECT_GT(growth, kBound);
    else
      EXPECT_LE(growth, kBound);
  }
}

}  // namespace
