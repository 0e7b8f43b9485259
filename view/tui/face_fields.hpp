// view/tui/face_fields.hpp: the 0-based positions of the fields of a face, a font and a para, and
// their spellings, made from view/tui/face_fields.def.
#pragma once

#include <cstdint>

namespace vyn::tui {

namespace facet {
enum : int {
#define VYN_FACET(name, spelling) name,
#include "view/tui/face_fields.def"
  count_
};
inline constexpr const char* spellings[] = {
#define VYN_FACET(name, spelling) spelling,
#include "view/tui/face_fields.def"
};
}  // namespace facet

namespace font_field {
enum : int {
#define VYN_FONT_FIELD(name, spelling) name,
#include "view/tui/face_fields.def"
  count_
};
inline constexpr const char* spellings[] = {
#define VYN_FONT_FIELD(name, spelling) spelling,
#include "view/tui/face_fields.def"
};
}  // namespace font_field

namespace para_field {
enum : int {
#define VYN_PARA_FIELD(name, spelling) name,
#include "view/tui/face_fields.def"
  count_
};
inline constexpr const char* spellings[] = {
#define VYN_PARA_FIELD(name, spelling) spelling,
#include "view/tui/face_fields.def"
};
}  // namespace para_field

// A facet's bit in the change mask a shown face keeps in its state (state/2): 1 shifted left by
// its position.
inline constexpr uint32_t changed_bit(int facet_index) { return 1u << facet_index; }

}  // namespace vyn::tui
