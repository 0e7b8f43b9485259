// core/code_note.cpp: dropping a buffer's code note, and the hook that frees what it noted.
#include "core/series.hpp"

namespace vyn {
namespace {

CodeDropHook drop_hook = nullptr;

}  // namespace

CodeDropHook set_code_drop_hook(CodeDropHook hook) {
  CodeDropHook before = drop_hook;
  drop_hook = hook;
  return before;
}

// The note is cleared before the hook runs, so a hook that looks the buffer up again finds none.
void drop_code_note_slow(SeriesBuffer* b) {
  uint32_t note = b->code_note;
  b->code_note = 0;
  if (drop_hook) drop_hook(note);
}

}  // namespace vyn
