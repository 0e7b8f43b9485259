// eval/pure_form.cpp: making the compiled form of a pure function's body, and keeping it in the
// code notes of its blocks.
#include "eval/pure_form.hpp"
#include "eval/pure_call.hpp"

#include <memory>
#include <unordered_map>

#include "core/series.hpp"
#include "eval/fast_ops.hpp"
#include "eval/interp_steps.hpp"
#include "eval/pure_shared.hpp"
#include "values/callables/arg_list.hpp"
#include "values/callables/function.hpp"
#include "values/objects/context.hpp"
#include "values/objects/object.hpp"
#include "values/series/block.hpp"
#include "values/words/word.hpp"

namespace vyn::interp::pure {
namespace {

// The forms, by the note that names them: the slot (from 1) in the low bits, the slot's
// generation above them. A note left on a block after its form went (its form made from blocks
// of which another was written) names nothing: a slot whose generations are used up is never
// taken again, so no note is ever given twice. A note cannot name its block by node or address,
// which a collection may change.
constexpr uint32_t slot_bits = 16;
constexpr uint32_t slot_mask = (1u << slot_bits) - 1;
constexpr uint32_t generation_mask = (1u << (32 - slot_bits)) - 1;
struct Slot {
  std::unique_ptr<Form> form;
  uint32_t generation = 0;
};
std::vector<Slot> slots;
std::vector<uint32_t> free_slots;

Slot* slot_of(uint32_t note) {
  uint32_t i = note & slot_mask;
  if (i == 0 || i > slots.size()) return nullptr;
  Slot& s = slots[i - 1];
  return s.form && s.generation == note >> slot_bits ? &s : nullptr;
}

// A slot whose form went: its notes name nothing from now on.
void next_generation(Slot* s) {
  if (++s->generation <= generation_mask) free_slots.push_back(static_cast<uint32_t>(s - slots.data()));
}

// The drop hook: a block the form was made from is written, or died.
void drop(uint32_t note) {
  Slot* s = slot_of(note);
  if (!s) return;
  for (const auto& pass : s->form->loop_forms) Loop::form_taken(pass.second.get());
  s->form.reset();
  next_generation(s);
}

uint32_t keep(std::unique_ptr<Form> form) {
  uint32_t i;
  if (!free_slots.empty()) {
    i = free_slots.back();
    free_slots.pop_back();
  } else {
    if (slots.size() + 2 >= slot_mask) return 0;  // the last two slots' first notes mean more
    i = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  }
  slots[i].form = std::move(form);
  return (slots[i].generation << slot_bits) | (i + 1);
}

// The note of a function's body called once: its form is made at the second call, so that the
// many functions called once (start-up's) make none. It names no form.
constexpr uint32_t called_once = slot_mask;
// The note of a block whose form would be impure for good: no form is kept for it.
constexpr uint32_t impure = off_road_note;
static_assert(impure == slot_mask - 1);

constexpr int most_depth = 48;      // nesting of expressions, parens and blocks
constexpr size_t most_nodes = 2048;

// Makes the nodes from the body's cells, as the interpreter's steps would take them, with the
// words' values of now; false at the first thing outside the pure road.
class Compiler {
 public:
  explicit Compiler(Form& form) : f_(form) {}
  std::vector<NodeId> blocks;  // the buffers of the blocks and parens in the body

  // For a form made to be shared: each block's place among the body's (shared::code_blocks);
  // false when one block is in the body twice (each copy may have two).
  bool place_blocks(const Cell& body) {
    std::vector<Cell> all = shared::code_blocks(body);
    for (size_t i = 0; i < all.size(); ++i)
      if (!places_.emplace(series_node(all[i]), static_cast<int32_t>(i)).second) return false;
    return true;
  }

  // A node that gives the run up when reached, in place of code the road cannot take or that
  // calls a function before its first call (Kind::unmade).
  Node give_up_node() {
    Node n{Kind::unmade};
    if (unmade_) n.cell = unmade_word_; else n.fixed = 1;
    unmade_ = false;
    return n;
  }

  // A block's expressions. In turn (any's and all's): from the first the road cannot take, a node
  // that gives the run up when reached, as a branch's block is; nothing after it runs before it.
  bool sequence(const Cell& block, int32_t& first, uint16_t& count, bool in_turn = false) {
    if (++depth_ > most_depth) return false;
    int depth = depth_;
    int32_t end = block::length_total(block);
    int32_t position = series_head(block) < 0 ? 0 : series_head(block);
    std::vector<int32_t> list;
    while (position < end) {
      int32_t node;
      if (!expression(block, position, end, node)) {
        if (!in_turn) return false;
        depth_ = depth;
        list.push_back(add(give_up_node()));
        break;
      }
      list.push_back(node);
    }
    if (list.size() > UINT16_MAX) return false;
    first = children(list);
    count = static_cast<uint16_t>(list.size());
    --depth_;
    return true;
  }

 private:
  Form& f_;
  std::unordered_map<NodeId, int32_t> places_;
  int depth_ = 0;
  int loops_ = 0;  // the loops whose bodies are being made: break and continue end their passes
  bool unmade_ = false;  // the value being made failed at a callable whose list is not made yet
  Cell unmade_word_ = make_none();  //   and the word that holds it, when a word does

  int32_t add(const Node& n) {
    f_.nodes.push_back(n);
    return static_cast<int32_t>(f_.nodes.size() - 1);
  }
  int32_t children(const std::vector<int32_t>& list) {
    auto first = static_cast<int32_t>(f_.kids.size());
    f_.kids.insert(f_.kids.end(), list.begin(), list.end());
    return first;
  }

  static bool resolve(Cell& w) { return resolve_word(w); }
  // The value now of a word of a context that is not a function's; nullptr when unbound.
  static const Cell* value_of(Cell& w) { return resolve(w) ? resolved_value(w) : nullptr; }
  // The word's context is another function's: its values are in that function's running frame.
  // A loop's block reads them as the interpreter does, from the running frame.
  bool foreign(const Cell& w) const {
    NodeId ctx = word::context(w);
    return f_.function && ctx != f_.context && context::kind_of(ctx) == context::Kind::function;
  }
  bool own(const Cell& w) const { return f_.function && word::context(w) == f_.context; }
  // A word of the object a form shared by copies belongs to (Form::owner): read or set as a
  // field of the run's owner, never anything else, since each copy's object may hold another value.
  bool member(const Cell& w) const { return f_.owner && word::context(w) == f_.owner; }
  // Such a word as a node, read or set (the set's value expression made by the caller).
  // In an object's spec (Form::building) they are the fields of the object being made.
  int32_t member_node(const Cell& w, Kind kind) {
    if (f_.building) kind = kind == Kind::member ? Kind::new_field : Kind::set_new_field;
    Node n{kind};
    n.index = word::index(w);
    return add(n);
  }
  // A word of a function's context in a block reduce runs.
  bool outer(const Cell& w) const {
    return f_.reduced && context::kind_of(word::context(w)) == context::Kind::function;
  }

  // The expression at position: a value, then the operators after it.
  bool expression(const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    if (f_.nodes.size() > most_nodes || ++depth_ > most_depth) return false;
    if (!single(code, position, end, out)) return false;
    while (position < end) {
      Cell& w = block::cells_for_cache(code)[position];
      if (!w.is(Type::word) || foreign(w)) break;
      if (own(w) || member(w)) break;  // an argument, a local or a field read as a value: a new expression
      const Cell* v = value_of(w);
      if (!v || !v->is(Type::op)) break;
      Kind kind = Kind::infix;
      if (fast_kind(*v) == Fast::none) {
        // an operator made from a native or action that only reads its arguments: called
        Cell callee = op::callee(*v);
        if (!(callee.is(Type::native) || callee.is(Type::action)) || (effects_of(callee) & ~effect::through_arguments))
          return false;
        kind = Kind::infix_native;
      }
      Node n{kind};
      n.cell = w;
      ++position;
      int32_t right;
      if (position >= end || !single(code, position, end, right)) return false;
      n.first = children({out, right});
      out = add(n);
    }
    --depth_;
    return true;
  }

