// values/words/predicates.cpp: the type predicates: routines answering whether a value is of one
// datatype (one comparison of its type id) or of the typeset a global word holds (looked up at
// every call, so a script that rebinds the typeset word changes the answer).
#include "values/words/predicates.hpp"

#include <string>

#include "core/error.hpp"
#include "values/objects/context.hpp"
#include "values/words/symbol.hpp"
#include "values/words/typeset.hpp"
#include "values/words/word.hpp"

namespace vyn::predicates {
namespace {

using routine::Invocation;

enum class Predicate {
#define VYN_ROUTINE(name, word, body, effects, spec) name,
#include "values/words/predicates.def"
#undef VYN_ROUTINE
  count
};

constexpr int count = static_cast<int>(Predicate::count);

// The word of each row, by its place.
constexpr const char* words[] = {
#define VYN_ROUTINE(name, word, body, effects, spec) word,
#include "values/words/predicates.def"
#undef VYN_ROUTINE
};

// The symbols of the typeset words, by row, noted at each start-up (symbol ids belong to a
// runtime); 0 in the rows of the datatype predicates.
uint32_t typeset_symbols[count];

// The typeset word of a typeset predicate: its word with "!" in place of "?".
std::string typeset_word(Predicate p) {
  std::string word = words[static_cast<int>(p)];
  word.back() = '!';
  return word;
}

// The result slot is the argument's own cell: its type is read before the answer replaces it.
template <Type T>
void is_type(Invocation& inv) {
  *inv.result = make_logic(inv.result->type() == T);
}

template <Predicate P>
void in_typeset(Invocation& inv) {
  Type t = inv.result->type();
  Cell* value = context::value_cell_of(context::global(), typeset_symbols[static_cast<int>(P)]);
  if (!value || value->is(Type::unset)) {
    Cell w = word::load(typeset_word(P));
    fire(Err::script_no_value, {w});
  }
  if (!value->is(Type::typeset)) fire(Err::script_invalid_type, {make_datatype(value->type())});
  *inv.result = make_logic(typeset::has(*value, t));
}

// Every datatype predicate shares this spec (and so one spec block).
constexpr const char* type_spec =
    R"~("Returns true if the value is this type" value [any-type!] return: [logic!])~";

constexpr routine::Row rows[] = {
#define VYN_ROUTINE VYN_ROUTINE_ROW
#include "values/words/predicates.def"
#undef VYN_ROUTINE
};

// The datatype each row tests for (Type::nothing for a typeset's): its body's template argument.
namespace tested {
template <Type T>
constexpr Type is_type = T;
template <Predicate>
constexpr Type in_typeset = Type::nothing;
constexpr Type types[] = {
#define VYN_ROUTINE(name, word, body, effects, spec) body,
#include "values/words/predicates.def"
#undef VYN_ROUTINE
};
}  // namespace tested

}  // namespace

const routine::Catalog catalog = routine::catalog_of<rows>();

Type tested_type(routine::Body body) {
  for (int i = 0; i < count; ++i)
    if (rows[i].body == body) return tested::types[i];
  return Type::nothing;
}

uint32_t tested_typeset(routine::Body body) {
  for (int i = 0; i < count; ++i)
    if (rows[i].body == body) return typeset_symbols[i];
  return 0;
}

void note_typeset_symbols() {
  for (int i = 0; i < count; ++i)
    if (rows[i].spec != type_spec) typeset_symbols[i] = symbol::make(typeset_word(Predicate(i)));
}

}  // namespace vyn::predicates
