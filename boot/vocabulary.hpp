// boot/vocabulary.hpp: the symbol table, the global context, the datatypes' words and the fixed
// vocabulary (values/words.def), made first by start-up.
#pragma once

#include <string>
#include <string_view>

namespace vyn::boot {

// Makes them; the symbols and words the runtime works with exist from here on.
void make_vocabulary();
// What making them leaves outside the heap, as bytes, and back: a start that replays the boot
// heap, which holds the tables, restores it. restore answers false for bytes that do not fit.
std::string save_vocabulary();
bool restore_vocabulary(std::string_view bytes);

}  // namespace vyn::boot
