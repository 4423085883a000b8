#pragma once
// Work shared among threads by OpenMP.  Every index is one piece of work that
// writes only its own results, so the numbers do not depend on how many
// threads there are or which thread takes which index.
#include <cstddef>

namespace kaldo::pattern {

template <class Work>
void parallelFor(std::size_t count, int threads, const Work& work) {
  const long n = static_cast<long>(count);
  if (threads <= 1 || count <= 1) {
    for (long i = 0; i < n; ++i) work(static_cast<std::size_t>(i));
    return;
  }
  const int used = count < static_cast<std::size_t>(threads) ? static_cast<int>(count) : threads;
#pragma omp parallel for num_threads(used) schedule(dynamic, 1)
  for (long i = 0; i < n; ++i) work(static_cast<std::size_t>(i));
}

}  // namespace kaldo::pattern
