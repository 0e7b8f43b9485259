// values/callables/routine_catalog.hpp: the catalogs of routines. Each layer that brings routines
// lists them in a `.def` file, one row each:
//   VYN_ROUTINE(name, "word", body, effects, "spec")
// name: the row's C++ name. word: the word the routine is bound to (or, for a catalog of an
// object's routines, the field that asks for it). body: the C++ entry,
// `void body(routine::Invocation&)`, declared from the row by VYN_ROUTINE_DECLARE in the layer's
// header, so a row whose body is missing does not link. effects: what the body may do beyond
// reading its arguments and making new values, the flags of values/callables/effects.hpp joined
// with `|` (effect::none when it does nothing else); registered with the body, and read back by
// routine::effects_of. The evaluator calls a routine without writing its records only when they
// are none, so a row says every one that may happen, and takes the flag when in doubt: writes
// also for a body that reads the world outside (a file, the clock, the terminal, the collector's
// counters), whose answer its arguments do not fix; reads_frames also for one that changes the
// frames or the tracer's state. spec: the spec text the routine is made from, as spec-of and
// help show it.
// A table is made from rows by VYN_ROUTINE_ROW; catalog_of checks at compile time that it names
// each name and each word once. The routines with global words are one table, made from every
// layer's rows in boot/routine_catalogs.cpp, which also orders their registration and
// definition; a word that some routine already holds when a catalog defines it stops start-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "core/cell.hpp"
#include "values/callables/effects.hpp"
#include "values/callables/routine.hpp"

#define VYN_ROUTINE_DECLARE(name, word, body, effects, spec) \
  void body(::vyn::routine::Invocation& inv);
#define VYN_ROUTINE_ROW(name, word, body, effects, spec) {#name, word, body, effects, spec},

namespace vyn::routine {

struct Row {
  const char* name;
  const char* word;
  Body body;
  effect::Flags effects;
  const char* spec;
};

// Whether no two rows share a name or a word.
template <size_t N>
constexpr bool names_once(const Row (&rows)[N]) {
  for (size_t i = 0; i < N; ++i)
    for (size_t k = i + 1; k < N; ++k)
      if (std::string_view(rows[i].name) == rows[k].name ||
          std::string_view(rows[i].word) == rows[k].word)
        return false;
  return true;
}

// The entry index of each row's body, registered on the table's first use in the process.
template <const auto& Rows>
const int32_t* entries_of() {
  static const auto table = [] {
    std::array<int32_t, std::size(Rows)> at{};
    for (size_t i = 0; i < at.size(); ++i) at[i] = register_body(Rows[i].body, Rows[i].effects);
    return at;
  }();
  return table.data();
}

// A catalog's rows and the entries of their bodies, registered in row order on first use in the
// process (the entries stay the same across the runtimes of the process).
struct Catalog {
  const Row* rows;
  size_t count;
  const int32_t* (*entries)();
};

template <const auto& Rows>
constexpr Catalog catalog_of() {
  static_assert(names_once(Rows), "each routine's name and word once per catalog");
  return {Rows, std::size(Rows), &entries_of<Rows>};
}

// Registers the catalog's bodies now, as defining its routines would.
inline void register_bodies(const Catalog& c) { (void)c.entries(); }
// Makes each row's routine and binds its global word, in row order. Consecutive rows with the
// same spec text share one spec block. A word that already holds a routine! is a fault of the
// catalogs (the same word in two of them): the process stops with a message naming it.
void define_all(const Catalog& c);
// Pushes a new routine! for row i, bound to no word.
Cell* push_routine(const Catalog& c, int i);

}  // namespace vyn::routine

// The bodies of the catalogs outside the view layer: their helpers stay in each file's own
// namespace.
namespace vyn::routines {
using routine::arg_cell;
using routine::Invocation;
}  // namespace vyn::routines