  bool single(const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    unmade_ = false;
    unmade_word_ = make_none();
    Cell& c = block::cells_for_cache(code)[position++];
    if (in(literal_types, c.type())) {
      if (f_.sharing && !in(immediate_types, c.type()) && !c.is(Type::block) && !c.is(Type::paren)) {
        // each copy's own string (or file, binary...): found in its body at the same place
        auto place = places_.find(series_node(code));
        if (place == places_.end()) return false;
        Node n{Kind::copied};
        n.index = static_cast<int32_t>(f_.copied_at.size());
        f_.copied_at.emplace_back(place->second, position - 1);
        out = add(n);
        return true;
      }
      Node n{Kind::constant};
      n.cell = c;
      if (c.is(Type::block) || c.is(Type::paren)) f_.pushes = true;
      out = add(n);
      return true;
    }
    switch (c.type()) {
      case Type::lit_word: {
        // the word itself, as the interpreter makes it: a plain word's header, the binding kept
        if (member(c)) return false;
        Node n{Kind::constant};
        n.cell = c;
        n.cell.header = static_cast<uint32_t>(Type::word);
        out = add(n);
        return true;
      }
      case Type::paren: {
        Node n{Kind::paren};
        blocks.push_back(series_node(c));
        if (!sequence(c, n.first, n.count)) return false;
        out = add(n);
        return true;
      }
      case Type::set_word: {
        Node n;
        int32_t value;
        if (position >= end || !setter(c, n) || !expression(code, position, end, value)) return false;
        n.first = children({value});
        out = add(n);
        return true;
      }
      case Type::word: {
        bool made = word(c, code, position, end, out);
        if (!made && unmade_ && unmade_word_.is(Type::none_)) unmade_word_ = c;
        return made;
      }
      case Type::get_word: return get_word(c, out);
      case Type::path: return path(c, code, position, end, out);
      case Type::set_path: return set_path(c, code, position, end, out);
      default: return false;
    }
  }

  // The node a set-word of w makes, but for its value's expression.
  bool setter(Cell& w, Node& n) {
    if (!word::context(w) || foreign(w) || !resolve(w)) return false;
    n = Node{Kind::set_local};
    if (member(w)) {
      n.kind = f_.building ? Kind::set_new_field : Kind::set_member;
      n.index = word::index(w);
    } else if (outer(w)) {
      n.kind = Kind::set_outer;
      n.cell = w;
    } else if (own(w)) {
      if (word::index(w) >= f_.slots) return false;
      n.index = word::index(w);
    } else {
      n.kind = Kind::set_global;
      n.index = context::kind_of(word::context(w)) == context::Kind::object;
      n.cell = w;
    }
    return true;
  }

  // A get-word reads what its word holds without calling it: for the plain values a run holds (a
  // local's always are), as the word itself reads.
  bool get_word(Cell& w, int32_t& out) {
    if (!word::context(w) || foreign(w) || !resolve(w)) return false;
    if (member(w)) {
      // the fields of an object being made hold nothing yet: its spec sets them
      const Cell* v = resolved_value(w);
      if (!f_.building && (!v || !in(plain_types, v->type()))) return false;
      out = member_node(w, Kind::member);
      return true;
    }
    Node n{Kind::local};
    if (outer(w)) {
      n.kind = Kind::outer;
      n.cell = w;
    } else if (own(w)) {
      if (word::index(w) >= f_.slots) return false;
      n.index = word::index(w);
    } else {
      // a function read as a value (handed to a native: a sort's comparator, say)
      const Cell* v = resolved_value(w);
      if (!v || !(in(plain_types, v->type()) || v->is(Type::function))) return false;
      n.kind = Kind::global;
      n.cell = w;
      n.fixed = v->is(Type::function);
    }
    out = add(n);
    return true;
  }

  bool word(Cell& w, const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    if (!word::context(w) || foreign(w) || !resolve(w)) return false;
    if (outer(w)) {
      // read where the run finds it: a value a word stands for, never a callee
      Node n{Kind::outer};
      n.cell = w;
      out = add(n);
      return true;
    }
    if (own(w)) {
      if (word::index(w) >= f_.slots) return false;
      Node n{Kind::local};
      n.index = word::index(w);
      out = add(n);
      return true;
    }
    const Cell* v = resolved_value(w);
    if (!v) return false;
    if (member(w)) {
      if (f_.building || in(plain_types, v->type())) {
        out = member_node(w, Kind::member);
        return true;
      }
      // a sibling method: the function the call's object holds there, called
      int32_t n = v->is(Type::function) ? arity(*v) : -1;
      if (n < 0 || n > most_arguments || !with_arguments(Kind::member_call, w, n, code, position, end, out))
        return false;
      f_.nodes[out].index = word::index(w);
      return true;
    }
    if (in(plain_types, v->type())) {
      Node n{Kind::global};
      n.cell = w;
      out = add(n);
      return true;
    }
    if (v->is(Type::function)) return call(w, *v, code, position, end, out);
    if (v->is(Type::native)) {
      if (native::index(*v) == static_cast<int>(natives::Native::return_)) return return_(w, *v, code, position, end, out);
      if (int index = native::index(*v); loops_ > 0 && (index == static_cast<int>(natives::Native::break_) ||
                                                        index == static_cast<int>(natives::Native::continue_))) {
        if (arity(*v) != 0) return false;
        Node n{Kind::exit_loop};
        n.cell = w;
        n.index = index;
        out = add(n);
        return true;
      }
      if (branches_of(*v) != Branches::none) return branch(w, *v, code, position, end, out);
      if (int32_t made = exits(w, *v, code, position, end, out); made >= 0) return made == 1;
    }
    if (callable_fast_kind(*v) != Fast::none) return prefix_op(w, *v, code, position, end, out);
    if (v->is(Type::native) || v->is(Type::action) || v->is(Type::routine)) {
      int index = v->is(Type::native) ? native::index(*v) : 0;
      if (index == static_cast<int>(natives::Native::any_) || index == static_cast<int>(natives::Native::all_) ||
          index == static_cast<int>(natives::Native::case_))
        return block_native(w, index, code, position, end, out);
      if (index == static_cast<int>(natives::Native::switch_)) return switch_(w, *v, code, position, end, out);
      if (index == static_cast<int>(natives::Native::loop_) || index == static_cast<int>(natives::Native::repeat_) ||
          index == static_cast<int>(natives::Native::foreach_) || index == static_cast<int>(natives::Native::remove_each))
        return loop(w, *v, index, code, position, end, out);
      if (index == static_cast<int>(natives::Native::while_)) return while_loop(w, *v, code, position, end, out);
      if (index == static_cast<int>(natives::Native::until) || index == static_cast<int>(natives::Native::forever_))
        return until_loop(w, *v, index, code, position, end, out);
      if (index == static_cast<int>(natives::Native::forall_)) return forall_loop(w, *v, code, position, end, out);
      if (index == static_cast<int>(natives::Native::reduce)) {
        if (arity(*v) != 1 || !with_arguments(Kind::reduce, w, 1, code, position, end, out)) return false;
        f_.nodes[out].index = index;
        return true;
      }
      if (index == static_cast<int>(natives::Native::compose)) return compose(w, *v, 0, code, position, end, out);
      if (index == static_cast<int>(natives::Native::set_) || index == static_cast<int>(natives::Native::get_))
        return word_access(w, *v, index, code, position, end, out);
      if (v->is(Type::action) && native::index(*v) == static_cast<int>(Action::make) && arity(*v) == 2 &&
          makes_object(code, position, end))
        return with_arguments(Kind::make_object, w, 2, code, position, end, out);
      effect::Flags flags = effects_of(*v);
      if (!effect::beyond_arguments(flags) || (flags & effect::appends))
        return native_call(w, *v, code, position, end, out);
    }
    return false;
  }

  // set or get of a lit-word (`set 'x v`, `set/any 'x v`, `get/any 'x`): the word's setter, as
  // for a set-word of it, or its reader, as for a get-word, under a node that checks the native.
  bool word_access(const Cell& w, const Cell& native, int index, const Cell& code, int32_t& position, int32_t end,
                   int32_t& out) {
    bool set = index == static_cast<int>(natives::Native::set_);
    if (arity(native) != (set ? 2 : 1) || position >= end) return false;
    Cell& target = block::cells_for_cache(code)[position++];
    if (!target.is(Type::lit_word) || operator_follows(code, position, end)) return false;
    int32_t access;
    if (set) {
      Node n;
      int32_t value;
      if (position >= end || !setter(target, n) || !expression(code, position, end, value)) return false;
      n.first = children({value});
      access = add(n);
    } else if (!get_word(target, access)) {
      return false;
    }
    out = native_node(Kind::word_access, w, {access});
    f_.nodes[out].index = index;
    return true;
  }

  // catch/name of a literal block and a name's expression, and throw/name of a value and a name:
  // the plain nodes, marked, with the name's expression last. `named` checks the path names only
  // the one refinement, taking one argument after the native's `leading` ones.
  bool named(const Cell& native, const Cell& p, int name, int32_t leading = 1) {
    NativeRefinements refs;
    return arity(native) == leading && native_refinements(native, p, refs) && refs.used == 1 &&
           refs.count == leading + 1 && refs.places[0] == name;
  }
  bool named_catch(const Cell& p, const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    if (position >= end) return false;
    const Cell& b = block::cells(code)[position++];
    std::vector<int32_t> list;
    if (!b.is(Type::block) || !literal_block(b, list) || !arguments(1, code, position, end, list)) return false;
    out = native_node(Kind::catch_, block::cells(p)[0], list);
    f_.nodes[out].index = static_cast<int>(natives::Native::catch_);
    return true;
  }
  bool named_throw(const Cell& p, const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    if (!with_arguments(Kind::throw_, block::cells(p)[0], 2, code, position, end, out))
      return false;
    f_.nodes[out].index = static_cast<int>(natives::Native::throw_);
    return true;
  }

