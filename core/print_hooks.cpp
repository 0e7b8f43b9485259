// core/print_hooks.cpp: the hook lists.
#include "core/print_hooks.hpp"

#include <algorithm>
#include <vector>

namespace vyn::output {
namespace {
std::vector<PrintHook> print_hooks;
std::vector<RawHook> raw_hooks;
uint64_t held = 0;

template <class T>
void remove_first(std::vector<T>& list, T hook) {
  auto it = std::find(list.begin(), list.end(), hook);
  if (it != list.end()) list.erase(it);
}
}  // namespace

void init(PrintHook console) {
  print_hooks.clear();
  raw_hooks.clear();
  print_hooks.push_back(console);
}

void add_hooks(PrintHook print, RawHook raw) {
  if (print) print_hooks.push_back(print);
  if (raw) raw_hooks.push_back(raw);
}

void remove_hooks(PrintHook print, RawHook raw) {
  if (print) remove_first(print_hooks, print);
  if (raw) remove_first(raw_hooks, raw);
}

// Copies of the lists (or of the one hook): a hook may add or remove hooks while it runs.
// A print is counted once its hooks are done: one that raised is made again by the replay.
void call_print_hooks(const Cell& str, bool line_end) {
  if (held > 0) {
    --held;
    ++detail::prints_made;
    return;
  }
  if (print_hooks.size() == 1) {
    PrintHook only = print_hooks[0];
    only(str, line_end);
  } else {
    std::vector<PrintHook> hooks = print_hooks;
    for (PrintHook h : hooks) h(str, line_end);
  }
  ++detail::prints_made;
}

void hold_back(uint64_t count) { held += count; }
void release_held() { held = 0; }

void call_raw_hooks(const uint8_t* text, size_t length, uint32_t unit) {
  std::vector<RawHook> hooks = raw_hooks;
  for (RawHook h : hooks) h(text, length, unit);
}

}  // namespace vyn::output
