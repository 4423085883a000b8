#pragma once
// The working directory of a benchmark: kaldo-bench-TAG-PID under the system's
// temporary directory, made when missing and kept for the whole process.
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kaldo::bench {

inline std::filesystem::path benchDirectory(const std::string& tag) {
  std::filesystem::path p =
      std::filesystem::temp_directory_path() / ("kaldo-bench-" + tag + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(p);
  return p;
}

}  // namespace kaldo::bench
