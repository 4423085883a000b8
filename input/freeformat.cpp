/*
 * Reads numbers from text lines into the caller's variables through typed pointers, and prints
 * such variables back as text. readList and readListOrEnd both run readItems, which pulls tokens
 * from a Scanner; the Scanner asks TextInput::getLine for a line when it has none left, and store
 * converts a token to its item's type and writes it. Each read builds its own Scanner, so leftover
 * text is dropped with it, while the line count stays in the TextInput for messages.
 */
#include "input/freeformat.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ios>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <optional>

#include "input/fatal.hpp"
#include "input/interrupt.hpp"
#include "input/layout.hpp"

namespace kaldo {

namespace {

// std::getline without its unbounded growth: reads at most MAX_LINE_BYTES + 1
// characters of a line before giving up on it.
bool getBoundedLine(std::istream& in, std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  // The true argument keeps leading blanks in the line. The sentry fails once an earlier call has
  // set eofbit.
  std::istream::sentry ok(in, true);
  if (!ok) return false;
  std::streambuf* sb = in.rdbuf();
  while (true) {
    const int ch = sb->sbumpc();
    if (ch == std::char_traits<char>::eof()) {
      // A last line without a newline still counts as a line; only an end met with no characters
      // read is reported as the end.
      if (line.empty()) {
        in.setstate(std::ios::eofbit | std::ios::failbit);
        return false;
      }
      in.setstate(std::ios::eofbit);
      return true;
    }
    if (ch == '\n') return true;
    // One character above the limit may be stored, which leaves room for a carriage return that
    // getLine drops afterwards.
    if (line.size() > MAX_LINE_BYTES) {
      tooLong = true;
      return true;
    }
    line.push_back(static_cast<char>(ch));
  }
}

}  // namespace

bool TextInput::getLine(std::string& line) {
  bool tooLong = false;
  if (source_) {
    // The source looks for stop signals itself (a terminal's CTRL C is not
    // the end of the run).
    if (!source_(line)) return false;
    // The extra one allows for a carriage return not yet removed: 65537 bytes ending in one pass,
    // as 65536 remain.
    tooLong = line.size() > MAX_LINE_BYTES + 1;
  } else {
    endRunIfStopped();
    bool got = false;
    // Cleared so that an old error number is not reported as the reason for a failed read; if it
    // stays 0 the message says "read error".
    errno = 0;
    try {
      got = getBoundedLine(*in_, line, tooLong);
    } catch (const std::ios_base::failure&) {
      // The system refused a read (an I/O error, a name that is a directory).
      const int err = errno;
      fatal(std::string("cannot read the file (") + (err ? std::strerror(err) : "read error") + ")", unit_, name_);
    }
    if (!got) {
      endRunIfStopped();  // the wait was given up for a stop signal
      return false;
    }
    endRunIfStopped();
  }
  // Counted before the length check, so that the message about a long line carries that line's own
  // number.
  ++lines_;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (tooLong || line.size() > MAX_LINE_BYTES)
    badAnswer("line longer than " + std::to_string(MAX_LINE_BYTES) + " characters", unit_, name_, lines_);
  if (observer_) observer_(line);
  return true;
}

void TextInput::rewind() {
  // The end of the stream leaves failbit set, and seekg does nothing on a failed stream, so the
  // state is cleared first.
  in_->clear();
  in_->seekg(0);
  lines_ = 0;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The next value of a read: its text, a null, or the slash that ends the read.
struct Token {
  // A Value holds the raw text, with a repeat such as 2*5 not yet split. End means that the input
  // ran out before another token.
  enum Kind { Value, Null, Slash, End } kind;
  std::string text;
};

class Scanner {
 public:
  explicit Scanner(TextInput& in) : in_(in) {}

  Token next() {
    while (true) {
      if (!haveLine_) {
        if (!in_.getLine(line_)) return {Token::End, {}};
        haveLine_ = true;
        pos_ = 0;
      }
      while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
      if (pos_ >= line_.size()) {
        haveLine_ = false;  // the line end acts as a blank
        continue;
      }
      char c = line_[pos_];
      if (c == ',') {
        ++pos_;
        // A comma after a value only closes it; a further one makes a null. "1,,3" gives 1, null,
        // 3, and ",5" gives null, 5 because no value comes before its comma. The flags outlive the
        // line, so a comma opening the next line still closes the last value.
        if (afterValue_ && !commaSeen_) {
          commaSeen_ = true;  // the comma that ends the previous value
          continue;
        }
        afterValue_ = true;
        commaSeen_ = true;
        return {Token::Null, {}};
      }
      if (c == '/') {
        ++pos_;
        return {Token::Slash, {}};
      }
      size_t start = pos_;
      // A parenthesis holds its blanks and comma together, so "(1, 2)" is one token. Without a
      // closing one the token takes the rest of the line, and parseComplex refuses it.
      if (c == '(') {
        size_t close = line_.find(')', pos_);
        pos_ = close == std::string::npos ? line_.size() : close + 1;
      } else {
        while (pos_ < line_.size() && !isBlank(line_[pos_]) && line_[pos_] != ',' && line_[pos_] != '/') ++pos_;
      }
      afterValue_ = true;
      commaSeen_ = false;
      return {Token::Value, line_.substr(start, pos_ - start)};
    }
  }

  bool started() const { return startedRead_; }
  void markStarted() { startedRead_ = true; }

  // The values still on the line being read (a slash ends them), and the line.
  int valuesLeftOnLine() {
    // Moves pos_ to the end of the line or to the slash, so it belongs after the last next().
    // Nulls are not counted, and "3*1" counts as one.
    int n = 0;
    while (haveLine_ && pos_ < line_.size()) {
      const char c = line_[pos_];
      if (isBlank(c) || c == ',') {
        ++pos_;
      } else if (c == '/') {
        break;
      } else {
        ++n;
        if (c == '(') {
          const size_t close = line_.find(')', pos_);
          pos_ = close == std::string::npos ? line_.size() : close + 1;
        } else {
          while (pos_ < line_.size() && !isBlank(line_[pos_]) && line_[pos_] != ',' && line_[pos_] != '/') ++pos_;
        }
      }
    }
    return n;
  }
  const std::string& line() const { return line_; }

 private:
  TextInput& in_;
  std::string line_;
  size_t pos_ = 0;
  bool haveLine_ = false;
  bool afterValue_ = false;
  bool commaSeen_ = false;
  bool startedRead_ = false;
};

std::optional<long long> parseInteger(const std::string& s) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i >= s.size()) return std::nullopt;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
    // Stopping just above 2^32 keeps the next multiplication by ten far from overflow. The
    // narrower range of an int is checked in store.
    if (v > 4294967296LL) return std::nullopt;
  }
  return neg ? -v : v;
}

