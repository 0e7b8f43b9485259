// boot/routines.hpp: the routines start-up brings itself, declared from boot/routines.def and
// boot/fault_trigger.def (boot/routine_catalogs.hpp gathers every layer's catalog).
#pragma once

#include "values/callables/routine_catalog.hpp"

namespace vyn::routines {

#define VYN_ROUTINE VYN_ROUTINE_DECLARE
#include "boot/routines.def"
#include "boot/fault_trigger.def"
#undef VYN_ROUTINE

}  // namespace vyn::routines
