// library/routines.hpp: the library layer's routines, declared from library/routines.def.
#pragma once

#include "values/callables/routine_catalog.hpp"

namespace vyn::routines {

#define VYN_ROUTINE VYN_ROUTINE_DECLARE
#include "library/routines.def"
#undef VYN_ROUTINE

}  // namespace vyn::routines
