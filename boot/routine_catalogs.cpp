// boot/routine_catalogs.cpp: the routines with global words, made from the layers' catalogs into
// one table in definition order, and the order in which start-up registers their bodies and
// defines them.
#include "boot/routine_catalogs.hpp"

#include <cstdlib>

#include "boot/routines.hpp"
#include "console/routines.hpp"
#include "library/routines.hpp"
#include "values/routines.hpp"
#include "values/words/predicates.hpp"
#include "view/tui/routines.hpp"

namespace vyn::routines {
namespace {

// The layers from the bottom up. Every word once among them all is checked here at compile time;
// the type predicates, a catalog of their own, are checked against them as start-up defines them.
constexpr routine::Row rows[] = {
#define VYN_ROUTINE VYN_ROUTINE_ROW
#include "values/routines.def"
#include "library/routines.def"
#include "console/routines.def"
#undef VYN_ROUTINE
#define VYN_ROUTINE(name, word, body, effects, spec) \
  VYN_ROUTINE_ROW(name, word, tui::body, effects, spec)
#include "view/tui/routines.def"
#undef VYN_ROUTINE
#define VYN_ROUTINE VYN_ROUTINE_ROW
#include "boot/routines.def"
#undef VYN_ROUTINE
};

constexpr routine::Row fault_rows[] = {
#define VYN_ROUTINE VYN_ROUTINE_ROW
#include "boot/fault_trigger.def"
#undef VYN_ROUTINE
};

}  // namespace
}  // namespace vyn::routines

namespace vyn::boot {
namespace {

constexpr routine::Catalog global_catalog = routine::catalog_of<routines::rows>();
constexpr routine::Catalog fault_catalog = routine::catalog_of<routines::fault_rows>();

}  // namespace

// The type predicates come after the rest: they read the typeset words bound before them.
void define_routines() {
  routine::define_all(global_catalog);
  routine::define_all(predicates::catalog);
  predicates::note_typeset_symbols();
  routine::register_bodies(tui::platform_catalog);
}

void register_routine_bodies() {
  routine::register_bodies(global_catalog);
  routine::register_bodies(predicates::catalog);
  predicates::note_typeset_symbols();
  routine::register_bodies(tui::platform_catalog);
}

void define_fault_trigger() {
  if (std::getenv("VYN_TEST_FAULTS")) routine::define_all(fault_catalog);
}

}  // namespace vyn::boot