  // break/return in a loop's body: break's node, with the value's expression.
  bool break_return(const Cell& w, const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    if (!with_arguments(Kind::exit_loop, w, 1, code, position, end, out)) return false;
    f_.nodes[out].index = static_cast<int>(natives::Native::break_);
    return true;
  }

  // try/all of a literal block with no operator after it: try's node, marked.
  bool try_all(const Cell& w, const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    if (position >= end) return false;
    const Cell& b = block::cells(code)[position++];
    std::vector<int32_t> list;
    if (!b.is(Type::block) || !literal_block(b, list) || operator_follows(code, position, end)) return false;
    out = native_node(Kind::try_, w, list);
    f_.nodes[out].index = static_cast<int>(natives::Native::try_);
    f_.nodes[out].fixed = 1;
    return true;
  }

  // compose of a block, from its word or a path naming /deep or /only (with `flags` for them).
  bool compose(const Cell& w, const Cell& native, uint8_t flags, const Cell& code, int32_t& position, int32_t end,
               int32_t& out) {
    int32_t count = flags & compose_into ? 2 : 1;
    if (arity(native) != 1 || !with_arguments(Kind::compose, w, count, code, position, end, out)) return false;
    f_.nodes[out].index = static_cast<int>(natives::Native::compose);
    f_.nodes[out].fixed = flags;
    return true;
  }
  bool compose_path(const Cell& p, const Cell& native, const Cell& code, int32_t& position, int32_t end,
                    int32_t& out) {
    using Ref = natives::Refs<natives::Native::compose>;
    NativeRefinements refs;
    if (!native_refinements(native, p, refs) || refs.fixed != 1) return false;
    uint8_t flags = 0;
    for (int32_t k = 0; k < refs.used; ++k) {
      int place = refs.places[k];
      uint8_t flag = place == Ref::deep ? compose_deep : place == Ref::only ? compose_only : place == Ref::into ? compose_into : 0;
      if (!flag) return false;
      flags |= flag;
    }
    return compose(p, native, flags, code, position, end, out);
  }

  // A native or action called through a path with the refinements it names, whose row says it
  // does nothing but read its arguments, or what they make harmless (`appends` is for calls with
  // every refinement off).
  bool native_path(const Cell& p, const Cell& callable, const Cell& code, int32_t& position, int32_t end,
                   int32_t& out) {
    if (arity(callable) < 0) return false;
    NativeRefinements refs;
    if (!native_refinements(callable, p, refs) || effect::beyond_arguments(effects_of(callable) & ~effect::appends))
      return false;
    if (!with_arguments(Kind::native_path, p, refs.count, code, position, end, out)) return false;
    Node& n = f_.nodes[out];
    n.fixed = static_cast<uint8_t>(refs.fixed);
    n.refinements = static_cast<uint8_t>(refs.used);
    for (int32_t k = 0; k < refs.used; ++k) {
      n.refinement_slots[k] = refs.places[k];
      n.refinement_counts[k] = refs.counts[k];
    }
    return true;
  }

  // A native, action or routine that only reads its arguments, called with every refinement off.
  // A make from a literal block (an object's spec, say) would give every run up there.
  bool native_call(const Cell& w, const Cell& callable, const Cell& code, int32_t& position, int32_t end,
                   int32_t& out) {
    int32_t n = arity(callable);
    if (n < 0 || n > most_arguments || !with_arguments(Kind::native_call, w, n, code, position, end, out)) return false;
    const Node& node = f_.nodes[out];
    if (!(effects_of(callable) & effect::makes) || n < 2) return true;
    const Node& spec = f_.nodes[f_.kids[node.first + 1]];
    return !(spec.kind == Kind::constant && spec.cell.is(Type::block));
  }

  // Whether make's datatype, at position, is a word of another context holding object! (make of
  // an object from a spec).
  bool makes_object(const Cell& code, int32_t position, int32_t end) {
    if (position >= end) return false;
    Cell& w = block::cells_for_cache(code)[position];
    if (!w.is(Type::word) || own(w) || foreign(w) || outer(w) || member(w)) return false;
    const Cell* v = value_of(w);
    return v && v->is(Type::datatype) && datatype_of(*v) == Type::object;
  }

  // Whether an operator follows at position: it would take the value before as its left operand.
  bool operator_follows(const Cell& code, int32_t position, int32_t end) {
    if (position >= end) return false;
    Cell& next = block::cells_for_cache(code)[position];
    const Cell* v = next.is(Type::word) && !own(next) && !foreign(next) && !member(next) ? value_of(next) : nullptr;
    return v && v->is(Type::op);
  }

  // any, all or case on a literal block with no operator after it: the block's expressions; case's
  // are conditions, each followed by a literal block.
  bool block_native(const Cell& w, int index, const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    if (arity(*resolved_value(w)) != 1 || position >= end) return false;
    const Cell& b = block::cells(code)[position++];
    if (!b.is(Type::block) || operator_follows(code, position, end)) return false;
    blocks.push_back(series_node(b));
    bool is_case = index == static_cast<int>(natives::Native::case_);
    Node n{is_case ? Kind::case_ : Kind::any_all};
    n.cell = w;
    n.index = index;
    if (!(is_case ? cases(b, n.first, n.count) : sequence(b, n.first, n.count, true))) return false;
    out = add(n);
    return true;
  }

  // A literal block's expressions as a node, appended to list; its note taken by the form.
  bool literal_block(const Cell& b, std::vector<int32_t>& list) {
    Node n{Kind::block};
    blocks.push_back(series_node(b));
    if (!sequence(b, n.first, n.count)) return false;
    list.push_back(add(n));
    return true;
  }
  // A node of the kind for the native's word over the children in list.
  int32_t native_node(Kind kind, const Cell& w, const std::vector<int32_t>& list) {
    Node n{kind};
    n.cell = w;
    n.first = children(list);
    n.count = static_cast<uint16_t>(list.size());
    return add(n);
  }

  // loop, repeat and foreach (one word) on a literal body block with no operator after it: the
  // count's (or series') expression, the body, and for repeat and foreach the word set before each
  // pass, made as a set-word of it set to the pass's value (Kind::pass_value).
  bool loop(const Cell& w, const Cell& native, int index, const Cell& code, int32_t& position, int32_t end,
            int32_t& out) {
    bool counted = index == static_cast<int>(natives::Native::loop_);
    if (!leading_entries(native, counted ? 2 : 3) || position >= end) return false;
    std::vector<Node> sets;
    bool several = false;  // foreach's words in a block
    if (!counted) {
      Cell& word = block::cells_for_cache(code)[position++];
      several = word.is(Type::block) && (index == static_cast<int>(natives::Native::foreach_) ||
                                         index == static_cast<int>(natives::Native::remove_each));
      if (!several && !word.is(Type::word)) return false;
      if (!words_set(several ? word : code, several ? -1 : position - 1, sets)) return false;
    }
    std::vector<int32_t> list;
    if (!arguments(1, code, position, end, list) || position >= end) return false;
    const Cell& body = block::cells(code)[position++];
    if (!body.is(Type::block) || operator_follows(code, position, end)) return false;
    ++loops_;
    bool made = literal_block(body, list);
    --loops_;
    if (!made) return false;
    for (Node& set : sets) {
      set.first = children({add(Node{Kind::pass_value})});
      list.push_back(add(set));
    }
    f_.holds_loops = true;
    Kind kind = index == static_cast<int>(natives::Native::foreach_)       ? Kind::foreach_
                : index == static_cast<int>(natives::Native::remove_each) ? Kind::remove_each
                                                                          : Kind::repeat_;
    out = native_node(kind, w, list);
    f_.nodes[out].index = index;
    f_.nodes[out].fixed = several ? 1 : 0;
    return true;
  }

  // The setters of a loop's word (the cell at `at` in code), or with `at` -1 of each word of the
  // block `code` (foreach's words: plain words, one at least).
  bool words_set(const Cell& code, int32_t at, std::vector<Node>& sets) {
    int32_t from = at >= 0 ? at : (series_head(code) < 0 ? 0 : series_head(code));
    int32_t to = at >= 0 ? at + 1 : block::length_total(code);
    if (from >= to || to - from > most_loop_words) return false;
    for (int32_t i = from; i < to; ++i) {
      Cell& word = block::cells_for_cache(code)[i];
      Node set;
      if (!word.is(Type::word) || !setter(word, set)) return false;
      sets.push_back(set);
    }
    return true;
  }

