// eval/parse/quiet.cpp: rule blocks and loops walked when no trace callback is told of the steps.
//
// With no events to tell, a block's rules are read from its cells in place, and read again only
// after a step that may allocate or run code (a capture, a paren, any rule not taken here). The
// outcome, the errors, the input's index and the cells counted are those of the traced walk in
// engine.cpp, which takes over whenever a callback is present.
#include <cstdint>

#include "core/error.hpp"
#include "eval/parse/charset.hpp"
#include "eval/parse/parser.hpp"
#include "eval/parse/rule_stack.hpp"
#include "values/series/block.hpp"
#include "values/series/series.hpp"
#include "values/words/word.hpp"

namespace vyn::parse {

namespace {

// A rule block's cells and length, read in place.
struct InPlace {
  const Cell* c;
  int32_t n;
  explicit InPlace(const Cell& block) { read(block); }
  void read(const Cell& block) {
    SeriesBuffer* b = buffer_of(series_node(block));
    c = reinterpret_cast<const Cell*>(b->data());
    n = static_cast<int32_t>(b->tail / sizeof(Cell));
  }
};

inline Key key_of(Parser& p, const Cell& v) { return v.is(Type::word) ? keyword(p, v) : Key::none_word; }

// A capture's shape found at a position of the rules being walked (a word, some or any, a
// bitset) and the scan it makes: good while every step since left everything still, for then the
// cells, the words' values, the bitset's bits and the text are as they were, where they were, and
// the depth checked before the first scan is the depth again.
struct Seen {
  int32_t pos = -1;
  bool some = false;
  Scan scan;
};

// copy or set at pos (just past the keyword, within the block) whose rule is some or any over a
// charset, on text: the word is set here and true answered, pos past the charset. Any other shape
// answers false having changed nothing, for copy_or_set to take (with every error). A shape met
// at pos before, with everything still since, is not checked again.
[[gnu::always_inline]] inline bool quick_capture(Parser& p, const InPlace& in, int32_t& pos, bool copy, R& outcome,
                                                 Seen& seen) {
  const Cell* c = in.c + pos;
  if (seen.pos != pos) {
    if (p.kind != Kind::text || pos + 2 >= in.n) return false;
    if (!c[0].is(Type::word) || !c[1].is(Type::word)) return false;
    Key k = keyword(p, c[1]);
    if (k != Key::some && k != Key::any) return false;
    const Cell* bits = bitset_rule(p, c[2]);
    if (!bits) return false;
    room(p, 2 * state_cells);  // copy's state and the loop's
    seen = {pos, k == Key::some, scan_of(p, series_node(*bits))};
  }
  Cell w = c[0];
  int32_t start = p.index();
  Run run = take_run(p, seen.scan, -1);
  pos += 3;
  if (run.taken < (seen.some ? 1 : 0)) {
    outcome = R::fail;
    return true;
  }
  outcome = R::ok;
  // nothing allocates between making the value and setting the word; what the scan took lies
  // within the input
  if (copy && run.taken > 0 && run.unit == 1)
    word::set(w, byte_piece(*p.input, start, run.taken));
  else
    word::set(w, copy ? part_copy(p, start, start + run.taken) : run.taken > 0 ? value_at(p, start) : make_none());
  return true;
}

// any, some, opt or while at pos - 1 (pos past the keyword) whose rule is a charset, on text: the
// characters are taken in place, as quiet_repeat's first test takes them, and true answered. Nothing
// is allocated nor run on the way. Any other rule answers false, pos unchanged.
[[gnu::always_inline]] inline bool quick_scan(Parser& p, const InPlace& in, int32_t& pos, Key k, R& outcome) {
  if (p.kind != Kind::text) return false;
  int32_t min = k == Key::some ? 1 : 0, max = k == Key::opt ? 1 : -1;
  return charset_loop(p, in.c, in.n, pos, min, max, state_cells, outcome);
}

inline bool loop_key(Key k) { return k == Key::any || k == Key::some || k == Key::opt || k == Key::while_; }

// Any rule element but skip, copy and set: v, a copy, was fetched from pos - 1.
inline R other_step(Parser& p, const Cell& block, int32_t& pos, Cell v, Key k) {
  if (k != Key::none_word) return keyword_rule(p, block, pos, k, v);
  if (v.is(Type::paren)) {
    eval_paren(v);
    return R::ok;
  }
  return step(p, block, pos, v, k);
}

// The rules of an entered block from its head. still is left true when every step taken only read
// the rules and moved the input's index (skip, a bar, a charset's scan, a capture's scan that took
// nothing): nothing was then allocated nor run, and the rules, their cells and the input's length
// are as they were. seen is forgotten at the first step that leaves things otherwise.
[[gnu::always_inline]] inline R body(Parser& p, const Cell& block, bool& still, Seen& seen) {
  int32_t entry = p.index();
  int32_t pos = series_head(block) < 0 ? 0 : series_head(block);
  InPlace in(block);
  still = true;
  auto changed = [&] {  // after a step that may have allocated or run code
    seen.pos = -1;
    still = false;
    in.read(block);
  };
  while (pos < in.n) {
    const Cell& v = in.c[pos];  // read in place: copied for any step that may allocate
    Key k = key_of(p, v);
    if (k == Key::bar) {
      if (pos + 1 >= in.n) fire(Err::script_parse_end, {v});
      break;  // an alternative succeeded: the rest is skipped
    }
    ++pos;
    R r;
    if (k == Key::skip) {
      r = skip_one(p);
    } else if (k == Key::copy || k == Key::set) {
      if (pos >= in.n) parse_end(v);
      if (!quick_capture(p, in, pos, k == Key::copy, r, seen)) {
        r = copy_or_set(p, block, pos, k == Key::copy);
        changed();
      } else if (r == R::ok) {
        changed();  // the new value was made (a failed scan allocates nothing)
      }
    } else if (loop_key(k) && pos < in.n && quick_scan(p, in, pos, k, r)) {
      // a scan: the rules, the input and everything else are as they were (a keyword with no rule
      // after it goes to other_step, which raises parse-end)
    } else {
      r = other_step(p, block, pos, v, k);
      changed();
    }
    if (r == R::ok) continue;
    if (r != R::fail) return r;
    p.set_index(entry);
    while (pos < in.n && key_of(p, in.c[pos]) != Key::bar) ++pos;
    if (pos >= in.n) return R::fail;
    if (++pos >= in.n) fire(Err::script_parse_end, {in.c[pos - 1]});
  }
  return R::ok;
}

// The block a loop's iterations enter: it is entered once and left when the loop ends (or its rule
// stops being a block), not at every iteration. Nothing but the trace callback sees the rule stack,
// and the cells counted at each iteration's start are the same.
struct LoopBlock {
  NodeId node = 0;
  bool in = false;
  void leave(Parser& p) {
    if (in) leave_block(p);
    in = false;
  }
};

// Reads the loop's rule at pos into rules: a block is entered (once) and true answered; false
// for anything else, left for rule.
[[gnu::always_inline]] inline bool hold_rules(Parser& p, const Cell& block, int32_t pos, LoopBlock& held, Cell& rules) {
  rules = element(block, pos);
  if (!rules.is(Type::block)) {
    held.leave(p);
    return false;
  }
  if (!held.in) {
    enter_block(p, rules);
    held.in = true;
  } else if (series_node(rules) != held.node) {
    swap_top_block(p, rules);  // a paren put another block there: that one is held now
  }
  held.node = series_node(rules);
  return true;
}

}  // namespace

R quiet_block(Parser& p, const Cell& block) {
  enter_block(p, block);
  bool still;
  Seen seen;
  R outcome = body(p, block, still, seen);
  leave_block(p);
  return outcome;
}

R quiet_repeat(Parser& p, const Cell& block, int32_t& end, int32_t min, int32_t max, bool guard) {
  R outcome = R::ok;
  if (p.kind == Kind::text &&
      charset_loop(p, block::cells(block), block_end(block), end, min, max, state_cells, outcome))
    return outcome;
  int32_t start = end;
  grow(p, state_cells);
  int32_t count = 1;
  LoopBlock held;
  // After an iteration that left everything still, the loop's rule is the block it was, held
  // already, and the input's length is the one measured before.
  Cell rules;
  bool still = false;
  Seen seen;
  int32_t length = 0, pos;
  for (;;) {
    int32_t at = p.index();
    if (!still) length = p.tail();
    pos = start + 1;
    R r;
    if (still || hold_rules(p, block, start, held, rules)) {
      r = body(p, rules, still, seen);
    } else {
      pos = start;
      r = rule(p, block, pos);
    }
    if (repeat_stops(p, r, at, length, count, min, max, guard, outcome)) break;
    ++count;
  }
  end = pos;  // once: a store through the reference at every iteration costs the loop its registers
  held.leave(p);
  grow(p, -state_cells);
  return outcome;
}

}  // namespace vyn::parse
