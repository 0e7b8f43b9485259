// core/cycles.cpp: the cycle stack.
#include "core/cycles.hpp"

#include "core/error.hpp"

namespace vyn::cycles {
namespace detail {
// Keeps a stack of nodes in a fixed array, where used is both the depth and the next free slot.
int used = 0;
}  // namespace detail
namespace {
NodeId stack[capacity];
using detail::used;
}  // namespace

void push(NodeId node) {
  stack[used++] = node;
  if (used == capacity) {
    // Emptied first because fire throws; pop and pop_n stop at zero if callers still unwind.
    used = 0;
    fire(Err::internal_too_deep);
  }
}

void pop() {
  if (used > 0) --used;
}
void pop_n(int n) { used = n > used ? 0 : used - n; }
void reset() { used = 0; }
NodeId* begin() { return stack; }
NodeId* end() { return stack + used; }

bool find(NodeId node) {
  for (int i = 0; i < used; ++i)
    if (stack[i] == node) return true;
  return false;
}

}  // namespace vyn::cycles
