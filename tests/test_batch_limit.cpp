// No generator lays out more than the element file can hold: each stops, with a
// message, as soon as its batch would pass 32767 elements, and its scratch file
// stays within that size whatever count, spacing or subdivision is typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>

#include "main/kaldo.hpp"
#include "store/record.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using namespace kaldo;
using namespace kaldo::testing;

namespace {

// Keyboard lines handed out one at a time; before each line it notes the
// largest size the batch scratch files have reached so far.
class WatchingKeyboard : public std::streambuf {
 public:
  WatchingKeyboard(std::string text, fs::path dir) : text_(std::move(text)), dir_(std::move(dir)) {}
  std::uintmax_t largestScratch() const { return largest_; }

 protected:
  int_type underflow() override {
    if (pos_ >= text_.size()) return traits_type::eof();
    for (const char* name : {"kaldo.ttp", "KALDOT"}) {
      std::error_code ec;
      const auto size = fs::file_size(dir_ / name, ec);
      if (!ec && size > largest_) largest_ = size;
    }
    size_t end = text_.find('\n', pos_);
    end = end == std::string::npos ? text_.size() : end + 1;
    line_ = text_.substr(pos_, end - pos_);
    pos_ = end;
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(line_[0]);
  }

 private:
  std::string text_;
  fs::path dir_;
  std::string line_;
  size_t pos_ = 0;
  std::uintmax_t largest_ = 0;
};

struct DirectiveRun {
  std::string console;
  std::uintmax_t largestScratch = 0;
  std::string records;
  int status = 0;
};

// A new file at 1 GHz in inches, the directive and its answers, then li,fi
// and ex (a refused directive never reaches the move loop).
DirectiveRun runDirective(const std::string& tag, const std::string& directive) {
  const fs::path dir = freshDirectory(tag);
  WatchingKeyboard buf("0\ng.kel\n1\ny\n1\n" + directive + "li,fi\nex\nn\n", dir);
  std::istream keyboard(&buf);
  std::ostringstream console, errors;
  DirectiveRun r;
  r.status = runKaldo(keyboard, console, errors, dir);
  r.console = console.str() + errors.str();
  r.largestScratch = buf.largestScratch();
  r.records = decodeRecords(dir / "g.kel");
  fs::remove_all(dir);
  return r;
}

constexpr const char* kBatchLimit = " A batch can hold at most 32767 elements: no elements added\n ??\n";
constexpr const char* kLayoutLimit = " The layout would try more than 11796120 positions: no elements added\n ??\n";

TEST(BatchLimit, RunawayGeneratorsStopAtTheLimit) {
  struct Case {
    const char* name;
    std::string directive;
    const char* message;
  };
  const Case cases[] = {
      {"ring of 999999999", "ad,ci,999999999\n0 0\n10\n0\n", kBatchLimit},
      {"arc of 999999999", "ad,ar,999999999\n0 0\n2.54\n0.0001\n90\n", kBatchLimit},
      {"ellipse of 999999999", "ad,ep,999999999\n0 0\n10 5\n", kBatchLimit},
      {"hexagon of 999999999", "ad,he,999999999\n0 0\n30\n1\n", kBatchLimit},
      {"flat cap at a tiny spacing", "ad,ca,1\n0 0\n1\n0.00001\n0\n2\n", kBatchLimit},
      {"trapezoid at a tiny spacing", "ad,tr,1\n0 0\n0.001 0.001\n100 100\n100\n0 0\n", kBatchLimit},
      {"spherical cap at a tiny step", "ad,sp,1\n0 0\n10\n6\n2\n0.1\n180\n0\n", kBatchLimit},
      {"square grid of 999999999 (its weights alone 4 GB)", "ad,sq,999999999\n0 0\n1 2\n20\nno\n", kBatchLimit},
      {"rectangle of 16384 x 16384", "ad,re,268435456\n0 0\n16384\n1 1\n1\n1\n0\n1\n1\n0\n", kBatchLimit},
      {"icosahedron subdivided 20000 times", "ad,ic,1\n0 0\n2\n2\n10\n20000\n180\n0 0\n0\n", kLayoutLimit},
      {"icosahedron of which the extent keeps nothing", "ad,ic,1\n0 0\n2\n2\n10\n20000\n0\n0 0\n0\n",
       kLayoutLimit},
      {"cone of 17112 rings", "ad,co,1\n0 0\n33\n0\n0.0001\n0\n17112\n100000 0\nn\n", kLayoutLimit},
      {"cone sector that keeps almost nothing", "ad,co,1\n0 0\n33\n0\n0.0001\n0\n17112\n0 0.00001\nn\n",
       kLayoutLimit},
      {"cone of 2000000000 empty rings", "ad,co,1\n0 0\n0\n90\n1\n0\n2000000000\n0 360\nn\n", kLayoutLimit},
      {"trapezoid whose rows have no width",
       "ad,tr,1\n0 0\n0.01 0.000001\n0.1 -100\n1\n0 0\n", kLayoutLimit},
  };
  constexpr std::uintmax_t kScratchBound = (MAX_ELEMENTS + 1) * static_cast<std::uintmax_t>(RECORD_BYTES);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DirectiveRun r = runDirective("batch-limit", k.directive);
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find(k.message), std::string::npos) << r.console.substr(r.console.size() > 600 ? r.console.size() - 600 : 0);
    EXPECT_LE(r.largestScratch, kScratchBound);
    EXPECT_EQ(r.records, "header 0 1");
  }
}

// The limit itself is a batch that fits: a ring of exactly 32767 elements is
// laid out and merged.
TEST(BatchLimit, ABatchOfExactly32767IsMade) {
  DirectiveRun r = runDirective("batch-limit-exact", "ad,ci,32767\n0 0\n10\n0\nex\n0\n");
  EXPECT_EQ(r.console.find("no elements added"), std::string::npos);
  EXPECT_EQ(r.records.substr(0, r.records.find('\n')), "header 32767 1");
}

}  // namespace
