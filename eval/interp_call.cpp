// eval/interp_call.cpp: calling natives, actions, operators and functions: gathering and checking
// arguments, refinements from a path, and the call itself.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

#include "core/error.hpp"
#include "values/callables/arg_list.hpp"
#include "values/frames.hpp"
#include "eval/front_ends.hpp"
#include "eval/interp.hpp"
#include "eval/interp_internal.hpp"
#include "eval/interp_steps.hpp"
#include "eval/native_table.hpp"
#include "eval/routine_call.hpp"
#include "core/stack.hpp"
#include "eval/trace.hpp"
#include "values/series/block.hpp"
#include "values/objects/context.hpp"
#include "values/callables/function.hpp"
#include "values/numbers/logic.hpp"
#include "values/predefined.hpp"
#include "values/words/typeset.hpp"
#include "values/words/word.hpp"

namespace vyn::interp {
namespace {

// What one call works with while its arguments are gathered.
struct Gather {
  Cell callable;
  Cell list;            // the argument list block
  bool function_like;   // function!/routine!: refinements are logic! cells, arguments none when off
  Cell code;
  int32_t* position;
  int32_t end;
  const CallSite* site;
  int32_t refs[max_refinements];  // the first refinement-count entries are used

  // The context whose words name the arguments (wanted only for errors and refinements).
  NodeId ctx() const {
    if (function_like) return function::context_of(callable);
    return native::context_of(callable);
  }
};

}  // namespace

namespace {

// Runs a native's work (body) as every native runs. An exit raised inside C++ code that could not
// answer a status (a comparator, a change handler) arrives as an Exit exception, the frames already
// cut to its target, and goes on from here as the call's status. The heap refusing a native's
// buffer is internal/no-memory, like a refused series frame: the buffers it had are gone by now.
template <class Body>
[[gnu::always_inline]] inline Flow as_native(Body body) {
  try {
    return body();
  } catch (const Exit& e) {
    return e.code;
  } catch (const std::bad_alloc&) {
    fire(Err::internal_no_memory);
  } catch (const std::length_error&) {
    fire(Err::internal_no_memory);
  }
}

// Runs a native or an action front-end. In line in the plain call, which every native and action
// call of a script takes (callgrind: words and map 1.1% fewer instructions, fib 0.5%).
[[gnu::always_inline]] inline Flow native_steps(const Cell& callable, const Call& call) {
  return as_native([&] {
    if (callable.is(Type::native)) return natives::entry(native::index(callable))(call);
    actions::front_end(native::index(callable))(call);
    return Flow::normal;
  });
}

// The natives the plain call runs in line once their condition is pushed, when the rest of their
// arguments are literal blocks: how each picks the block it runs.
enum class Branches : uint8_t {
  none,
  when_true,   // one block, run when the condition is true (if)
  when_false,  // one block, run when it is false (unless)
  chosen,      // two blocks, the first when it is true, the second when it is false (either)
};
struct BranchNative {
  natives::Native native;
  Branches branches;
};
constexpr BranchNative branch_natives[] = {
    {natives::Native::if_, Branches::when_true},
    {natives::Native::unless_, Branches::when_false},
    {natives::Native::either, Branches::chosen},
};
constexpr auto branches_by_index = [] {
  std::array<Branches, natives::count + 1> table{};
  for (BranchNative b : branch_natives) table[static_cast<size_t>(b.native)] = b.branches;
  return table;
}();
inline Branches branches_of(const Cell& native_cell) {
  auto index = static_cast<uint32_t>(native::index(native_cell));
  return index < branches_by_index.size() ? branches_by_index[index] : Branches::none;
}

// The branch natives' steps on the arguments just pushed: the condition, then the blocks.
[[gnu::always_inline]] inline Flow branch_steps(Branches branches) {
  return as_native([branches] {
    Cell* args = stack::arguments();
    if (branches == Branches::chosen) return eval_block_here(logic::result_true() ? args[1] : args[2]);
    if (logic::truthy(args[0]) != (branches == Branches::when_true)) {
      args[0] = make_none();
      return Flow::normal;
    }
    return eval_block_here(args[1]);
  });
}

// Whether a call of a branch native taking `count` blocks, whatever its spec, has an argument list
// of the condition and `count` entries that are evaluated and take block!, its condition pushed,
// and that many literal blocks at position with no operator after them: pushing them is all the
// argument steps would do, and the type checks pass. Never while a tracer listens (it hears each
// argument).
template <int32_t count>
inline bool literal_branches(const Cell* entries, const Cell& code, int32_t position, int32_t end) {
  if (trace::active || position + count > end) return false;
  const Cell* b = block::cells(code) + position;
  for (int32_t k = 0; k < count; ++k)
    if (!b[k].is(Type::block)) return false;
  if (position + count < end && b[count].is(Type::word)) return false;
  for (int32_t k = 1; k <= count; ++k) {
    const Cell& e = entries[k];
    if (!e.is(Type::typeset) || args::kind_of(e) != args::evaluated || !typeset::has(e, Type::block)) return false;
  }
  return true;
}

// A branch native called plainly, its condition pushed (an argument list of n entries): when its
// blocks follow as literal blocks, pushes them and runs the branch, answering true with its status
// in *flow; else false, and the call goes on with the native's own argument steps.
[[gnu::always_inline]] inline bool run_branch(const Cell& callable, int32_t n, const Cell* entries, const Cell& code,
                                              int32_t& position, int32_t end, Flow* flow) {
  if (n == 3) {
    if (!callable.is(Type::native) || branches_of(callable) != Branches::chosen || !literal_branches<2>(entries, code, position, end)) return false;
    const Cell* b = block::cells(code) + position;
    stack::push(b[0]);
    stack::push(b[1]);
    position += 2;
    *flow = branch_steps(Branches::chosen);
    return true;
  }
  if (n == 2 && callable.is(Type::native)) {
    Branches branches = branches_of(callable);
    if (branches != Branches::when_true && branches != Branches::when_false) return false;
    if (!literal_branches<1>(entries, code, position, end)) return false;
    stack::push(block::cells(code)[position++]);
    *flow = branch_steps(branches);
    return true;
  }
  return false;
}

}  // namespace

Flow call_native(const Cell& callable, const Call& call) { return native_steps(callable, call); }

namespace {

// The list's entry i; good until the next allocation.
inline const Cell& entry(const Gather& g, int32_t i) { return block::cells(g.list)[i]; }
Cell arg_word(const Gather& g, int32_t i) { return *context::word_at(g.ctx(), i); }

[[noreturn]] void type_error(const Gather& g, int32_t i, const Cell& value) {
  fire(Err::script_expect_arg, {g.site->name, make_datatype(value.type()), arg_word(g, i)});
}

inline void check_type(const Gather& g, const Cell& types, int32_t i, const Cell& value) {
  if (!typeset::has(types, value.type())) type_error(g, i, value);
}

// Pushes the quoted argument at the position: a paren evaluated, a get-word's or get-path's value,
// anything else as it stands.
[[nodiscard, gnu::noinline]] Flow quoted_argument(Cell code, int32_t& position, int32_t end) {
  Cell v = block::cells(code)[position];
  if (v.is(Type::paren)) {
    ++position;
    Cell anon = anon_word();
    stack::mark_interp_native(&anon);
    stack::push_unset();
    Flow f = eval_block(v, true);
    if (f != Flow::normal) return f;
    stack::unwind();
    return Flow::normal;
  }
  if (v.is(Type::get_word)) {
    ++position;
    stack::push(*word::value_cell(v));
    return Flow::normal;
  }
  if (v.is(Type::get_path)) return eval_path_at(v, code, position, end, PathUse::get, true);
  ++position;
  stack::push(v);
  return Flow::normal;
}

// The operators after an argument's first value, pushed at start, as the lookahead takes them.
[[gnu::always_inline]] inline Flow argument_tail(Cell code, int32_t& position, int32_t end, Cell* start) {
  Cell op;
  if (infix_operator(code, position, end, &op)) return infix_tail_from(op, code, position, end, start);
  if (trace::active) [[unlikely]] trace::expression_done(code, position, true);  // one the call installed
  return Flow::normal;
}

// An argument that starts with a set-word (`either n: select m k [...] [...]`), evaluated as the
// expression's steps evaluate it, without their call: the set-word's own steps, then the operators
// after its value (its expression took all that followed it, but the store may have run code).
// Not while a tracer listens, which hears the expression's fetch.
[[gnu::noinline]] Flow set_word_argument(Cell code, int32_t& position, int32_t end) {
  Cell* start = stack::top();
  const Cell sw = block::cells(code)[position++];
  Flow f = set_word(sw, code, position, end, true);
  return f == Flow::normal ? argument_tail(code, position, end, start) : f;
}

// An argument that starts with a word holding a callable (`append copy "key" i`): the call, then
// the operators after it, likewise.
[[gnu::noinline]] Flow word_call_argument(Cell code, int32_t& position, int32_t end) {
  Cell* start = stack::top();
  const Cell w = block::cells(code)[position++];
  Flow f = eval_word_call(*resolved_value(w), w, code, position, end, true);
  return f == Flow::normal ? argument_tail(code, position, end, start) : f;
}

// Pushes the evaluated argument at the position: its expression's value (flags as eval_expression
// takes them, push_value implied). An expression that starts with a set-word or a call through a
// word takes its own steps at once.
[[nodiscard, gnu::always_inline]] inline Flow evaluated_argument(Cell code, int32_t& position, int32_t end,
                                                                 uint32_t flags) {
  const Cell* c = block::cells(code) + position;
  const Cell* callee;
  if ((flags & first_value_only) || trace::active) [[unlikely]]
    return eval_expression(code, position, end, push_value | flags);
  if (c->is(Type::set_word)) return set_word_argument(code, position, end);
  if (c->is(Type::word) && (callee = resolved_value(*c)) && in(callable_types, callee->type()))
    return word_call_argument(code, position, end);
  return eval_expression(code, position, end, push_value);
}

// Pushes the argument of the given kind at the position, as every call shape takes it.
[[nodiscard, gnu::always_inline]] inline Flow argument_by_kind(args::Kind kind, Cell code, int32_t& position,
                                                               int32_t end, uint32_t flags = 0) {
  switch (kind) {
    case args::evaluated: return evaluated_argument(code, position, end, flags);
    case args::literal: stack::push(block::cells(code)[position++]); return Flow::normal;
    default: return quoted_argument(code, position, end);
  }
}

// Pushes the next argument for list entry i (a typeset), checked unless it is a filler.
[[nodiscard]] Flow fetch(Gather& g, int32_t i, bool check) {
  Cell types = entry(g, i);  // a copy: fetching allocates
  args::Kind kind = args::kind_of(types);
  if (*g.position >= g.end) {
    if (g.site->has(applied_site)) {  // what the block does not give is none, unchecked
      stack::push(make_none());
      return Flow::normal;
    }
    if (kind == args::quoted && typeset::has(types, Type::unset)) {
      stack::push_unset();
      return Flow::normal;
    }
    fire(Err::script_no_arg, {g.site->name, arg_word(g, i)});
  }
  Flow f = Flow::normal;
  if (g.site->has(literal_site)) kind = args::literal;
  if (kind == args::evaluated && !g.site->has(applied_site) && !g.site->has(infix_site)) {
    // as the plain call does: a value that stands for itself, or a word's plain value with no
    // word after it (which could hold an operator), pushed without the evaluator
    const Cell* at = block::cells(g.code) + *g.position;
    const Cell* v = inert_at(at, *g.position, g.end);
    if (!v && (v = plain_word_at(at)) && *g.position + 1 < g.end && at[1].is(Type::word)) v = nullptr;
    if (v) {
      const Cell* pushed = stack::push(*v);
      ++*g.position;
      if (check && !g.site->has(unchecked_site)) check_type(g, types, i, *pushed);
      return Flow::normal;
    }
  }
  // apply/safer's argument is one value of its block (a quoted get-path's end stays the block's)
  int32_t end = g.site->has(apply_single) && kind != args::quoted ? *g.position + 1 : g.end;
  f = argument_by_kind(kind, g.code, *g.position, end, g.site->has(infix_site) ? first_value_only : 0);
  if (f != Flow::normal) return f;
  if (check && !g.site->has(unchecked_site)) check_type(g, types, i, *stack::last_value());
  return Flow::normal;
}

// The value given in an apply block for an argument that is off: fetched and dropped, or with
// one value per argument skipped unevaluated.
[[nodiscard]] Flow consume(Gather& g) {
  if (*g.position >= g.end) return Flow::normal;
  if (g.site->has(apply_single)) {
    ++*g.position;
    return Flow::normal;
  }
  Flow f = eval_expression(g.code, *g.position, g.end, push_value);
  if (f == Flow::normal) stack::pop(1);
  return f;
}

// Positional apply: the refinement's switch is the next value of the block, a logic!.
[[nodiscard]] Flow positional_switch(Gather& g, int32_t i, bool* on) {
  *on = false;
  if (*g.position >= g.end) {
    if (g.function_like) stack::push(make_logic(false));
    return Flow::normal;
  }
  int32_t end = g.site->has(apply_single) ? *g.position + 1 : g.end;
  Flow f = eval_expression(g.code, *g.position, end, push_value);
  if (f != Flow::normal) return f;
  Cell v = *stack::last_value();
  if (!v.is(Type::logic)) fire(Err::script_expect_arg, {g.site->name, make_datatype(v.type()), arg_word(g, i)});
  *on = logic_of(v) == 1;
  if (!g.function_like) {
    stack::pop(1);
    if (*on) g.refs[callable::ordinal(entry(g, i)) - 1] = static_cast<int32_t>(stack::top() - stack::arguments());
  }
  return Flow::normal;
}

// The fixed arguments; refinements start off (functions get a false cell and none per argument),
// but for a positional apply, whose block switches them.
[[nodiscard]] Flow first_walk(Gather& g) {
  int32_t n = block::length_total(g.list);
  bool active = true;
  bool positional = g.site->has(apply_positional);
  for (int32_t i = 0; i < n; ++i) {
    Cell e = entry(g, i);
    if (e.is(Type::refinement)) {
      if (positional) {
        Flow f = positional_switch(g, i, &active);
        if (f != Flow::normal) return f;
        continue;
      }
      if (!g.function_like) break;  // a native's refinements and their arguments take no cells
      active = false;
      if (g.function_like) stack::push(make_logic(false));
    } else if (e.is(Type::typeset)) {
      if (!active) {
        if (positional) {
          Flow f = consume(g);
          if (f != Flow::normal) return f;
        }
        if (g.function_like) stack::push(make_none());
      } else if (g.site->has(infix_site) && i == 0) {
        check_type(g, e, 0, *stack::arguments());
      } else {
        Flow f = fetch(g, i, true);
        if (f != Flow::normal) return f;
      }
    }
  }
  return Flow::normal;
}

// The slot index of the refinement a path element names, binding a word in place.
int32_t refinement_index(Gather& g, const Cell& element, int32_t k) {
  int32_t index;
  NodeId ctx = g.ctx();
  if (word::context(element) == ctx && word::index(element) >= 0) {
    index = word::index(element);
  } else {
    index = context::find_word(ctx, word::symbol(element), true);
    if (index >= 0 && element.is(Type::word)) {
      Cell* stored = block::cells_for_cache(g.site->path) + k;
      word::bind(*stored, ctx, index);
    }
  }
  if (index < 0 || !entry(g, index).is(Type::refinement)) fire(Err::script_no_refine, {g.site->name, element});
  return index;
}

// Arguments of a refinement met in the path: gathered (on) or fetched and dropped (off).
[[nodiscard]] Flow refinement_args(Gather& g, int32_t index, bool on) {
  Cell* args = stack::arguments();
  int32_t n = block::length_total(g.list);
  for (int32_t i = index + 1; i < n && entry(g, i).is(Type::typeset); ++i) {
    if (!on && g.site->has(applied_site)) {
      Flow f = consume(g);
      if (f != Flow::normal) return f;
      continue;
    }
    Flow f = fetch(g, i, on);
    if (f != Flow::normal) return f;
    if (!on) {
      stack::pop(1);
    } else if (g.function_like) {
      args[i] = *stack::last_value();
      stack::pop(1);
    }
  }
  return Flow::normal;
}

// A refinement named at the call, in its path or by name (named apply), switched on or off:
// marks it used and takes its arguments. A second use raises script/dup-refine, naming the path.
[[nodiscard, gnu::always_inline]] inline Flow take_refinement(Gather& g, int32_t index, bool on, bool by_name) {
  Cell* args = stack::arguments();
  bool was_on = g.function_like ? logic_of(args[index]) == 1 : g.refs[callable::ordinal(entry(g, index)) - 1] >= 0;
  if (on && was_on) fire(Err::script_dup_refine, {by_name ? make_none() : g.site->path});
  if (on) {
    if (g.function_like) args[index] = make_logic(true);
    else g.refs[callable::ordinal(entry(g, index)) - 1] = static_cast<int32_t>(stack::top() - args);
  }
  return refinement_args(g, index, on);
}

[[nodiscard]] Flow path_refinements(Gather& g) {
  Cell path = g.site->path;
  int32_t len = block::length_total(path);
  for (int32_t k = g.site->path_next; k < len; ++k) {
    Cell element = block::cells(path)[k];
    if (!element.is(Type::word) && !element.is(Type::get_word)) fire(Err::script_bad_refine, {element});
    bool on = true;
    if (element.is(Type::get_word)) {
      Cell v = *word::value_cell(element);
      if (v.is(Type::unset)) fire(Err::script_no_value, {element});
      on = logic::truthy(v);
    }
    Flow f = take_refinement(g, refinement_index(g, element, k), on, false);
    if (f != Flow::normal) return f;
  }
  return Flow::normal;
}

void push_locals(const Gather& g) {
  int32_t n = block::length_total(g.list);
  if (n == 0) return;
  Cell last = entry(g, n - 1);
  if (!last.is(Type::integer)) return;
  stack::push(make_logic(false));
  for (int32_t i = 1; i < last.int_value(); ++i) stack::push(make_none());
}

[[nodiscard]] Flow make_call(Gather& g) {
  Call call{stack::arguments(), g.refs, false};
  switch (g.callable.type()) {
    case Type::native: case Type::action: return call_native(g.callable, call);
    case Type::routine: return exec_routine(g.callable, g.site->name);
    default: {
      push_locals(g);
      NodeId owner = g.site->owner.is(Type::object) ? context::of(g.site->owner) : 0;
      return call_function(g.callable, owner, g.site->name, ordinary);
    }
  }
}

bool has_refinements(const Gather& g) {
  int32_t n = block::length_total(g.list);
  for (int32_t i = 0; i < n; ++i)
    if (entry(g, i).is(Type::refinement)) return true;
  return false;
}

// Named apply: after the fixed arguments, groups of a refinement (or a get-word), the value that
// switches it, and its arguments.
[[nodiscard]] Flow named_refinements(Gather& g) {
  bool any = has_refinements(g);
  while (*g.position < g.end) {
    Cell element = block::cells(g.code)[*g.position];
    if (!element.is(Type::refinement) && !element.is(Type::get_word)) {
      if (!any) return Flow::normal;
      fire(Err::script_bad_refine, {element});
    }
    ++*g.position;
    bool on = false;
    if (*g.position < g.end) {
      Flow f = eval_expression(g.code, *g.position, g.end, push_value);
      if (f != Flow::normal) return f;
      Cell v = *stack::last_value();
      stack::pop(1);
      if (v.is(Type::unset)) fire(Err::script_no_value, {element});
      on = logic::truthy(v);
    }
    NodeId ctx = g.ctx();
    int32_t index = context::find_word(ctx, word::symbol(element), true);
    if (index < 0 || !entry(g, index).is(Type::refinement)) fire(Err::script_no_refine, {g.site->name, element});
    Flow f = take_refinement(g, index, on, true);
    if (f != Flow::normal) return f;
  }
  return Flow::normal;
}

[[nodiscard]] Flow gather_and_call(Gather& g) {
  int32_t n = block::length_total(g.list);
  if (n > 0 && !g.function_like && entry(g, n - 1).is(Type::integer)) {
    int32_t count = entry(g, n - 1).int_value();
    std::memset(g.refs, 0xFF, sizeof(int32_t) * static_cast<size_t>(std::clamp(count, 0, max_refinements)));  // -1: off
  }
  Flow f = first_walk(g);
  if (f != Flow::normal) return f;
  if (g.site->path.is(Type::path) || g.site->path.is(Type::get_path)) {
    f = path_refinements(g);
    if (f != Flow::normal) return f;
  }
  if (g.site->has(apply_named)) {
    f = named_refinements(g);
    if (f != Flow::normal) return f;
  }
  if (trace::active) [[unlikely]] trace::fire(trace::call, g.code, *g.position, g.callable, g.site->name);
  return make_call(g);
}

}  // namespace
const int32_t* const all_off = refinements_off.data();

// The plain call's argument i failed its type check.
[[noreturn, gnu::cold, gnu::noinline]] void plain_type_error(const Cell& callable, const Cell& name, int32_t i,
                                                            const Cell& value) {
  NodeId ctx = args::is_function_like(callable.type())
                   ? function::context_of(callable)
                   : native::context_of(callable);
  fire(Err::script_expect_arg, {name, make_datatype(value.type()), *context::word_at(ctx, i)});
}

// The plain call ran out of code before argument i.
[[gnu::cold, gnu::noinline]] void plain_missing(const Cell& callable, const Cell& name, int32_t i,
                                                const Cell& types) {
  if (args::kind_of(types) == args::quoted && typeset::has(types, Type::unset)) {
    stack::push_unset();
    return;
  }
  NodeId ctx = args::is_function_like(callable.type())
                   ? function::context_of(callable)
                   : native::context_of(callable);
  fire(Err::script_no_arg, {name, *context::word_at(ctx, i)});
}



Flow eval_code(const Cell& callable_in, Cell code, int32_t& position, int32_t end, bool push,
               const CallSite& site_in) {
  Cell callable = callable_in;
  CallSite site = site_in;
  if (!site.name.is(Type::word)) site.name = anon_word();
  if (trace::active) [[unlikely]] trace::fire(trace::open, code, position, site.name, make_none());
  Cell* slot = site.has(infix_site) ? nullptr : stack::push(callable);
  Cell* left = site.has(infix_site) ? stack::top() - 1 : nullptr;
  if (left) stack::set_top(left);
  bool function_like = args::is_function_like(callable.type()) && callable.is(Type::function);
  if (function_like) stack::mark_interp_func(&site.name, function::context_of(callable));
  else stack::mark_interp_native(&site.name);
  if (left) stack::set_top(left + 1);
  Cell list = args::list(callable);
  Gather g;
  g.callable = callable;
  g.list = list;
  g.function_like = args::is_function_like(callable.type());
  g.code = code;
  g.position = &position;
  g.end = end;
  g.site = &site;
  Flow f = gather_and_call(g);
  if (f != Flow::normal) return f;
  if (function_like) {
    if (push) stack::unwind_func(); else stack::unwind_func_last();
  } else {
    if (push) stack::unwind(); else stack::unwind_last();
  }
  if (trace::active) [[unlikely]] trace::returned(code, position, push, site.name);
  if (slot) {
    if (push) {
      *slot = slot[1];
      stack::set_top(slot + 1);
    } else {
      stack::set_top(slot);
    }
  } else if (!push) {
    stack::set_top(left);
  }
  return Flow::normal;
}

namespace {
Flow call_literal(const Cell& callable, const Cell* values, int32_t count, const Cell& name, bool unchecked) {
  Cell fn = callable;
  if (fn.is(Type::op)) fn = op::callee(fn);
  Cell* code = block::push_only(count);
  for (int32_t i = 0; i < count; ++i) block::append_copy(*code, values[i]);
  int32_t position = 0;
  CallSite site{name, make_none(), 0, make_none(), static_cast<uint8_t>(literal_site | (unchecked ? unchecked_site : 0))};
  return eval_code(fn, *code, position, count, true, site);
}
}  // namespace

Flow call_with(const Cell& callable, const Cell* values, int32_t count, const Cell& name) {
  return call_literal(callable, values, count, name, false);
}

Flow call_unchecked(const Cell& callable, const Cell* values, int32_t count, const Cell& name) {
  return call_literal(callable, values, count, name, true);
}

namespace {

// call_function's steps, in line in the plain call.
[[gnu::always_inline]] inline Flow function_call(const Cell& function, NodeId owner) {
  Cell fn = function;
  NodeId ctx = function::context_of(fn);
  Cell* args = stack::arguments();
  stack::set_context_values(ctx, stack::index_of(args) + 1);
  stack::set_frame_flag(true);
  if (int32_t entry = function::entry_of(fn)) {
    Flow f = function::compiled_body(entry)(args, owner);
    if (f == Flow::return_ || f == Flow::exit) {
      stack::set_top(stack::arguments() + 1);
      f = Flow::normal;
    }
    if (f == Flow::normal) stack::set_frame_flag(false);
    return f;
  }
  Cell body = function::companion(fn)[function::Companion::body];
  trace::Body traced(fn);  // prolog; the header's trace and no-trace flags
  Flow f = Flow::normal;
  if (body.is(Type::block)) {  // eval_block's steps, in line
    Cell name = predefined::word(predefined::W::body);
    stack::mark_eval(&name);
    stack::push_unset();
    f = eval_block_here(body);
    if (f == Flow::normal) stack::unwind_last();
  }
  traced.leave(f);  // epilog
  if (f == Flow::return_ || f == Flow::exit) {
    stack::set_top(stack::arguments() + 1);
    f = Flow::normal;
  }
  if (f == Flow::normal) stack::set_frame_flag(false);
  return f;
}

}  // namespace

Flow call_function(const Cell& function, NodeId owner, const Cell&, int) { return function_call(function, owner); }

}  // namespace vyn::interp

