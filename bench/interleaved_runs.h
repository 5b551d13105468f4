// Shared by the benchmarks that compare cases side by side in one run: the
// repetitions of all cases are shuffled together (the library otherwise runs
// each case's repetitions back to back), and each case's figure is its best
// time per iteration over the runs the library reports, never over the short
// trial runs it makes to choose an iteration count.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench {

// benchmark::Initialize with random interleaving on, unless the command line
// sets it itself. Returns false on an unrecognised argument.
inline bool initialize_interleaved(int argc, char** argv) {
  static const char kFlag[] = "--benchmark_enable_random_interleaving";
  static char on[] = "--benchmark_enable_random_interleaving=true";
  static std::vector<char*> args;
  args.assign(argv, argv + argc);
  bool given = false;
  for (int i = 1; i < argc; ++i) given = given || std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0;
  if (!given) args.insert(args.begin() + (argc > 0 ? 1 : 0), on);
  int n = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  return !benchmark::ReportUnrecognizedArguments(n, args.data());
}

// Prints as the console reporter does and keeps, per benchmark function, the
// best real time per iteration (in seconds) of its reported runs.
class BestOfRuns : public benchmark::ConsoleReporter {
public:
  BestOfRuns() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0) continue;
      const double seconds = run.real_accumulated_time / double(run.iterations);
      auto it = best_.find(run.run_name.function_name);
      if (it == best_.end() || seconds < it->second) best_[run.run_name.function_name] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The best seconds per iteration of a case, or a negative number when it was not measured.
  double best(const std::string& function_name) const {
    auto it = best_.find(function_name);
    return it == best_.end() ? -1.0 : it->second;
  }

  // "a/b" of the best times, or "n/a".
  std::string ratio(const std::string& a, const std::string& b) const {
    const double x = best(a), y = best(b);
    if (x < 0.0 || y <= 0.0) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", x / y);
    return text;
  }

private:
  std::map<std::string, double> best_;
};

}  // namespace bench
