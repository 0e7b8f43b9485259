// tests/fuzz/pure_programs.hpp: random programs of small integer functions, and their transcript
// with the pure call road on or off, for the test and the fuzzer that compare the two.
//
// A program defines up to four functions of up to three arguments, each body made of integer,
// logic and none literals, its arguments and locals, the globals g1 and g2, the operators, parens,
// either/if/unless with literal blocks, return, set-words and calls of the functions defined
// before it. A function with arguments recurses on its first argument minus one, at most once in
// its text, below a guard `either a <= 0`, so that a large first argument goes deep without
// taking exponential time. A return may stand as an operator's right operand or a call's argument,
// and an operator may have a left operand that is no integer before a right one that returns.
// Then the functions are called, each call inside `try`, with small and edge values and with
// first arguments deep enough to meet the stack limits; between calls the globals change type and
// a function may be defined again. The transcript molds each call's value, or its error's type,
// id, arguments, near, where and depth, and the words and stacks afterwards, then what the
// program printed.
//
// A wide program has all of that and more: float, text, character and block values passed along,
// held and compared (floats near the ends of their range, infinities and not-a-number, integers
// overflowing into floats); the natives an operator is made from called by name, on nested
// arguments; the guard made a `case`; typed arguments called with values of the wrong type; output printed from bodies; a
// refinement (off in the bodies' plain calls, on through a path) and locals made by `function`; an
// object `o` whose field is read, set and whose function is called through paths, from its word
// or from an argument or local that may hold it; natives called through paths with refinements;
// `case`, `any` and
// `all`; and globals, `o` among them, that change to values of every kind between calls. Its
// choices are made only in a wide program, so that a seed or an input makes the same narrow
// program as before they were added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/print_hooks.hpp"
#include "core/stack.hpp"
#include "eval/exits.hpp"
#include "eval/interp.hpp"
#include "eval/pure_call.hpp"
#include "values/frames.hpp"
#include "values/lexer/lexer.hpp"
#include "values/text/string_storage.hpp"
#include "view/tui/hooks.hpp"

namespace vyn::pure_programs {

// The generator's choices: from a seeded generator (the test) or from input bytes (the fuzzer),
// where an input that runs out answers 0, the shortest choice, from then on.
class Choices {
 public:
  explicit Choices(uint64_t seed) : state_(seed), seeded_(true) {}
  Choices(const uint8_t* data, size_t size) : data_(data), left_(size) {}

  uint32_t below(uint32_t n) {
    if (seeded_) {  // splitmix64: the same sequence on every platform
      uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      return static_cast<uint32_t>((z ^ (z >> 31)) % n);
    }
    if (left_ == 0) return 0;
    --left_;
    return *data_++ % n;
  }
  bool percent(uint32_t p) { return below(100) < p; }
  template <size_t N>
  const char* one_of(const char* const (&list)[N]) { return list[below(N)]; }
  const std::string& one_in(const std::vector<std::string>& list) {
    return list[below(static_cast<uint32_t>(list.size()))];
  }

 private:
  uint64_t state_ = 0;
  bool seeded_ = false;
  const uint8_t* data_ = nullptr;
  size_t left_ = 0;
};

// The program's harness: `show` runs a call inside try and notes what it gave in `out`; the
// program's last value is the transcript as one string. The globals the programs read start the
// same in both transcripts (an object's spec reads lw before the program may have set it).
inline constexpr const char* harness_head = R"vyn(out: copy []
show: func [code /local r] [
	set/any 'r try code
	append out either error? :r [
		mold/all reduce [r/type r/id r/arg1 r/arg2 r/arg3 mold/all r/near mold/all r/where get in r 'stack]
	] [mold/all :r]
]
g1: 10 g2: true lw: none
)vyn";
inline constexpr const char* harness_tail = R"vyn(
append out mold/all reduce [:g1 :g2 stack-size? frame-index?]
mold/all out
)vyn";

// A whole program: the definitions, then the lines of calls, inside the harness.
inline std::string harness(const std::string& definitions, const std::string& calls) {
  return std::string(harness_head) + definitions + calls + harness_tail;
}

// What a wide program's bodies read besides the globals: an object, read and called through paths,
// the floats no literal stands for,
// a block and a string picked from and poked into by paths, and a comparator sorts call back.
inline constexpr const char* wide_head =
    "o: make object! [k: 1 m: func [x] [x + k]]\ninf: 1e308 * 10 nan: inf - inf\ngb: [1 \"two\" 3.0] gs: copy \"abc\"\n"
    "cmp: func [a b] [gc: gc + 1 a > b] gc: 0\n";

