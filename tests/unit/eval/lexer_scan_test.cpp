// The lexer's scanner: nesting, paths, points, errors with their lines, events, and the
// transcode and load-text entry points.
#include <gtest/gtest.h>

#include <vector>

#include "tests/unit/eval/lexer_support.hpp"
#include "core/gc.hpp"
#include "values/lexer/load_text.hpp"

namespace vyn::test {
namespace {

using LexerScan = RuntimeTest;

// Text and binaries are put through the loading, scanning and transcoding entry points, and the
// values they give are compared in a described form. The cell that receives a result is pushed on
// the stack before the scan starts, so it stays reachable while the scan allocates. Tracers given
// in ScanArgs are called during the scan and can change its outcome, by refusing an event or by
// moving the position. Syntax errors are read back as an id, a line and their arguments, while
// checking scans answer with a type and do not raise.
TEST_F(LexerScan, Structure) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"", ""},
      {" \t\r\n ; comment\n\x01\x02 ;", ""},
      {"[1 [2 (3)] ()]", "[1 [2 (3)] ()]"},
      {"(1 2)", "(1 2)"},
      {"a/b/c", "a/b/c"},
      {"'a/b :a/b a/b:", "'a/b :a/b a/b:"},
      {"a/1/(b c)/\"s\"/:d", R"~(a/1/(b c)/"s"/:d)~"},
      {"a/b[c]", "a/b [c]"},
      {"a/b(c)", "a/b (c)"},
      {"a/(b/c)/d e", "a/(b/c)/d e"},
      {"[a/b]", "[a/b]"},
      {"a/b:c", "a/b: c"},
      {"\xC2\xA0word", "word"},
      {"a\xE2\x80\x83""b", "a b"},
      {"\xE3\x80\x80", ""},
      {"#(true)#(none)", "true none"},
      {"{a}{b}", R"~("a" "b")~"},
      {"[1\n2]\n3", "[1\n2]\n3"},
  };
  // A bracket or parenthesis joins a path only after a slash: a/(b c) is one path, a/b(c) a path
  // and a paren. Control characters and Unicode spaces separate values just as blanks do.
  for (const Case& c : cases) {
    stack::Mark mark;
    EXPECT_EQ(loaded(c.text), c.expected) << c.text;
  }
  // The length is given because a string built from the literal alone would already stop at the
  // NUL, and the scanner would never see it.
  EXPECT_EQ(loaded(std::string("1 2\0 3", 6)), "1 2");  // NUL ends the text
}

TEST_F(LexerScan, ManyValuesAndDeepNesting) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += std::to_string(i) + " ";
  Cell b = load(text);
  ASSERT_EQ(block::length_total(b), 5000);
  EXPECT_EQ(block::cells(b)[4999].int_value(), 4999);
  // 3000 open brackets around one word, so the nesting itself is put under load.
  std::string deep(3000, '[');
  deep += "x";
  deep += std::string(3000, ']');
  Cell d = load(deep);
  for (int i = 0; i <= 3000; ++i) {  // the outer block, then 3000 levels
    ASSERT_EQ(block::length_total(d), 1);
    d = block::cells(d)[0];
  }
  // One step per level has been taken, so what remains is the word in the innermost block.
  EXPECT_TRUE(d.is(Type::word));
}

