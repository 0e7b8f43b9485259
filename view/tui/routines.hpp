// view/tui/routines.hpp: the text UI's routines with global words, declared from
// view/tui/routines.def, and the platform object's, from view/tui/platform_routines.def.
#pragma once

#include "values/callables/routine_catalog.hpp"

namespace vyn::tui {

#define VYN_ROUTINE VYN_ROUTINE_DECLARE
#include "view/tui/routines.def"
#undef VYN_ROUTINE

// Not bound to words: `_gui-routine 'name` makes the routine of the row whose word is name.
extern const routine::Catalog platform_catalog;

}  // namespace vyn::tui
