// eval/parse/rule_stack.hpp: the rule stack: every rule block entered, kept for the trace callback
// and to hold the blocks alive while a paren may drop them, and counted against the depth limits.
#pragma once

#include "eval/parse/parser.hpp"
#include "values/series/block.hpp"

namespace vyn::parse {

// The stack grows and shrinks by one block at every block entered: in line while its buffer has
// room (block::append_copy and remove_last otherwise, which do the same).
inline void push_rule_block(Parser& p, const Cell& block) {
  SeriesBuffer* b = buffer_of(series_node(*p.rule_stack));
  if (b->tail + sizeof(Cell) > b->size) return block::append_copy(*p.rule_stack, block);
  *reinterpret_cast<Cell*>(b->tail_ptr()) = block;
  b->tail += sizeof(Cell);
}

inline void pop_rule_block(Parser& p) {
  SeriesBuffer* b = buffer_of(series_node(*p.rule_stack));
  if (b->tail == b->head || series_head(*p.rule_stack) != 0) return block::remove_last(*p.rule_stack);
  b->tail -= sizeof(Cell);
}

inline void enter_block(Parser& p, const Cell& block) {
  grow(p, block_cells);
  push_rule_block(p, block);
}

inline void leave_block(Parser& p) {
  pop_rule_block(p);
  grow(p, -block_cells);
}

inline void swap_top_block(Parser& p, const Cell& block) {
  block::cells_to_write(*p.rule_stack)[block::length_total(*p.rule_stack) - 1] = block;
}

}  // namespace vyn::parse