// A real constant: [sign] digits [. digits] [exponent], the exponent being a
// letter E, D or Q with an optional sign, or a sign alone, followed by digits.
template <class T>
std::optional<T> parseReal(const std::string& s) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::string norm;
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    norm += s[i++];
    digits = true;
  }
  if (i < s.size() && s[i] == '.') {
    norm += s[i++];
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      norm += s[i++];
      digits = true;
    }
  }
  if (!digits) return std::nullopt;
  if (i < s.size()) {
    char c = s[i];
    bool letter = c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q';
    if (letter) ++i;
    if (!letter && c != '+' && c != '-') return std::nullopt;
    // Every exponent form becomes an 'e' that from_chars understands: "1.5D3" turns into "1.5e3"
    // and "1+3" into "1e+3", which is 1000.
    norm += 'e';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) norm += s[i++];
    bool expDigits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      norm += s[i++];
      expDigits = true;
    }
    if (!expDigits || i != s.size()) return std::nullopt;
  }
  if (norm.front() == '.') norm.insert(0, "0");
  T v{};
  auto r = std::from_chars(norm.data(), norm.data() + norm.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large for the item: no answer may be an infinity.  Too small: the
    // nearest the type can hold (0 or a denormal).
    const double wide = std::strtod(norm.c_str(), nullptr);
    // For a float, 1e39 is refused here, while 1e-50 passes and becomes 0.
    if (!(std::fabs(wide) <= static_cast<double>(std::numeric_limits<T>::max()))) return std::nullopt;
    v = static_cast<T>(wide);
  } else if (r.ec != std::errc() || r.ptr != norm.data() + norm.size()) {
    return std::nullopt;
  }
  return neg ? -v : v;
}

std::optional<std::complex<double>> parseComplex(const std::string& s) {
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') return std::nullopt;
  std::string inner = s.substr(1, s.size() - 2);
  size_t comma = inner.find(',');
  if (comma == std::string::npos) return std::nullopt;
  auto trim = [](std::string t) {
    while (!t.empty() && isBlank(t.front())) t.erase(t.begin());
    while (!t.empty() && isBlank(t.back())) t.pop_back();
    return t;
  };
  // An empty part, as in "(1,)", or a second comma fails in parseReal, so both parts must be
  // complete numbers.
  auto re = parseReal<double>(trim(inner.substr(0, comma)));
  auto im = parseReal<double>(trim(inner.substr(comma + 1)));
  if (!re || !im) return std::nullopt;
  return std::complex<double>(*re, *im);
}

