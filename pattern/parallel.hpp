#pragma once
// Work shared among threads by oneTBB, in an arena of the number of threads
// asked for.  Every index is one piece of work that writes only its own
// results, so the numbers do not depend on how many threads there are or
// which thread takes which index.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <cstddef>

namespace kaldo::pattern {

template <class Work>
void parallelFor(std::size_t count, int threads, const Work& work) {
  if (threads <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  tbb::task_arena arena(count < static_cast<std::size_t>(threads) ? static_cast<int>(count) : threads);
  arena.execute([&] {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                        for (std::size_t i = r.begin(); i != r.end(); ++i) work(i);
                      },
                      tbb::simple_partitioner());
  });
}

}  // namespace kaldo::pattern
