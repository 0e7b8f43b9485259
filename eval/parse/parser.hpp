// eval/parse/parser.hpp: the parse dialect's matcher: one Parser per parse call.
//
// Rule blocks are matched by recursion over their elements; every block entered is appended to
// the rule stack block (which keeps it alive while a paren may rebind the word that held it), and
// the cells the nesting would take are counted so that too deep rules raise script/parse-stack
// before the machine stack runs out. The input lives in a value-stack cell whose head is the
// input index; into swaps it for the nested series and puts it back.
#pragma once

#include <cstdint>

#include "core/cell.hpp"
#include "values/predefined.hpp"
#include "values/series/block.hpp"
#include "values/series/series.hpp"
#include "values/words/word.hpp"

namespace vyn::parse {

// What one rule answers: ok and fail, or break and reject, which leave the innermost loop.
enum class R { fail, ok, brk, rej };

// A false answer of the trace callback: parsing stops with the match flag of that moment.
struct Stop {
  bool matched;
};

inline constexpr int max_cells = 10000;
inline constexpr int block_cells = 2;  // cells a rule block takes on the rule stack
inline constexpr int state_cells = 3;  // cells a rule state takes

// What the current input holds: values (any block), characters or bytes.
enum class Kind : uint8_t { items, text, bytes };
Kind kind_of(Type t);

struct Parser {
  Cell* input;        // value stack: the current input, head = index
  Cell* rule_stack;   // value stack: block of the rule blocks entered
  Cell* inputs;       // value stack: block of the outer inputs while into runs
  Cell* collects;     // value stack: block of collect targets, innermost last
  Cell* result;       // value stack: none, or the block of a top-level collect
  Cell* callback;     // none or the /trace function
  int mode = 0;       // 0 ignores case, 2 compares strictly
  int32_t limit = INT32_MAX;  // /part index on the outermost input, else past any tail
  int32_t bound = INT32_MAX;  // limit while the outermost input is current, else past any tail
  int cells = 0;
  int depth = 0;      // into levels
  int collect_depth = 0;
  Kind kind = Kind::items;      // of the current input; into changes it
  bool tracing = false;         // callback is a function: every step tells it
  uintptr_t stack_limit = 0;    // machine stack addresses below it are too deep (see grow)
  // Words met in the rules, by their symbol's low bits, two to a set (the one found last
  // first): the symbol and its keyword (none_word for any other word). A symbol's canonical spelling never
  // changes, so one look-up per word and parse call suffices; two words of one rule whose symbols
  // share their low bits, met in turn, stay known together. An empty slot holds a symbol no word
  // has (and were one to have it, the slot's answer, none_word, is still what a symbol interned
  // after the keywords answers).
  struct Known {
    uint32_t symbol = ~0u;
    uint8_t key = 0;
  };
  static constexpr uint32_t known_sets = 16;
  Known known[known_sets][2];
  static uint32_t known_set(uint32_t symbol) { return symbol % known_sets; }

