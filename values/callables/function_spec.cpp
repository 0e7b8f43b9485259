// values/callables/function_spec.cpp: the spec dialect of functions: checking a spec, counting its locals,
// and collecting the locals of the `function` maker.
#include "core/error.hpp"
#include "core/stack.hpp"
#include "values/series/block.hpp"
#include "values/cycles.hpp"
#include "values/callables/function.hpp"
#include "values/predefined.hpp"
#include "values/words/symbol.hpp"
#include "values/words/word.hpp"

namespace vyn::function {
namespace {

using predefined::S;

// Words are compared by the symbol they resolve to, not by raw symbol number, so two symbols that
// resolve alike count as one word throughout these checks.
uint32_t canonical(uint32_t sym) { return symbol::resolve(sym); }
bool spelled(const Cell& w, uint32_t sym) { return canonical(word::symbol(w)) == canonical(sym); }
bool is_local(const Cell& c) {
  return c.is(Type::refinement) && spelled(c, word::symbol(predefined::refinement(predefined::R::local)));
}
bool is_extern(const Cell& c) {
  return c.is(Type::refinement) && spelled(c, word::symbol(predefined::refinement(predefined::R::extern_)));
}
bool argument_word(Type t) { return t == Type::word || t == Type::lit_word || t == Type::get_word; }
// Set-words are left out, so check_duplicates never compares return: with the arguments.
bool entry_word(Type t) { return argument_word(t) || t == Type::refinement; }

// Cell i from the spec's head. Nothing in this file's checks allocates, so the address holds.
Cell at(Cell spec, int32_t i) { return block::vs_head(spec)[i]; }

// A type block: datatypes, typesets, and words whose value is a datatype!, typeset! or word!.
void check_type_block(Cell types) {
  // An empty type block passes. A word is looked up once and only the type of its value is tested;
  // when that value is itself a word!, it is accepted without being followed further.
  for (int32_t i = 0; i < block::vs_length(types); ++i) {
    Cell item = at(types, i);
    if (item.is(Type::datatype) || item.is(Type::typeset)) continue;
    if (!item.is(Type::word)) fire(Err::script_invalid_type_spec, {item});
    const Cell* v = word::value_cell(item);
    // Tested before the type check below, so a word without a value raises no-value rather than
    // invalid-type-spec.
    if (v->is(Type::unset)) fire(Err::script_no_value, {item});
    if (!v->is(Type::datatype) && !v->is(Type::typeset) && !v->is(Type::word))
      fire(Err::script_invalid_type_spec, {item});
  }
}

// The attribute block: words only; trace and no-trace give header flags.
uint32_t attribute_flags(Cell spec, Cell attributes) {
  // Words other than the two tested here are accepted and add nothing. Both flags may be set
  // together, giving 0x600.
  uint32_t flags = 0;
  for (int32_t i = 0; i < block::vs_length(attributes); ++i) {
    Cell item = at(attributes, i);
    if (!item.is(Type::word)) fire(Err::script_bad_func_def, {spec});
    if (spelled(item, predefined::symbol(S::trace))) flags |= flag_trace;
    if (spelled(item, predefined::symbol(S::no_trace))) flags |= flag_no_trace;
  }
  return flags;
}

// Every pair of word-like entries is compared; the later of a pair sharing a symbol is raised.
void check_duplicates(Cell spec, int32_t from) {
  // The kind of entry does not matter, only its symbol: in [a b /a] the refinement clashes with
  // the argument and /a is raised. Type blocks and strings are passed over.
  int32_t n = block::vs_length(spec);
  for (int32_t i = from; i < n; ++i) {
    Cell a = at(spec, i);
    if (!entry_word(a.type())) continue;
    for (int32_t j = i + 1; j < n; ++j) {
      Cell b = at(spec, j);
      if (entry_word(b.type()) && spelled(b, word::symbol(a))) fire(Err::script_dup_vars, {b});
    }
  }
}

// The state of one pass over a spec. The entry methods are called with i on their item, and leave
// i on the first cell they have not consumed. seen_return and seen_local only ever go from false
// to true, which enforces the order arguments and refinements, then return:, then /local and its
// words.
struct Walk {
  Cell spec;
  int32_t n;
  int32_t i = 0;
  bool seen_return = false;
  bool seen_local = false;

  [[noreturn]] void bad() const { fire(Err::script_bad_func_def, {spec}); }
  bool has(int32_t k) const { return k < n; }
  Type type_at(int32_t k) const { return at(spec, k).type(); }

