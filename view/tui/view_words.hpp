// view/tui/view_words.hpp: the words the back end compares faces' words with, each interned once
// per runtime and compared by canonical symbol id (letter case ignored, as for any word).
#pragma once

#include <cstdint>

#include "core/cell.hpp"

namespace vyn::tui {

struct Widget;

enum class ViewWord : uint8_t {
#define VYN_VIEW_WORD(name, spelling) name,
#include "view/tui/view_words.def"
#undef VYN_VIEW_WORD
  count_
};

// Finds the view words' symbols, when a reader first asks: a word no symbol is spelled as yet
// (no script has named it) is looked for again once the symbol table has grown. Never allocates.
void note_view_words();
// Forgets the ids when the runtime ends: the next runtime has a symbol table of its own.
void forget_view_words();

// The canonical symbol id of the word, or 0 while no symbol is spelled so.
uint32_t canonical(ViewWord v);
// Whether a word of any kind, or a widget's type, is the view word. Never allocate.
bool word_is(const Cell& word, ViewWord v);
bool type_is(const Widget* w, ViewWord v);

}  // namespace vyn::tui
