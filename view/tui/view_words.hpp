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

// Interns every view word. gui_init calls it at each start, where allocating is safe; a reader
// that comes first interns them itself.
void note_view_words();
// Forgets the ids when the runtime ends: the next runtime has a symbol table of its own.
void forget_view_words();

// The canonical symbol id of the word.
uint32_t canonical(ViewWord v);
// Whether a word of any kind, or a widget's type, is the view word. Never allocate once the words
// are noted.
bool word_is(const Cell& word, ViewWord v);
bool type_is(const Widget* w, ViewWord v);

}  // namespace vyn::tui
