// values/registry.cpp: the type table and the action table, filled as datatypes register.
#include "values/registry.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string_view>

namespace vyn::registry {

// Holds a row of function pointers per datatype, indexed by type id and action slot, beside a
// table of names, parents and registered flags. The define overloads all end in fill, which clears
// the type's row and writes its entries in layers, a later layer replacing an earlier one.
// Inheriting copies the parent's pointer at that moment, so a parent must register before its
// children and a later change to its row does not reach them.
ActionFn actions[type_capacity][action_count + 1];

namespace {

struct TypeInfo {
  const char* name = nullptr;
  int name_length = 0;  // without the final "!"
  Type parent = Type::nothing;
  bool registered = false;
};

TypeInfo types[type_capacity];
int highest = 0;
Cell type_words[type_capacity];

struct TypeDef {
  Type id;
  const char* name;
  Type parent;
};
constexpr TypeDef type_defs[] = {
#define VYN_TYPE(id, name, word, parent) {Type::name, word, Type::parent},
#include "core/types.def"
#undef VYN_TYPE
};
static_assert(sizeof type_defs / sizeof type_defs[0] == type_count);

// Searches by id instead of indexing, so the row order of types.def does not matter here.
const TypeDef& def_of(Type t) {
  for (const TypeDef& d : type_defs)
    if (d.id == t) return d;
  assert(false && "unknown type");
  return type_defs[0];
}

// The empty string fills slot 0, so a slot number indexes the table directly as long as the rows
// of actions.def stand in slot order.
const char* action_words[action_count + 1] = {
    "",
#define VYN_ACTION(slot, name, word, ...) word,
#include "values/actions.def"
#undef VYN_ACTION
};

// The first argument a spec names: the word after its doc string.
constexpr std::string_view first_argument(std::string_view spec) {
  auto skip_space = [&] {
    while (!spec.empty() && (spec.front() == ' ' || spec.front() == '\n')) spec.remove_prefix(1);
  };
  skip_space();
  // For the spec "Sort it" series [series!], with its doc string quoted, the closing quote is at
  // 8, so 9 characters go and series is what remains before the next space. With no closing quote,
  // npos + 1 wraps to 0 and nothing is removed.
  if (!spec.empty() && spec.front() == '"') spec.remove_prefix(std::min(spec.size(), spec.find('"', 1) + 1));
  skip_space();
  return spec.substr(0, spec.find_first_of(" \n["));
}

constexpr std::string_view action_subjects[action_count + 1] = {
    "",
#define VYN_ACTION(slot, name, word, front_end, effects, spec, ...) first_argument(spec),
#include "values/actions.def"
#undef VYN_ACTION
};
static_assert(action_subjects[static_cast<int>(Action::sort)] == "series");
static_assert(action_subjects[static_cast<int>(Action::make)] == "type");

// Fills the type's row: every slot empty, then the parent's entries for the inherited slots,
// then the shared rows and the type's own, in that order.
void fill(Type t, std::span<const Action> inherited, std::span<const Entry> shared,
          std::span<const Entry> own) {
  const TypeDef& d = def_of(t);
  int id = static_cast<int>(t);
  if (id > highest) highest = id;
  TypeInfo& info = types[id];
  info.name = d.name;
  // "integer!" has 8 characters, so 7 is stored.
  info.name_length = static_cast<int>(std::strlen(d.name)) - 1;
  info.parent = d.parent;
  info.registered = true;
  // Clearing first means that a type registered a second time keeps nothing from its earlier row.
  for (int slot = 1; slot <= action_count; ++slot) actions[id][slot] = nullptr;
  ActionFn* parent = d.parent == Type::nothing ? nullptr : actions[static_cast<int>(d.parent)];
  assert(!parent || types[static_cast<int>(d.parent)].registered);
  for (Action a : inherited) actions[id][static_cast<int>(a)] = parent ? parent[static_cast<int>(a)] : nullptr;
  // The type's own entries come last and so win over shared ones; an own entry marked inherit even
  // puts the parent's function back over a shared one.
  for (std::span<const Entry> entries : {shared, own}) {
    for (const Entry& e : entries) {
      int slot = static_cast<int>(e.slot);
      if (e.inherit) {
        assert(d.parent == Type::nothing || types[static_cast<int>(d.parent)].registered);
        actions[id][slot] = parent ? parent[slot] : nullptr;
      } else {
        actions[id][slot] = e.fn;
      }
    }
  }
}

// The span borrows the list's array, which lives until the define call ends; fill copies what it
// needs and keeps no span.
std::span<const Entry> span_of(std::initializer_list<Entry> entries) { return {entries.begin(), entries.size()}; }

}  // namespace

void define(Type t, std::initializer_list<Entry> entries) { fill(t, {}, {}, span_of(entries)); }

void define(Type t, std::span<const Action> inherited, std::initializer_list<Entry> entries) {
  fill(t, inherited, {}, span_of(entries));
}

void define(Type t, std::span<const Entry> shared, std::initializer_list<Entry> entries) {
  fill(t, {}, shared, span_of(entries));
}

Type parent_of(Type t) {
  Type p = types[static_cast<int>(t)].parent;
  return p;
}
const char* type_name(Type t) { return types[static_cast<int>(t)].name; }
int type_name_length(Type t) { return types[static_cast<int>(t)].name_length; }
const char* action_word(Action a) { return action_words[static_cast<int>(a)]; }
std::string_view action_subject(Action a) { return action_subjects[static_cast<int>(a)]; }
int highest_type() { return highest; }
void set_type_word(Type t, const Cell& word) { type_words[static_cast<int>(t)] = word; }
const Cell& type_word(Type t) { return type_words[static_cast<int>(t)]; }
// The range covers the full capacity, not just ids up to highest, so it includes slots that no
// type has set.
Cell* type_words_begin() { return type_words; }
Cell* type_words_end() { return type_words + type_capacity; }
bool registered(Type t) { return types[static_cast<int>(t)].registered; }

}  // namespace vyn::registry