class Generator {
 public:
  Generator(Choices& c, bool wide) : c_(c), wide_(wide) {}

  std::string program() {
    std::string defs = wide_ ? wide_head : "", calls;
    int count = 1 + static_cast<int>(c_.below(4));
    for (int i = 0; i < count; ++i) defs += function(defined_.size());
    if (wide_ && c_.percent(40)) defs += branching();
    const char* values[] = {"0", "1", "2", "5", "-1", "10", "2147483647", "none", "true", "\"s\"", "2.5"};
    for (int k = 4 + static_cast<int>(c_.below(9)); k > 0; --k)
      calls += wide_ ? show(any(), wide_values) : show(any(), values);
    // recursions into the stack limits, and past them (2000, 2400 and 3000 with 12,000 frames;
    // the fuzzing build keeps fewer)
    std::vector<const Fn*> recursive;
    for (const Fn& f : defined_)
      if (f.arity > 0) recursive.push_back(&f);
    if (!recursive.empty()) {
      const Fn& f = *recursive[c_.below(static_cast<uint32_t>(recursive.size()))];
      const int32_t cap = stack::frame_capacity;
      std::string deep = std::to_string(cap / (6 - static_cast<int32_t>(c_.below(3))));
      // a float goes down as deep, one step at a time
      if (wide_ && c_.percent(30)) deep += ".5";
      calls += show(f, values, deep.c_str());
      // and at a depth anywhere around the limits, to meet them at every kind of step
      const Fn& g = *recursive[c_.below(static_cast<uint32_t>(recursive.size()))];
      int32_t high = static_cast<int32_t>(c_.below(40));  // one choice of 1,600, from two bytes
      int32_t low = static_cast<int32_t>(c_.below(40));
      deep = std::to_string(cap / 8 + (high * 40 + low) * cap / 12000);
      calls += show(g, values, deep.c_str());
    }
    calls += loops();
    // the globals change type between calls
    const char* small[] = {"1", "2", "3"};
    calls += "g1: 2.5\n";
    for (int k = 0; k < 3; ++k) calls += show(any(), small);
    calls += c_.one_of({"g2: 3\n", "g2: none\n", "g1: 7\n", "g1: \"s\"\n"});
    for (int k = 0; k < 3; ++k) calls += show(any(), small);
    if (wide_) calls += changes();
    // a function its callers' forms were made for is made again, maybe with other arguments, or
    // its word given a plain value
    if (c_.percent(50)) {
      size_t i = c_.below(static_cast<uint32_t>(defined_.size()));
      if (c_.percent(80)) {
        calls += function(i);
      } else {
        const char* plain = wide_ ? c_.one_of({"5", "none", "true", "2.5", "\"s\"", "[1]", "o", "#\"a\""})
                                  : c_.one_of({"5", "none", "true"});
        calls += cat({defined_[i].name, ": ", plain, "\n"});
        defined_[i].arity = 0;
        defined_[i].refinement = false;
      }
      for (int k = 0; k < 4; ++k) calls += show(any(), small);
    }
    if (wide_) calls += "append out mold/all reduce [gb gs]\n";
    for (const Fn& f : defined_) calls += "append out mold/all :" + f.name + "\n";
    if (wide_) calls += "append out mold/all :o\n";
    return harness(defs, calls);
  }

 private:
  struct Fn {
    std::string name;
    int arity;
    bool refinement = false;  // takes /ref r after its arguments
  };
  // A wide program's arguments from the harness: every kind a word stands for, the edges of the
  // numbers, and no value at all.
  static constexpr const char* wide_values[] = {
      "0", "1", "2", "5", "-1", "10", "2147483647", "-2147483648", "none", "true", "\"s\"", "\"abc\"", "\"\"",
      "2.5", "-0.5", "0.1", "-0.0", "1e308", "-1e308", "1e-308", "4.9e-324", "inf", "nan", "#\"a\"", "[1 2]", "[]", "o",
      "()", "50%", "$2", "1x2", "'w"};
  Choices& c_;
  const bool wide_;
  bool paths_ = false;  // the wide body being made may have object paths, case, any and all
  std::vector<Fn> defined_;
  std::vector<std::string> locals_;  // what the body being made reads
  std::vector<std::string> set_;     //   and sets
  size_t callable_ = 0;              // the functions it may call: the first ones defined
  const Fn* self_ = nullptr;         // itself, while its one recursive call is still to come
  bool in_function_ = false;         // a function's body is being made (not a loop's at the top)