const char* typeName(ListItem::Type t) {
  switch (t) {
    case ListItem::Int:
      return "integer";
    case ListItem::Complex:
      return "complex number";
    default:
      return "real number";
  }
}

// The type tag must match what target points to, since the cast is unchecked. A value that does
// not parse leaves the target unwritten. The index counts from 0, the message from 1.
void store(TextInput& in, const ListItem& item, const std::string& text, size_t index) {
  bool ok = false;
  switch (item.type) {
    case ListItem::Int:
      if (auto v = parseInteger(text); v && *v >= -2147483648LL && *v <= 2147483647LL) {
        *static_cast<int*>(item.target) = static_cast<int>(*v);
        ok = true;
      }
      break;
    case ListItem::Real:
      if (auto v = parseReal<float>(text)) {
        *static_cast<float*>(item.target) = *v;
        ok = true;
      }
      break;
    case ListItem::Double:
      if (auto v = parseReal<double>(text)) {
        *static_cast<double*>(item.target) = *v;
        ok = true;
      }
      break;
    case ListItem::Complex:
      if (auto v = parseComplex(text)) {
        *static_cast<std::complex<double>*>(item.target) = *v;
        ok = true;
      }
      break;
  }
  if (!ok) {
    badAnswer("bad " + std::string(typeName(item.type)) + " \"" + text + "\" for value " + std::to_string(index + 1),
              in.unit(), in.name(), in.lines());
  }
}

bool readItems(TextInput& in, const std::vector<ListItem>& items, bool endAllowed, ReadRest* rest = nullptr) {
  Scanner sc(in);
  size_t i = 0;
  bool slash = false;
  while (i < items.size()) {
    Token t = sc.next();
    if (t.kind == Token::End) {
      // Blank lines yield no token, so input holding nothing but blank lines also counts as ended
      // before the first value. A null or a slash already counts as a start.
      if (endAllowed && !sc.started()) return false;
      inputEnded(in.unit(), in.name(), in.lines());
    }
    sc.markStarted();
    if (t.kind == Token::Slash) {
      slash = true;
      break;
    }
    if (t.kind == Token::Null) {
      ++i;
      continue;
    }
    // r*c and r*
    std::string text = t.text;
    long long repeat = 1;
    size_t star = text.find('*');
    if (star != std::string::npos && text.front() != '(') {
      auto r = parseInteger(text.substr(0, star));
      // parseInteger accepts a sign, so "+2*5" has to be refused separately; "0*5" fails the test
      // for less than 1.
      if (!r || *r < 1 || text.substr(0, star).find_first_of("+-") != std::string::npos) {
        badAnswer("bad repeat count in \"" + text + "\"", in.unit(), in.name(), in.lines());
      }
      repeat = *r;
      text = text.substr(star + 1);
    }
    // "2*7" stores 7 twice, and "3*" leaves an empty text that skips three items unchanged. Copies
    // beyond the last item are dropped, which also bounds the loop for a huge count.
    for (long long r = 0; r < repeat && i < items.size(); ++r, ++i) {
      if (!text.empty()) store(in, items[i], text, i);
    }
  }
  if (rest) {
    rest->ignored = slash ? 0 : sc.valuesLeftOnLine();
    rest->lastLine = sc.line();
  }
  return true;
}

}  // namespace

void readList(TextInput& in, const std::vector<ListItem>& items, ReadRest* rest) {
  readItems(in, items, false, rest);
}

bool readListOrEnd(TextInput& in, const std::vector<ListItem>& items) { return readItems(in, items, true); }

std::string echoText(const std::vector<ListItem>& items) {
  std::string s;
  for (const ListItem& it : items) {
    s += ' ';
    switch (it.type) {
      case ListItem::Int:
        s += std::to_string(*static_cast<int*>(it.target));
        break;
      case ListItem::Real:
        // The float overload gives the shortest digits that identify the single-precision value,
        // so 0.1f prints as 0.1; widening to double first would print more.
        s += freeFormatValue(*static_cast<float*>(it.target));
        break;
      case ListItem::Double:
        s += freeFormatValue(*static_cast<double*>(it.target));
        break;
      case ListItem::Complex: {
        auto c = *static_cast<std::complex<double>*>(it.target);
        s += "(" + freeFormatValue(c.real()) + "," + freeFormatValue(c.imag()) + ")";
        break;
      }
    }
  }
  return s;
}

}  // namespace kaldo