// With the collector on (and at every allocation under VYN_GC_STRESS), values waiting in the
// lexer's buffer and the blocks it builds survive buffers moving under them.
TEST_F(LexerScan, ValuesSurviveCollections) {
  gc::set_enabled(true);
  std::string text;
  for (int i = 0; i < 300; ++i)
    text += "[w" + std::to_string(i) + " \"s" + std::to_string(i) + "\" #{0102} %f a/b/(c d) " +
            std::to_string(i) + " 1.5 {b{r}} #\"c\"]\n";
  // Pushed so the collector can find the block; it is read back through the stack cell after the
  // collection, not through an older copy.
  Cell* b = stack::push(load(text));
  gc::collect();
  ASSERT_EQ(block::length_total(*b), 300);
  EXPECT_EQ(describe(block::cells(*b)[299]),
            R"~([w299 "s299" #{0102} file!"f" a/b/(c d) 299 1.5 "b{r}" char:99])~");
  // a binary's bytes move at every allocation under stress: the scan must not read them in place
  Cell* bin = stack::push(make_series(Type::binary, alloc::new_bytes(static_cast<uint32_t>(text.size()))));
  // This raw pointer holds only while nothing allocates, so the bytes and the tail are filled in
  // before the next push.
  SeriesBuffer* buf = buffer_of(series_node(*bin));
  std::memcpy(buf->data(), text.data(), text.size());
  // Filling the bytes does not set the length: the tail does, and without it the binary would be
  // read as empty.
  buf->tail = static_cast<uint32_t>(text.size());
  Cell* out = stack::push_unset();
  lexer::transcode(out, bin, {});
  EXPECT_EQ(describe(*out), describe(*b));
  gc::set_enabled(false);
}