  const Fn& any() { return defined_[c_.below(static_cast<uint32_t>(defined_.size()))]; }

  // Loops over globals whose passes call the functions: while, loop, until and repeat take their
  // passes on the road too, setting the globals as they go.
  std::string loops() {
    locals_ = {"g1", "g3", "g4", "g5"};
    in_function_ = false;
    set_ = {"g1", "g4"};
    callable_ = defined_.size();
    self_ = nullptr;
    std::string s = "g3: 0 g4: 1 g5: 0\n";
    paths_ = wide_ && c_.percent(50);
    for (int k = 1 + static_cast<int>(c_.below(3)); k > 0; --k) {
      std::string n = c_.one_of({"0", "1", "7", "300"});
      std::string b = body(2);
      switch (c_.below(5)) {
        case 0: s += cat({"show [while [g3 < ", n, "] [", b, " g3: g3 + 1] 'ok]\n"}); break;
        case 1: s += cat({"show [loop ", n, " [", b, "]]\n"}); break;
        case 2: s += cat({"show [g3: ", n, " until [", b, " g3: g3 - 1 g3 <= 0]]\n"}); break;
        case 3: s += cat({"show [foreach g5 append/dup copy [1 0 -7] ", n, " 40 [", b, "]]\n"}); break;
        default: s += cat({"show [repeat g5 ", n, " [", b, "]]\n"}); break;
      }
      s += "show [reduce [g1 g3 g4 g5]]\n";
    }
    return s;
  }

  // Defines the function numbered i: the next one, or one again.
  std::string function(size_t i) {
    int n = static_cast<int>(c_.below(4));
    const char* args[] = {"a", "b", "c"};
    locals_.assign(args, args + n);
    in_function_ = true;
    bool has_locals = c_.percent(50);
    if (has_locals) locals_.insert(locals_.end(), {"x", "y"});
    // a refinement its plain calls leave off; `function` makes the locals from the set-words
    bool refinement = wide_ && c_.percent(35);
    bool auto_locals = wide_ && c_.percent(30);
    paths_ = wide_ && c_.percent(50);
    if (refinement) locals_.insert(locals_.end(), {"ref", "r"});
    if (locals_.empty()) locals_.push_back("g1");  // a global set from inside: not pure
    // the first argument keeps going down: a recursion that never ends takes long to overflow
    set_.assign(locals_.begin() + (n > 0 ? 1 : 0), locals_.end());
    std::string spec;
    for (int k = 0; k < n; ++k) spec += std::string(k ? " " : "") + args[k] + (wide_ ? types(k) : "");
    if (refinement) spec += " /ref r";
    if (has_locals && !auto_locals) spec += " /local x y";
    if (i == defined_.size()) defined_.push_back({"f" + std::to_string(i), n});
    defined_[i].arity = n;
    defined_[i].refinement = refinement;
    callable_ = i;
    std::string b;
    if (n > 0) {
      std::string stop = body(2);
      self_ = &defined_[i];
      std::string down = descent();
      b = "either a <= 0 [" + stop + "] [" + down + "]";
      // or the guard's first clause, and the way down its second
      if (wide_ && c_.percent(25)) b = "case [a <= 0 [" + stop + "] true [" + down + "]]";
      self_ = nullptr;
    } else {
      b = body(3);
    }
    // locals start as none: mostly set before the body reads them
    if (has_locals && c_.percent(70))
      b = cat({"x: ", c_.one_of({"0", "1", n > 0 ? "a" : "3", "-7"}), " y: ", expr(1), " ", b});
    return cat({defined_[i].name, ": ", auto_locals ? "function" : "func", " [", spec, "] [", b, "]\n"});
  }

  // An argument's type block, or none. The first argument takes numbers, as its guard compares it
  // with 0; the others any of the kinds the harness passes.
  std::string types(int k) {
    if (k == 0) return c_.one_of({"", "", " [integer!]", " [number!]", " [integer! float!]", " [any-type!]"});
    return c_.one_of({"", "", " [integer!]", " [number!]", " [string! none!]", " [block! string!]",
                      " [char! integer!]", " [object! none!]", " [any-type!]"});
  }

