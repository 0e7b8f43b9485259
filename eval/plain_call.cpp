// eval/plain_call.cpp: the plain call, a call through a word with its fixed arguments from the code
// and every refinement off, as most calls of a script are made; the plain road of operators; and
// the argument routines the general call shares with it.
#include <array>

#include "eval/branch_natives.hpp"
#include "eval/call_steps.hpp"
#include "eval/routine_call.hpp"
#include "values/numbers/logic.hpp"
#include "values/objects/context.hpp"
#include "values/words/typeset.hpp"
#include "values/words/word.hpp"

namespace vyn::interp {

// The plain call's argument i failed its type check.
[[noreturn, gnu::cold, gnu::noinline]] void plain_type_error(const Cell& callable, const Cell& name, int32_t i,
                                                            const Cell& value) {
  Cell word = *context::word_at(arguments_context(callable), i);
  fire(Err::script_expect_arg, {name, make_datatype(value.type()), word});
}

// The plain call ran out of code before argument i.
[[gnu::cold, gnu::noinline]] void plain_missing(const Cell& callable, const Cell& name, int32_t i,
                                                const Cell& types) {
  if (args::kind_of(types) == args::quoted && typeset::has(types, Type::unset)) {
    stack::push_unset();
    return;
  }
  fire(Err::script_no_arg, {name, *context::word_at(arguments_context(callable), i)});
}

namespace {

// The branch natives' steps on the arguments just pushed: the condition, then the blocks.
[[gnu::always_inline]] inline Flow branch_steps(Branches branches) {
  return as_native([branches]() __attribute__((always_inline)) {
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
  return blocks_taken(entries, count);
}

// A branch native called plainly, its condition pushed (an argument list of n entries): when its
// blocks follow as literal blocks, pushes them and runs the branch, answering true with its status
// in *flow; else false, and the call goes on with the native's own argument steps.
[[gnu::always_inline]] inline bool run_branch(const Cell& callable, int32_t n, const Cell* entries, const Cell& code,
                                              int32_t& position, int32_t end, Flow* flow) {
  if (n == 3) {
    if (!callable.is(Type::native) || branches_of(callable) != Branches::chosen) return false;
    if (!literal_branches<2>(entries, code, position, end)) return false;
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

// The argument routines the general call shares, out of the calls' line.
Flow quoted_argument(Cell code, int32_t& position, int32_t end) {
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

namespace {

// The operators after an argument's first value, pushed at start, as the lookahead takes them.
[[gnu::always_inline]] inline Flow argument_tail(Cell code, int32_t& position, int32_t end, Cell* start) {
  Cell op;
  if (infix_operator(code, position, end, &op)) return infix_tail_from(op, code, position, end, start);
  if (trace::active) [[unlikely]] trace::expression_done(code, position, true);  // one the call installed
  return Flow::normal;
}

}  // namespace

// An argument that starts with a set-word (`either n: select m k [...] [...]`), evaluated as the
// expression's steps evaluate it, without their call: the set-word's own steps, then the operators
// after its value (its expression took all that followed it, but the store may have run code).
// Not while a tracer listens, which hears the expression's fetch.
Flow set_word_argument(Cell code, int32_t& position, int32_t end) {
  Cell* start = stack::top();
  const Cell sw = block::cells(code)[position++];
  Flow f = set_word(sw, code, position, end, true);
  return f == Flow::normal ? argument_tail(code, position, end, start) : f;
}

// An argument that starts with a word holding a callable (`append copy "key" i`): the call, then
// the operators after it, likewise.
Flow word_call_argument(Cell code, int32_t& position, int32_t end) {
  Cell* start = stack::top();
  const Cell w = block::cells(code)[position++];
  Flow f = eval_word_call(*resolved_value(w), w, code, position, end, true);
  return f == Flow::normal ? argument_tail(code, position, end, start) : f;
}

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
  Flow f = native_steps(callee, Call{stack::arguments(), refinements_off.data(), false});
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
    return native_steps(callable, Call{stack::arguments(), refinements_off.data(), false});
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
  // Two loops with one argument step: the first for a list of evaluated arguments alone, which
  // tests no entry; one loop testing the summary at each argument, or the step and the branch
  // behind one helper, cost every call more (docs/performance-log.md).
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
