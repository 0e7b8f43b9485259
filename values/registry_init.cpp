// values/registry_init.cpp: registers every datatype in start-up order.
#include <cstddef>
#include <iterator>

#include "values/installers.hpp"
#include "values/registry.hpp"

namespace vyn::registry {
namespace {

struct Installer {
  Type type;
  void (*install)();
};

constexpr Installer installers[] = {
#define VYN_INSTALLER(type, family, installer) {Type::type, family::installer},
#include "values/installers.def"
#undef VYN_INSTALLER
};

constexpr Type start_up_order[] = {
#define VYN_TYPE(id, name, word, parent) Type::name,
#include "core/types.def"
#undef VYN_TYPE
};

// A parent registers before its children, since they copy its entries: the installers run in
// types.def's order, which puts parents first, so their rows must follow it.
constexpr bool rows_follow_types() {
  if (std::size(installers) != std::size(start_up_order)) return false;
  for (size_t i = 0; i < std::size(installers); ++i)
    if (installers[i].type != start_up_order[i]) return false;
  return true;
}
static_assert(rows_follow_types(), "values/installers.def needs one row per type of core/types.def, in its order");

}  // namespace

void init() {
  for (const Installer& i : installers) i.install();
}

}  // namespace vyn::registry
