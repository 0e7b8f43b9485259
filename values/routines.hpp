// values/routines.hpp: the values layer's routines, declared from values/routines.def.
#pragma once

#include "values/callables/routine_catalog.hpp"

namespace vyn::routines {

#define VYN_ROUTINE VYN_ROUTINE_DECLARE
#include "values/routines.def"
#undef VYN_ROUTINE

}  // namespace vyn::routines
