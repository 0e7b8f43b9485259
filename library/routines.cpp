// library/routines.cpp: the library layer's routine catalog, from library/routines.def, and the
// bodies of the shift routines.
#include "library/routines.hpp"

#include "eval/natives/shift.hpp"

namespace vyn::routines {
namespace {

template <int32_t (*Shift)(int32_t, int32_t)>
void shift_by(Invocation& inv) {
  *inv.result = make_integer(Shift(inv.args[0].i, inv.args[1].i));
}

constexpr routine::Row rows[] = {
#define VYN_ROUTINE VYN_ROUTINE_ROW
#include "library/routines.def"
#undef VYN_ROUTINE
};

}  // namespace

void shift_right(Invocation& inv) { shift_by<shifts::right>(inv); }
void shift_left(Invocation& inv) { shift_by<shifts::left>(inv); }
void shift_logical(Invocation& inv) { shift_by<shifts::logical>(inv); }

const routine::Catalog library_catalog = routine::catalog_of<rows>();

}  // namespace vyn::routines