  void argument(const Cell& item) {
    // After return: only /local may open more entries, and after /local only plain words count as
    // names, so 'x or :x is refused there.
    if (seen_return && !seen_local) bad();
    if (seen_local && !item.is(Type::word)) bad();
    ++i;
    // The type block must come directly after the word: a [integer!] "text" passes, a "text"
    // [integer!] does not. A string alone is left for the main loop.
    if (has(i + 1) && type_at(i) == Type::string && type_at(i + 1) == Type::block) bad();
    if (has(i) && type_at(i) == Type::block) check_type_block(at(spec, i++));
  }

  void return_spec(const Cell& item) {
    // The only set-word a spec may hold is return:, at most once and ahead of /local.
    if (!spelled(item, predefined::symbol(S::return_)) || seen_return || seen_local) bad();
    seen_return = true;
    ++i;
    // Unlike an argument's, the type block of return: is mandatory.
    if (!has(i) || type_at(i) != Type::block) bad();
    check_type_block(at(spec, i++));
    if (has(i) && type_at(i) != Type::refinement && type_at(i) != Type::string) bad();
  }

  void refinement(const Cell& item) {
    // Nothing may follow the words of /local as a refinement, not even /extern or a second /local.
    if (seen_local) bad();
    if (is_local(item)) {
      seen_local = true;
    } else if (seen_return) {
      bad();
    }
    ++i;
    // A refinement may end the spec. Otherwise a type block right after it is refused, since a
    // refinement takes no types of its own.
    if (!has(i)) return;
    Type next = type_at(i);
    if (!entry_word(next) && next != Type::set_word && next != Type::string) bad();
  }
};

}  // namespace

uint32_t validate_spec(Cell spec) {
  // For [[trace] a [integer!] return: [string!] /local t] the flags become 0x400 and i goes 1, 3,
  // 5, 6, 7: a and return: each consume their type block, /local and t one cell each.
  Walk w{spec, block::vs_length(spec)};
  uint32_t flags = 0;
  // Only the first cell can be an attribute block. Any other block must be consumed by the
  // argument or return: before it, or it reaches the default case and raises.
  if (w.has(0) && w.type_at(0) == Type::block) {
    flags = attribute_flags(spec, at(spec, 0));
    w.i = 1;
  }
  int32_t first_entry = w.i;
  while (w.has(w.i)) {
    Cell item = at(spec, w.i);
    switch (item.type()) {
      case Type::string: ++w.i; break;
      case Type::word: case Type::lit_word: case Type::get_word: w.argument(item); break;
      case Type::set_word: w.return_spec(item); break;
      case Type::refinement: w.refinement(item); break;
      default: w.bad();
    }
  }
  // Runs after the walk, so a malformed spec is reported as such before duplicates are looked for.
  // Starting at first_entry keeps the attribute block out.
  check_duplicates(spec, first_entry);
  return flags;
}

int32_t count_refinements(const Cell& spec, int32_t start, bool require) {
  Cell s = spec;
  int32_t n = block::vs_length(s);
  // Counts from the first /local at or after start up to the end of the spec: [a /local x y] gives
  // 3, one for /local and two for its words. A negative start means the head.
  for (int32_t i = start < 0 ? 0 : start; i < n; ++i) {
    if (!is_local(at(s, i))) continue;
    int32_t count = 1;
    for (int32_t j = i + 1; j < n; ++j)
      if (at(s, j).is(Type::word)) ++count;
    return count;
  }
  return require ? -1 : 0;
}

namespace {

// The words the body may not make local: the spec's words (of any kind, as plain words), and the
// words collected so far.
struct Locals {
  Cell* collected;
  Cell* ignore;

  bool ignored(const Cell& w) const {
    Cell list = *ignore;
    for (int32_t i = 0; i < block::length_total(list); ++i) {
      const Cell& item = block::cells(list)[i];
      if (item.is(Type::word) && spelled(item, word::symbol(w))) return true;
    }
    return false;
  }

  void collect(Cell w) {
    // w is a copy, so turning it into a plain word without other header bits leaves the body's own
    // cell as it was.
    w.header = static_cast<uint32_t>(Type::word);
    if (ignored(w)) return;
    block::append_copy(*collected, w);
    // Adding the word to the ignore list as well is what keeps collected free of duplicates: for
    // x: 1 x: 2 the second x: is already ignored.
    block::append_copy(*ignore, w);
  }

