// boot/routines.cpp: the order in which start-up registers the routine catalogs' bodies and
// defines their routines, and start-up's own catalog (boot/routines.def).
#include "boot/routines.hpp"

#include "console/routines.hpp"
#include "library/routines.hpp"
#include "values/routines.hpp"
#include "values/words/predicates.hpp"
#include "view/tui/routines.hpp"

namespace vyn::routines {
namespace {

constexpr routine::Row rows[] = {
#define VYN_ROUTINE VYN_ROUTINE_ROW
#include "boot/routines.def"
#undef VYN_ROUTINE
};

}  // namespace
}  // namespace vyn::routines

namespace vyn::boot {
namespace {

constexpr routine::Catalog boot_catalog = routine::catalog_of<routines::rows>();

// The catalogs whose routines have global words, in definition order: the layers from the bottom
// up, then the type predicates (which read the typeset words bound before them).
const routine::Catalog* const global_catalogs[] = {
    &routines::values_catalog, &routines::library_catalog, &routines::console_catalog,
    &tui::routine_catalog,     &boot_catalog,              &predicates::catalog,
};

}  // namespace

void define_routines() {
  for (const routine::Catalog* c : global_catalogs) routine::define_all(*c);
  predicates::note_typeset_symbols();
  routine::register_bodies(tui::platform_catalog);
}

void register_routine_bodies() {
  for (const routine::Catalog* c : global_catalogs) routine::register_bodies(*c);
  predicates::note_typeset_symbols();
  routine::register_bodies(tui::platform_catalog);
}

}  // namespace vyn::boot
