// core/compare_ops.hpp: the operation codes every comparison entry receives.
#pragma once

namespace vyn::cmp {

inline constexpr int equal = 0;
inline constexpr int not_equal = 1;
inline constexpr int strict_equal = 2;
inline constexpr int lesser = 3;
inline constexpr int lesser_or_equal = 4;
inline constexpr int greater = 5;
inline constexpr int greater_or_equal = 6;
inline constexpr int sort = 7;
inline constexpr int case_sort = 8;
inline constexpr int same = 9;
// strict_equal, except that a word! and a lit-word! (a path! and a lit-path!) count as one type
inline constexpr int strict_equal_lit_alike = 10;
// equal, but only between values of one type, a word! and a lit-word! (a path! and a lit-path!)
// counting as one
inline constexpr int typed_equal_lit_alike = 11;
inline constexpr int find = 12;  // the equality of find, select and put

}  // namespace vyn::cmp

namespace vyn {
// The equality codes, without identity and the two sort orders: under them two blocks or maps
// of different lengths are simply not equal.
inline bool is_plain_equality_op(int op) {
  return op == cmp::equal || op == cmp::not_equal || op == cmp::strict_equal ||
         op == cmp::strict_equal_lit_alike || op == cmp::typed_equal_lit_alike || op == cmp::find;
}
// The codes under which unset!, none!, logic! and datatype! answer: the equalities, the two
// sort orders and identity.
inline bool is_equality_op(int op) {
  return op == cmp::equal || op == cmp::not_equal || op == cmp::strict_equal ||
         op == cmp::sort || op == cmp::case_sort || op == cmp::same || op == cmp::find;
}
}  // namespace vyn
