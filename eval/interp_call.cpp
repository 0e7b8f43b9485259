// eval/interp_call.cpp: the general call (paths, apply, refinements, operators, calls from C++):
// gathering and checking arguments, refinements from a path or an apply block, and the call itself.
#include <algorithm>
#include <cstring>

#include "eval/call_steps.hpp"
#include "eval/routine_call.hpp"
#include "values/numbers/logic.hpp"
#include "values/objects/context.hpp"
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
  NodeId ctx() const { return arguments_context(callable); }
};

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
  f = argument_by_kind(kind, g.code, *g.position, end, g.site->has(infix_site) ? uint32_t{first_value_only} : 0u);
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

// Whether the context slot holds a refinement. The list ends where a function's locals begin (they
// are one count), so a local's slot lies past it.
bool names_refinement(const Gather& g, int32_t index) {
  return index >= 0 && index < block::length_total(g.list) && entry(g, index).is(Type::refinement);
}

// The slot index of the refinement a path element names, binding a word in place.
int32_t refinement_index(Gather& g, const Cell& element, int32_t k) {
  int32_t index;
  NodeId ctx = g.ctx();
  if (word::context(element) == ctx && word::index(element) >= 0) {
    index = word::index(element);
  } else {
    index = context::find_bound(ctx, element);
    if (index >= 0 && element.is(Type::word)) {
      Cell* stored = block::cells_for_cache(g.site->path) + k;
      word::bind(*stored, ctx, index);
    }
  }
  if (!names_refinement(g, index)) fire(Err::script_no_refine, {g.site->name, element});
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
    if (!names_refinement(g, index)) fire(Err::script_no_refine, {g.site->name, element});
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

Flow call_function(const Cell& function, NodeId owner, const Cell&, int) { return function_call(function, owner); }

}  // namespace vyn::interp

