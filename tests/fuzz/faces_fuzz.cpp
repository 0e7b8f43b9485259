// tests/fuzz/faces_fuzz.cpp: libFuzzer target: faces, fonts and paras whose fields hold values of
// any type, shown in a window, drawn, sent a few events, changed and shown again, then closed.
//
// The back end reads these fields by their place in the object; a field of a type it cannot use
// must end in an error the script can catch (or be ignored where that is the rule), never in a
// crash. The input picks the faces' types, which fields get which values, and the changes made
// once they are shown.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.hpp"
#include "core/error.hpp"
#include "core/gc.hpp"
#include "eval/exits.hpp"
#include "core/stack.hpp"
#include "view/tui/face_fields.hpp"
#include "view/tui/input/event_loop.hpp"
#include "view/tui/screen/ansi_out.hpp"

namespace {

using namespace vyn;
using fuzz::evaluate;

const auto& face_fields = tui::facet::spellings;
const auto& font_fields = tui::font_field::spellings;
const auto& para_fields = tui::para_field::spellings;

const char* const types[] = {
    "'window", "'base", "'text", "'field", "'area", "'button", "'check", "'radio", "'progress",
    "'text-list", "'drop-list", "'drop-down", "'panel", "'group-box", "'tab-panel", "'rich-text",
    "'screen", "'face", "'no-such-type", "42", "\"base\"", "none", "[base]", "1.5", "#\"b\"",
    "'base/text", "to set-word! 'field", "to get-word! 'text", "to refinement! 'base",
};

const char* const values[] = {
    "none", "true", "false", "0", "1", "-3", "2147483647", "-2147483648", "1.5", "-0.0",
    "1.#NaN", "1.#INF", "50%", "0x0", "10x3", "-5x-5", "2147483647x2147483647", "(1.5, 2.5)",
    "(1e30, -1e30)", "(1, 2, 3)", "255.0.0", "1.2.3.4", "0.0.0.0.0.0", "#\"c\"", "\"\"",
    "\"text\"", "\"a^/b^-c\"", "copy \"wide \u4e2d\u6587\"", "%file", "http://x", "<t>", "@x",
    "#{00FF}", "0:0:1", "0:0:0", "-0:0:1", "1-Jan-2000", "$1", "'base", "'all-over",
    "'no-such-flag", "[all-over focusable password]", "[1 \"x\" all-over]", "[]", "[\"a\" \"b\"]",
    "[a b c]", "[hint \"h\"]", "[hint 3]", "[pen 1.2.3 box 0x0 3x3]", "[text 0x0 \"d\"]",
    "[bad draw]", "make map! [a 1]", "make hash! [\"x\" \"y\"]", "make bitset! 8",
    "make vector! [1 2]", "fz-img", "make image! 0x0", "make image! 1x50", "fz-font", "fz-para",
    "make font! []", "make para! []", "make object! [a: 1]", "make face! [type: 42]",
    "make face! [type: 'base]", "reduce [make face! [type: 42]]",
    "reduce [make face! [type: 'text text: \"in\"]]", "reduce [fz-win]", "fz-win",
    "reduce [none 1]", "func [f e] [none]", "object [on-click: func [f e] [none]]", "'done",
    "make event! [type: 'key]", "system/view/screens/1", "make handle! 1", "reduce [make handle! 1 0]",
};

struct Bytes {
  const uint8_t* p;
  const uint8_t* end;
  uint8_t next() { return p < end ? *p++ : uint8_t{0}; }
  template <size_t N>
  const char* pick(const char* const (&list)[N]) { return list[next() % N]; }
};

// Set-words of the object's fields with values, as many as the next byte says (up to five).
template <size_t N>
std::string fields(Bytes& in, const char* const (&names)[N]) {
  std::string text;
  for (int n = in.next() % 6; n > 0; --n) {
    text += in.pick(names);
    text += ": ";
    text += in.pick(values);
    text += ' ';
  }
  return text;
}

std::string program(Bytes& in) {
  std::string text = "fz-font: make font! [" + fields(in, font_fields) + "] ";
  text += "fz-para: make para! [" + fields(in, para_fields) + "] ";
  text += "fz-win: make face! [type: 'window size: 30x8 " + fields(in, face_fields) + "pane: reduce [";
  for (int n = 1 + in.next() % 3; n > 0; --n) {
    text += "make face! [type: ";
    text += in.pick(types);
    text += " size: 8x2 offset: 1x1 text: \"t\" " + fields(in, face_fields) + "] ";
  }
  return text + "]] try [view/no-wait fz-win] ";
}

// Changes of fields of the shown faces, each followed by a show.
std::string changes(Bytes& in) {
  std::string text;
  for (int n = in.next() % 4; n > 0; --n) {
    int child = in.next() % 4;
    std::string face = child == 0 ? "fz-win" : "pick fz-win/pane " + std::to_string(child);
    text += "try [fz-f: " + face + " if object? :fz-f [fz-f/" + in.pick(face_fields) + ": " +
            in.pick(values) + " show fz-win]] ";
  }
  return text;
}

const char* const keys[] = {"\t", "\r", "a", " ", "\x1b[A", "\x1b[B", "\x7f", "\x1b[<0;3;2M",
                            "\x1b[<0;3;2m", "\x1b[<64;3;2M", "\x1b[<0;2;3M\x1b[<0;2;3m"};

void draw_and_send(Bytes& in) {
  Cell* top = stack::top();
  int depth = stack::frame_depth();
  try {  // an error while drawing ends the event loop's pass the same way
    tui::render_current();
  } catch (const Raised&) {
    stack::catch_error_at(depth, top);
  }
  stack::set_top(top);
  std::string bytes;
  for (int n = in.next() % 4; n > 0; --n) bytes += in.pick(keys);
  tui::loop().bytes = bytes;
  tui::read_input(true);
  tui::loop().bytes.clear();
}

}  // namespace

static int one_input(const uint8_t* data, size_t size) {
  static bool ready = [] {
    fuzz::start_runtime();
    return evaluate("fz-img: make image! [4x2 255.0.0]");
  }();
  if (!ready) __builtin_trap();
  if (size > 128) return 0;
  Bytes in{data, data + size};
  (void)evaluate(program(in));
  draw_and_send(in);
  (void)evaluate(changes(in));
  draw_and_send(in);
  (void)evaluate("unview/all");
  fuzz::collect_every(32);
  return 0;
}

// Each input runs on the program's stack, so that a recursion ends in the language's stack overflow.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vyn::fuzz::on_program_stack([&] { (void)one_input(data, size); });
  return 0;
}
