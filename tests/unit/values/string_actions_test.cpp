// string!'s action entries: form and mold, comparison, find and select, append, insert and change,
// take, swap, trim, make and to, paths, sort, the set operations and the parse helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/unit/support/runtime_fixture.hpp"
#include "core/compare_ops.hpp"
#include "values/text/string_actions.hpp"

namespace vyn::test {
namespace {

using StringActions = RuntimeTest;

// A string! (or another text type) on the value stack from UTF-8 text, in the narrowest unit.
Cell* text(std::string_view utf8, Type t = Type::string) {
  // The byte count is an upper bound on the number of characters, since a UTF-8 character takes at
  // least one byte: "\xC3\xA9" reserves two and ends up with one.
  Cell* s = string::make_at(stack::push_unset(), static_cast<uint32_t>(utf8.size()));
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const uint8_t* end = p + utf8.size();
  // Two positions move at different speeds: p steps over whole UTF-8 sequences, i counts
  // characters.
  for (uint32_t i = 0; p < end; ++i) {
    int32_t cp = 0;
    p = unicode::fast_decode_utf8_char(p, end, cp);
    // Index i equals the current length here, so each overwrite extends the string by one.
    // Appending would not do, because it widens a one-byte string at the first character above
    // ASCII, while overwriting keeps characters up to U+00FF in one byte.
    string::overwrite_char(series_node(*s), i, static_cast<uint32_t>(cp));
  }
  // The cell is built as a string! and relabelled at the end, so a file! or tag! gets the same
  // storage as a string!.
  s->set_type(t);
  return s;
}

// The buffer is allocated for exactly the given bytes, so the loop can write at the tail without a
// growth check.
Cell* binary(std::initializer_list<uint8_t> bytes) {
  Cell* b = stack::push_unset();
  set_series_node(*b, alloc::new_bytes(static_cast<uint32_t>(bytes.size())));
  SeriesBuffer* buf = buffer_of(series_node(*b));
  for (uint8_t x : bytes) buf->data()[buf->tail++] = x;
  b->set_type(Type::binary);
  return b;
}

// Reads from the cell's head, so characters before the head don't show; from_head below gives the
// whole text.
std::string utf8(const Cell& s) { return string::to_utf8(s); }
// Bytes per character: 1, 2 or 4.
uint32_t unit_of(const Cell& s) { return buffer_of(series_node(s))->unit(); }

// ---- form and mold

TEST_F(StringActions, MoldChoosesQuotesOrBracesAndEscapes) {
  struct Case {
    std::string in;
    bool all;
    std::string out;
  };
  // Braces replace quotes from 50 characters on, when the text holds a quote, or with three
  // newlines; a single newline still gives quotes. Either way a newline is written as "^/". With
  // all set, characters beyond ASCII become hexadecimal escapes, as U+00E9 turns into "^(E9)",
  // while U+0085 is escaped even without it.
  const Case cases[] = {
      {std::string(49, 'a'), false, "\"" + std::string(49, 'a') + "\""},
      {std::string(50, 'a'), false, "{" + std::string(50, 'a') + "}"},
      {"a\"b", false, "{a\"b}"},
      {"\t\n\x1E", false, "\"^-^/^(1E)\""},
      {"\x01\x1F\x7F^\"", false, "{^A^_^~^^\"}"},
      {"\xC3\xA9", false, "\"\xC3\xA9\""},
      {"\xC3\xA9", true, "\"^(E9)\""},
      {"\xC2\x85", false, "\"^(85)\""},
      {"\xF0\x9F\x98\x80", true, "\"^(1F600)\""},
      {"a\nb\nc\nd", false, "{a^/b^/c^/d}"},
      {"\"{x}", false, "{\"{x}}"},             // balanced braces stay plain
      {"\"{x", false, "{\"^{x}"},              // an opening brace without partner
      {"\"x}", false, "{\"x^}}"},              // a closing brace without partner
      {"\"{{x}", false, "{\"^{^{x^}}"},        // from the first unpaired one on, all escaped
      {"\"{a}{", false, "{\"{a}^{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(mold(*text(c.in), c.all), c.out) << c.in;
}

TEST_F(StringActions, FormAppendsTheTextUpToThePartLimit) {
  EXPECT_EQ(form(*text("h\xC3\xA9llo")), "h\xC3\xA9llo");
  // From head 1 five characters are left, "bcdef", but the part allows three. The buffer therefore
  // receives "bcd" and the answer is 0.
  Cell* v = text("abcdef");
  set_series_head(*v, 1);
  Cell* buffer = string::make_at(stack::push_unset(), 4);
  Cell* part = stack::push(make_integer(3));
  EXPECT_EQ(string::form(v, buffer, part, 3), 0);
  EXPECT_EQ(utf8(*buffer), "bcd");
}

// ---- comparison

TEST_F(StringActions, CompareFoldsCaseUnlessStrict) {
  struct Case {
    const char* a;
    const char* b;
    int op;
    int answer;
  };
  // For the ordering operations the answer is a sign. For equality 0 means equal, and a difference
  // in length gives 1 even when the first string is the shorter one: "ab" with "abc" answers 1
  // under equal but -1 under lesser. sort folds case, so "a" comes before "B"; case_sort compares
  // the code points 97 and 66 and answers 1. Folding also makes U+00DF equal to "s".
  const Case cases[] = {
      {"abc", "ABC", cmp::equal, 0},      {"abc", "ABC", cmp::strict_equal, 1},
      {"abc", "abd", cmp::lesser, -1},    {"ab", "abc", cmp::equal, 1},
      {"ab", "abc", cmp::lesser, -1},     {"abc", "ab", cmp::greater, 1},
      {"", "", cmp::equal, 0},            {"", "a", cmp::lesser, -1},
      {"b", "", cmp::greater, 1},         {"\xC3\xA9", "\xC3\x89", cmp::equal, 0},
      {"\xC3\x9F", "s", cmp::equal, 0},   {"a", "B", cmp::sort, -1},
      {"a", "B", cmp::case_sort, 1},      {"abc", "ABC", cmp::same, -1},
  };
  for (const Case& c : cases) {
    stack::Mark mark;
    EXPECT_EQ(string::compare(text(c.a), text(c.b), c.op), c.answer) << c.a << " " << c.b << " " << c.op;
  }
  // Pushing *s copies the cell but not the text, so both cells refer to one buffer at one head,
  // which is what same asks for.
  Cell* s = text("x");
  EXPECT_EQ(string::compare(s, stack::push(*s), cmp::same), 0);
}

TEST_F(StringActions, CompareAcrossTextTypesOnlyForEquality) {
  // -2 is the answer for "not comparable". Between two text types equal and not_equal look at the
  // characters, while ordering and strict equality answer -2, as does a value that isn't text.
  EXPECT_EQ(string::compare(text("a"), text("A", Type::file), cmp::equal), 0);
  EXPECT_NE(string::compare(text("a"), text("b", Type::file), cmp::not_equal), 0);
  EXPECT_EQ(string::compare(text("a"), text("a", Type::file), cmp::lesser), -2);
  EXPECT_EQ(string::compare(text("a"), text("a", Type::file), cmp::strict_equal), -2);
  EXPECT_EQ(string::compare(text("a"), stack::push(make_integer(1)), cmp::equal), -2);
}

TEST_F(StringActions, PrefixMatch) {
  // The second string is the prefix. "AB" matches the first two characters of "abc" after folding,
  // whereas "ab" is too short to hold "abc". An empty prefix counts as no match under find, in
  // line with find's none for an empty value.
  EXPECT_EQ(string::compare_strings(text("abc"), text("AB"), cmp::equal, true), 0);
  EXPECT_NE(string::compare_strings(text("ab"), text("abc"), cmp::equal, true), 0);
  EXPECT_EQ(string::compare_strings(text("ab"), text(""), cmp::find, true), 1);
}

// A value from a short spec: "#c" a char!, "%x" a file!, digits an integer!, else a string!.
Cell* val(std::string_view spec) {
  // The size must be exactly two bytes, so a char above ASCII is given as one raw byte: "#\xE9" is
  // U+00E9. The cast to uint8_t keeps such a byte from turning negative where char is signed.
  if (spec.size() == 2 && spec[0] == '#') return stack::push(make_char(static_cast<uint8_t>(spec[1])));
  if (!spec.empty() && spec[0] == '%') return text(spec.substr(1), Type::file);
  // Only the first character decides, and a minus sign isn't recognised, so negative integers have
  // to be pushed with make_integer.
  if (!spec.empty() && spec[0] >= '0' && spec[0] <= '9') return stack::push(make_integer(std::stoi(std::string(spec))));
  return text(spec);
}

// ---- find and select

TEST_F(StringActions, FindByRefinements) {
  // The cases store the address of this cell, so it must outlive the loop over them.
  Cell two = make_integer(2);
  struct Case {
    const char* series;
    int head;
    const char* value;
    FindOptions o;
    // Counted from the start of the buffer, not from the head the search began at.
    int found;  // 0-based index of the answer, -1 for none
  };
  // From head 2 the next "bc" lies at 4. In reverse the match must end at or before the head: from
  // 6 it is found at 4, from 4 only at 1. tail answers the position after the match, 1 + 2 = 3.
  // skip tests every second position, so in "acbcab" it sees a, b, a and misses both c's. part
  // limits the search to the first two characters. An integer is searched for as its digits.
  const Case cases[] = {
      {"abcabc", 0, "bc", {}, 1},
      {"abcabc", 2, "bc", {}, 4},
      {"abcabc", 0, "B", {}, 1},
      {"abcabc", 0, "B", {.case_ = true}, -1},
      {"abcabc", 0, "#C", {}, 2},
      {"abcabc", 0, "bc", {.last = true}, 4},
      {"abcabc", 6, "bc", {.reverse = true}, 4},
      {"abcabc", 4, "bc", {.reverse = true}, 1},
      {"abcabc", 0, "bc", {.tail = true}, 3},
      {"abcabc", 0, "ab", {.match = true}, 0},
      {"abcabc", 0, "bc", {.match = true}, -1},
      {"ab", 0, "abc", {.match = true}, -1},
      {"abcabc", 0, "#c", {.skip = &two}, 2},
      {"acbcab", 0, "#c", {.skip = &two}, -1},
      {"abcabc", 0, "#c", {.part = &two}, -1},
      {"abcabc", 0, "B", {.part = &two}, 1},
      {"x\xC3\x89y", 0, "\xC3\xA9", {}, 1},
      {"a12b", 0, "12", {}, 1},
      {"abc", 0, "%bc", {}, 1},
      {"abc", 0, "", {}, -1},
      {"", 0, "#c", {}, -1},
      {"abc", 3, "#c", {}, -1},
  };
  for (const Case& c : cases) {
    stack::Mark mark;
    Cell* s = text(c.series);
    set_series_head(*s, c.head);
    Cell* r = string::find(s, val(c.value), c.o);
    // The case number comes from the element's address, which works only because the loop binds c
    // by reference.
    std::string what = std::string(c.series) + " / " + c.value + " case " + std::to_string(&c - cases);
    // If the answer isn't a string!, -2 takes the place of its head. No case expects -2, so an
    // unexpected none shows up as a failed comparison.
    if (c.found < 0) EXPECT_TRUE(r->is(Type::none_)) << what;
    else EXPECT_EQ(r->is(Type::string) ? series_head(*r) : -2, c.found) << what;
  }
}

TEST_F(StringActions, FindErrors) {
  // A step of zero would never advance, and find raises an error for it. Raw bytes are refused as
  // something to look for in text, and any ends in the not-done error.
  Cell zero = make_integer(0);
  EXPECT_EQ(raised([&] { string::find(text("abc"), val("#a"), {.skip = &zero}); }), Err::script_out_of_range);
  EXPECT_EQ(raised([&] { string::find(text("abc"), binary({'a'}), {}); }), Err::script_invalid_arg);
  EXPECT_EQ(raised([&] { string::find(text("abc"), val("#a"), {.any = true}); }), Err::internal_not_done);
}

TEST_F(StringActions, FindInABinary) {
  // By index the bytes are 0: 1, 1: 'a', 2 and 3: the UTF-8 form of U+00E9, 4: 7. Each search gets
  // a freshly pushed copy of the cell, so b stays at its head whatever find does with its
  // argument.
  Cell* b = binary({1, 'a', 0xC3, 0xA9, 7});
  EXPECT_EQ(series_head(*string::find(stack::push(*b), val("7"), {})), 4);
  EXPECT_EQ(series_head(*string::find(stack::push(*b), text("\xC3\xA9"), {})), 2) << "text as UTF-8";
  // 300 doesn't fit in a byte; the answer is none, not an error.
  EXPECT_TRUE(string::find(stack::push(*b), val("300"), {})->is(Type::none_));
}

TEST_F(StringActions, SelectAnswersTheCharacterAfterTheMatch) {
  // The match folds case, so #B finds "b" and the answer is the "c" behind it. Searching for "c"
  // itself leaves nothing to answer, hence none. A binary! answers its byte as an integer!.
  Cell* r = string::select(text("abc"), val("#B"), {});
  ASSERT_TRUE(r->is(Type::char_));
  EXPECT_EQ(char_of(*r), uint32_t{'c'});
  EXPECT_TRUE(string::select(text("abc"), val("#c"), {})->is(Type::none_));
  EXPECT_EQ(string::select(binary({1, 2}), val("1"), {})->int_value(), 2);
}

// ---- append, insert, change

Cell* add(Cell* s, Cell* v, int32_t part = -1, int32_t dup = 1, bool is_append = true) {
  // A part of -1 means the whole value, and dup is the number of copies written.
  return string::append(s, v, part, false, dup, is_append);
}

// The cell is taken by value, so resetting the head here doesn't disturb the caller's, which
// several tests check afterwards.
std::string from_head(Cell s) {
  set_series_head(s, 0);
  return utf8(s);
}

TEST_F(StringActions, AppendAndInsert) {
  Cell* s = text("ab");
  // The head must not matter to append: the text still goes to the tail, and the answer is back at
  // the head.
  set_series_head(*s, 1);
  add(s, text("cd"));
  EXPECT_EQ(series_head(*s), 0) << "append answers the series at its head";
  EXPECT_EQ(utf8(*s), "abcd");
  // The part applies before the repetition: one character of "xyz", written three times.
  add(s, text("xyz"), 1, 3);
  EXPECT_EQ(utf8(*s), "abcdxxx");
  set_series_head(*s, 2);
  add(s, text("_"), -1, 2, false);
  EXPECT_EQ(series_head(*s), 4) << "insert answers the position after the inserted text";
  EXPECT_EQ(from_head(*s), "ab__cdxxx");
  // The previous insert left the head at 4, so the two new characters land right behind the
  // underscores.
  add(s, val("#!"), -1, 2, false);
  EXPECT_EQ(from_head(*s), "ab__!!cdxxx");
  Cell* t = text("x");
  add(t, block_of({*text("a"), make_char('b'), *text("c")}));
  EXPECT_EQ(utf8(*t), "xabc") << "a block's elements are formed one by one";
}

TEST_F(StringActions, AppendingAStringToItself) {
  Cell* s = text("abc");
  add(s, stack::push(*s));
  EXPECT_EQ(utf8(*s), "abcabc");
  Cell* t = text("abc");
  // The copy is taken while the head is still 0, so the source is all of "abc" while the target
  // stands at 1. Both share one buffer, and each of the two copies must hold the text as it was
  // before the insertion: "a" + "abc" + "abc" + "bc".
  Cell source = *t;
  set_series_head(*t, 1);
  add(t, stack::push(source), -1, 2, false);
  EXPECT_EQ(from_head(*t), "aabcabcbc");
}

TEST_F(StringActions, WideningOnAppendInsertAndChange) {
  Cell* s = text("ab");
  add(s, val("#\xE9"));
  EXPECT_EQ(unit_of(*s), 2u) << "appending a char above ASCII widens";
  // change writes over existing characters, and writing allows Latin-1 in one-byte units where
  // appending allows only ASCII.
  Cell* t = text("ab");
  string::change(t, val("#\xE9"), -1, false, 1);
  EXPECT_EQ(unit_of(*t), 1u) << "changing to a Latin-1 char keeps one byte";
  EXPECT_EQ(from_head(*t), "\xC3\xA9" "b");
  Cell* u = text("ab");
  set_series_head(*u, 1);
  add(u, text("\xE2\x82\xAC"), -1, 1, false);
  EXPECT_EQ(unit_of(*u), 2u);
  EXPECT_EQ(from_head(*u), "a\xE2\x82\xAC" "b");
  // U+1F600 lies above U+FFFF and needs four-byte units. append also returns the head to 0, so the
  // last check can use utf8 directly.
  add(u, text("\xF0\x9F\x98\x80"));
  EXPECT_EQ(unit_of(*u), 4u);
  EXPECT_EQ(utf8(*u), "a\xE2\x82\xAC" "b\xF0\x9F\x98\x80");
}

TEST_F(StringActions, ChangeReplacesWhatItWritesOrThePart) {
  struct Case {
    const char* series;
    int head;
    const char* value;
    // Number of characters to replace; -1 replaces as many as are written.
    int part;
    int dup;
    const char* out;
    // Expected head afterwards, just behind the written text.
    int after;
  };
  // With a part, the replaced and written lengths are independent: "X" for three characters turns
  // "abcd" into "Xd", and "WXYZ" for one gives "WXYZbcd". Without one, the tail limits what is
  // replaced but not what is written: "WXYZ" at index 1 of "ab" gives "aWXYZ" with the head at 1 +
  // 4 = 5. Copies count as written text, so three dashes replace three characters.
  const Case cases[] = {
      {"abcd", 0, "XY", -1, 1, "XYcd", 2},
      {"abcd", 1, "XY", -1, 1, "aXYd", 3},
      {"ab", 1, "WXYZ", -1, 1, "aWXYZ", 5},
      {"abcd", 0, "X", 3, 1, "Xd", 1},
      {"abcd", 0, "WXYZ", 1, 1, "WXYZbcd", 4},
      {"abcd", 0, "xy", -1, 2, "xyxy", 4},
      {"abcd", 1, "#-", 2, 1, "a-d", 2},
      {"abcd", 0, "#-", -1, 3, "---d", 3},
      {"abcd", 0, "12", -1, 1, "12cd", 2},
  };
  for (const Case& c : cases) {
    stack::Mark mark;
    Cell* s = text(c.series);
    set_series_head(*s, c.head);
    string::change(s, val(c.value), c.part, false, c.dup);
    EXPECT_EQ(from_head(*s), c.out) << c.series << " " << c.value;
    EXPECT_EQ(series_head(*s), c.after) << c.series << " " << c.value;
  }
}

TEST_F(StringActions, ChangeWithItsOwnText) {
  Cell* s = text("abcd");
  Cell source = *s;
  // Source "cd" and target "bc" overlap in one buffer. Copying from the end would put "d" at index
  // 2 first and then read it again for index 1, giving "addd" where "acdd" is expected.
  set_series_head(source, 2);
  set_series_head(*s, 1);
  string::change(s, stack::push(source), -1, false, 1);
  EXPECT_EQ(from_head(*s), "acdd");
}

// ---- take and swap

TEST_F(StringActions, TakeAnswersACharOrAString) {
  Cell* s = text("abc");
  // Without a part a single char! is taken out of the string; the last flag picks the end instead,
  // so "abc" loses "a", then "c". With a part the answer is a string!, and an empty string answers
  // none.
  Cell* r = string::take(s, nullptr, false, false);
  ASSERT_TRUE(r->is(Type::char_));
  EXPECT_EQ(char_of(*r), uint32_t{'a'});
  EXPECT_EQ(char_of(*string::take(s, nullptr, false, true)), uint32_t{'c'});
  EXPECT_EQ(utf8(*s), "b");
  Cell* t = text("abcd");
  Cell* part = stack::push(make_integer(2));
  EXPECT_EQ(utf8(*string::take(t, part, false, false)), "ab");
  EXPECT_TRUE(string::take(text(""), nullptr, false, false)->is(Type::none_));
  EXPECT_EQ(string::take(binary({9, 8}), nullptr, false, false)->int_value(), 9);
}

TEST_F(StringActions, SwapExchangesTheHeadCharacters) {
  Cell* a = text("ab");
  // The two strings have different units, so a must widen to hold the euro sign it receives.
  Cell* b = text("\xE2\x82\xACy");
  string::swap(a, b);
  EXPECT_EQ(utf8(*a), "\xE2\x82\xAC" "b");
  EXPECT_EQ(utf8(*b), "ay");
  EXPECT_EQ(raised([&] { string::swap(a, val("1")); }), Err::script_invalid_arg);
  // With no character to exchange on one side, swap leaves the other side as it is.
  Cell* empty = text("");
  string::swap(a, empty);
  EXPECT_EQ(utf8(*a), "\xE2\x82\xAC" "b");
}

// ---- trim

TEST_F(StringActions, TrimModes) {
  enum Mode { plain, head, tail, lines, all };
  struct Case {
    std::string in;
    Mode mode;
    std::string out;
  };
  // Plain trimming strips every line at both ends and keeps one of the closing newlines, and a
  // carriage return stays in place. U+3000 and U+00A0 count as whitespace. lines turns each run of
  // whitespace into one space, and all removes it altogether. The NUL case passes its length
  // because a C string would end at the first NUL.
  const Case cases[] = {
      {"  a  \n  b  \n\n", plain, "a\nb\n"},
      {"\t a b \t", plain, "a b"},
      {"x\r\n  y", plain, "x\r\ny"},
      {"\xE3\x80\x80" "a\xC2\xA0", plain, "a"},
      {"  a  ", head, "a  "},
      {"  a \n", tail, "  a"},
      {" a \n\t b  c ", lines, "a b c"},
      {" a\tb\nc\r ", all, "abc"},
      {std::string("\0a\0", 3), plain, std::string("\0a\0", 3)},  // NUL is not whitespace
  };
  for (const Case& c : cases) {
    stack::Mark mark;
    Cell* s = text(c.in);
    // At most one flag is true per case; plain sets none.
    string::trim(s, c.mode == head, c.mode == tail, false, c.mode == lines, c.mode == all, nullptr);
    EXPECT_EQ(utf8(*s), c.out) << c.in;
  }
}

TEST_F(StringActions, TrimWithRemovesTheGivenCharacters) {
  Cell* s = text("axbxc");
  string::trim(s, false, false, false, false, false, val("#x"));
  EXPECT_EQ(utf8(*s), "abc");
  Cell* t = text("abcab\xE2\x82\xAC");
  // Trimming starts at the head, so the "a" at index 0 stays while the one at index 3 goes along
  // with the euro sign.
  set_series_head(*t, 1);
  string::trim(t, false, false, false, false, true, text("a\xE2\x82\xAC"));
  EXPECT_EQ(from_head(*t), "abcb");
  // An empty set of characters removes nothing.
  string::trim(t, false, false, false, false, false, text(""));
  EXPECT_EQ(from_head(*t), "abcb");
  EXPECT_EQ(raised([&] { string::trim(t, false, false, true, false, false, nullptr); }), Err::internal_not_done);
}

// ---- make, to and paths

TEST_F(StringActions, MakeAndTo) {
  // The integer is a capacity, not content: the new file! is empty. A negative one is out of
  // range.
  Cell* made = string::make(nullptr, val("10"), Type::file);
  EXPECT_TRUE(made->is(Type::file));
  EXPECT_EQ(string::length_q(*made), 0);
  EXPECT_EQ(raised([] { string::make(nullptr, stack::push(make_integer(-1)), Type::string); }),
            Err::script_out_of_range);
  Cell* source = text("abc");
  set_series_head(*source, 1);
  // to copies from the head on into a buffer of its own, so later changes to one text don't reach
  // the other.
  Cell* copy = string::to(nullptr, source, Type::url);
  EXPECT_TRUE(copy->is(Type::url));
  EXPECT_EQ(utf8(*copy), "bc");
  EXPECT_NE(series_node(*copy), series_node(*source));
  EXPECT_EQ(utf8(*string::to(nullptr, binary({'x', 0xC3, 0xA9}), Type::string)), "x\xC3\xA9");
  // 0xC3 opens a two-byte sequence that never gets its second byte, and the conversion raises an
  // error.
  EXPECT_EQ(raised([] { string::to(nullptr, binary({'x', 0xC3}), Type::string); }), Err::access_invalid_utf8);
  EXPECT_EQ(utf8(*string::to(nullptr, block_of({*text("a"), make_char('b')}), Type::string)), "ab");
  EXPECT_EQ(utf8(*string::to(nullptr, val("#q"), Type::string)), "q");
  EXPECT_EQ(raised([] { string::to(nullptr, stack::push(make_none()), Type::string); }), Err::script_bad_to_arg);
}

TEST_F(StringActions, PathsPickPokeAndSelect) {
  PathStep step;
  Cell* s = text("abc");
  // A null value reads and a non-null value writes. Integer steps count from 1, so 2 is "b".
  EXPECT_EQ(char_of(*string::eval_path(s, val("2"), nullptr, step)), uint32_t{'b'});
  string::eval_path(s, val("2"), val("#X"), step);
  EXPECT_EQ(utf8(*s), "aXc");
  // A char! step finds its match and then works on the character after it, as select does.
  EXPECT_EQ(char_of(*string::eval_path(s, val("#a"), nullptr, step)), uint32_t{'X'});
  string::eval_path(s, val("#x"), val("#y"), step);
  EXPECT_EQ(utf8(*s), "aXy") << "the character after the folded match";
  Cell* w = stack::push(make_cell(Type::word, 0, 1));
  // A word! can't be used as a step here, whereas an unmatched char! is an error of its own when
  // writing, since there is no place to write to.
  EXPECT_EQ(raised([&] { string::eval_path(s, w, nullptr, step); }), Err::script_invalid_path);
  EXPECT_EQ(raised([&] { string::eval_path(s, val("#q"), val("#y"), step); }), Err::script_bad_path_set);
}

// ---- sort

TEST_F(StringActions, SortCharactersAndRecords) {
  Cell two = make_integer(2);
  struct Case {
    const char* in;
    SortOptions o;
    const char* out;
  };
  // skip makes records: "b1a2" is sorted as "b1" and "a2" by their first characters. compare picks
  // another key inside the record, so with 2 the digits decide and "a2b1" becomes "b1a2". Stable
  // "bAaB" keeps A before a and b before B, in their order of appearance.
  const Case cases[] = {
      {"cba", {}, "abc"},
      {"bAaB", {.stable = true}, "AabB"},
      {"bAaB", {.case_ = true}, "ABab"},
      {"abc", {.reverse = true}, "cba"},
      {"b1a2", {.skip = &two}, "a2b1"},
      {"a2b1", {.skip = &two, .compare = &two}, "b1a2"},
      {"b_A[", {}, "[_Ab"},  // one-byte text folds only A-Z, down: "[" and "_" come before letters
      {"\xC3\xA9\xC3\x89" "aA", {.stable = true}, "aA\xC3\x89\xC3\xA9"},  // and nothing beyond ASCII
  };
  for (const Case& c : cases) {
    stack::Mark mark;
    Cell* s = text(c.in);
    string::sort(s, c.o);
    EXPECT_EQ(utf8(*s), c.out) << c.in;
  }
  // The euro sign forces two-byte units. Letters now fold to upper case, so "A" and "b" sort below
  // "[" (0x5B) and "_" (0x5F), the reverse of the one-byte case. U+00E9 folds to U+00C9, and the
  // stable sort leaves that pair in its original order.
  Cell* wide = text("b_A[\xC3\xA9\xC3\x89\xE2\x82\xAC");
  string::sort(wide, {.stable = true});
  EXPECT_EQ(utf8(*wide), "Ab[_\xC3\xA9\xC3\x89\xE2\x82\xAC") << "a two-byte string folds up through the tables";
}

TEST_F(StringActions, SortABinaryFoldsOnlyAsciiLetters) {
  // 0xE9 and 0xC9 are plain bytes here and don't fold together, so they come out in numeric order.
  Cell* b = binary({'b', 'A', 0xE9, 'a', 0xC9, 'B'});
  string::sort(b, {.stable = true});
  SeriesBuffer* buf = buffer_of(series_node(*b));
  EXPECT_EQ(std::vector<uint8_t>(buf->data(), buf->data() + buf->tail),
            (std::vector<uint8_t>{'A', 'a', 'b', 'B', 0xC9, 0xE9}));
}

// /stable keeps records of equal keys in their order with /case as without.
TEST_F(StringActions, StableSortWithCase) {
  std::string in;
  // Forty two-character records, a letter as the key and a digit showing where the record came
  // from.
  for (int i = 0; i < 40; ++i) in += std::string(1, i % 3 ? 'b' : 'a') + static_cast<char>('0' + i % 10);
  std::vector<std::string> records;
  for (size_t i = 0; i < in.size(); i += 2) records.push_back(in.substr(i, 2));
  // The reference order looks at the letter alone; comparing digits as well would hide a sort that
  // loses the original order.
  std::stable_sort(records.begin(), records.end(), [](auto& x, auto& y) { return x[0] < y[0]; });
  std::string expected;
  for (auto& r : records) expected += r;
  Cell two = make_integer(2);
  // With lower-case keys only, folding can't change the order, so both runs share one expected
  // text.
  for (bool case_sensitive : {false, true}) {
    Cell* s = text(in);
    string::sort(s, {.case_ = case_sensitive, .skip = &two, .stable = true});
    EXPECT_EQ(utf8(*s), expected) << case_sensitive;
  }
}

TEST_F(StringActions, SortPartAndErrors) {
  Cell* s = text("dcba");
  set_series_head(*s, 2);
  // Two characters before the head, "dc", are sorted; "ba" behind it stays.
  Cell back = make_integer(-2);
  string::sort(s, {.part = &back});
  EXPECT_EQ(series_head(*s), 0) << "a negative part sorts before the head and moves it there";
  EXPECT_EQ(utf8(*s), "cdba");
  Cell two = make_integer(2), three = make_integer(3);
  // Three characters don't divide into records of two, a key position of 3 lies outside such a
  // record, and all is refused when given alone.
  EXPECT_EQ(raised([&] { string::sort(text("abc"), {.skip = &two}); }), Err::script_out_of_range);
  EXPECT_EQ(raised([&] { string::sort(text("abcd"), {.skip = &two, .compare = &three}); }), Err::script_out_of_range);
  EXPECT_EQ(raised([&] { string::sort(text("abcd"), {.all = true}); }), Err::script_bad_refines);
}

// ---- set operations

TEST_F(StringActions, SetOperations) {
  Cell two = make_integer(2), zero = make_integer(0);
  struct Case {
    const char* a;
    const char* b;
    int op;
    bool case_sensitive;
    Cell* skip;
    const char* out;
  };
  // As the answers show, 8 keeps the first of each character, 9 joins both strings, 10 keeps what
  // both hold, 11 drops what the second holds and 12 keeps what only one holds. Repeats are
  // dropped throughout. With skip the first character of a record is its key, so "a2" falls to the
  // earlier "a1".
  const Case cases[] = {
      {"aabbca", nullptr, 8, false, nullptr, "abc"},
      {"aA", nullptr, 8, false, nullptr, "a"},
      {"aA", nullptr, 8, true, nullptr, "aA"},
      {"ab", "bcb", 9, false, nullptr, "abc"},
      {"abcb", "bcd", 10, false, nullptr, "bc"},
      {"abca", "B", 11, false, nullptr, "ac"},
      {"abc", "bcd", 12, false, nullptr, "ad"},
      {"a1a2b3", nullptr, 8, false, &two, "a1b3"},
  };
  for (const Case& c : cases) {
    stack::Mark mark;
    Cell* a = text(c.a);
    Cell* r = string::set_operation(a, c.b ? text(c.b) : nullptr, c.op, c.case_sensitive, c.skip);
    EXPECT_EQ(utf8(*r), c.out) << c.a << " " << c.op;
  }
  Cell* kept = text("aab");
  // A second cell on the same buffer, so the old text can be checked even if the answer replaces
  // the first cell.
  Cell original = *kept;
  string::set_operation(kept, nullptr, 8, false, nullptr);
  EXPECT_EQ(utf8(original), "aab") << "the first argument's own text is left alone";
  EXPECT_EQ(raised([&] { string::set_operation(text("a"), nullptr, 8, false, &zero); }),
            Err::script_invalid_refine_arg);
}

// ---- parse helpers and the text types

TEST_F(StringActions, ParseHelpers) {
  // match_value only needs the input to begin with the value, folding case unless the operation is
  // strict.
  EXPECT_TRUE(string::match_value(text("Abc"), text("ab"), cmp::equal));
  EXPECT_FALSE(string::match_value(text("Abc"), text("ab"), cmp::strict_equal));
  EXPECT_TRUE(string::match_value(text("abc"), val("#A"), cmp::equal));
  EXPECT_FALSE(string::match_value(text("abc"), val("#A"), cmp::strict_equal));
  // The tag! holds its text without the angle brackets, so the input has to supply them.
  Cell* tag = text("b", Type::tag);
  // Only the brackets are checked, at the distance the tag's length gives: "<a>x" has ">" at index
  // 2, "<ab>" has "b" there. The differing letter is left to match_value, which refuses "<a>" for
  // this tag.
  EXPECT_TRUE(string::tag_delimited_q(*text("<a>x"), *tag));
  EXPECT_FALSE(string::tag_delimited_q(*text("<ab>"), *tag));
  EXPECT_TRUE(string::match_value(text("<B>x"), tag, cmp::equal));
  EXPECT_FALSE(string::match_value(text("<a>x"), tag, cmp::equal));
  EXPECT_FALSE(string::match_value(text("abc"), val("1"), cmp::equal));
}

TEST_F(StringActions, TextTypesTakeStringEntries) {
  // raw_entry shows which entry fills a type's slot. These types share string!'s find and
  // series!'s copy, but their sort slot is empty, and ref! has no append either.
  for (Type t : {Type::url, Type::file, Type::tag, Type::email, Type::ref}) {
    EXPECT_EQ(registry::raw_entry(t, Action::find), registry::raw_entry(Type::string, Action::find));
    EXPECT_EQ(registry::raw_entry(t, Action::copy), registry::raw_entry(Type::series, Action::copy));
    EXPECT_EQ(registry::raw_entry(t, Action::sort), nullptr);
  }
  EXPECT_EQ(registry::raw_entry(Type::ref, Action::append), nullptr);
  EXPECT_EQ(registry::raw_entry(Type::email, Action::form), registry::raw_entry(Type::string, Action::form));
}

}  // namespace
}  // namespace vyn::test
