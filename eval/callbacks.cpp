// eval/callbacks.cpp: language functions called back from C++ (sort comparators), where an exit
// cannot travel as a status and goes as an Exit exception.
#include "core/sort.hpp"
#include "core/flow.hpp"
#include "eval/interp.hpp"
#include "core/run_guard.hpp"
#include "core/stack.hpp"
#include "eval/pure_form.hpp"
#include "values/predefined.hpp"

namespace vyn::interp {

Cell compare_with(Cell* function, Cell* first, Cell* second) {
  Cell values[2] = {*first, *second};
  // called from a native the record-free road called: the comparator runs on the road too
  if (run_guard::on) return pure::called_back(*function, values, 2);
  Cell* base = stack::top();
  Flow f = call_with(*function, values, 2, predefined::word(predefined::W::compare_callback));
  if (f != Flow::normal) to_exception(f);
  Cell answer = *stack::last_value();
  stack::set_top(base);
  return answer;
}

void install_callbacks() { sort::call_comparator = compare_with; }

}  // namespace vyn::interp