  // A function recursing twice on a small argument (its callers call it with small ones only),
  // the prefix natives nesting the calls.
  std::string branching() {
    locals_ = {"n"};
    in_function_ = true;
    set_ = {};
    callable_ = 0;
    self_ = nullptr;
    paths_ = false;
    std::string s = cat({"fb: func [n", c_.one_of({"", " [number!]", " [integer!]"}), "] [either n < 2 [", body(1),
                         "] [", c_.one_of({"add", "subtract", "multiply"}), " fb subtract n 1 fb subtract n 2]]\n"});
    const char* firsts[] = {"0", "1", "2", "9", "10.5", "\"s\"", "none", "-1e308"};
    for (int k = 0; k < 3; ++k) s += cat({"show [fb ", c_.one_of(firsts), "]\n"});
    return s;
  }

  // The globals and the object change to values of other kinds between calls.
  std::string changes() {
    const char* small[] = {"1", "2", "3", "1.5", "\"s\""};
    std::string s;
    for (int round = 0; round < 2; ++round) {
      s += c_.one_of({"g1: 1e308\n", "g1: -2.5\n", "g1: nan\n", "g2: inf\n", "g1: \"abc\"\n", "g1: [1 2]\n",
                      "g1: o\n", "g1: #\"a\"\n", "g2: 0.1\n", "g2: \"s\"\n", "g2: []\n", "g2: o\n", "g2: 2147483647\n",
                      "o/k: 2.5\n", "o/k: \"s\"\n", "o: make object! [k: 1e308 m: func [x] [x * k]]\n",
                      "o: make object! [k: [] m: func [x] [k]]\n", "o: 5\n",
                      // objects made from the spec of the first: their methods share one form
                      "o: make object! [k: 1 m: func [x] [x + k]]\n", "o: make object! [k: 2.5 m: func [x] [x + k]]\n"});
      for (int k = 0; k < 3; ++k) s += show(any(), small);
    }
    return s;
  }

  // A call from the harness; one of a function with a refinement may be through a path that sets it,
  // which the interpreter's general call runs (its callees may take the road).
  template <size_t N>
  std::string show(const Fn& f, const char* const (&values)[N], const char* first = nullptr) {
    bool path = wide_ && f.refinement && c_.percent(40);
    std::string call = path ? f.name + "/ref" : f.name;
    for (int k = 0; k < f.arity; ++k) call += std::string(" ") + (k == 0 && first ? first : c_.one_of(values));
    if (path) call += std::string(" ") + c_.one_of(values);
    return "show [" + call + "]\n";
  }

