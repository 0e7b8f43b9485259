// eval/pure_make.cpp: make object! from a spec on the record-free road. The object is made and
// the spec bound to it by the action's own steps (object::begin_block_spec), the spec runs on a
// form of its own whose words of the object are its fields (Kind::new_field), and the object is
// finished by the action's own last steps (object::end_block_spec).
//
// Binding the spec to each new object rewrites its words, which lets go of any form noted for
// it, so the forms of specs are kept here instead, each with the cells it was made from: a form
// is taken again only when the spec and every block it runs as code hold those cells still (the
// words bound to the object being made compared as such, whatever object it is).
#include <array>
#include <memory>
#include <vector>

#include "core/series.hpp"
#include "core/stack.hpp"
#include "eval/pure_steps.hpp"
#include "values/objects/object.hpp"
#include "values/objects/object_entries.hpp"
#include "values/registry.hpp"
#include "values/series/block.hpp"
#include "values/words/word.hpp"

namespace vyn::interp::pure {
namespace {

// The most cells of code a spec's form is kept for, and the specs kept.
constexpr size_t most_cells = 1024;
constexpr size_t most_specs = 64;

// A word bound to the object being made, as a spec's form sees it: any such object.
constexpr uint32_t building_mark = 0xFFFFFFFFu;

struct SpecForm {
  NodeId spec = 0;
  int32_t head = 0;
  bool impure = false;  // no form could be made from these cells: made again after `wait` more
  uint32_t wait = 0;    //   meetings (a callee's argument list may be made since), `retry` the next
  uint32_t retry = 0;
  std::vector<NodeId> blocks;  // the spec, then the blocks its form runs as code
  std::vector<Cell> cells;     // their cells, each block's in turn
  std::unique_ptr<Form> form;
};
std::array<SpecForm, most_specs> specs;

// A cell of code as a spec's form depends on it.
inline Cell as_seen(Cell c, NodeId object) {
  if (in(word_types, c.type()) && word::context(c) == object) word::set_context(c, building_mark);
  return c;
}

// Whether block holds what the form was made from, from `at` in its cells on; at moves past them.
bool holds(const SpecForm& s, const Cell& block, NodeId object, size_t& at) {
  int32_t length = block::length_total(block);
  if (at + static_cast<size_t>(length) + 1 > s.cells.size() || s.cells[at].int_value() != length) return false;
  ++at;
  const Cell* c = block::cells(block);
  for (int32_t i = 0; i < length; ++i, ++at) {
    if (!same_cell(as_seen(c[i], object), s.cells[at])) return false;
  }
  return true;
}

// Whether the kept form is the spec's: its blocks are the spec, then blocks whose cells each sit
// in one compared before (so every node compared is one the spec reaches now).
bool still_holds(const SpecForm& s, const Cell& spec, NodeId object) {
  if ((!s.form && !s.impure) || s.spec != series_node(spec) || s.head != series_head(spec)) return false;
  size_t at = 0;
  for (NodeId b : s.blocks) {
    Cell block = make_series(Type::block, b);
    if (!holds(s, block, object, at)) return false;
  }
  return at == s.cells.size();
}

// Whether node is a block among the cells kept before `upto`.
bool reached(const SpecForm& s, NodeId node, size_t upto) {
  for (size_t i = 0; i < upto; ++i)
    if (block::is_any_block(s.cells[i].type()) && series_node(s.cells[i]) == node) return true;
  return false;
}

// Whether a word is bound to an object whose spec runs around this one: a form read it from that
// object, which the next call's is not.
bool enclosing(const Cell& c);
bool reads_enclosing(const Cell& block, int32_t& cells);

// The cells of the spec and of the blocks its form runs as code noted (the spec's, then blocks
// each reached from the cells noted before it); false for more than a form is kept for, or a word
// of an object being made around it.
bool noted(SpecForm& s, NodeId object) {
  s.cells.clear();
  for (NodeId b : s.blocks) {
    if (b != s.spec && !reached(s, b, s.cells.size())) return false;
    Cell block = make_series(Type::block, b);
    int32_t length = block::length_total(block);
    if (s.cells.size() + static_cast<size_t>(length) > most_cells) return false;
    s.cells.push_back(make_integer(length));
    for (int32_t i = 0; i < length; ++i) {
      const Cell& c = block::cells(block)[i];
      if (enclosing(c)) return false;
      s.cells.push_back(as_seen(c, object));
    }
  }
  return true;
}

// The form made for the spec, noted with the cells it was made from; false when no form can be
// kept for it (noted as such for these cells when they are all noted).
bool made_for(SpecForm& s, const Cell& spec, NodeId object) {
  s.form.reset();
  s.impure = false;
  s.spec = series_node(spec);
  s.head = series_head(spec);
  std::vector<NodeId> blocks;
  std::unique_ptr<Form> form = compile_spec(spec, object, blocks);
  s.blocks.assign(1, s.spec);
  if (form->pure) s.blocks.insert(s.blocks.end(), blocks.begin(), blocks.end());
  if (!noted(s, object)) {
    s.cells.clear();
    return false;
  }
  if (!form->pure) {
    s.impure = true;
    s.retry = s.retry ? std::min<uint32_t>(s.retry * 2, 1024) : 16;
    s.wait = s.retry;
    return false;
  }
  s.retry = 0;
  s.form = std::move(form);
  return true;
}

// The specs whose forms run, innermost last: their forms stay as they are meanwhile.
struct Building {
  SpecForm* kept;
  Cell spec;
  NodeId object;
};
std::vector<Building> building;

bool in_use(const SpecForm& s) {
  for (const Building& b : building)
    if (b.kept == &s) return true;
  return false;
}

// The spec's form, bound now to the object whose context is `object`: nullptr when none is made,
// or the spec's place is a running form's.
SpecForm* spec_form(const Cell& spec, NodeId object) {
  SpecForm& s = specs[(series_node(spec) * 2654435761u) >> 26];
  if (still_holds(s, spec, object)) {
    if (!s.impure) return &s;
    if (--s.wait > 0) return nullptr;
  }
  if (in_use(s)) return nullptr;
  int32_t cells = 0;
  if (!building.empty() && reads_enclosing(spec, cells)) return nullptr;
  return made_for(s, spec, object) ? &s : nullptr;
}

bool enclosing(const Cell& c) {
  if (!in(word_types, c.type())) return false;
  for (const Building& b : building)
    if (word::context(c) == b.object) return true;
  return false;
}

// Whether a block holds, at any depth, a word of an object being made around the spec (or more
// cells than a form is kept for): no form is made for it.
bool reads_enclosing(const Cell& block, int32_t& cells) {
  int32_t length = block::length_total(block);
  for (int32_t i = 0; i < length; ++i) {
    const Cell& c = block::cells(block)[i];
    if (static_cast<size_t>(++cells) > most_cells || enclosing(c)) return true;
    if ((c.is(Type::block) || c.is(Type::paren)) && reads_enclosing(c, cells)) return true;
  }
  return false;
}

// Whether the specs running around an object made in one of them are still bound as their forms
// were made: an object made from one of them binds it to itself, and the interpreter reads the
// words after it as that object's.
bool outer_specs_hold() {
  for (const Building& b : building)
    if (!still_holds(*b.kept, b.spec, b.object)) return false;
  return true;
}

// A spec's form running, from the call to its end.
class Runs {
 public:
  Runs(SpecForm* kept, const Cell& spec, NodeId object) { building.push_back({kept, spec, object}); }
  ~Runs() { building.pop_back(); }
  Runs(const Runs&) = delete;
  Runs& operator=(const Runs&) = delete;
};

// make's word still holds the action make dispatching an object! to the object's own make.
bool check_make(const Node& n) {
  const Cell* v = resolved_value(n.cell);
  if (!v || !v->is(Type::action) || native::index(*v) != static_cast<int>(Action::make)) return false;
  if (registry::raw_entry(Type::object, Action::make) !=
      reinterpret_cast<registry::ActionFn>(&object::make))
    return false;
  if (seen_again(n, *v)) return true;
  return saw(n, *v);
}

// The object made and bound under the guard, then its spec run with the room make's frame, its
// cells and the spec's block frame leave, then the object finished.
Step made_object(Run& r, const Cell& spec, Cell& out) {
  Cell* top = stack::top();
  Cell* result = nullptr;
  if (!r.first_class) r.first_class = object::last_class_id() + 1;
  if (!under_guard([&] { result = object::begin_block_spec(spec); })) {
    stack::set_top(top);
    return Step::given_up;
  }
  NodeId object = object::context(*result);
  SpecForm* kept = spec_form(spec, object);
  if (!kept) {
    stack::set_top(top);
    return Step::given_up;
  }
  NodeId was = r.building;
  r.building = object;
  Cell value;
  Step s;
  {
    Runs runs(kept, spec, object);
    s = form_value(*kept->form, r, 2, 6, value);
  }
  r.building = was;
  if (s == Step::returned) out = value;
  if (s == Step::normal && !outer_specs_hold()) s = Step::given_up;
  if (s == Step::normal && !under_guard([&] { object::end_block_spec(result); })) s = Step::given_up;
  if (s == Step::normal) out = *result;
  stack::set_top(top);
  return s;
}

}  // namespace

void forget_spec_forms() {
  building.clear();
  for (SpecForm& s : specs) {
    s.form.reset();
    s.spec = 0;
    s.impure = false;
    s.retry = 0;
    s.blocks.clear();
    s.cells.clear();
  }
}

Step make_object(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_make(n)) return Step::given_up;
  Cell type;
  Step s = step_into(*n.kid[0], r, type, out);
  if (s != Step::normal) return s;
  if (!type.is(Type::datatype) || datatype_of(type) != Type::object) return Step::given_up;
  Cell spec;
  if ((s = step_into(*n.kid[1], r, spec, out)) != Step::normal) return s;
  if (!spec.is(Type::block)) return Step::given_up;
  return made_object(r, spec, out);
}

// A field of the object being made: a plain value (a function there would be called), or the
// run gives up (unset: the interpreter raises).
Step new_field(const Node& n, Run& r, Cell& out) {
  const Cell& v = context::values(r.building)[n.index];
  if (!in(plain_types, v.type())) return Step::given_up;
  out = v;
  return Step::normal;
}

// Such a field set, in place: nothing but the spec's form sees the object until it is made, and a
// run given up leaves it to nothing. The field's word is marked set, as a set-word marks it.
Step set_new_field(const Node& n, Run& r, Cell& out) {
  Step s = step(*n.kid[0], r, out);
  if (s != Step::normal) return s;
  if (out.is(Type::unset)) return Step::given_up;
  context::values(r.building)[n.index] = out;
  context::word_at(r.building, n.index)->header |= Cell::flag_word_set;
  return Step::normal;
}

}  // namespace vyn::interp::pure