  int32_t index() const { return series_head(*input); }
  void set_index(int32_t i) { set_series_head(*input, i); }
  // The input's length. Its unit is a power of two up to 16, so the shift is the count of its
  // trailing zeros (the bit added makes a unit of 0 count as one byte, as SeriesBuffer::shift does).
  int32_t tail() const {
    const SeriesBuffer* b = buffer_of(series_node(*input));
    return static_cast<int32_t>(b->tail >> (__builtin_ctz(b->unit() | 0x100) & 7));
  }
  // The tail, or the /part limit on the outermost input.
  int32_t end() const {
    int32_t t = tail();
    return bound < t ? bound : t;
  }
  bool at_end() const { return index() >= end(); }
};

// The keywords (eval/parse/keywords.def), by their canonical symbol; none_word for any other word.
enum class Key : uint8_t {
  none_word,
#define VYN_PARSE_KEYWORD(key, word) key,
#include "eval/parse/keywords.def"
#undef VYN_PARSE_KEYWORD
};
Key keyword(const Cell& word);
bool is_word(const Cell& v, Key k);
// The same, with the parser's memory of plain words.
Key remember_keyword(Parser& p, const Cell& word);
inline Key keyword(Parser& p, const Cell& word) {
  uint32_t sym = word::symbol(word);
  const Parser::Known* set = p.known[Parser::known_set(sym)];
  if (set[0].symbol == sym) [[likely]] return static_cast<Key>(set[0].key);
  if (set[1].symbol == sym) return static_cast<Key>(set[1].key);
  return remember_keyword(p, word);
}
inline bool is_word(Parser& p, const Cell& v, Key k) { return v.is(Type::word) && keyword(p, v) == k; }

// engine.cpp
R match_block(Parser& p, const Cell& block);
R rule(Parser& p, const Cell& block, int32_t& pos);
// The rule element v, fetched from pos - 1 (pos is past it); k is its keyword when it is a word.
R step(Parser& p, const Cell& block, int32_t& pos, const Cell& v, Key k);
// The keyword k's rule, the keyword's word being key; pos is past it.
R keyword_rule(Parser& p, const Cell& block, int32_t& pos, Key k, const Cell& key);
[[noreturn]] void parse_end(const Cell& culprit);
inline int32_t block_end(const Cell& block) { return block::length_total(block); }
// The rule that follows a keyword at pos: parse-end with the keyword when there is none.
inline void need(const Cell& block, int32_t pos, const Cell& keyword) {
  if (pos >= block_end(block)) parse_end(keyword);
}
// A paren or the trace callback may cut the rule block under a loop that goes back to its rule:
// a rule that is gone is an end of rule, not a read past the block's tail.
inline Cell element(const Cell& block, int32_t pos) {
  if (pos >= block_end(block)) parse_end(block);
  return block::cells(block)[pos];
}
// A copy of a word's value, leaving nothing on the value stack (rules repeat in loops).
Cell word_value(const Cell& word);
// Where the machine stack of a parse starting at floor becomes too deep.
uintptr_t stack_limit(const char* floor);
[[noreturn]] void too_deep();
// Counts cells pushed; parse-stack past the cell limit or the machine stack's.
inline void grow(Parser& p, int n) {
  p.cells += n;
  if (n <= 0) return;
  char here;
  if (p.cells > max_cells || reinterpret_cast<uintptr_t>(&here) < p.stack_limit) too_deep();
}

// skip: one item of the input.
inline R skip_one(Parser& p) {
  if (p.at_end()) return R::fail;
  p.set_index(p.index() + 1);
  return R::ok;
}

// quiet.cpp: the same walks when no trace callback is told of the steps.
R quiet_block(Parser& p, const Cell& block);
// any, some, opt, while and counts: end comes in at the governed rule and leaves past it.
R quiet_repeat(Parser& p, const Cell& block, int32_t& end, int32_t min, int32_t max, bool guard);

// matching.cpp
bool match_literal(Parser& p, const Cell& value);
bool match_type(Parser& p, const Cell& type);
// Where the rule at pos ends, without running it.
int32_t extent(const Cell& block, int32_t pos);

// capture.cpp
R copy_or_set(Parser& p, const Cell& block, int32_t& pos, bool copy);
R collect(Parser& p, const Cell& block, int32_t& pos);
R keep(Parser& p, const Cell& block, int32_t& pos);
Cell part_copy(Parser& p, int32_t from, int32_t to);
// A run of one-byte units of the input (Latin-1 text, bytes), within it, as a new series.
Cell byte_piece(const Cell& input, int32_t start, int32_t count);
Cell value_at(Parser& p, int32_t index);  // the input's item as a value: char! for text

// modify.cpp
R remove(Parser& p, const Cell& block, int32_t& pos);
R insert(Parser& p, const Cell& block, int32_t& pos);
R change(Parser& p, const Cell& block, int32_t& pos);

// native.cpp
void call_event(Parser& p, predefined::W event, bool matched, const Cell& block, int32_t pos);
// Tells the trace callback, when there is one.
inline void fire_event(Parser& p, predefined::W event, bool matched, const Cell& block, int32_t pos) {
  if (p.tracing) [[unlikely]] call_event(p, event, matched, block, pos);
}
// Evaluates a paren of the rules; its value is answered. Exits pass up as the Exit exception.
Cell eval_paren(Cell paren);

// Whether a repeat loop (any, some, opt, while and counts) stops after an iteration whose rule
// answered r; at and length are the input's index and length before it, count the iterations so
// far. The loop fails (outcome) where its rule was rejected or failed before min iterations; a
// failed iteration takes the input back to where it began.
[[gnu::always_inline]] inline bool repeat_stops(Parser& p, R r, int32_t at, int32_t length, int32_t count,
                                                int32_t min, int32_t max, bool guard, R& outcome) {
  if (r == R::brk) return true;
  if (r == R::rej) {
    outcome = R::fail;
    return true;
  }
  if (r == R::fail) {
    p.set_index(at);
    if (!(count - 1 >= min || min == 0)) outcome = R::fail;
    return true;
  }
  if (guard && p.index() == at && p.tail() >= length) return true;  // no progress: stop looping
  return max >= 0 && count >= max;
}

}  // namespace vyn::parse
