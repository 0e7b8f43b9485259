// view/tui/view_words.cpp: finding the back end's view words in the symbol table.
#include "view/tui/view_words.hpp"

#include <algorithm>
#include <iterator>

#include "core/hashtable/symbols.hpp"
#include "values/words/symbol.hpp"
#include "values/words/word.hpp"
#include "view/tui/widget.hpp"

namespace vyn::tui {
namespace {

constexpr const char* spellings[] = {
#define VYN_VIEW_WORD(name, spelling) spelling,
#include "view/tui/view_words.def"
#undef VYN_VIEW_WORD
};
static_assert(std::size(spellings) == static_cast<size_t>(ViewWord::count_));

uint32_t ids[static_cast<int>(ViewWord::count_)];  // 0: no symbol is spelled so (yet)
int32_t looked_at = -1;  // the symbol table's size when the words were last looked for

}  // namespace

void note_view_words() {
  for (size_t i = 0; i < std::size(spellings); ++i)
    if (!ids[i]) ids[i] = symbol::find_canonical(spellings[i]);
  looked_at = symbol::count();
}

void forget_view_words() {
  std::fill(std::begin(ids), std::end(ids), 0u);
  looked_at = -1;
}

// A word none is spelled as is looked for again only once the symbol table has grown.
uint32_t canonical(ViewWord v) {
  uint32_t id = ids[static_cast<int>(v)];
  if (id == 0 && looked_at != symbol::count()) {
    note_view_words();
    id = ids[static_cast<int>(v)];
  }
  return id;
}

bool word_is(const Cell& word, ViewWord v) {
  return word::any_word_q(word.type()) && symbol::resolve(word::symbol(word)) == canonical(v);
}

bool type_is(const Widget* w, ViewWord v) { return w && w->type == canonical(v); }

}  // namespace vyn::tui