  // The pieces joined in order: the choices of a braced list are made from left to right, those
  // of the operands of + in an order each compiler picks.
  static std::string cat(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts) s += p;
    return s;
  }

  std::string leaf() {
    if (wide_ && c_.percent(25)) return wide_leaf();
    uint32_t r = c_.below(10);
    if (r < 5) return c_.one_in(locals_);
    if (r < 8) return c_.one_of({"0", "1", "2", "3", "-1", "7", "100", "2147483647", "-2147483648", "65536"});
    return c_.one_of({"g1", "g2", "true", "false", "none"});
  }
  // Mostly operators whose integer work the road does itself: any other keeps the function off it.
  std::string op() {
    if (c_.percent(8)) return c_.one_of({"//", "/", "and"});
    return c_.one_of({"+", "-", "*", "%", "<", ">", "<=", ">=", "=", "<>", "=="});
  }
  bool can_call() const { return callable_ > 0 || self_; }

  std::string expr(int d) {
    if (wide_ && d > 0 && c_.percent(20)) return wide_expr(d);
    uint32_t r = c_.below(100);
    if (d <= 0 || r < 30) return leaf();
    if (r < 50) return cat({expr(d - 1), " ", op(), " ", single(d - 1)});
    // a left operand that is no integer: the interpreter raises on it before the right one runs,
    // whatever that one would do
    if (r < 55) return cat({c_.one_of({"none", "true", "false", "g2"}), " ", op(), " ", returning(d - 1)});
    if (r < 63) return cat({"(", expr(d - 1), ")"});
    if (r < 78 && can_call()) return call(d);
    if (r < 88) {
      // any and all, now and then with a parse among their expressions (from there the run gives
      // up when it is reached)
      if (c_.percent(15))
        return cat({c_.one_of({"any [", "all ["}), expr(d - 1), " ",
                    c_.percent(50) ? std::string("parse \"ab\" [skip (g1: g1 + 1) \"b\"]") : expr(d - 1), " ",
                    expr(d - 1), "]"});
      std::string k = c_.one_of({"either", "if", "unless"});
      std::string s = cat({k, " ", expr(d - 1), " [", branch_body(d - 1), "]"});
      return k == "either" ? cat({s, " [", branch_body(d - 1), "]"}) : s;
    }
    if (r < 94) return "return " + expr(d - 1);
    if (set_.empty()) return leaf();
    return cat({c_.one_in(set_), ": ", expr(d - 1)});
  }

  // An operator's right operand.
  std::string single(int d) {
    if (wide_ && c_.percent(15)) return wide_leaf();
    uint32_t r = c_.below(100);
    if (r < 55) return c_.below(3) ? c_.one_in(locals_) : c_.one_of({"1", "2", "-3", "g1"});
    if (r < 70) return cat({"(", expr(d), ")"});
    if (r < 80) return returning(d);
    if (can_call()) return call(d);
    return "5";
  }

  // A right operand that returns: its value is the function's result.
  std::string returning(int d) {
    uint32_t r = c_.below(4);
    if (r == 0) return "return " + expr(d - 1);
    if (r == 1) return cat({"(return ", expr(d - 1), ")"});
    if (r == 2 && can_call()) return call(d);
    return cat({"(1 + return ", expr(d - 1), ")"});
  }

  // The branch that goes down: mostly a recursive call somewhere in it.
  std::string descent() {
    if (!c_.percent(75)) return body(3);
    uint32_t r = c_.below(wide_ ? 6 : 4);
    std::string down = call(2, true);
    if (r == 0) return down;
    if (r == 1) return cat({expr(2), " ", op(), " ", down});
    if (r == 2) return cat({"(", down, ") ", op(), " ", single(2)});
    if (r == 4) return cat({prefix(), " ", down, " ", expr(2)});
    if (r == 5) return cat({prefix(), " ", expr(2), " ", down});
    return cat({expr(2), " ", down});
  }

  // A branch's block, now and then opening with a parse whose paren sets a global (a block the
  // road cannot take: a run gives up when it is chosen, the rest of the body keeping the road).
  std::string branch_body(int d) {
    if (!c_.percent(10)) return body(d);
    return cat({"parse \"ab\" [skip (g1: g1 + 1) \"b\"] ", body(d)});
  }
  std::string body(int d) {
    std::string s = expr(d);
    if (c_.percent(50)) s += " " + expr(d);
    if (wide_ && c_.percent(20)) s = printed(d) + " " + s;
    return s;
  }
  // Output from a body, which a run given up after it must not make twice: a value printed, with
  // or without a line end, or a block of two reduced first.
  std::string printed(int d) {
    switch (c_.below(3)) {
      case 0: return "print " + expr(d - 1);
      case 1: return "prin " + expr(d - 1);
      default: return cat({"print [", expr(d - 1), " ", expr(d - 1), "]"});
    }
  }

  // A call of an earlier function or of itself. The first argument of an earlier function is
  // kept small, so that a recursion calling another at every level stays quick; its own goes down
  // by one. Any argument may return from the caller.
  std::string call(int d, bool recursive = false) {
    if (!recursive) {
      uint32_t pick = c_.below(static_cast<uint32_t>(callable_ + (self_ ? 1 : 0)));
      recursive = pick >= callable_;
      if (!recursive) return call_of(defined_[pick], d);
    }
    const Fn& f = *self_;
    self_ = nullptr;
    std::string down = wide_ ? c_.one_of({"a - 1", "(a - 1)", "a + -1", "subtract a 1", "add a -1", "add -1 a",
                                          "a - 1.0"})
                             : c_.one_of({"a - 1", "(a - 1)", "a + -1"});
    std::string s = f.name + " " + down;
    for (int k = 1; k < f.arity; ++k) s += " " + argument(d);
    return s;
  }
  std::string call_of(const Fn& f, int d) {
    // where the body may leave the road, the refinement is set through a path
    bool path = paths_ && f.refinement && c_.percent(30);
    std::string s = path ? f.name + "/ref" : f.name;
    if (f.arity > 0)
      s += c_.percent(50) ? cat({" ", c_.one_of({"0", "1", "2", "3"})}) : cat({" (", expr(d - 1), ") % 3"});
    for (int k = 1; k < f.arity; ++k) s += " " + argument(d);
    if (path) s += " " + argument(d);
    return s;
  }
  std::string argument(int d) { return c_.percent(10) ? "return " + expr(d - 1) : expr(d - 1); }

  // The values of other kinds a wide body holds: floats at the ends of their range, text,
  // characters, blocks, the object and its field.
  std::string wide_leaf() {
    if (c_.percent(40))
      return c_.one_of({"0.5", "-2.5", "1.0", "0.0", "-0.0", "1e308", "-1e308", "1.7976931348623157e308", "1e-308",
                        "4.9e-324", "2147483648.0", "inf", "nan"});
    if (paths_ && c_.percent(30)) return c_.one_of({"o/k", "'w"});
    return c_.one_of({"\"s\"", "\"abc\"", "\"\"", "#\"a\"", "#\"z\"", "[1 2]", "[]", "o", "50%", "$2"});
  }
  // A unit of the program's block or string by a path, read or set: at a literal position (in
  // range or not) or at an argument's or local's value, of any type; or the series changed.
  std::string unit_path(int d) {
    std::string head = c_.one_of({"gb", "gs"});
    std::string at = c_.percent(50) || locals_.empty() ? c_.one_of({"1", "2", "3", "4", "0"}) : ":" + c_.one_in(locals_);
    // or searched for a value, whatever the series holds
    if (c_.percent(10)) return cat({c_.one_of({"select ", "find ", "find/only "}), head, " ", expr(d - 1)});
    // or changed in place by a native: the run keeps what it held, and puts it back if given up
    if (c_.percent(25)) {
      switch (c_.below(8)) {
        case 0: return cat({"remove ", head});
        case 1: return cat({"insert ", head, " ", expr(d - 1)});
        case 2: return cat({"take/last ", head});
        case 3: return cat({"change skip ", head, " 1 ", expr(d - 1)});
        case 4: return cat({"reverse ", head});
        case 5: return cat({"poke ", head, " ", at, " ", expr(d - 1)});
        case 6:
          if (c_.percent(30)) {
            std::string sorted = c_.percent(50) ? cat({head, " "}) : c_.one_of({"copy [3 1 2] ", "copy [] "});
            return cat({"sort/compare ", sorted, ":cmp"});
          }
          return cat({c_.one_of({"sort ", "sort/reverse ", "sort/skip "}), head, c_.percent(30) ? " 2" : ""});
        default: return cat({"clear skip ", head, " 3"});
      }
    }
    if (c_.percent(35)) return cat({head, "/", at, ": ", expr(d - 1)});
    return cat({head, "/", at});
  }
  // A path's first word: the object's, or now and then an argument or local, which may hold it.
  std::string path_head() { return c_.percent(25) ? c_.one_in(locals_) : "o"; }
  std::string prefix() {
    return c_.one_of({"add", "subtract", "multiply", "remainder", "equal?", "not-equal?", "strict-equal?", "lesser?",
                      "greater?", "lesser-or-equal?", "greater-or-equal?"});
  }
  // The natives called by name on nested arguments, converters, text compared, integers
  // overflowing into floats; and in some bodies, paths into the object, `case`, `switch`, `any`,
  // `all` and loops.
  std::string wide_expr(int d) {
    switch (c_.below(paths_ ? 11 : 6)) {
      case 0: return cat({prefix(), " ", expr(d - 1), " ", expr(d - 1)});
      case 1:
        if (c_.percent(50)) return cat({prefix(), " ", expr(d - 1), " ", expr(d - 1)});
        // the converters and the datatype predicates, whose calls the road may answer in place
        if (c_.percent(30))
          return cat({c_.one_of({"none? ", "integer? ", "string? ", "block? ", "float? ", "object? ", "number? ", "series? ",
                                 "any-string? "}),
                     expr(d - 1)});
        return cat({c_.one_of({"to-float ", "to-integer ", "to-string ", "to-char "}), expr(d - 1)});
      case 2: {
        std::string left = c_.one_of({"\"abc\"", "\"s\"", "#\"a\"", "g1"});
        std::string comparison = c_.one_of({"=", "<", "<>", ">=", "=="});
        std::string right = c_.percent(50) ? c_.one_in(locals_) : c_.one_of({"\"abd\"", "\"S\"", "#\"b\"", "\"\""});
        return cat({left, " ", comparison, " ", right});
      }
      case 3: return cat({c_.one_of({"2147483647", "-2147483648", "65536 * 65536", "1e308"}), " ", op(), " ",
                          single(d - 1)});
      case 4: return cat({wide_leaf(), " ", op(), " ", single(d - 1)});
      case 5: return cat({expr(d - 1), " ", op(), " ", wide_leaf()});
      case 6: {
        if (c_.percent(20)) {
          // try, do, catch and throw: a throw met in a catch's block, or in a call made there, is
          // its value; exit ends a function's call with no value
          switch (c_.below(6)) {
            case 0: return cat({c_.one_of({"do [", "try [", "try/all ["}), body(d - 1), "]"});
            case 5:
              // a word set and read through set and get, or a block attempted, or an object made
              // from a spec reading its own fields and the body's words
              if (c_.percent(25))
                return cat({"(lw: make object! [fa: ", expr(d - 1), " fb: ", c_.one_of({"fa", "lw", "[fa]"}), " ",
                            c_.one_of({"", "fa: 0 ", "fc: make object! [fd: fa] ", "fm: does [fa + 1] ", "fm: func [x] [either x [fa] [[fb]]] "}), "] lw/", c_.one_of({"fa", "fb"}), ")"});
              if (c_.percent(50)) return cat({"attempt [", body(d - 1), "]"});
              return cat({"(", c_.one_of({"set 'lw ", "set/any 'lw "}), expr(d - 1), " get/any 'lw)"});
            case 4:
              // compose: parens valued in the body's words, a block spliced or kept whole, a
              // nested block composed or copied; or put into a block made there, or the program's
              // (at its head or its tail)
              {
                std::string into = c_.percent(70) ? "" : c_.one_of({"/into", "/deep/into", "/into/only"});
                std::string s = cat({"compose", into.empty() ? c_.one_of({"", "/deep", "/only", "/deep/only"}) : into.c_str(),
                                     " [(", body(d - 1), ") w [x (", expr(d - 1), ")] ",
                                     c_.one_of({"([1 2])", "([])", "('w)", "(gb)"}), "]"});
                if (into.empty()) return s;
                return cat({s, c_.one_of({" copy [z]", " tail copy [z]", wide_ ? " gb" : " copy []", wide_ ? " tail gb" : " []"})});
              }
            case 1:
              // or a named throw, to a catch of its name or past one of another to a plain catch
              if (c_.percent(30))
                return cat({"catch [catch/name [if ", expr(d - 1), " [throw/name ", expr(d - 1), " ",
                            c_.one_of({"'a", "'b"}), "] ", body(d - 1), "] ", c_.one_of({"'a", "[b a]", "'c"}), "]"});
              return cat({"catch [", body(d - 1), "]"});
            case 2: return cat({"catch [if ", expr(d - 1), " [throw ", expr(d - 1), "] ", body(d - 1), "]"});
            default:
              if (in_function_) return cat({"(if ", expr(d - 1), " [exit] ", expr(d - 1), ")"});
              return cat({"try [", body(d - 1), "]"});
          }
        }
        if (c_.percent(40)) {
          // switch on a value worked out, with cases of several types and a case falling through
          // or switch/default, whose block runs when no case matches
          bool fallback = c_.percent(30);
          std::string s = cat({fallback ? "switch/default " : "switch ", expr(d - 1), " [",
                               c_.one_of({"0 ", "1 ", "\"abc\" ", "#\"a\" "}), "[", body(d - 1), "] ",
                               c_.one_of({"2 ", "-1 ", "1.0 ", "none "})});
          s += cat({c_.one_of({"3 ", ""}), "[", body(d - 1), "]]"});
          return fallback ? cat({s, " [", body(d - 1), "]"}) : s;
        }
        std::string s = cat({"case [", expr(d - 1), " [", body(d - 1), "]"});
        if (c_.percent(50)) s += cat({" ", expr(d - 1), " [", body(d - 1), "]"});
        return s + (c_.percent(50) ? cat({" true [", body(d - 1), "]]"}) : "]");
      }
      case 7:
        if (c_.percent(40)) {
          // loops in a body: counted, with a word (a local's or a global's), over a block
          std::string count = c_.one_of({"0 ", "1 ", "3 ", "-1 ", "2.5 "});
          std::string word = c_.percent(50) && !locals_.empty() ? c_.one_in(locals_) + " " : "lw ";
          // never the counter of the loop around (g3): set to 3 at every pass, it would never end
          if (word == "g3 ") word = "lw ";
          // a pass may end the loop or itself early (but a while's: its counter is shared with
          // the whiles around it, which would start again from where a break left it)
          uint32_t shape = c_.below(5);
          std::string pass = body(d - 1);
          // until's and forever's passes take no exits of their own: a continue skips until's
          // condition, and a break inside one inside it would leave the shared counter short of
          // its end every time
          if (shape == 4)
            return c_.percent(50) ? cat({"(un: 0 until [un: un + 1 ", pass, " un >= 3])"})
                                  : cat({"(un: 0 forever [un: un + 1 ", pass, " if un >= 3 [break]])"});
          if (c_.percent(25)) {
            // a break may give its loop a value (but a while's, which the native drops)
            std::string exit = shape == 3 ? " [continue] " : c_.one_of({" [break] ", " [continue] "});
            if (shape != 3 && c_.percent(30)) exit = cat({" [break/return ", expr(d - 1), "] "});
            pass = cat({"if ", expr(d - 1), exit, pass});
          }
          switch (shape) {
            case 0: return cat({"loop ", count, "[", pass, "]"});
            // a counter of its own bounds it: a while inside sets it to 3 as it ends
            case 3: return cat({"(wn: 0 while [wn < 3] [wn: wn + 1 ", pass, "])"});
            case 1: return cat({"repeat ", word, count, "[", pass, "]"});
            default: {
              // or forall over a series of its own
              if (c_.percent(15))
                return cat({"(fb: copy ", c_.one_of({"[1 2 3] ", "[] ", "\"ab\" "}), "forall fb [", pass, "])"});
              // or a block of words, the last pass's past the tail set to none
              if (c_.percent(30)) word = cat({"[", word, "lv] "});
              // or remove-each over a copy, or over the program's global block
              if (c_.percent(20))
                return cat({"remove-each ", word, c_.one_of({"copy [1 2 3] ", "copy [] ", wide_ ? "gb " : "copy [0] "}),
                            "[", pass, "]"});
              // a block of two words may walk a map: its keys and values
              if (word[0] == '[' && c_.percent(30))
                return cat({"foreach ", word, c_.one_of({"make map! [k 1 \"s\" 2.5] ", "make map! [] "}), "[", pass, "]"});
              return cat({"foreach ", word, c_.one_of({"[1 2 3] ", "[] ", "[\"a\" 2.5] "}), "[", pass, "]"});
            }
          }
        }
        return cat({c_.one_of({"any", "all"}), " [", body(d - 1), "]"});
      case 8: return cat({path_head(), "/m ", expr(d - 1)});
      case 9: {
        // natives through paths with refinements, on values of every kind
        std::string call = c_.one_of({"copy/part ", "find/case ", "find/tail ", "find/last ", "append/only copy ",
                                      "uppercase/part copy "});
        return cat({call, wide_leaf(), " ", expr(d - 1)});
      }
      default: {
        if (c_.percent(30)) return unit_path(d);
        std::string head = path_head();
        return c_.percent(20) ? cat({head, "/k: ", expr(d - 1)}) : head + "/k";
      }
    }
  }
};

