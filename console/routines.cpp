// console/routines.cpp: the console's routine catalog, from console/routines.def.
#include "console/routines.hpp"

namespace vyn::routines {
namespace {

constexpr routine::Row rows[] = {
#define VYN_ROUTINE VYN_ROUTINE_ROW
#include "console/routines.def"
#undef VYN_ROUTINE
};

}  // namespace

const routine::Catalog console_catalog = routine::catalog_of<rows>();

}  // namespace vyn::routines