  // while on two literal blocks with no operator after them: its condition, then its body.
  bool while_loop(const Cell& w, const Cell& native, const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    if (arity(native) != 2) return false;
    std::vector<int32_t> list;
    for (int32_t k = 0; k < 2; ++k) {
      if (position >= end) return false;
      const Cell& b = block::cells(code)[position++];
      // a break or continue in the condition is no exit of a loop around: the native raises
      int saved = loops_;
      loops_ = k == 0 ? 0 : loops_ + 1;
      bool made = b.is(Type::block) && literal_block(b, list);
      loops_ = saved;
      if (!made) return false;
    }
    if (operator_follows(code, position, end)) return false;
    f_.holds_loops = true;
    out = native_node(Kind::while_, w, list);
    return true;
  }

  // forall on a word of the function's own or of another context holding a series, and a literal
  // block with no operator after it: the word's value, the body, then the word's setter.
  bool forall_loop(const Cell& w, const Cell& native, const Cell& code, int32_t& position, int32_t end,
                   int32_t& out) {
    if (!leading_entries(native, 2) || position + 1 >= end) return false;
    Cell& word = block::cells_for_cache(code)[position++];
    if (!word.is(Type::word) || !word::context(word) || foreign(word) || outer(word) || member(word) || !resolve(word))
      return false;
    Node read{own(word) ? Kind::local : Kind::global};
    if (own(word)) {
      if (word::index(word) >= f_.slots) return false;
      read.index = word::index(word);
    } else {
      const Cell* v = resolved_value(word);
      if (!v || !in(plain_types, v->type())) return false;
      read.cell = word;
    }
    Node set;
    if (!setter(word, set)) return false;
    std::vector<int32_t> list{add(read)};
    const Cell& body = block::cells(code)[position++];
    ++loops_;
    bool made = body.is(Type::block) && literal_block(body, list);
    --loops_;
    if (!made || operator_follows(code, position, end)) return false;
    set.first = children({add(Node{Kind::pass_value})});
    list.push_back(add(set));
    f_.holds_loops = true;
    out = native_node(Kind::forall_, w, list);
    return true;
  }

  // until or forever on a literal block with no operator after it: its body, whose value is
  // until's condition.
  bool until_loop(const Cell& w, const Cell& native, int index, const Cell& code, int32_t& position, int32_t end,
                  int32_t& out) {
    if (arity(native) != 1 || position >= end) return false;
    std::vector<int32_t> list;
    const Cell& b = block::cells(code)[position++];
    ++loops_;
    bool made = b.is(Type::block) && literal_block(b, list);
    --loops_;
    if (!made || operator_follows(code, position, end)) return false;
    f_.holds_loops = true;
    out = native_node(Kind::until_, w, list);
    f_.nodes[out].fixed = index == static_cast<int>(natives::Native::forever_) ? 1 : 0;
    return true;
  }

  // exit, and try, catch and throw with no refinement (try and catch of a literal block with no
  // operator after it): 1 when made, 0 when the native cannot be made so, -1 for another native.
  int32_t exits(const Cell& w, const Cell& native, const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    int index = native::index(native);
    if (index == static_cast<int>(natives::Native::exit_)) {
      if (arity(native) != 0) return 0;
      Node n{Kind::exit_loop};
      n.cell = w;
      n.index = index;
      out = add(n);
      return 1;
    }
    if (index == static_cast<int>(natives::Native::throw_)) {
      if (arity(native) != 1 || !with_arguments(Kind::throw_, w, 1, code, position, end, out)) return 0;
      f_.nodes[out].index = index;
      return 1;
    }
    // do of a literal block runs it as try's node does (an error in it gives the run up either way)
    bool does = index == static_cast<int>(natives::Native::do_);
    if (index != static_cast<int>(natives::Native::try_) && index != static_cast<int>(natives::Native::catch_) && !does)
      return -1;
    if (arity(native) != 1 || position >= end) return 0;
    std::vector<int32_t> list;
    const Cell& b = block::cells(code)[position];
    if (does && !b.is(Type::block)) {
      // do of a value worked out: a block or paren it finds runs on a form of its own
      if (!with_arguments(Kind::do_value, w, 1, code, position, end, out)) return 0;
      f_.nodes[out].index = index;
      return 1;
    }
    ++position;
    if (!b.is(Type::block) || !literal_block(b, list) || operator_follows(code, position, end)) return 0;
    out = native_node(index == static_cast<int>(natives::Native::catch_) ? Kind::catch_ : Kind::try_, w, list);
    f_.nodes[out].index = index;
    return 1;
  }

  // switch on a literal block of cases with no operator after it: the value's expression, then
  // each block of the cases in order (the values between them are compared, never evaluated).
  // With `fallback`, switch/default: its default block follows the cases, and is the last child.
  bool switch_(const Cell& w, const Cell& native, const Cell& code, int32_t& position, int32_t end, int32_t& out,
               bool fallback = false) {
    std::vector<int32_t> list;
    if (arity(native) != 2 || !arguments(1, code, position, end, list) || position >= end) return false;
    const Cell& cases = block::cells(code)[position++];
    if (!cases.is(Type::block)) return false;
    std::vector<int32_t> otherwise;  // switch/default's block, made before the cases' blocks
    if (fallback) {
      if (position >= end) return false;
      const Cell& b = block::cells(code)[position++];
      if (!b.is(Type::block) || !literal_block(b, otherwise)) return false;
    }
    if (operator_follows(code, position, end)) return false;
    if (++depth_ > most_depth) return false;
    blocks.push_back(series_node(cases));
    int32_t stop = block::length_total(cases);
    for (int32_t i = series_head(cases) < 0 ? 0 : series_head(cases); i < stop; ++i) {
      const Cell& b = block::cells(cases)[i];
      if (b.is(Type::block) && !literal_block(b, list)) return false;
    }
    list.insert(list.end(), otherwise.begin(), otherwise.end());
    if (list.size() > UINT16_MAX) return false;
    --depth_;
    out = native_node(Kind::switch_, w, list);
    f_.nodes[out].target = cases;
    f_.nodes[out].fixed = fallback ? 1 : 0;
    return true;
  }

  // switch/default from the word holding the native: the refinement takes one argument, its
  // default block, and is the path's only one.
  bool switch_default(const Cell& p, const Cell& native, const Cell& code, int32_t& position, int32_t end,
                      int32_t& out) {
    NativeRefinements refs;
    if (!native_refinements(native, p, refs) || refs.used != 1 || refs.counts[0] != 1) return false;
    return switch_(block::cells(p)[0], native, code, position, end, out, true);
  }

  // case's block: each condition's expression, then its block (a branch of another kind, or a
  // condition with none after it, goes off the road).
  bool cases(const Cell& block, int32_t& first, uint16_t& count) {
    if (++depth_ > most_depth) return false;
    int32_t end = block::length_total(block);
    int32_t position = series_head(block) < 0 ? 0 : series_head(block);
    std::vector<int32_t> list;
    while (position < end) {
      int32_t condition;
      if (!expression(block, position, end, condition) || position >= end) return false;
      const Cell& b = block::cells(block)[position++];
      if (!b.is(Type::block)) return false;
      Node n{Kind::block};
      blocks.push_back(series_node(b));
      if (!sequence(b, n.first, n.count)) return false;
      list.push_back(condition);
      list.push_back(add(n));
    }
    if (list.size() > UINT16_MAX) return false;
    first = children(list);
    count = static_cast<uint16_t>(list.size());
    --depth_;
    return true;
  }

  // Where a path's first word finds its value: the slot of a local (a word of the function's own
  // context), -1 for a word of another context, no_head for any other first element.
  static constexpr int32_t no_head = -2;
  int32_t path_head(const Cell& p) {
    Cell& head = block::cells_for_cache(p)[0];
    if (!head.is(Type::word) || !word::context(head) || foreign(head) || outer(head) || member(head) || !resolve(head))
      return no_head;
    if (!own(head)) return -1;
    return word::index(head) < f_.slots ? word::index(head) : no_head;
  }

  // The value of a path's first word now: a local's is the one this call of the function was
  // given, when the form is made at its call; one made at a run's check sees none, and the form is
  // made again at the function's next call.
  const Cell* head_value(const Cell& p, int32_t head) {
    const Cell* v = value_of(block::cells_for_cache(p)[0]);
    if (!v && head >= 0) f_.wants_frame = true;
    return v;
  }

