// boot/routine_catalogs.hpp: the order in which start-up registers and defines the routines of
// every layer's catalog.
#pragma once

namespace vyn::boot {

// Defines the routines that have global words, catalog by catalog (the type predicates among
// them), and registers the bodies of the platform object's, which `_gui-routine` makes later.
void define_routines();
// Registers the same bodies in the same order without defining anything, and notes the symbols
// the type predicates read: a start that replays the boot heap has the routines, and their
// entries must be what they were.
void register_routine_bodies();
// `_raise-fault`, for the tests of fault reports: only when VYN_TEST_FAULTS is set. Its body is
// registered after every other, so the others keep their entries whether it is there or not.
void define_fault_trigger();

}  // namespace vyn::boot
