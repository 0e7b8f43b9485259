// boot/vocabulary.cpp: the symbol table, the global context and the fixed vocabulary: the first
// thing start-up puts in the heap, and the first part of the stretch a boot heap replays.
#include "boot/vocabulary.hpp"

#include <cstring>

#include "core/runtime_cells.hpp"
#include "values/frames.hpp"
#include "values/objects/context.hpp"
#include "values/predefined.hpp"
#include "values/registry.hpp"
#include "values/installers.hpp"
#include "values/words/symbol.hpp"
#include "values/words/word.hpp"

namespace vyn::boot {
namespace {

// The words the call frames leave out of stack traces.
void skip_symbols() {
  using predefined::W;
  stack::set_skipped_symbols(word::symbol(predefined::word(W::body)), word::symbol(predefined::word(W::anon)),
                             predefined::word(W::not_found));
}

// What the vocabulary keeps outside the heap, in the order saved: the two tables' nodes, the
// datatypes' words, then the predefined tables.
struct Nodes {
  NodeId symbols;
  NodeId global;
};

size_t type_word_bytes() {
  return static_cast<size_t>(registry::type_words_end() - registry::type_words_begin()) * sizeof(Cell);
}

}  // namespace

void make_vocabulary() {
  symbol::init(4000);
  // room for the 2,200 words start-up defines and some of a script's: the replayed boot heap
  // carries the table, so spare room costs pages at every start
  runtime_cells().global = context::make(2500, false, false, 0, context::Kind::global);
  datatype::make_type_words();
  predefined::init();
  predefined::init_refinements();
  skip_symbols();
}

std::string save_vocabulary() {
  Nodes n{runtime_cells().symbols, runtime_cells().global};
  std::string out(reinterpret_cast<const char*>(&n), sizeof n);
  out.append(reinterpret_cast<const char*>(registry::type_words_begin()), type_word_bytes());
  return out + predefined::save();
}

bool restore_vocabulary(std::string_view bytes) {
  size_t types = type_word_bytes();
  if (bytes.size() < sizeof(Nodes) + types) return false;
  Nodes n;
  std::memcpy(&n, bytes.data(), sizeof n);
  if (!predefined::restore(bytes.substr(sizeof n + types))) return false;
  runtime_cells().symbols = n.symbols;
  runtime_cells().global = n.global;
  std::memcpy(static_cast<void*>(registry::type_words_begin()), bytes.data() + sizeof n, types);
  skip_symbols();
  return true;
}

}  // namespace vyn::boot