  // A set-path of words from a word holding an object through objects, to a field of the last:
  // the value's expression, then the walk, as the interpreter sets it. A path whose first word
  // holds anything but an object now (a series to poke into) stays on the interpreter.
  bool set_path(const Cell& p, const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    int32_t len = block::length_total(p);
    if (len < 2 || position >= end) return false;
    int32_t head = path_head(p);
    if (head == no_head) return false;
    if (len == 2 && selects_unit(p, head)) return poke_path(p, code, position, end, out);
    for (int32_t k = 1; k < len; ++k)
      if (!block::cells(p)[k].is(Type::word)) return false;
    if (object::names_self(block::cells(p)[len - 1])) return false;
    const Cell* v = head_value(p, head);
    if (!v || !v->is(Type::object)) return false;
    Node n{Kind::set_path};
    n.cell = p;
    n.head = static_cast<int8_t>(head);
    int32_t value;
    if (!expression(code, position, end, value)) return false;
    n.first = children({value});
    out = add(n);
    return true;
  }

  // A path of words from a word of another context through objects, as the interpreter walks it
  // (eval/interp_path.cpp), to a plain value, or to a function (the head's own value may be one)
  // called with its arguments and the refinements after it. The walk is made again at run time;
  // here nothing is bound.
  bool path(const Cell& p, const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    int32_t len = block::length_total(p);
    if (len < 2) return false;
    int32_t head = path_head(p);
    if (head == no_head) return false;
    if (len == 2 && pick_path(p, head, out)) return true;
    const Cell* v = head_value(p, head);
    if (v && head < 0 && v->is(Type::native) && native::index(*v) == static_cast<int>(natives::Native::switch_))
      return switch_default(p, *v, code, position, end, out);
    if (v && head < 0 && v->is(Type::native)) {
      int index = native::index(*v);
      if (index == static_cast<int>(natives::Native::compose)) return compose_path(p, *v, code, position, end, out);
      if (index == static_cast<int>(natives::Native::set_) || index == static_cast<int>(natives::Native::get_)) {
        // set/any, get/any
        int any = index == static_cast<int>(natives::Native::set_) ? natives::Refs<natives::Native::set_>::any
                                                                   : natives::Refs<natives::Native::get_>::any;
        return names_only(*v, p, any) && word_access(block::cells(p)[0], *v, index, code, position, end, out);
      }
      if (index == static_cast<int>(natives::Native::try_))
        return names_only(*v, p, natives::Refs<natives::Native::try_>::all) &&
               try_all(block::cells(p)[0], code, position, end, out);
      if (index == static_cast<int>(natives::Native::catch_))
        return named(*v, p, natives::Refs<natives::Native::catch_>::name) && named_catch(p, code, position, end, out);
      if (index == static_cast<int>(natives::Native::throw_))
        return named(*v, p, natives::Refs<natives::Native::throw_>::name) && named_throw(p, code, position, end, out);
      if (index == static_cast<int>(natives::Native::break_))
        return loops_ > 0 && named(*v, p, natives::Refs<natives::Native::break_>::return_, 0) &&
               break_return(block::cells(p)[0], code, position, end, out);
    }
    if (v && head < 0 && (v->is(Type::native) || v->is(Type::action))) return native_path(p, *v, code, position, end, out);
    int32_t k = 1;
    for (; v && k < len && !v->is(Type::function); ++k) {
      const Cell& element = block::cells(p)[k];
      if (!v->is(Type::object) || !element.is(Type::word)) return false;
      NodeId ctx = object::context(*v);
      int32_t index = context::find_word(ctx, word::symbol(element), true);
      v = index < 0 ? nullptr : context::values(ctx) + index;
    }
    if (!v) return false;
    if (in(plain_types, v->type())) {
      Node n{Kind::path_value};
      n.cell = p;
      n.head = static_cast<int8_t>(head);
      out = add(n);
      return true;
    }
    if (!v->is(Type::function) || len - k > most_refinements) return false;
    int32_t fixed = arity(*v), count = fixed;
    for (int32_t r = k; fixed >= 0 && r < len; ++r) {
      int32_t taken = refinement_arity(*v, block::cells(p)[r]);
      if (taken < 0) return false;
      count += taken;
    }
    if (fixed < 0 || count > most_arguments) return false;
    if (!with_arguments(Kind::path_call, p, count, code, position, end, out)) return false;
    f_.nodes[out].index = k;
    f_.nodes[out].head = static_cast<int8_t>(head);
    f_.nodes[out].fixed = static_cast<uint8_t>(fixed);
    f_.nodes[out].refinements = static_cast<uint8_t>(len - k);
    return true;
  }

  // Whether a path of two elements is a word and an integer or a get-word, from a word holding a
  // block or string now, or a local.
  bool selects_unit(const Cell& p, int32_t head) {
    const Cell& e = block::cells(p)[1];
    if (!e.is(Type::integer) && !e.is(Type::get_word)) return false;
    const Cell* v = head >= 0 ? nullptr : resolved_value(block::cells_for_cache(p)[0]);
    return !v || v->is(Type::block) || v->is(Type::string);
  }

  // The set-path of such a path (`b/2: x`, `b/:i: x`): the value's expression, then the path's
  // word and selector, poked as its step pokes.
  bool poke_path(const Cell& p, const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    int32_t value, from, at;
    if (!expression(code, position, end, value) || !path_unit(p, from, at)) return false;
    Node n{Kind::poke_path};
    n.first = children({value, from, at});
    n.count = 3;
    out = add(n);
    return true;
  }

  // The nodes of such a path's word and selector.
  bool path_unit(const Cell& p, int32_t& from, int32_t& at) {
    Cell& e = block::cells_for_cache(p)[1];
    if (!get_word(block::cells_for_cache(p)[0], from)) return false;
    if (!e.is(Type::integer)) return get_word(e, at);
    Node k{Kind::constant};
    k.cell = e;
    at = add(k);
    return true;
  }

  // A path of a word and an integer or a get-word (`b/2`, `b/:i`) from a word holding a block or
  // string now (or a local, whose value is seen when the run checks it): the pick its step makes.
  bool pick_path(const Cell& p, int32_t head, int32_t& out) {
    int32_t from, at;
    if (!selects_unit(p, head) || !path_unit(p, from, at)) return false;
    Node n{Kind::pick_path};
    n.first = children({from, at});
    n.count = 2;
    out = add(n);
    return true;
  }

  // The arguments of the function's refinement the path element names, all evaluated; -1 when it
  // names none or one with other arguments.
  static int32_t refinement_arity(const Cell& function, const Cell& element) {
    if (!element.is(Type::word)) return -1;
    int32_t slot = context::find_word(function::context_of(function), word::symbol(element), true);
    return refinement_arguments(function, slot);
  }

  // A call of a native or action an operator is made from, on its two evaluated arguments.
  bool prefix_op(const Cell& w, const Cell& callable, const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    return arity(callable) == 2 && with_arguments(Kind::prefix_op, w, 2, code, position, end, out);
  }

  // The leading evaluated arguments of the callable's cached list, as its summary counts them (a
  // function's, as its layout does); -1 when the list is not made yet or has other kinds.
  int32_t arity(const Cell& callable) {
    if (!callable::extra_cells(callable)[callable::arg_list_cell].is(Type::block)) f_.unmade_list = unmade_ = true;
    if (callable.is(Type::function)) {
      Layout l;
      return layout_of(callable, l) ? l.arguments : -1;
    }
    uint32_t summary;
    return evaluated_entries(callable, &summary) ? argument_count(summary) : -1;
  }

  bool arguments(int32_t n, const Cell& code, int32_t& position, int32_t end, std::vector<int32_t>& list) {
    for (int32_t i = 0; i < n; ++i) {
      int32_t a;
      if (position >= end || !expression(code, position, end, a)) return false;
      list.push_back(a);
    }
    return true;
  }

  // A node of the kind for a call through cell, its n argument expressions from position on.
  bool with_arguments(Kind kind, const Cell& cell, int32_t n, const Cell& code, int32_t& position, int32_t end,
                      int32_t& out) {
    std::vector<int32_t> list;
    if (!arguments(n, code, position, end, list)) return false;
    Node node{kind};
    node.cell = cell;
    node.count = static_cast<uint16_t>(n);
    node.fixed = static_cast<uint8_t>(n);
    node.first = children(list);
    out = add(node);
    return true;
  }

  bool call(const Cell& w, const Cell& fn, const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    int32_t n = arity(fn);
    // a C++ body whose row says what it does is called as a native is
    Kind kind = Kind::call;
    if (int32_t entry = function::entry_of(fn); entry && !effect::beyond_arguments(function::traits_of(entry).effects))
      kind = Kind::body_call;
    return n >= 0 && n <= most_arguments && with_arguments(kind, w, n, code, position, end, out);
  }

  bool return_(const Cell& w, const Cell& native, const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    return arity(native) == 1 && with_arguments(Kind::return_, w, 1, code, position, end, out);
  }

