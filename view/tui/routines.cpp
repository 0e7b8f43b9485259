// view/tui/routines.cpp: the text UI's routine catalog, from view/tui/routines.def.
#include "view/tui/routines.hpp"

namespace vyn::tui {
namespace {

constexpr routine::Row rows[] = {
#define VYN_ROUTINE VYN_ROUTINE_ROW
#include "view/tui/routines.def"
#undef VYN_ROUTINE
};

}  // namespace

const routine::Catalog routine_catalog = routine::catalog_of<rows>();

}  // namespace vyn::tui
