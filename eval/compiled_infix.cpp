// eval/compiled_infix.cpp: the plain road of an operator made from a function with a C++ body
// (`//`, made from modulo): the frame and the checks of the general road, none of its gathering.
#include "eval/compiled_infix.hpp"

#include "eval/call_steps.hpp"
#include "values/words/typeset.hpp"

namespace vyn::interp {
namespace {

// The list's local count when the list is the two evaluated arguments and at most the locals'
// count, else -1. Never allocates.
int32_t infix_locals(const Cell& list) {
  uint32_t summary = series_extra(list);
  if (!(summary & args::summary_known) || !(summary & args::summary_evaluated)) return -1;
  if ((summary & args::summary_count) != 2) return -1;
  return static_cast<int32_t>(summary >> args::summary_locals_shift) & args::summary_locals_most;
}

// The cached list, or none while the first call has yet to build it (building may raise, which
// the general road does inside the call's frame).
Cell cached_list(const Cell& fn) { return callable::extra_cells(fn)[callable::arg_list_cell]; }

}  // namespace

bool compiled_infix(const Cell& callee) {
  if (!callee.is(Type::function) || function::entry_of(callee) == 0) return false;
  Cell list = cached_list(callee);
  return list.is(Type::block) && infix_locals(list) >= 0;
}

Flow infix_compiled_call(const Cell& callee_in, const Cell& name, Cell code, int32_t& position, int32_t end,
                         bool push, Cell* start) {
  Cell callee = callee_in;
  stack::set_top(start);
  stack::mark_interp_func(&name, function::context_of(callee));
  stack::set_top(start + 1);
  Cell list = cached_list(callee);
  if (!typeset::has(block::cells(list)[0], start->type())) plain_type_error(callee, name, 0, *start);
  if (position >= end) {
    plain_missing(callee, name, 1, block::cells(list)[1]);
  } else {
    Flow f = eval_expression(code, position, end, push_value | first_value_only);
    if (f != Flow::normal) return f;
    // read again: the operand's evaluation may have moved the list
    const Cell& right = *stack::last_value();
    if (!typeset::has(block::cells(list)[1], right.type())) plain_type_error(callee, name, 1, right);
  }
  if (int32_t locals = infix_locals(list); locals > 0) {
    stack::push(make_logic(false));
    for (int32_t i = 1; i < locals; ++i) stack::push(make_none());
  }
  Flow f = function_call(callee, 0);
  if (f != Flow::normal) return f;
  if (push) {
    stack::unwind_func();
  } else {
    stack::unwind_func_last();
    stack::set_top(start);
  }
  return Flow::normal;
}

}  // namespace vyn::interp