// A narrow program, or a wide one.
inline std::string program(Choices& c, bool wide = false) { return Generator(c, wide).program(); }

// Runs the program with the road on or off; answers the transcript it made, or what stopped it.
// Runs where the program's stack is large enough for the frame limit to trip first.
// What the program printed, in the order printed, kept for its transcript.
inline std::string printed_text;
inline void keep_printed(const Cell& str, bool line_end) {
  printed_text += string::to_utf8(str);
  if (line_end) printed_text += '\n';
}

inline std::string transcript(const std::string& text, bool road) {
  interp::pure::enabled = road;
  printed_text.clear();
  output::init(keep_printed);
  stack::Mark mark;
  int depth = stack::frame_depth();
  Cell* top = stack::top();
  std::string answer;
  try {
    Cell* code = stack::push_unset();
    lexer::scan(code, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                lexer::ScanArgs{});
    Flow f = interp::eval_block(*code, false);
    const Cell* v = stack::last_value();
    answer = f != Flow::normal ? "stopped by an exit" : v->is(Type::string) ? string::to_utf8(*v) : "no transcript";
  } catch (const Raised&) {
    answer = "raised " + std::to_string(static_cast<int>(pending_error().id));
    stack::catch_error_at(depth, top);
  }
  interp::pure::enabled = true;
  output::init(tui::print_string);
  return answer + "\nprinted:\n" + printed_text;
}

}  // namespace vyn::pure_programs
