// The line splitter gives the same lines however its input is cut into pieces: a CR LF, a
// character or a whole line across a piece's edge, and a line longer than any piece.
#include "values/text/line_splitter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vyn::test {
namespace {

using Lines = std::vector<std::string>;

// The lines of text fed in pieces of piece bytes, or nothing when a line was refused. A line
// across pieces is gathered, or with fetch handed on by its place, and read from the text there.
std::optional<Lines> split(const std::string& text, size_t piece, size_t max_line, bool fetch) {
  Lines out;
  line_splitter::Fetch by_place;
  if (fetch) by_place = [&](uint64_t at, size_t n) { out.push_back(text.substr(at, n)); };
  line_splitter::Splitter splitter(
      max_line, [&](const char* bytes, size_t n) { out.emplace_back(bytes, n); }, by_place);
  for (size_t at = 0; at < text.size(); at += piece) {
    if (!splitter.feed(text.data() + at, std::min(piece, text.size() - at))) return {};
  }
  if (!splitter.finish()) return {};
  return out;
}

std::string trace(const std::string& in, size_t piece, bool fetch) {
  return "\"" + in + "\" in pieces of " + std::to_string(piece) + (fetch ? ", by place" : "");
}

TEST(LineSplitter, SameLinesForEveryCutOfTheInput) {
  struct Case {
    std::string in;
    Lines out;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"\r\n", {""}},
      {"a\r\nb\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"x\n\n", {"x", ""}},
      {"a\r", {"a\r"}},              // no LF follows: the CR stays
      {"a\r\r\nb", {"a\r", "b"}},    // only the CR just before the LF goes
      {"a\rb\n\r", {"a\rb", "\r"}},
      {"\xC3\xA9\n\xE2\x98\x83z\r\n\xF0\x9F\x98\x80",
       {"\xC3\xA9", "\xE2\x98\x83z", "\xF0\x9F\x98\x80"}},
      {"one\r\ntwo\nthree", {"one", "two", "three"}},
  };
  for (const Case& c : cases) {
    for (size_t piece : {1, 2, 3, 5, 64}) {
      for (bool fetch : {false, true}) {
        SCOPED_TRACE(trace(c.in, piece, fetch));
        auto lines = split(c.in, piece, 100, fetch);
        ASSERT_TRUE(lines);
        EXPECT_EQ(*lines, c.out);
      }
    }
  }
}

// The limit holds for a line in one piece and for one gathered across pieces; the CR that its LF
// drops does not count, a CR at the very end does.
TEST(LineSplitter, RefusesALineLongerThanTheLimit) {
  struct Case {
    std::string in;
    bool fits;
  } cases[] = {
      {"abc\nde", true}, {"abc\r\n", true}, {"abcd\n", false}, {"x\nabcd", false},
      {"abc\r", false},  {"abc", true},     {"ab\nabcd\r\n", false},
  };
  for (const Case& c : cases) {
    for (size_t piece : {1, 2, 64}) {
      for (bool fetch : {false, true}) {
        SCOPED_TRACE(trace(c.in, piece, fetch));
        EXPECT_EQ(split(c.in, piece, 3, fetch).has_value(), c.fits);
      }
    }
  }
}

// A gathered line of megabytes outgrows the heap buffer and goes on in a frame of its own.
TEST(LineSplitter, LongLinesAcrossManyPieces) {
  std::string long_line(size_t{5} << 20, 'x');
  for (size_t k = 0; k < long_line.size(); k += 4093) long_line[k] = char('a' + k % 26);
  std::string text = "head\r\n" + long_line + "\r\nmid\n" + long_line;
  for (size_t piece : {size_t{1} << 16, size_t{1} << 20, size_t{3} << 20}) {
    SCOPED_TRACE(piece);
    auto lines = split(text, piece, size_t{1} << 30, false);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 4u);
    EXPECT_EQ((*lines)[0], "head");
    EXPECT_TRUE((*lines)[1] == long_line);
    EXPECT_EQ((*lines)[2], "mid");
    EXPECT_TRUE((*lines)[3] == long_line);
  }
  EXPECT_FALSE(split(text, size_t{1} << 20, (size_t{5} << 20) - 1, false));
}

}  // namespace
}  // namespace vyn::test
