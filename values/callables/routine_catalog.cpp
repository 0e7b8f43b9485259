// values/callables/routine_catalog.cpp: defining the routines of a catalog.
#include "values/callables/routine_catalog.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/stack.hpp"
#include "values/callables/function.hpp"
#include "values/words/word.hpp"

namespace vyn::routine {
namespace {

// Routines made from a catalog leave their result to the body, whatever their spec's return type.
inline constexpr int32_t body_stores_result = -1;

}  // namespace

void define_all(const Catalog& c) {
  const int32_t* entries = c.entries();
  stack::Mark mark;
  Cell* const base = stack::top();
  Cell* spec = nullptr;
  for (size_t i = 0; i < c.count; ++i) {
    const Row& row = c.rows[i];
    if (!spec || std::strcmp(row.spec, c.rows[i - 1].spec) != 0) {
      stack::set_top(base);
      spec = push_spec(row.spec);
    }
    if (Cell* held = word::value_cell(word::load(row.word)); held && held->is(Type::routine)) {
      std::fprintf(stderr, "The routine word %s is in two catalogs\n", row.word);
      std::abort();
    }
    stack::Mark made;
    function::routine_push(*spec, make_none(), entries[i], body_stores_result, false);
    Cell w = word::load(row.word);  // after the allocations: a cell in a local is not kept
    word::set(w, *stack::last_value());
  }
}

Cell* push_routine(const Catalog& c, int i) {
  Cell* spec = push_spec(c.rows[i].spec);
  function::routine_push(*spec, make_none(), c.entries()[i], body_stores_result, false);
  return stack::last_value();
}

}  // namespace vyn::routine
