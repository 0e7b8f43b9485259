// core/sort.cpp: swapping records, the default sort's entry, and the language comparator hook until
// the interpreter fills it.
#include "core/sort.hpp"

#include <cstring>

#include "core/error.hpp"
#include "core/sort_quick.hpp"
#include "core/sort_view.hpp"

namespace vyn::sort {
namespace {
Cell no_interpreter(Cell*, Cell*, Cell*) { fire(Err::internal_not_done); }
}  // namespace

Cell (*call_comparator)(Cell* function, Cell* first, Cell* second) = no_interpreter;

void swap(uint8_t* a, uint8_t* b, uint32_t size, bool bytewise) {
  if (a == b) return;
  if (bytewise) {
    for (uint32_t i = 0; i < size; ++i) {
      uint8_t t = a[i];
      a[i] = b[i];
      b[i] = t;
    }
    return;
  }
  for (uint32_t i = 0; i < size; i += 4) {
    uint32_t x, y;
    std::memcpy(&x, a + i, 4);
    std::memcpy(&y, b + i, 4);
    std::memcpy(a + i, &y, 4);
    std::memcpy(b + i, &x, 4);
  }
}

void quick(const Records& records, uint32_t n, uint32_t size, intptr_t w1, intptr_t w2, Compare compare) {
  if (n <= 1) return;
  View v(records, n, size, w1, w2, compare);
  quick_view(v, n);
}

}  // namespace vyn::sort