  // A branch native whose blocks follow its condition as literal blocks with no operator after
  // them.
  bool branch(const Cell& w, const Cell& native, const Cell& code, int32_t& position, int32_t end, int32_t& out) {
    Branches kind = branches_of(native);
    int32_t k = block_count(kind);
    if (arity(native) != k + 1) return false;
    if (!blocks_taken(block::cells(callable::extra_cells(native)[callable::arg_list_cell]), k)) return false;
    std::vector<int32_t> list;
    if (!arguments(1, code, position, end, list)) return false;
    for (int32_t i = 0; i < k; ++i) {
      if (position >= end) return false;
      const Cell& b = block::cells(code)[position++];
      if (!b.is(Type::block)) return false;
      Node n{Kind::block};
      blocks.push_back(series_node(b));
      int depth = depth_;
      if (!sequence(b, n.first, n.count)) {
        // a block the road cannot take gives the run up when chosen, and the interpreter runs the
        // call: the other blocks keep the road (replace's search, beside its parse). One that calls
        // a function before its first call is made again later, the function's list made by then.
        depth_ = depth;
        n = give_up_node();
      }
      list.push_back(add(n));
    }
    if (operator_follows(code, position, end)) return false;  // it would take the last block
    Node node{Kind::branch};
    node.cell = w;
    node.branches = kind;
    node.first = children(list);
    out = add(node);
    return true;
  }
};

// The most frames and value-stack cells the interpreter's steps for the node push above where
// they start, its value pushed included, its callees' bodies excepted: an upper bound, so that a
// run that could come near a stack limit is left to the interpreter, which trips it exactly.
struct Cost {
  int32_t frames = 0;
  int32_t cells = 0;
};
Cost most(Cost a, Cost b) { return {std::max(a.frames, b.frames), std::max(a.cells, b.cells)}; }
Cost plus(Cost a, int32_t frames, int32_t cells) { return {a.frames + frames, a.cells + cells}; }

Cost cost(const Form& f, int32_t node);
// Children evaluated one after another, each from the same place (a block's expressions; the
// arguments are counted by the call).
Cost children_cost(const Form& f, const Node& n, int32_t from, int32_t count) {
  Cost c{0, 1};
  for (int32_t i = from; i < from + count; ++i) c = most(c, cost(f, f.kids[n.first + i]));
  return c;
}
Cost cost(const Form& f, int32_t node) {
  const Node& n = f.nodes[node];
  switch (n.kind) {
    case Kind::constant: case Kind::local: case Kind::global: case Kind::outer: case Kind::member: case Kind::copied:
    case Kind::new_field:
      return {0, 1};
    // the native's frame and its argument; the block's own steps are counted when it runs
    case Kind::reduce: case Kind::compose: case Kind::do_value: case Kind::make_object:
      return most(plus(children_cost(f, n, 0, n.count), 1, n.count),
                  {1 + native_frames, 1 + n.count + native_cells});
    // set's or get's frame, its callable's and arguments' cells, the setter or reader above them
    case Kind::word_access: return most(plus(children_cost(f, n, 0, 1), 1, 3), {1 + native_frames, 3 + native_cells});
    // the walk's container, value and selector cells and the step's value above them
    case Kind::path_value: return {0, 4};
    case Kind::pick_path: return {0, 5};
    // the set-word's frame and its own cell, then the value pushed
    case Kind::set_local: case Kind::set_global: case Kind::set_outer: case Kind::set_member: case Kind::set_new_field:
      return plus(children_cost(f, n, 0, 1), 1, 1);
    // the set-path's frame and its value, then the walk's cells above them as for a path's value
    case Kind::set_path: return most(plus(children_cost(f, n, 0, 1), 1, 1), {1, 1 + 1 + 4});
    case Kind::poke_path: return most(plus(children_cost(f, n, 0, 1), 1, 1), {1, 1 + 1 + 5});
    // a frame and its result slot, the expressions above it
    case Kind::paren: return plus(children_cost(f, n, 0, n.count), 1, 1);
    // run in the branch native's frame
    case Kind::block: return children_cost(f, n, 0, n.count);
    // the callable's cell and the frame, the arguments pushed one by one
    case Kind::call: case Kind::prefix_op: case Kind::path_call: case Kind::native_call: case Kind::body_call:
    case Kind::native_path: case Kind::member_call: {
      Cost c{1, 1 + n.count};
      for (int32_t i = 0; i < n.count; ++i) c = most(c, plus(cost(f, f.kids[n.first + i]), 1, 1 + i));
      // a path's walk first, as for its value, and a refinement's arguments made above every slot
      // of the callee's before its locals; what a native pushes of its own
      if (n.kind == Kind::path_call) {
        for (int32_t i = n.fixed; i < n.count; ++i) c = most(c, plus(cost(f, f.kids[n.first + i]), 1, 1 + most_slots));
        return most(c, {0, 4});
      }
      // a C++ body's frame, its locals and what it pushes of its own
      if (n.kind == Kind::native_call || n.kind == Kind::native_path)
        return most(c, {1 + native_frames, 1 + n.count + native_cells});
      if (n.kind == Kind::body_call) return most(c, {1 + native_frames, 1 + most_slots + native_cells});
      return c;
    }
    // the left operand pushed, then the operator's frame around the right one and what the native
    // pushes of its own: an operator's integer step takes its operands without a frame, but a left
    // operand of another type (a float) makes the native's call first (eval/interp.cpp, infix_call)
    case Kind::infix_native: case Kind::infix: {
      Cost left = cost(f, f.kids[n.first]);
      return most(plus(left, 0, 1), plus(most(cost(f, f.kids[n.first + 1]), {native_frames, native_cells}), 1, 2));
    }
    // the callable's cell and the frame, the condition, then the blocks pushed and one run above them
    case Kind::branch: {
      int32_t k = block_count(n.branches);
      Cost condition = cost(f, f.kids[n.first]), blocks = children_cost(f, n, 1, k);
      return plus(most(condition, plus(blocks, 0, 1 + k)), 1, 1);
    }
    case Kind::return_: return plus(children_cost(f, n, 0, 1), 1, 1);
    case Kind::unmade: return {0, 0};
    // the native's frame and its result slot
    case Kind::exit_loop: return n.count ? plus(children_cost(f, n, 0, 1), 1, 1) : Cost{1, 1};
    // the callable's cell and the frame, the block, then the native's mark and its cell, the
    // block's frame and result slot, and the expressions above them
    // try's and catch's frame, mark and block frame; do's, try/all's and catch/name's frame (with
    // its refinements' cells) and its block's
    case Kind::try_: case Kind::catch_: {
      bool refined = n.index == static_cast<int>(natives::Native::do_) || n.fixed || n.count > 1;
      return plus(children_cost(f, n, 0, n.count), 3, refined ? 12 : 5);
    }
    // the callable's cell and the frame, the value's steps above them, then the name's cell
    case Kind::throw_: return most(plus(children_cost(f, n, 0, n.count), 1, n.count), {1, 3 + n.count});
    // the callable's cell, the frame and the block, the block held, the expressions above; case
    // keeps its last branch's value too, and runs a branch in a frame of its own
    case Kind::any_all: return plus(children_cost(f, n, 0, n.count), 1, 4);
    // the callable's cell and the frame, its arguments, then the loop's frame and result slot (and
    // foreach's position), the body's steps and the word's set above them
    // remove-each's removal pushes the series and the count above the loop's
    case Kind::repeat_: case Kind::foreach_: case Kind::remove_each: {
      Cost c = plus(cost(f, f.kids[n.first]), 1, 4);
      for (int32_t i = 1; i < n.count; ++i) c = most(c, plus(cost(f, f.kids[n.first + i]), 2, 8));
      return n.kind == Kind::remove_each ? most(c, {2, 10}) : c;
    }
    case Kind::pass_value: return {0, 1};
    // the callable's cell and the frame, the blocks, then the loop's frame and result slot, and the
    // condition's or the body's steps above them
    case Kind::while_: return plus(most(cost(f, f.kids[n.first]), cost(f, f.kids[n.first + 1])), 2, 8);
    // the callable's cell and the frame, the block, the loop's frame and result slot, then each
    // pass's frame and result slot and the body's steps above them
    case Kind::until_: return plus(cost(f, f.kids[n.first]), 3, 8);
    // the callable's cell and the frame, the word and the block, the series held, the loop's
    // frame and result slot, then the body's steps or the word's set above them
    case Kind::forall_:
      return plus(most(cost(f, f.kids[n.first + 1]), cost(f, f.kids[n.first + 2])), 2, 8);
    // the callable's cell and the frame, the value and the cases, then the block found run in a
    // frame of its own: every block counted
    case Kind::switch_: {
      // with its default block, the refinement's flag and that block in the call's frame too
      Cost c = plus(cost(f, f.kids[n.first]), 1, n.fixed ? 4 : 2);
      Cost blocks{2, n.fixed ? 10 : 8};
      for (int32_t i = 1; i < n.count; ++i) {
        Cost k = cost(f, f.kids[n.first + i]);
        blocks = {blocks.frames + k.frames, blocks.cells + k.cells};
      }
      return most(c, blocks);
    }
    // case may leave a condition's cells behind as it goes on to the next: every clause counted
    case Kind::case_: {
      Cost c{2, 6};
      for (int32_t i = 0; i < n.count; ++i) {
        Cost k = cost(f, f.kids[n.first + i]);
        c = {c.frames + k.frames, c.cells + k.cells};
      }
      return c;
    }
  }
  return {};
}

// Makes the form's nodes from the block, then its bounds and steps; an impure form keeps none.
void make_steps(Form& form, const Cell& block, std::vector<NodeId>& blocks) {
  Compiler c(form);
  Node whole{Kind::block};
  if ((form.sharing && !c.place_blocks(block)) || !c.sequence(block, whole.first, whole.count)) {
    form.nodes.clear();
    form.kids.clear();
    return;
  }
  form.nodes.push_back(whole);
  form.body_index = static_cast<int32_t>(form.nodes.size() - 1);
  Cost all = cost(form, form.body_index);
  // a function's body has a frame and a result slot of its own; a loop's block runs in the loop's
  form.frames = all.frames + (form.function ? 1 : 0);
  form.cells = all.cells + (form.function ? 1 : 0);
  form.pure = true;
  form.wants_frame = false;
  link(form);
  blocks = std::move(c.blocks);
}

// The calls a form makes: of functions, natives and operators made from natives, and reduce.
int32_t calls_made(const Form& f) {
  int32_t calls = 0;
  for (const Node& n : f.nodes)
    switch (n.kind) {
      case Kind::call: case Kind::path_call: case Kind::native_call: case Kind::native_path: case Kind::infix_native:
      case Kind::prefix_op: case Kind::member_call:
      case Kind::reduce: case Kind::compose: case Kind::do_value: case Kind::word_access: case Kind::body_call:
      case Kind::make_object:
        ++calls;
        break;
      default: break;
    }
  return calls;
}

}  // namespace

bool take_layout(Form& form, const Cell& function, const Cell& body) {
  form.context = function::context_of(function);
  form.head = series_head(body) < 0 ? 0 : series_head(body);
  form.source = body;
  Layout layout;
  if (!context::on_stack(form.context) || !layout_of(function, layout)) return false;
  form.slots = layout.slots;
  form.arguments = layout.arguments;
  for (int32_t i = 0; i < layout.slots - layout.arguments; ++i) form.starts.push_back(local_start(layout.falses, i));
  const Cell& list = callable::extra_cells(function)[callable::arg_list_cell];
  int32_t entries = std::min(block::length_total(list), most_slots);
  for (int32_t i = 0; i < entries; ++i)
    // an unset argument would make its word's every read an error: a call given one is given up
    if (layout.entries[i].is(Type::typeset))
      form.slot_types[i] = types_taken(layout.entries[i]) & ~type_bit(Type::unset);
  return true;
}

bool resolve_word(Cell& w) {
  NodeId ctx = word::context(w);
  if (!ctx) return false;
  if (word::index(w) < 0) {
    int32_t index = context::find_word(ctx, word::symbol(w), true);
    if (index < 0) return false;
    word::set_index(w, index);
  }
  return true;
}

namespace {

// The form of the body, or an impure one; with an owner, the words of that object are read and
// set as the fields of whatever object the run's call belongs to (a form copies may share).
std::unique_ptr<Form> compile(const Cell& function, const Cell& body, std::vector<NodeId>& blocks, NodeId owner = 0,
                              bool sharing = false) {
  auto form = std::make_unique<Form>();
  form->owner = owner;
  form->sharing = sharing;
  if (!take_layout(*form, function, body)) return form;
  make_steps(*form, body, blocks);
  // a function with a C++ body is taken on the road through its language body only when that
  // makes one call at most: more, each a native's frame and checks, cost more than the C++ body
  // under the interpreter
  if (form->pure && function::entry_of(function) != 0 && calls_made(*form) > 1) {
    form->pure = false;
    form->unmade_list = false;
    form->wants_frame = false;
    blocks.clear();
  }
  return form;
}

// The form of a loop's block, or an impure one.
std::unique_ptr<Form> compile_block(const Cell& block, std::vector<NodeId>& blocks) {
  auto form = std::make_unique<Form>();
  form->function = false;
  form->head = series_head(block) < 0 ? 0 : series_head(block);
  make_steps(*form, block, blocks);
  return form;
}

// The form of a block reduce runs, or an impure one.
std::unique_ptr<Form> compile_reduced(const Cell& block, std::vector<NodeId>& blocks) {
  auto form = std::make_unique<Form>();
  form->function = false;
  form->reduced = true;
  form->head = series_head(block) < 0 ? 0 : series_head(block);
  make_steps(*form, block, blocks);
  return form;
}

}  // namespace

std::unique_ptr<Form> compile_spec(const Cell& spec, NodeId object, std::vector<NodeId>& blocks) {
  auto form = std::make_unique<Form>();
  form->function = false;
  form->reduced = true;
  form->building = true;
  form->owner = object;  // for the compile only: the form reads no owner
  form->head = series_head(spec) < 0 ? 0 : series_head(spec);
  make_steps(*form, spec, blocks);
  form->owner = 0;
  return form;
}

namespace {

// Whether a block's buffer may take the new form's note: it has none, or a note of a form gone.
bool free_to_note(NodeId node) {
  uint32_t note = buffer_of(node)->code_note;
  return note == 0 || !slot_of(note);
}
// Or a note a form being made may take over: one of a loop pass's form (a loop in a body now made
// into the form holding it).
bool takeable(NodeId node) {
  if (free_to_note(node)) return true;
  const Form* f = slot_of(buffer_of(node)->code_note)->form.get();
  return !f->function && !f->reduced;
}

// The forms taken over while a run was under way (the run may be in one): kept until a form is
// made with none under way.
std::vector<std::unique_ptr<Form>> taken;

// A loop pass's form taken over: its notes name nothing from now on, and the loop that asked for
// it asks again before its next pass (Loop::form_taken); kept while a run is under way.
void take_over(NodeId node) {
  uint32_t note = buffer_of(node)->code_note;
  buffer_of(node)->code_note = 0;
  Slot* s = slot_of(note);
  if (!s) return;
  Loop::form_taken(s->form.get());
  if (running) taken.push_back(std::move(s->form));
  else s->form.reset();
  next_generation(s);
}

}  // namespace

int32_t refinement_arguments(const Cell& function, int32_t slot) {
  const Cell& list = callable::extra_cells(function)[callable::arg_list_cell];
  if (!list.is(Type::block) || slot < 0) return -1;
  const Cell* e = block::cells(list);
  int32_t n = block::length_total(list);
  if (slot >= n || !e[slot].is(Type::refinement)) return -1;
  int32_t i = slot + 1;
  for (; i < n && e[i].is(Type::typeset); ++i)
    if (args::kind_of(e[i]) != args::evaluated) return -1;
  return i - slot - 1;
}

bool layout_of(const Cell& function, Layout& out) {
  const Cell& list = callable::extra_cells(function)[callable::arg_list_cell];
  if (!list.is(Type::block)) return false;
  const Cell* e = block::cells(list);
  int32_t n = block::length_total(list);
  out.entries = e;
  out.falses = 0;
  int32_t i = 0;
  for (; i < n && e[i].is(Type::typeset); ++i)
    if (args::kind_of(e[i]) != args::evaluated) return false;
  out.arguments = i;
  int32_t slots = i, locals = 0;
  for (; i < n; ++i) {
    if (e[i].is(Type::integer)) {
      locals = e[i].int_value();
      continue;
    }
    if (slots >= most_slots) return false;
    if (e[i].is(Type::refinement)) out.falses |= 1u << (slots - out.arguments);
    if (e[i].is(Type::refinement) || e[i].is(Type::typeset)) ++slots;
  }
  if (locals < 0 || locals > most_slots - slots) return false;
  if (locals > 0) out.falses |= 1u << (slots - out.arguments);
  out.slots = slots + locals;
  return true;
}

namespace {

// The form kept in the block's note, made when there is none (or only a note of a form gone).
// Whether the functions the form's Kind::unmade branches call through a word have argument lists
// now (a word that holds something else counts as made: the form is made again to see).
bool lists_made(const Form& f) {
  for (const Node& n : f.nodes) {
    if (n.kind != Kind::unmade || !n.cell.is(Type::word)) continue;
    const Cell* v = resolved_value(n.cell);
    if (v && (v->is(Type::function) || v->is(Type::native) || v->is(Type::action) || v->is(Type::routine)) &&
        !callable::extra_cells(*v)[callable::arg_list_cell].is(Type::block))
      return false;
  }
  return true;
}

template <class Make>
const Form* noted_form(const Cell& block, NodeId context, bool function, Make make, bool reduced = false) {
  NodeId node = series_node(block);
  int32_t head = series_head(block) < 0 ? 0 : series_head(block);
  uint32_t retries = 10;
  uint32_t span = 0;
  if (Slot* s = slot_of(buffer_of(node)->code_note)) {
    const Form* f = s->form.get();
    if (f->head != head || f->function != function || f->reduced != reduced) return nullptr;
    // a form made before a function it calls had its argument list is made again: at its next
    // few meetings, then each after twice as many meetings as the last (the functions of objects
    // made from one spec each have a list of their own, made at their first call); never while a
    // run may be in it
    // one that waits for a call of its function is made again at the next such call
    if (f->wants_frame && f->function && !context::values(context)) return nullptr;
    bool final = !(f->unmade_list || f->wants_frame) || (f->pure && f->retries == 0);
    if (final || (f->pure && running)) return f->context == context ? f : nullptr;
    if (f->wait > 0 && !f->met_unmade && !f->wants_frame) {
      --f->wait;
      return f->pure && f->context != context ? nullptr : f;
    }
    // a run met a branch calling a function whose list is still not made: made again once it is
    if (f->met_unmade && !lists_made(*f)) return f->pure && f->context != context ? nullptr : f;
    span = std::min<uint32_t>(f->span ? f->span * 2u : 1u, 4096);
    bool last = f->retries == 0;
    retries = last ? 0 : f->retries - 1;
    uint32_t note = buffer_of(node)->code_note;
    buffer_of(node)->code_note = 0;
    drop(note);
    // made again as often as it may be: off the road for good, at the cost of one test a call
    // (a pure form is not made again once its tries are spent: final above)
    if (last) {
      buffer_of(node)->code_note = impure;
      return nullptr;
    }
  }
  if (!running) taken.clear();
  std::vector<NodeId> blocks;
  std::unique_ptr<Form> form = make(blocks);
  form->retries = static_cast<uint8_t>(retries);
  form->span = static_cast<uint16_t>(span);
  form->wait = span;
  if (!free_to_note(node)) return nullptr;
  if (!form->pure && !form->unmade_list && !form->wants_frame) {
    buffer_of(node)->code_note = impure;
    return nullptr;
  }
  for (NodeId b : blocks)
    if (b != node && !takeable(b)) form->pure = false;
  if (!form->pure) blocks.clear();
  for (NodeId b : blocks)
    if (b != node && !free_to_note(b)) take_over(b);
  uint32_t note = keep(std::move(form));
  if (!note) return nullptr;
  buffer_of(node)->code_note = note;
  for (NodeId b : blocks) buffer_of(b)->code_note = note;
  return slot_of(note)->form.get();
}

}  // namespace

const Form* form_of(const Cell& function) {
  return form_of(function, function::companion(function)[function::Companion::body]);
}

namespace {

// The kept forms copies of a body may share, by the body's shape: the note of one (a form of its
// own, or a copy's over shared nodes), or `refused` when the shape's form cannot be shared.
std::unordered_map<uint32_t, uint32_t> sharers;
constexpr uint32_t refused = 0;
constexpr size_t most_sharers = 1 << 16;

// A form over the nodes the body's copies share, when the form noted for its shape is one of a
// copy of it: the shared nodes, made from this body the first time (its object's words read from
// the object each call belongs to); nullptr when there are none to share.
std::unique_ptr<Form> shared_form(const Cell& function, const Cell& body, uint32_t shape, std::vector<NodeId>& blocks) {
  auto found = sharers.find(shape);
  if (found == sharers.end() || found->second == refused || function::entry_of(function) != 0) return nullptr;
  Slot* s = slot_of(found->second);
  if (!s || !s->form->pure || !s->form->function) return nullptr;
  const Form& other = *s->form;
  shared::Owners owners{other.owner, 0};
  std::vector<NodeId> own_blocks;
  if (!shared::same_code(other.source, body, other.context, function::context_of(function), other.core != nullptr,
                         owners, own_blocks))
    return nullptr;
  std::shared_ptr<const Form> core = other.core;
  if (!core) {
    std::vector<NodeId> unused;
    std::shared_ptr<Form> made = compile(function, body, unused, owners.to, true);
    if (!shared::shareable(*made)) {
      // made again later when only a callee's list or a frame was missing
      if (!made->unmade_list && !made->wants_frame) found->second = refused;
      return nullptr;
    }
    static uint64_t serials = 0;
    made->serial = ++serials;
    core = std::move(made);
  }
  std::unique_ptr<Form> f = shared::copy_form(core, function, body, owners.to);
  if (f) blocks = std::move(own_blocks);
  return f;
}

// Notes the kept form as the one later copies of its body share, when none is kept for its shape
// yet, or only a form of its own.
void offer(const Form& f, uint32_t note) {
  if (!f.shape || !f.pure || !f.function) return;
  if (sharers.size() >= most_sharers) sharers.clear();
  auto [at, added] = sharers.try_emplace(f.shape, note);
  if (added || at->second == refused) return;
  Slot* s = slot_of(at->second);
  if (!s || (f.core && !s->form->core)) at->second = note;
}

[[gnu::noinline]] const Form* made_form(const Cell& function, const Cell& body) {
  const Form* f = noted_form(body, function::context_of(function), true, [&](std::vector<NodeId>& blocks) {
    uint32_t shape = shared::shape_of(body);
    std::unique_ptr<Form> made = shape ? shared_form(function, body, shape, blocks) : nullptr;
    if (!made) made = compile(function, body, blocks);
    made->shape = shape;
    return made;
  });
  if (f) offer(*f, buffer_of(series_node(body))->code_note);
  return f;
}

}  // namespace

const Form* form_of(const Cell& function, const Cell& body) {
  if (!body.is(Type::block)) return nullptr;
  uint32_t& note = buffer_of(series_node(body))->code_note;
  if (note == 0 || note == impure) {
    if (note == 0) note = called_once;
    return nullptr;
  }
  // the common case first: the pure form kept for this body, its head and its context
  if (Slot* s = slot_of(note)) {
    const Form* f = s->form.get();
    int32_t head = series_head(body) < 0 ? 0 : series_head(body);
    if (f->pure && f->function && f->head == head && f->context == function::context_of(function) &&
        !(f->unmade_list && f->retries > 0))
      return f;
  }
  return made_form(function, body);
}

void forget(const Cell& function) {
  const Cell& body = function::companion(function)[function::Companion::body];
  if (!body.is(Type::block)) return;
  uint32_t& note = buffer_of(series_node(body))->code_note;
  uint32_t old = note;
  note = impure;
  drop(old);
}

namespace {

// The form of a loop's block in a body whose form holds the loop, for the native's passes when the
// interpreter runs the body: kept by the body's form, which notes the block and goes with it.
const Form* pass_form_in(const Form& holder, const Cell& block) {
  NodeId node = series_node(block);
  int32_t head = series_head(block) < 0 ? 0 : series_head(block);
  for (const auto& [at, f] : holder.loop_forms)
    if (at == node && f->head == head) return f.get();
  std::vector<NodeId> blocks;  // noted by the holder already
  holder.loop_forms.emplace_back(node, compile_block(block, blocks));
  return holder.loop_forms.back().second.get();
}

}  // namespace

const Form* block_form_of(const Cell& block) {
  if (!block.is(Type::block)) return nullptr;
  uint32_t note = buffer_of(series_node(block))->code_note;
  if (note == impure) return nullptr;
  // a pure body's form notes every block its loops' forms are made from, and drops them with it
  if (Slot* s = slot_of(note); s && s->form->holds_loops && s->form->pure) return pass_form_in(*s->form, block);
  return noted_form(block, 0, false, [&](std::vector<NodeId>& blocks) { return compile_block(block, blocks); });
}

const Form* reduced_form_of(const Cell& block) {
  if (!block.is(Type::block) && !block.is(Type::paren)) return nullptr;
  uint32_t note = buffer_of(series_node(block))->code_note;
  if (note == impure) return nullptr;
  // the common case first: the final pure form kept for this block at its head
  if (Slot* s = slot_of(note)) {
    const Form* f = s->form.get();
    int32_t head = series_head(block) < 0 ? 0 : series_head(block);
    if (f->pure && f->reduced && !f->function && f->context == 0 && f->head == head && !f->unmade_list &&
        !f->wants_frame)
      return f;
  }
  const Form* f = noted_form(
      block, 0, false, [&](std::vector<NodeId>& blocks) { return compile_reduced(block, blocks); }, true);
  return f && f->pure ? f : nullptr;
}

void init() {
  set_code_drop_hook(drop);
  // a runtime started before this one in the process left forms naming its blocks, all gone now
  slots.clear();
  free_slots.clear();
  sharers.clear();
  taken.clear();
  forget_spec_forms();
}

}  // namespace vyn::interp::pure