namespace vyn::interp {
namespace {

// The plain call's argument i, just pushed, against its typeset (read again: evaluating the
// argument may have moved the list).
inline void check_plain(const Cell& callable, const Cell& name, const Cell& list, int32_t i) {
  const Cell& types = block::cells(list)[i];
  const Cell& value = *stack::last_value();
  if (!typeset::has(types, value.type())) plain_type_error(callable, name, i, value);
}

}  // namespace

// Whether an infix call of the callee can take the plain road: a native or action whose first two
// arguments are evaluated and come before any refinement, as every built-in operator's are.
bool plain_infix(const Cell& callee) {
  if (!callee.is(Type::native) && !callee.is(Type::action)) return false;
  Cell list = args::list(callee);
  int32_t n = block::length_total(list);
  if (n < 2) return false;
  const Cell* e = block::cells(list);
  if (!e[0].is(Type::typeset) || !e[1].is(Type::typeset) || args::kind_of(e[1]) != args::evaluated) return false;
  return n == 2 || !e[2].is(Type::typeset);
}

Flow infix_native_call(const Cell& callee_in, const Cell& name, Cell code, int32_t& position, int32_t end,
                       bool push, Cell* start) {
  Cell callee = callee_in;
  stack::set_top(start);
  stack::mark_interp_native(&name);
  stack::set_top(start + 1);
  Cell list = args::list(callee);
  if (!typeset::has(block::cells(list)[0], start->type())) plain_type_error(callee, name, 0, *start);
  if (position >= end) {
    plain_missing(callee, name, 1, block::cells(list)[1]);
  } else {
    Flow f = eval_expression(code, position, end, push_value | first_value_only);
    if (f != Flow::normal) return f;
    check_plain(callee, name, list, 1);
  }
  Flow f = call_native(callee, Call{stack::arguments(), all_off, false});
  if (f != Flow::normal) return f;
  if (push) {
    stack::unwind();
  } else {
    stack::unwind_last();
    stack::set_top(start);
  }
  return Flow::normal;
}

namespace {

// The plain call's argument i (entry e, a typeset, or any entry when the list's arguments are all
// evaluated), pushed and checked. `worked` tells whether the value took the evaluator or an
// operator, after which a branch native's blocks may be run in line; a value pushed as it stood
// leaves it false. entries is read again after each step that may allocate (and so move them).
template <Type K>
[[gnu::always_inline]] inline Flow plain_argument(const Cell& callable, const Cell& name, const Cell& list,
                                                  const Cell*& entries, int32_t i, bool evaluated_only, Cell code,
                                                  int32_t& position, int32_t end, bool& worked) {
  const Cell* e = entries + i;
  if (position >= end) {
    plain_missing(callable, name, i, *e);
    entries = block::cells(list);
    return Flow::normal;
  }
  if (evaluated_only || args::kind_of(*e) == args::evaluated) {
    // a value that stands for itself, or a word's plain value with no operator after it: pushed
    // and checked here, no evaluation made and nothing allocated on the way
    const Cell* at = block::cells(code) + position;
    const Cell* v = inert_at(at, position, end);
    // a word's plain value with a word after it, or a value that stands for itself with one
    if (!v && ((v = plain_word_at(at)) ? position + 1 < end && at[1].is(Type::word)
                                        : in(inert_types, at->type()) && !trace::active && (v = at))) {
      // operators may follow: the expression goes on from its first value. Most often the word
      // after is the next argument, not an operator, and the lookahead's own first test says so
      // here without the call (no tracer listens: plain_word_at answered).
      Cell* start = stack::push(*v);
      ++position;
      Cell op;
      const Cell* at_op = infix_operator(code, position, end, &op);
      if (!at_op) {
        if (!typeset::has(*e, start->type())) plain_type_error(callable, name, i, *start);
        return Flow::normal;
      }
      worked = true;
      // an integer step with no operator after it (`n - 1`): taken here as the lookahead would
      // take it, in place, nothing allocated
      if (integer_step(op, at_op, position, end, start) && !infix_operator(code, position, end, &op)) {
        if (!typeset::has(*e, start->type())) plain_type_error(callable, name, i, *start);
        return Flow::normal;
      }
      Flow f = infix_tail_from(op, code, position, end, start);
      if (f != Flow::normal) return f;
      check_plain(callable, name, list, i);
      entries = block::cells(list);
      return Flow::normal;
    }
    if (v) {
      const Cell* pushed = stack::push(*v);
      ++position;
      if (!typeset::has(*e, pushed->type())) plain_type_error(callable, name, i, *pushed);
      return Flow::normal;
    }
  }
  Flow f = argument_by_kind(args::kind_of(*e), code, position, end);
  if (f != Flow::normal) return f;
  check_plain(callable, name, list, i);
  entries = block::cells(list);
  worked = true;
  return Flow::normal;
}

// The plain call's callee run on its pushed arguments (a function's locals pushed first).
template <Type K>
[[gnu::always_inline]] inline Flow run_callee(const Cell& callable, const Cell& name, int32_t locals) {
  if constexpr (K == Type::native) {
    return native_steps(callable, Call{stack::arguments(), all_off, false});
  } else if constexpr (K == Type::routine) {
    return exec_routine(callable, name);
  } else {
    if (locals > 0) {
      stack::push(make_logic(false));
      for (int32_t i = 1; i < locals; ++i) stack::push(make_none());
    }
    return function_call(callable, 0);
  }
}

// The plain call's end: its frame gone, its result in the slot the callee had (pushed), or left in
// the caller's result slot.
template <Type K>
[[gnu::always_inline]] inline Flow end_call(Cell* slot, bool push, const Cell& code, int32_t position,
                                            const Cell& name) {
  if constexpr (K == Type::function) {
    if (push) stack::unwind_func(); else stack::unwind_func_last();
  } else {
    if (push) stack::unwind(); else stack::unwind_last();
  }
  if (trace::active) [[unlikely]] trace::returned(code, position, push, name);
  if (push) {
    *slot = slot[1];
    stack::set_top(slot + 1);
  } else {
    stack::set_top(slot);
  }
  return Flow::normal;
}

// The common call: through a word, its fixed arguments from the code, every refinement off; made
// once for each kind of callable (a native or action, a function, a routine), so that each takes
// only its own steps.
template <Type K>
Flow word_call(Cell callable, const Cell& name, Cell code, int32_t& position, int32_t end, bool push) {
  if (trace::active) [[unlikely]] trace::fire(trace::open, code, position, name, make_none());
  // callable arrived in two registers and was spilled as two 8-byte words: copy_cell reads it so
  Cell* slot = stack::push_cell();
  copy_cell(slot, callable);
  constexpr bool function_like = K != Type::native;
  if constexpr (K == Type::function) stack::mark_interp_func(&name, function::context_of(callable));
  else stack::mark_interp_native(&name);
  Cell list = args::list(callable);
  int32_t n = block::length_total(list);
  // the arguments alone, as the list's summary counts them: a native's refinements stay off, so
  // the walk ends at the first; when all are evaluated, no entry's kind is tested. A function's
  // summary (none when it has refinements) gives its local count too.
  bool evaluated_only = false;
  int32_t locals = 0;
  if constexpr (K != Type::routine) {
    uint32_t summary = series_extra(list);
    if (summary & args::summary_known) {
      n = static_cast<int32_t>(summary & args::summary_count);
      evaluated_only = summary & args::summary_evaluated;
      if constexpr (K == Type::function) locals = static_cast<int32_t>(summary >> args::summary_locals_shift) & args::summary_locals_most;
    }
  }
  const Cell* entries = block::cells(list);
  if (evaluated_only) {
    for (int32_t i = 0; i < n; ++i) {
      bool worked = false;
      Flow f = plain_argument<K>(callable, name, list, entries, i, true, code, position, end, worked);
      if (f != Flow::normal) return f;
      if constexpr (K == Type::native) {
        if (i == 0 && worked && run_branch(callable, n, entries, code, position, end, &f)) {
          if (f != Flow::normal) return f;
          return end_call<K>(slot, push, code, position, name);
        }
      }
    }
  } else {
    bool active = true;
    for (int32_t i = 0; i < n; ++i) {
      const Cell* e = entries + i;
      if (e->is(Type::refinement)) {
        if constexpr (!function_like) break;  // every refinement stays off, and no local follows
        active = false;
        stack::push(make_logic(false));
        continue;
      }
      if (e->is(Type::integer)) {
        locals = e->int_value();
        continue;
      }
      if (!e->is(Type::typeset)) continue;
      if (!active) {
        if constexpr (function_like) stack::push(make_none());
        continue;
      }
      bool worked = false;
      Flow f = plain_argument<K>(callable, name, list, entries, i, false, code, position, end, worked);
      if (f != Flow::normal) return f;
      if constexpr (K == Type::native) {
        if (i == 0 && worked && run_branch(callable, n, entries, code, position, end, &f)) {
          if (f != Flow::normal) return f;
          return end_call<K>(slot, push, code, position, name);
        }
      }
    }
  }
  if (trace::active) [[unlikely]] trace::fire(trace::call, code, position, callable, name);
  Flow f = run_callee<K>(callable, name, locals);
  if (f != Flow::normal) return f;
  return end_call<K>(slot, push, code, position, name);
}

}  // namespace

Flow eval_native_word_call(Cell callable, const Cell& name, Cell code, int32_t& position, int32_t end, bool push) {
  return word_call<Type::native>(callable, name, code, position, end, push);
}

Flow eval_function_word_call(Cell callable, const Cell& name, Cell code, int32_t& position, int32_t end,
                             bool push) {
  return word_call<Type::function>(callable, name, code, position, end, push);
}

Flow eval_word_call(Cell callable, const Cell& name, Cell code, int32_t& position, int32_t end, bool push) {
  switch (callable.type()) {
    case Type::function: return word_call<Type::function>(callable, name, code, position, end, push);
    case Type::routine: return word_call<Type::routine>(callable, name, code, position, end, push);
    default: return word_call<Type::native>(callable, name, code, position, end, push);
  }
}

}  // namespace vyn::interp