  // Words, lit-words and get-words of a loop's word block, or the one word after the loop word.
  void loop_words(Cell next) {
    if (next.is(Type::word) || next.is(Type::set_word)) {
      collect(next);
      return;
    }
    if (!next.is(Type::block)) return;
    for (int32_t i = 0; i < block::vs_length(next); ++i) {
      Cell item = at(next, i);
      if (argument_word(item.type())) collect(item);
    }
  }

  bool loop_word(const Cell& w) const {
    return w.is(Type::word) && (spelled(w, predefined::symbol(S::repeat)) ||
                                spelled(w, predefined::symbol(S::foreach)) ||
                                spelled(w, predefined::symbol(S::remove_each)));
  }

  void walk(Cell code) {
    NodeId node = series_node(code);
    // A block can contain itself. The nodes being walked are kept on the cycle stack, so meeting
    // one again ends the descent instead of recursing forever; the pop below lets the same block
    // be walked again from elsewhere.
    if (cycles::find(node)) return;
    cycles::push(node);
    for (int32_t i = 0; i < block::vs_length(code); ++i) {
      Cell item = at(code, i);
      if (item.is(Type::set_word)) {
        collect(item);
      } else if (loop_word(item) && i + 1 < block::vs_length(code)) {
        // i is not moved past the operand, so a word block is also walked as ordinary code on the
        // next turn. That is how set-words inside it are collected, though loop_words skips them.
        loop_words(at(code, i + 1));
      } else if (item.is(Type::block) || item.is(Type::paren)) {
        // Every nested block or paren is searched, whether it is code or plain data, because
        // nothing here evaluates the body.
        walk(item);
      }
    }
    cycles::pop();
  }
};

// Turns the ignore list's entries into plain words; with /extern any other kind of value is an
// error.
void normalise_ignore_list(Cell list, bool has_extern) {
  // Locals::ignored looks at word! cells only, so an argument 'a or a refinement /b would not
  // protect its name without this conversion.
  for (int32_t i = 0; i < block::length_total(list); ++i) {
    Cell* item = block::cells_to_write(list) + i;
    switch (item->type()) {
      case Type::set_word: case Type::lit_word: case Type::get_word: case Type::refinement:
        item->header = static_cast<uint32_t>(Type::word);
        break;
      case Type::word: case Type::block: case Type::string: break;
      default:
        if (has_extern) fire(Err::script_bad_func_extern, {*item});
    }
  }
}

int32_t find_refinement(Cell spec, bool (*which)(const Cell&), int32_t from) {
  for (int32_t i = from; i < block::vs_length(spec); ++i)
    if (which(at(spec, i))) return i;
  return -1;
}

}  // namespace

Cell* split_spec(Cell spec, Cell body) {
  // held[0] is the spec and held[1] the body pushed after it. Both are reached through the stack
  // from here on.
  Cell* held = stack::push(spec);
  stack::push(body);
  Cell* collected = block::push_only(8);
  // Copied before the spec is cut at /extern, so the words after /extern are still on the ignore
  // list and never become locals. It must be a copy, as normalising rewrites its cells.
  Cell* ignore = block::clone(spec, false, false);
  Locals locals{collected, ignore};
  int32_t ext = find_refinement(*held, is_extern, 0);
  // With spec [a /extern b /local c] and body [b: 1 d: 2], c is collected first, the spec is cut
  // to [a], b is ignored and d collected, so the spec ends as [a /local c d].
  if (ext >= 0) {
    int32_t local = find_refinement(*held, is_local, ext + 1);
    for (int32_t i = local < 0 ? block::vs_length(*held) : local + 1; i < block::vs_length(*held); ++i) {
      Cell item = at(*held, i);
      if (item.is(Type::word)) block::append_copy(*collected, item);
    }
    block::truncate_at(*held, series_head(*held) + ext);
  }
  normalise_ignore_list(*ignore, ext >= 0);
  locals.walk(held[1]);
  if (block::length_total(*collected) > 0) {
    // A spec that already has /local keeps it, and the new words go after its existing ones; a
    // second /local would be refused by validate_spec.
    if (find_refinement(*held, is_local, 0) < 0)
      block::append_copy(*held, predefined::refinement(predefined::R::local));
    Cell local_word = word::make(Type::word, word::symbol(predefined::word(predefined::W::local)), 0, 0);
    block::find_compare_from(*collected, local_word, true);
    block::append_from(*held, *collected);
  }
  // Taken out of its stack slot before the stack is cut back, since the push that follows reuses
  // that space.
  Cell result = *collected;
  stack::set_top(held);
  return stack::push(result);
}

}  // namespace vyn::function
