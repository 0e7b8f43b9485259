// eval/compiled_infix.hpp: the plain road of an operator made from a function with a C++ body.
#pragma once

#include <cstdint>

#include "core/cell.hpp"
#include "core/flow.hpp"

namespace vyn::interp {

// Whether an infix call of the callee can take the plain road: a function with a C++ body whose
// argument list, built already, is its two evaluated arguments and at most its locals.
bool compiled_infix(const Cell& callee);
// The call as the general road makes it for an operator, with the same frames and checks: the left
// operand at start, the top of the stack just above it. Not while a tracer listens.
[[nodiscard]] Flow infix_compiled_call(const Cell& callee, const Cell& name, Cell code, int32_t& position,
                                       int32_t end, bool push, Cell* start);

}  // namespace vyn::interp
