// core/gc_layout.cpp: the built-in marking layout of every datatype.
#include "core/gc_layout.hpp"

#include <array>

namespace vyn::gc {
namespace {

constexpr Holds no = Holds::nothing, series = Holds::series, cells = Holds::cells,
                table = Holds::table, handle = Holds::handle;

struct Row {
  Type type;
  Layout layout;
};

constexpr Layout words(Holds w1, Holds w2, Holds w3) { return Layout{{w1, w2, w3}}; }

// Types not listed hold no node; context!, event! and op!, whose marking hangs on their own header
// flags, register their layouts when they install (values/objects/context.cpp,
// values/ports/event.cpp, values/callables/native.cpp). The word family and issue! are bound to a
// context (word 1), a node like any other: marking also brings it up to date when nodes move. A symbol! (an entry of
// the symbol table) keeps its spelling as a string! (word 2, made on demand) and in UTF-8 (word 3).
// Character series keep the node of their conversion buffer in word 3.
constexpr Row rows[] = {
    {Type::block, words(no, cells, no)},       {Type::paren, words(no, cells, no)},
    {Type::path, words(no, cells, no)},        {Type::lit_path, words(no, cells, no)},
    {Type::set_path, words(no, cells, no)},    {Type::get_path, words(no, cells, no)},
    {Type::string, words(no, series, series)}, {Type::file, words(no, series, series)},
    {Type::url, words(no, series, series)},    {Type::tag, words(no, series, series)},
    {Type::email, words(no, series, series)},  {Type::ref, words(no, series, series)},
    {Type::binary, words(no, series, no)},     {Type::bitset, words(no, series, no)},
    {Type::vector, words(no, series, no)},     {Type::symbol, words(no, series, series)},
    {Type::word, words(cells, no, no)},        {Type::set_word, words(cells, no, no)},
    {Type::lit_word, words(cells, no, no)},    {Type::get_word, words(cells, no, no)},
    {Type::refinement, words(cells, no, no)},  {Type::issue, words(cells, no, no)},
    {Type::native, words(no, cells, cells)},   {Type::action, words(no, cells, cells)},
    {Type::function, words(cells, cells, cells)}, {Type::routine, words(cells, cells, cells)},
    {Type::object, words(cells, no, cells)},   {Type::error, words(cells, no, cells)},
    {Type::port, words(cells, no, cells)},     {Type::hash, words(no, cells, table)},
    {Type::map, words(no, cells, table)},      {Type::handle, words(no, no, handle)},
    {Type::image, words(no, series, no)},
};

// Indexed by the type byte of the header, so a byte that names no type marks nothing.
constexpr std::array<Layout, 256> built_in() {
  std::array<Layout, 256> t{};
  for (const Row& r : rows) t[static_cast<uint8_t>(r.type)] = r.layout;
  return t;
}

// Worked out by the compiler. The reset copies it: built_in() run as ordinary code (GCC 12 at -O2)
// zero-filled the rows not listed and set their guarded index to 0, the first word, which sent
// every integer!, float! or char! cell through the guarded walk, guard-less.
constexpr std::array<Layout, 256> pristine = built_in();

}  // namespace

// Constant-initialised: ready before any code runs.
constinit std::array<Layout, 256> detail::layouts = pristine;

void reset_layouts() { detail::layouts = pristine; }
void set_layout(Type t, const Layout& l) { detail::layouts[static_cast<uint8_t>(t)] = l; }
void set_mark_hook(Type t, MarkHook hook) { detail::layouts[static_cast<uint8_t>(t)].hook = hook; }

}  // namespace vyn::gc
