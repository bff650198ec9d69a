#pragma once
// Instruction counts of the measured loop alone. Run under callgrind with --collect-atstart=no
// (bench/counts.py does): set-up and warm-up stay out of the figures, and the iterations measured
// are printed at exit so that a script can divide.
#include <benchmark/benchmark.h>

// valgrind's client macros are a header of the valgrind package; without it the benchmarks still
// build and run, they only cannot be counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tesslar::bench {

inline int64_t& measuredIterations() {
  static int64_t n = [] {
    std::atexit([] {
      if (RUNNING_ON_VALGRIND) std::fprintf(stderr, "measured-iterations %lld\n", static_cast<long long>(measuredIterations()));
    });
    return int64_t{0};
  }();
  return n;
}

// Wraps the `for (auto _ : state)` loop: `Measured m(state); for (auto _ : state) {...}`.
class Measured {
 public:
  explicit Measured(benchmark::State& state) : state_(state) {
    measuredIterations();
    CALLGRIND_TOGGLE_COLLECT;
  }
  ~Measured() {
    CALLGRIND_TOGGLE_COLLECT;
    measuredIterations() += static_cast<int64_t>(state_.iterations());
  }
  Measured(const Measured&) = delete;
  Measured& operator=(const Measured&) = delete;

 private:
  benchmark::State& state_;
};

}  // namespace tesslar::bench
