// The soak tests' leak measure on made-up series of whole runs (warm-up and
// measured cycles, as the soak tests sample them): a leak of a kilobyte per
// cycle must show however it is batched; one step anywhere, blocks held for a
// while and the noise of a run with nothing leaking must not.

#include "Growth.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr long kKb = 1024;

// Bytes kept for good at a cycle of the run (warm-up included).
using Kept = std::function<long(int cycle, std::mt19937& random)>;

struct Series_Case {
  const char* name;
  Kept kept;
  bool holds_blocks;  // a 64 kB block held for a few cycles now and then
  bool leaks;         // what the measure must say
};

Kept nothing() {
  return [](int, std::mt19937&) { return 0L; };
}

Kept per_cycle(long bytes) {
  return [=](int, std::mt19937&) { return bytes; };
}

// `bytes` kept at once every `period` cycles, the first at `first`.
Kept batches(long bytes, int period, int first = 0) {
  return [=](int cycle, std::mt19937&) { return cycle >= first && (cycle - first) % period == 0 ? bytes : 0L; };
}

// One step of `bytes` at the `at`-th measured cycle.
Kept step_at(const soak::Plan& plan, long bytes, int at) {
  return [=](int cycle, std::mt19937&) { return cycle == plan.warm_up + at ? bytes : 0L; };
}

Kept plus(Kept a, Kept b) {
  return [=](int cycle, std::mt19937& random) { return a(cycle, random) + b(cycle, random); };
}

// A container that gets a kilobyte per cycle from cycle `from` on and doubles
// its buffer when full: what it holds is the buffer.
Kept doubling(int from) {
  auto buffer = [=](int cycle) {
    if (cycle < from) return 0L;
    long size = (cycle - from + 1) * kKb, capacity = kKb;
    while (capacity < size) capacity *= 2;
    return capacity;
  };
  return [=](int cycle, std::mt19937&) { return buffer(cycle) - buffer(cycle - 1); };
}

// A kilobyte per cycle, kept in batches of what has gathered at random cycles
// (on average every 40).
Kept random_batches() {
  auto gathered = std::make_shared<long>(0);
  return [=](int, std::mt19937& random) {
    *gathered += kKb;
    if (std::uniform_int_distribution<int>(0, 39)(random) != 0) return 0L;
    const long batch = *gathered;
    *gathered = 0;
    return batch;
  };
}

// A run with nothing leaking, as measured with ten copies side by side:
// irregular steps of up to 120 kB, 450 kB in all, over the first `settled`
// cycles, then 10 to 50 bytes per cycle.
Kept quiet_run(int settled) {
  auto left = std::make_shared<long>(450 * kKb);
  return [=](int cycle, std::mt19937& random) {
    if (cycle >= settled) return std::uniform_int_distribution<long>(10, 50)(random);
    long kept = 100;
    if (*left > 0 && std::uniform_int_distribution<int>(0, settled / 8)(random) == 0) {
      const long step = std::min(*left, std::uniform_int_distribution<long>(10, 120)(random) * kKb);
      *left -= step;
      kept += step;
    }
    return kept;
  };
}

// The samples the soak test takes after the warm-up.
std::vector<long> measured_series(const soak::Plan& plan, const Series_Case& c) {
  std::mt19937 random(7);
  std::uniform_int_distribution<long> jitter(-2048, 2048);
  std::vector<long> samples;
  long kept = 16 << 20;
  for (int cycle = 0; cycle < plan.warm_up + plan.measured; ++cycle) {
    kept += c.kept(cycle, random);
    long now = kept + jitter(random);
    if (c.holds_blocks && cycle % 7 < 3) now += 64 * kKb;
    if (cycle >= plan.warm_up) samples.push_back(now);
  }
  return samples;
}

std::vector<Series_Case> cases_for(const soak::Plan& plan, int settled) {
  const int mid = plan.measured / 2;
  const long one_step = 120 * kKb;
  return {
      {"flat", nothing(), false, false},
      {"blocks held for a while", nothing(), true, false},
      {"caches filling by 100 bytes per cycle", per_cycle(100), true, false},
      {"one step at the start", step_at(plan, one_step, 3), false, false},
      {"one step in the middle", step_at(plan, one_step, mid), true, false},
      {"one step at a window's edge", step_at(plan, one_step, int(soak::kWindow) * 7), false, false},
      {"one step just past a window's edge", step_at(plan, one_step, int(soak::kWindow) * 7 + 1), true, false},
      {"one step at the end", step_at(plan, one_step, plan.measured - 5), false, false},
      {"one step at the last floor", step_at(plan, one_step, plan.measured - int(soak::kWindow) - 1), false, false},
      {"a run with nothing leaking", quiet_run(settled), true, false},
      {"1 kB per cycle", per_cycle(kKb), false, true},
      {"1 kB per cycle with blocks held", per_cycle(kKb), true, true},
      {"30 kB every 30 cycles", batches(30 * kKb, 30), false, true},
      {"50 kB every 50 cycles", batches(50 * kKb, 50), true, true},
      {"100 kB every 100 cycles", batches(100 * kKb, 100), false, true},
      {"100 kB every 100 cycles, the first at the warm-up's end", batches(100 * kKb, 100, plan.warm_up), true, true},
      {"100 kB every 100 cycles, from half a period later", batches(100 * kKb, 100, 50), false, true},
      {"batches of random size", random_batches(), true, true},
      {"a doubling container from the start", doubling(0), false, true},
      {"a doubling container from the warm-up's end", doubling(plan.warm_up), true, true},
      {"1 kB per cycle with a step", plus(per_cycle(kKb), step_at(plan, one_step, mid)), true, true},
      {"a large object per cycle", per_cycle(256 * kKb), false, true},
  };
}

TEST(SoakGrowth, SteadyLeaksShowAndStepsDoNot) {
  struct Run {
    const char* name;
    soak::Plan plan;
    int settled;  // cycles over which a run with nothing leaking settles
  };
  const Run runs[] = {{"window test", soak::kWindowPlan, 250}, {"headless test", soak::kHeadlessPlan, 300}};
  for (const Run& run : runs) {
    for (const Series_Case& c : cases_for(run.plan, run.settled)) {
      SCOPED_TRACE(std::string(run.name) + ": " + c.name);
      const soak::Growth growth =
          soak::steady_growth(measured_series(run.plan, c), soak::kWindow, soak::kHeapOneStepBytes);
      if (c.leaks)
        EXPECT_GT(growth.per_cycle, soak::kHeapBytesPerCycle);
      else
        EXPECT_LE(growth.per_cycle, soak::kHeapBytesPerCycle);
    }
  }
}

}  // namespace
