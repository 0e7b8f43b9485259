// eval/code_under_way.hpp: the code the innermost evaluation runs, its head at the expression under
// way (errors' near, the tracer's events). Apart from the interpreter so that what reads it, the
// tracer among them, need not include the interpreter that reports to it.
#pragma once

#include "core/cell.hpp"

namespace vyn::interp {

inline Cell code_cell = make_unset();
inline Cell& current_code() { return code_cell; }

}  // namespace vyn::interp
