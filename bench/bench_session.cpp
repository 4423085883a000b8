// Whole kaldo sessions, each timed as a user runs it: the program started with
// its keyboard lines piped in, in a fresh empty directory, until it exits.  The
// peak resident set of the process is reported as the counter peak_MiB (an
// upper bound: a child starts with its parent's resident set, and this one's is
// small).  Then the listing and deck lines alone, formatted in the process.
//
// bench/side_by_side.py runs the design session against the numpy script for
// the same work (bench/numpy_session.py).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_directory.hpp"
#include "input/layout.hpp"

namespace fs = std::filesystem;

namespace {

// Runs kaldo on the keyboard lines of bench/sessions/<name> in dir; false when
// it did not exit with status 0.  peakKib: the child's maximum resident set.
bool runSession(const fs::path& dir, const std::string& name, double& seconds, long& peakKib) {
  const std::string input = std::string(KALDO_BENCH_SESSIONS) + "/" + name;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    execl(KALDO_BINARY, KALDO_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  peakKib = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void session(benchmark::State& state, const std::string& name) {
  const fs::path dir = kaldo::bench::benchDirectory("session");
  long peak = 0;
  for (auto _ : state) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    double seconds = 0;
    long kib = 0;
    if (!runSession(dir, name, seconds, kib)) {
      state.SkipWithError("kaldo did not finish the session");
      break;
    }
    state.SetIterationTime(seconds);
    peak = std::max(peak, kib);
  }
  fs::remove_all(dir);
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}

// 181 x 181 point-sampled Taylor grid (30 dB, n-bar 5), rotated 30 degrees in
// its plane, translated, tilted 10 degrees, merged, listed into kaldo.out and
// written as a BSC receiver deck: 32761 elements.
void BM_DesignSession32761(benchmark::State& state) { session(state, "design_32761.kb"); }
BENCHMARK(BM_DesignSession32761)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// A 16384-element line along X with Chebyshev (30 dB) and with uniform
// amplitudes, generated and merged; the Chebyshev line should cost at most
// twice the uniform one.
void BM_ChebyshevLine16384(benchmark::State& state) { session(state, "chebyshev_line_16384.kb"); }
BENCHMARK(BM_ChebyshevLine16384)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
void BM_UniformLine16384(benchmark::State& state) { session(state, "uniform_line_16384.kb"); }
BENCHMARK(BM_UniformLine16384)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The text of the listing's 32761 element lines and of the deck's 32761
// receiver entries, formatted into one reused buffer, without the files.
void BM_ListingLines32761(benchmark::State& state) {
  const kaldo::CompiledLayout entry("(I5,1X,3F10.3,2X,F7.2,1X,F7.2,3(1X,F7.2))");
  std::string line;
  for (auto _ : state) {
    size_t bytes = 0;
    for (int n = 1; n <= 32761; ++n) {
      const float x = static_cast<float>(n % 181) * 0.6f - 54.3f;
      const float y = static_cast<float>(n / 181) * 0.6f - 54.3f;
      line.clear();
      entry.appendTo(line, {n, x, y, 0.0f, -0.01f * static_cast<float>(n % 2400), 0.0f, -60.0f, 10.0f, 0.0f});
      bytes += line.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ListingLines32761)->Unit(benchmark::kMillisecond);

void BM_DeckEntries32761(benchmark::State& state) {
  const kaldo::CompiledLayout receiver("('NR:',/,'RI:',/,3F11.5,/,4F11.4)");
  const kaldo::CompiledLayout ten("('10')");
  const kaldo::CompiledLayout pattern("(A70)");
  const kaldo::CompiledLayout xq("('XQ:')");
  const std::string name = "\"horn.paf\"";
  std::string entry;
  for (auto _ : state) {
    size_t bytes = 0;
    for (int n = 1; n <= 32761; ++n) {
      const float x = static_cast<float>(n % 181) * 0.6f - 54.3f;
      const float y = static_cast<float>(n / 181) * 0.6f - 54.3f;
      entry.clear();
      receiver.appendTo(entry, {x, y, 0.0f, 10.0f, -60.0f, 100.0f, -60.0f});
      ten.appendTo(entry, {});
      pattern.appendTo(entry, {name});
      xq.appendTo(entry, {});
      bytes += entry.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_DeckEntries32761)->Unit(benchmark::kMillisecond);

}  // namespace
