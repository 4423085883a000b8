#pragma once
// Files written whole beside the file they replace, then renamed over it, so
// that a stop at any moment leaves the old file or the new one.  The new file
// is named .NAME.kaldo-XXXXXX and locked by the run that writes it for as long
// as it is open: one that no run holds is what a stopped run left.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace kaldo {

// The file a replacement of p replaces: the one a symbolic link names, so that
// the link stays a link.
std::filesystem::path replacedPath(const std::filesystem::path& p);
// ".NAME.kaldo-": how the names of the fresh files beside target begin.
std::string freshFilePrefix(const std::filesystem::path& target);
// Creates and locks a fresh file beside target; its descriptor, and its path
// in freshPath, or -1 with errno set.
int createFreshFile(const std::filesystem::path& target, std::string& freshPath);
// The mode a file created now gets: 0666 less the process's umask.
mode_t newFileMode();
// Makes a rename in dir durable; a failure only loses durability, not order.
void syncDirectory(const std::filesystem::path& dir);

}  // namespace kaldo
