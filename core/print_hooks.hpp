// core/print_hooks.hpp: every language-level output goes through these hooks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cell.hpp"

namespace vyn::output {

using PrintHook = void (*)(const Cell& str, bool line_end);
using RawHook = void (*)(const uint8_t* text, size_t length, uint32_t unit);

// Empties the lists and installs the console writer as the first print hook (the text UI's, which
// lives above core: view/tui/hooks.hpp).
void init(PrintHook console);
void add_hooks(PrintHook print, RawHook raw);
void remove_hooks(PrintHook print, RawHook raw);
void call_print_hooks(const Cell& str, bool line_end);
void call_raw_hooks(const uint8_t* text, size_t length, uint32_t unit);

namespace detail {
inline uint64_t prints_made = 0;
}
// The prints made so far (held back or not), counted so that a run of code that printed and was
// thrown away can tell how many its replay makes again.
inline uint64_t prints_made() { return detail::prints_made; }
// The next `count` prints, added to those held back already, call no hook: each was made once
// already, by a run thrown away after it, and its replay makes it again.
void hold_back(uint64_t count);
// Prints held back no longer (the process ends before a replay has made them again).
void release_held();

}  // namespace vyn::output
