// values/predefined.cpp: interning the fixed vocabulary.
#include "values/predefined.hpp"

#include <cstring>

#include "values/words/symbol.hpp"
#include "values/words/word.hpp"

namespace vyn::predefined {
namespace {

// Expands words.def into two tables of spellings, interns each one in the slot its enumerator
// indexes, and answers lookups by plain array reads. Either init and init_refinements or a
// successful restore must run before a lookup, since nothing checks that a slot is filled. save
// and restore share one byte layout: symbols, then words, then refinements.
constexpr const char* symbol_names[] = {
#define VYN_SYMBOL(name, spelling) spelling,
#define VYN_WORD(name, spelling)
#include "values/words.def"
#undef VYN_WORD
#undef VYN_SYMBOL
};
constexpr const char* word_names[] = {
#define VYN_SYMBOL(name, spelling)
#define VYN_WORD(name, spelling) spelling,
#include "values/words.def"
#undef VYN_WORD
#undef VYN_SYMBOL
};
// Kept by hand in the order of R, because init_refinements pairs name i with enumerator i; extern_
// has its underscore because extern is a C++ keyword.
constexpr const char* refinement_names[] = {"local", "extern", "compare", "part", "skip", "with"};

static_assert(static_cast<int>(S::count_) == 122);
static_assert(static_cast<int>(W::count_) == 130);

uint32_t symbols[static_cast<int>(S::count_)];
Cell refinements[static_cast<int>(R::count_)];

}  // namespace

Cell words[static_cast<int>(W::count_)];

void init() {
  for (int i = 0; i < static_cast<int>(S::count_); ++i) symbols[i] = symbol::make(symbol_names[i]);
  for (int i = 0; i < static_cast<int>(W::count_); ++i) words[i] = word::load(word_names[i]);
}

void init_refinements() {
  for (int i = 0; i < static_cast<int>(R::count_); ++i)
    refinements[i] = word::load_unbound(refinement_names[i], Type::refinement);
}

uint32_t symbol(S s) { return symbols[static_cast<int>(s)]; }
const Cell& refinement(R r) { return refinements[static_cast<int>(r)]; }
Cell* words_begin() { return words; }
Cell* words_end() { return words + static_cast<int>(W::count_); }

std::string save() {
  std::string out(reinterpret_cast<const char*>(symbols), sizeof symbols);
  out.append(reinterpret_cast<const char*>(words), sizeof words);
  return out.append(reinterpret_cast<const char*>(refinements), sizeof refinements);
}

bool restore(std::string_view bytes) {
  // The length is compared before any copy, so a false answer leaves all three tables as they
  // were.
  if (bytes.size() != sizeof symbols + sizeof words + sizeof refinements) return false;
  std::memcpy(symbols, bytes.data(), sizeof symbols);
  std::memcpy(words, bytes.data() + sizeof symbols, sizeof words);
  std::memcpy(refinements, bytes.data() + sizeof symbols + sizeof words, sizeof refinements);
  return true;
}

}  // namespace vyn::predefined
