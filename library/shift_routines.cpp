// library/shift_routines.cpp: the bodies of shift-right, shift-left and shift-logical, from which
// start-up makes the operators >>, << and >>>.
#include "eval/natives/shift.hpp"
#include "library/routines.hpp"

namespace vyn::routines {
namespace {

template <int32_t (*Shift)(int32_t, int32_t)>
void shift_by(Invocation& inv) {
  *inv.result = make_integer(Shift(inv.args[0].i, inv.args[1].i));
}

}  // namespace

void shift_right(Invocation& inv) { shift_by<shifts::right>(inv); }
void shift_left(Invocation& inv) { shift_by<shifts::left>(inv); }
void shift_logical(Invocation& inv) { shift_by<shifts::logical>(inv); }

}  // namespace vyn::routines
