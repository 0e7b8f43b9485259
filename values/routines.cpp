// values/routines.cpp: the values layer's routine catalog, from values/routines.def.
#include "values/routines.hpp"

namespace vyn::routines {
namespace {

constexpr routine::Row rows[] = {
#define VYN_ROUTINE VYN_ROUTINE_ROW
#include "values/routines.def"
#undef VYN_ROUTINE
};

}  // namespace

const routine::Catalog values_catalog = routine::catalog_of<rows>();

}  // namespace vyn::routines