TEST_F(LexerScan, SyntaxErrorsNameLineAndText) {
  // For a missing bracket, arg2 is the bracket wanted and arg3 the text at the one left unmatched.
  // For invalid text, arg2 is the type being read and arg3 the input from there on, so 1''0 y
  // includes the y.
  struct Case {
    const char* text;
    Err id;
    const char* line;
    const char* arg2;
    const char* arg3;
  } cases[] = {
      {"[1 (2", Err::syntax_missing, "(line 1)", ")", "(2"},
      {"[1\n[2", Err::syntax_missing, "(line 2)", "]", "[2"},
      {"1]", Err::syntax_missing, "(line 1)", "[", "]"},
      {"1)", Err::syntax_missing, "(line 1)", "(", ")"},
      {"[1)", Err::syntax_missing, "(line 1)", "]", ")"},
      {"(1]", Err::syntax_missing, "(line 1)", ")", "]"},
      {"1\n2\n\"abc", Err::syntax_invalid, "(line 3)", "string!", "\"abc"},
      {"x\n1''0 y", Err::syntax_invalid, "(line 2)", "integer!", "1''0 y"},
      {"1, 2", Err::syntax_invalid, "(line 1)", "point2D!", ", 2"},
      {"[1, 2]", Err::syntax_invalid, "(line 1)", "point2D!", ", 2]"},
      {"[a, b]", Err::syntax_invalid, "(line 1)", "word!", "a, b]"},
      {"\n\n}", Err::syntax_bad_char, "(line 3)", "}", ""},
      {"#(foo)", Err::syntax_malconstruct, "(line 1)", "#(foo)", ""},
      {"'a/b:", Err::syntax_bad_char, "(line 1)", ":", ""},
      {":a/b:", Err::syntax_bad_char, "(line 1)", ":", ""},
      {"a/b:/c", Err::syntax_invalid, "(line 1)", "path!", "b:/c"},
      {"a/", Err::syntax_invalid, "(line 1)", "path!", "a/"},
      {"a/b/", Err::syntax_invalid, "(line 1)", "path!", "b/"},
      {"#[a]", Err::syntax_invalid, "(line 1)", "map!", "]"},
      {"#[[a] 1]", Err::syntax_invalid, "(line 1)", "map!", "]"},
      {"{a\n{b}", Err::syntax_invalid, "(line 1)", "string!", "{a"},
      {"1234567890123456789012345678901234567890x", Err::syntax_invalid, "(line 1)", "pair!",
       "123456789012345678901234567890"},
      {"a\xFF", Err::syntax_invalid, "(line 1)", "word!", "a\xEF\xBF\xBD"},
      {"\xC3", Err::syntax_invalid, "(line 1)", "word!", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    stack::Mark mark;
    SyntaxError e = load_error(c.text);
    EXPECT_EQ(e.id, c.id) << c.text;
    EXPECT_EQ(e.line, c.line) << c.text;
    // These two errors have a single text argument, so the empty arg3 in their rows is not
    // compared.
    if (c.id == Err::syntax_bad_char || c.id == Err::syntax_malconstruct) {
      EXPECT_EQ(e.arg2, c.arg2) << c.text;
    } else {
      EXPECT_EQ(e.arg2, c.arg2) << c.text;
      EXPECT_EQ(e.arg3, c.arg3) << c.text;
    }
  }
}

TEST_F(LexerScan, ChecksAndPrescansRaiseNothing) {
  // Type nothing means that no value was found, which is not the same as malformed text. Otherwise
  // the first value decides and what follows it is not looked at.
  EXPECT_EQ(guessed(""), Type::nothing);
  EXPECT_EQ(guessed("  ; only a comment"), Type::nothing);
  EXPECT_EQ(guessed("123 abc"), Type::integer);
  EXPECT_EQ(guessed("[1 2] x"), Type::block);
  EXPECT_EQ(guessed("a/b c"), Type::path);
  EXPECT_EQ(guessed("a/b: c"), Type::set_path);
  EXPECT_EQ(guessed("1''0"), Type::error);
  EXPECT_EQ(guessed("[1 }"), Type::error);
  EXPECT_EQ(guessed("{a {b} c} d"), Type::string);
  // With true the scan goes by the shape of the text alone: thirteen tuple parts pass here, though
  // a full check refuses them. Unmatched brackets are still found.
  EXPECT_EQ(guessed("1.2.3.4.5.6.7.8.9.10.11.12.13", true), Type::tuple);
  EXPECT_EQ(guessed("#\"a\" 1", true), Type::char_);
  EXPECT_EQ(guessed("[#\"a\" \"b\"] 1", true), Type::block);
  EXPECT_EQ(guessed("[1 }", true), Type::error);
  EXPECT_EQ(guessed("[(1, 2) x]", true), Type::block);
}

// A tracer that records what it receives, and may refuse one event.
struct Recorder : lexer::Tracer {
  uint32_t wanted = lexer::all_events;
  std::vector<std::string> seen;
  // Event 0 equals no real event, so nothing is refused unless a test sets this field.
  lexer::Event refuse_event = lexer::Event{0};
  int refuse_at = -1;
  uint32_t mask() const override { return wanted; }
  bool on_event(lexer::EventInfo& e) override {
    // Indexed by the event's bit value, 1, 2, 4 or 8, hence the gaps. Close and error are named
    // before the lookup because their values lie past the end of the array.
    static const char* names[] = {"", "prescan", "scan", "", "load", "", "", "", "open"};
    std::string name = e.event == lexer::Event::close   ? "close"
                       : e.event == lexer::Event::error ? "error"
                                                        : names[static_cast<int>(e.event)];
    std::string type = e.type == Type::nothing ? "-" : registry::type_name(e.type);
    seen.push_back(name + " " + type + " " + std::to_string(e.index) + " L" +
                   std::to_string(e.line) + (e.value ? " " + describe(*e.value) : ""));
    // Only the chosen event at the chosen offset is refused. The token start counts from one and
    // refuse_at from zero: in "1 2 3" the 2 starts at 3, which matches 2.
    return !(e.event == refuse_event && e.token_start - 1 == refuse_at);
  }
};

Cell traced(const std::string& text, Recorder& r, bool load = true) {
  Cell* out = stack::push_unset();
  lexer::ScanArgs args;
  args.tracer = &r;
  args.type_scan = !load;
  Cell* input = utf8_string(text);
  // The length is given in characters, not bytes, which matters for input that is not ASCII.
  lexer::scan_string(out, input, static_cast<uint32_t>(string::length(*input)), args);
  return *out;
}

TEST_F(LexerScan, EventsReportPositionsInCharacters) {
  Recorder r;
  r.wanted = static_cast<uint32_t>(lexer::Event::load) | static_cast<uint32_t>(lexer::Event::open) |
             static_cast<uint32_t>(lexer::Event::close);
  // Positions count é as one character though it takes two bytes, so its load reports 2. Open
  // reports the offset before the bracket, while load and close report the one after their text.
  traced("[\xC3\xA9 \n2]", r);
  std::vector<std::string> expected = {"open block! 0 L1", "load word! 2 L1 é", "load integer! 5 L2 2",
                                       "close block! 6 L2"};
  EXPECT_EQ(r.seen, expected);
}

TEST_F(LexerScan, TracerAnswersSkipAndDrop) {
  Recorder r;
  r.wanted = static_cast<uint32_t>(lexer::Event::load);
  r.refuse_event = lexer::Event::load;
  r.refuse_at = 2;
  // Refusing a load drops that value and the scan goes on after it.
  EXPECT_EQ(describe(traced("1 2 3", r)), "[1 3]");
  Recorder p;
  p.wanted = static_cast<uint32_t>(lexer::Event::prescan);
  p.refuse_event = lexer::Event::prescan;
  p.refuse_at = 0;
  // Refusing the prescan skips the token before it is loaded, and the 4 after it is still read.
  EXPECT_EQ(describe(traced("\"x\" 4", p)), "[4]");
}

// Moving the input position from a tracer moves the scan: here past the next token.
struct Skipper : lexer::Tracer {
  uint32_t mask() const override { return static_cast<uint32_t>(lexer::Event::load); }
  bool on_event(lexer::EventInfo& e) override {
    // After the 1 the position is 1, and adding 3 gives 4, where the 3 starts. In bytes the é
    // would shift this by one, so the move must be counted in characters.
    if (e.value && e.value->is(Type::integer) && e.value->int_value() == 1) e.index += 3;
    return true;
  }
};

TEST_F(LexerScan, TracerMovesThePosition) {
  Skipper k;
  Cell* out = stack::push_unset();
  lexer::ScanArgs args;
  args.tracer = &k;
  Cell* input = utf8_string("1 \xC3\xA9 3 4");
  lexer::scan_string(out, input, static_cast<uint32_t>(string::length(*input)), args);
  EXPECT_EQ(describe(*out), "[1 3 4]");
}

TEST_F(LexerScan, ErrorEventCanStopQuietly) {
  Recorder r;
  r.wanted = static_cast<uint32_t>(lexer::Event::error);
  r.refuse_event = lexer::Event::error;
  // The offset where 1''0 starts. Refusing its error event ends the scan without raising: the 1
  // already read is kept and the 3 is never reached.
  r.refuse_at = 2;
  Cell b = traced("1 1''0 3", r);
  EXPECT_EQ(describe(b), "[1]");
  ASSERT_EQ(r.seen.size(), 1u);
  // The event's index is the end of the bad token, 6, not its start.
  EXPECT_EQ(r.seen[0], "error integer! 6 L1");
}

TEST_F(LexerScan, CallbackEventMaskFromTheBodysFirstBlock) {
  // The words in the block select events, here load (4) and open (8); the unknown word and the
  // integer are ignored. A body that does not begin with a block gets every event.
  EXPECT_EQ(lexer::callback_event_mask(load("[load open foo 1] x")), 4u | 8u);
  EXPECT_EQ(lexer::callback_event_mask(load("x [load]")), lexer::all_events);
  EXPECT_EQ(lexer::callback_event_mask(load("")), lexer::all_events);
}

// A tracer that scans text of its own on every load: nested scans share the value buffer.
struct Nester : lexer::Tracer {
  std::vector<std::string> inner;
  uint32_t mask() const override { return static_cast<uint32_t>(lexer::Event::load); }
  bool on_event(lexer::EventInfo&) override {
    stack::Mark mark;
    // Runs a complete scan while the outer one is waiting. It must take only its own values off
    // the shared buffer, or the outer blocks would lose some of theirs.
    inner.push_back(loaded("[x y] z"));
    return true;
  }
};

TEST_F(LexerScan, NestedScansKeepTheOuterValues) {
  Nester n;
  Cell* out = stack::push_unset();
  lexer::ScanArgs args;
  args.tracer = &n;
  std::string text = "[a [b c]] d";
  lexer::scan(out, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
              args);
  EXPECT_EQ(describe(*out), "[[a [b c]] d]");
  // One call for each of the words a, b, c and d; finishing a block is not a load event.
  EXPECT_EQ(n.inner.size(), 4u);
  EXPECT_EQ(n.inner[0], "[x y] z");
}

Cell binary_of(const std::string& bytes) {
  Cell* b = stack::push(make_series(Type::binary, alloc::new_bytes(static_cast<uint32_t>(bytes.size()))));
  // Fetched after the push, so no allocation comes between taking this pointer and filling the
  // buffer.
  SeriesBuffer* buf = buffer_of(series_node(*b));
  std::memcpy(buf->data(), bytes.data(), bytes.size());
  buf->tail = static_cast<uint32_t>(bytes.size());
  return *b;
}

TEST_F(LexerScan, Transcode) {
  auto run = [](Cell src, lexer::TranscodeArgs a) {
    // The source is pushed as well, so it stays reachable while transcode allocates.
    Cell* in = stack::push(src);
    Cell* out = stack::push_unset();
    lexer::transcode(out, in, a);
    return *out;
  };
  // A leading UTF-8 byte order mark is skipped. The literal is split because the hex escape would
  // otherwise take in the digit 1.
  EXPECT_EQ(describe(run(binary_of("\xEF\xBB\xBF" "1"), {})), "[1]");
  EXPECT_EQ(describe(run(*string_of("1 [2] 3"), {})), "[1 [2] 3]");
  lexer::TranscodeArgs next;
  next.next = true;
  // With next the result is a block of the first value and the input moved past it. A string's
  // position counts characters, so é moves it by 1, while a binary's counts bytes, so [a] moves it
  // by 3.
  Cell r = run(*utf8_string("\xC3\xA9 2 3"), next);
  EXPECT_EQ(describe(block::cells(r)[0]), "é");
  EXPECT_EQ(series_head(block::cells(r)[1]), 1);
  Cell rb = run(binary_of("[a] b"), next);
  EXPECT_EQ(describe(block::cells(rb)[0]), "[a]");
  EXPECT_EQ(series_head(block::cells(rb)[1]), 3);
  lexer::TranscodeArgs one;
  one.one = true;
  // With one the value comes bare, without a block around it.
  EXPECT_EQ(describe(run(*string_of("7 8"), one)), "7");
  lexer::TranscodeArgs scan;
  scan.scan = true;
  // With scan only the type is answered: none when there is no value, and error! for malformed
  // text instead of a raise.
  EXPECT_EQ(describe(run(*string_of(""), scan)), "none");
  EXPECT_EQ(describe(run(*string_of("x"), scan)), "word!");
  EXPECT_EQ(describe(run(*string_of("1'"), scan)), "integer!");
  EXPECT_EQ(describe(run(*string_of("1''2"), scan)), "error!");
  lexer::TranscodeArgs part;
  // As a number, part is a count of characters: 3 leaves 123 to be read.
  Cell n = make_integer(3);
  part.part = &n;
  EXPECT_EQ(describe(run(*string_of("123456"), part)), "[123]");
  Cell* text = string_of("12 34");
  Cell pos = *text;
  // As a position in the same series, part marks where reading stops: offset 2 lies just after 12.
  set_series_head(pos, 2);
  part.part = &pos;
  EXPECT_EQ(describe(run(*text, part)), "[12]");
  Cell other = binary_of("1");
  // A position must be of the same type as the source, so a binary is refused for a string.
  part.part = &other;
  EXPECT_EQ(raised([&] { run(*text, part); }), Err::script_not_same_type);
  lexer::TranscodeArgs into;
  // Loaded values are added after those already in the block, so the 0 stays first.
  into.into = block_of({make_integer(0)});
  EXPECT_EQ(describe(run(*string_of("1 2"), into)), "[0 1 2]");
}

TEST_F(LexerScan, LoadText) {
  // Gives the first value itself, not a block of them; blank text gives unset, and malformed text
  // raises.
  EXPECT_EQ(describe(*load_text(*string_of("foo bar"))), "foo");
  EXPECT_TRUE(load_text(*string_of("  "))->is(Type::unset));
  EXPECT_EQ(raised([] { load_text(*string_of("1''2")); }), Err::syntax_invalid);
}

}  // namespace
}  // namespace vyn::test
