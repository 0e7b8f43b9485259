// core/hashtable/compare.cpp: key comparison for the hash tables, with the stopgap comparison for
// datatypes that have no comparison entry yet.
#include "core/hashtable/compare.hpp"

#include <cstring>

#include "core/text/casefold.hpp"
#include "core/hash.hpp"
#include "core/hashtable/table.hpp"
#include "core/hashtable/internal.hpp"
#include "core/hashtable/tag.hpp"
#include "core/series.hpp"
#include "core/compare_ops.hpp"
#include "core/word_cell.hpp"

namespace vyn::hashtable {
namespace {

// The starting lookup answers nullptr for every type, so entry_of is callable before any
// registration and compare_cells needs to test only the entry it gets back.
CompareEntry no_entry(Type) { return nullptr; }
CompareLookup entry_of = no_entry;

int order(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// These operators keep letter case apart; every other one folds it.
bool exact(int op) { return op == cmp::strict_equal || op == cmp::case_sort || op == cmp::same; }

uint32_t upper(uint32_t cp) {
  // The subtraction is unsigned, so one test covers both ends of a-z: 'k' gives 107 - 97 = 10 and
  // becomes 75, while 'A' wraps to a huge number and stays as it is.
  if (cp < 0x80) return cp - 'a' < 26u ? cp - 32 : cp;
  return casefold::to_upper(cp);
}

uint32_t unit_at(const uint8_t* p, uint32_t unit) {
  switch (unit) {
    case 1: return *p;
    case 2: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    default: { uint32_t v; std::memcpy(&v, p, 4); return v; }
  }
}

// The units of a series from its head (clamped to the tail).
struct Units {
  const uint8_t* p;
  uint32_t count;
  uint32_t unit;
};
// Tail counts bytes and head counts units. With a tail of 10 bytes, a shift of 1 and a unit of 2
// there are 5 units; a head of 7 is clamped to 5, leaving a count of 0 and p at the tail.
Units units_in(const Cell& s, SeriesBuffer* b) {
  uint32_t total = b->tail >> b->shift();
  uint32_t head = series_head(s) < 0 ? 0 : static_cast<uint32_t>(series_head(s));
  if (head > total) head = total;
  uint32_t unit = b->unit() ? b->unit() : 1;
  return {b->data() + head * unit, total - head, unit};
}
Units units_of(const Cell& s) { return units_in(s, buffer_of(series_node(s))); }

int compare_text(const Cell& a, const Cell& b, bool fold) {
  Units x = units_of(a), y = units_of(b);
  // Length decides before content, so "b" orders before "aa": good for equality, not for
  // alphabetical sorting.
  if (x.count != y.count) return order(x.count, y.count);  // folding maps one code point to one
  uint32_t i = 0;
  if (x.unit == 1 && y.unit == 1)  // the common case: skip the equal prefix byte by byte
    while (i < x.count && x.p[i] == y.p[i]) ++i;
  for (; i < x.count; ++i) {
    uint32_t c = unit_at(x.p + i * x.unit, x.unit), d = unit_at(y.p + i * y.unit, y.unit);
    // Equal code points stay equal when folded, so only a differing pair pays for the folding.
    if (c != d && fold) c = upper(c), d = upper(d);
    if (c != d) return order(c, d);
  }
  return 0;
}

int compare_bytes(const Cell& a, const Cell& b) {
  Units x = units_of(a), y = units_of(b);
  if (x.count != y.count) return order(x.count, y.count);
  // An empty series skips memcmp, whose pointers must be valid even for zero bytes.
  int r = x.count ? std::memcmp(x.p, y.p, x.count) : 0;
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int compare_spelling(const Cell& a, const Cell& b, bool fold) {
  SeriesBuffer* x = buffer_of(symbol::entry_utf8(a));
  SeriesBuffer* y = buffer_of(symbol::entry_utf8(b));
  if (x->used() != y->used()) return order(x->used(), y->used());
  int r = compare_keys(x->head_ptr(), y->head_ptr(), x->used(), !fold);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Two references to one series at different heads differ here. The cast makes a negative head
// order last, which leaves equality unaffected.
int compare_identity(const Cell& a, const Cell& b) {
  int r = order(series_node(a), series_node(b));
  return r ? r : order(static_cast<uint32_t>(series_head(a)), static_cast<uint32_t>(series_head(b)));
}

int compare_payload(const Cell& a, const Cell& b) {
  int r = order(a.w1, b.w1);
  if (!r) r = order(a.w2, b.w2);
  return r ? r : order(a.w3, b.w3);
}

// STOPGAP: the comparison for types without an entry, by the rules in the header.
int stopgap(const Cell& a, const Cell& b, int op) {
  // Looking at a's type alone is enough, since compare_cells has already turned away cells of
  // different types.
  switch (a.type()) {
    case Type::string: case Type::file: case Type::url: case Type::tag: case Type::email:
    case Type::ref:
      return op == cmp::same ? compare_identity(a, b) : compare_text(a, b, !exact(op));
    case Type::binary:
      return op == cmp::same ? compare_identity(a, b) : compare_bytes(a, b);
    case Type::word: case Type::set_word: case Type::lit_word: case Type::get_word:
    case Type::refinement: case Type::issue:
      // Case variants have ids of their own but share a canonical symbol, which is also what they
      // hash by, so a probe for one reaches the others.
      return exact(op) ? order(word::symbol(a), word::symbol(b))
                       : order(hash::canonical_symbol(word::symbol(a)), hash::canonical_symbol(word::symbol(b)));
    case Type::symbol:
      return compare_spelling(a, b, !exact(op));
    case Type::block: case Type::paren: case Type::path: case Type::lit_path: case Type::set_path:
    case Type::get_path: case Type::hash: case Type::map: case Type::image:
      return compare_identity(a, b);
    default:
      return compare_payload(a, b);
  }
}

bool is_text(Type t) {
  switch (t) {
    case Type::string: case Type::file: case Type::url: case Type::tag: case Type::email:
    case Type::ref:
      return true;
    default:
      return false;
  }
}

// The units of a text stored one byte each, or false.
bool latin1_units(const Cell& text, Units& out) {
  SeriesBuffer* b = buffer_of(series_node(text));
  // On false, out is left unset, so callers must test the answer before reading it.
  if (b->unit() != 1) return false;
  out = units_in(text, b);
  return true;
}

}  // namespace

// The type test matters: a file and a string may hold the same bytes yet are different keys.
bool identical_latin1(const Cell& a, const Cell& b) {
  Units x, y;
  return a.type() == b.type() && is_text(a.type()) && latin1_units(a, x) && latin1_units(b, y) &&
         x.count == y.count && same_bytes(x.p, y.p, x.count);
}

Tag text_tag(const Cell& key) {
  Units u;
  return is_text(key.type()) && latin1_units(key, u) ? tag_of(text_code(key.type()), u.p, u.count) : Tag{};
}

// The order is fixed: hash_lookup reads the latin1 and length fields that the first step fills in.
// The hash ignores case even for a strict look-up, which tells the variants apart only in matches.
Lookup lookup_of(const Cell& key) {
  Lookup l = unhashed_lookup_of(key);
  hash_lookup(l);
  return l;
}

bool matches(const Cell& entry, const Lookup& key, int op) {
  Units u;
  // Equal bytes settle a match at once, except under same, which asks for identity. Unequal bytes
  // settle nothing: the entry may differ only in case or be stored in wider units, so the full
  // comparison follows.
  if (key.latin1 && op != cmp::same && latin1_units(entry, u) && u.count == key.length &&
      same_bytes(u.p, key.latin1, u.count))
    return true;
  return compare_cells(entry, key.cell, op) == 0;
}

int compare_cells(const Cell& a, const Cell& b, int op) {
  // Being non-zero, -2 counts as no match in matches.
  if (a.type() != b.type()) return -2;
  CompareEntry fn = entry_of(a.type());
  if (!fn) return stopgap(a, b, op);
  // Entries take non-const pointers, so they get copies and cannot alter the caller's cells.
  Cell x = a, y = b;
  return fn(&x, &y, op);
}

void set_compare_lookup(CompareLookup lookup) {
  note_change();  // a remembered look-up may have compared by the old entries
  entry_of = lookup ? lookup : no_entry;
}

}  // namespace vyn::hashtable
