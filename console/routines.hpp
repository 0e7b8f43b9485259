// console/routines.hpp: the console's routines, declared from console/routines.def.
#pragma once

#include "values/callables/routine_catalog.hpp"

namespace vyn::routines {

#define VYN_ROUTINE VYN_ROUTINE_DECLARE
#include "console/routines.def"
#undef VYN_ROUTINE

}  // namespace vyn::routines
