// eval/call_steps.hpp: the steps every call shape shares: running a native or an action's front
// end, a function's body, and taking one argument from the code by its kind. In line in the plain
// call and the general one; the out-of-line argument routines are in eval/plain_call.cpp.
#pragma once

#include <new>
#include <stdexcept>

#include "core/error.hpp"
#include "core/flow.hpp"
#include "core/stack.hpp"
#include "eval/front_ends.hpp"
#include "eval/interp.hpp"
#include "eval/interp_internal.hpp"
#include "eval/interp_steps.hpp"
#include "eval/native_table.hpp"
#include "eval/pure_call.hpp"
#include "eval/trace.hpp"
#include "values/callables/arg_list.hpp"
#include "values/callables/function.hpp"
#include "values/frames.hpp"
#include "values/predefined.hpp"
#include "values/series/block.hpp"

namespace vyn::interp {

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
// call of a script takes: a call of its own there costs every script a measurable share of its
// instructions (docs/performance-log.md has the figures).
[[gnu::always_inline]] inline Flow native_steps(const Cell& callable, const Call& call) {
  return as_native([&]() __attribute__((always_inline)) {
    if (callable.is(Type::native)) return natives::entry(native::index(callable))(call);
    actions::front_end(native::index(callable))(call);
    return Flow::normal;
  });
}

// A function's C++ body run on its frame's arguments, the frame pushed and the context's values
// set: a return or exit from it ends the call with its result.
[[gnu::always_inline]] inline Flow compiled_call(function::CompiledBody body, Cell* args, NodeId owner) {
  Flow f = body(args, owner);
  if (f == Flow::return_ || f == Flow::exit) {
    stack::set_top(stack::arguments() + 1);
    f = Flow::normal;
  }
  if (f == Flow::normal) stack::set_frame_flag(false);
  return f;
}

// call_function's steps, in line in the plain call.
[[gnu::always_inline]] inline Flow function_call(const Cell& function, NodeId owner) {
  Cell fn = function;
  NodeId ctx = function::context_of(fn);
  Cell* args = stack::arguments();
  stack::set_context_values(ctx, stack::index_of(args) + 1);
  stack::set_frame_flag(true);
  if (int32_t entry = function::entry_of(fn)) return compiled_call(function::compiled_body(entry), args, owner);
  Cell body = function::companion(fn)[function::Companion::body];
  Cell result;
  pure::Outcome pure_run = pure::noted_off(body) ? pure::Outcome::declined : pure::try_call(fn, body, args, &result);
  if (pure_run == pure::Outcome::done) {
    *args = result;
    stack::set_frame_flag(false);
    return Flow::normal;
  }
  pure::Replay replay(pure_run == pure::Outcome::thrown_away);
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

// The context whose words name the callable's arguments (for errors and refinements).
inline NodeId arguments_context(const Cell& callable) {
  return args::is_function_like(callable.type()) ? function::context_of(callable) : native::context_of(callable);
}

// Pushes the quoted argument at the position: a paren evaluated, a get-word's or get-path's value,
// anything else as it stands.
[[nodiscard, gnu::noinline]] Flow quoted_argument(Cell code, int32_t& position, int32_t end);
// An evaluated argument that starts with a set-word (`either n: select m k [...] [...]`), or with a
// word holding a callable (`append copy "key" i`), taken by its own steps and then the operators
// after its value, as the expression's steps would take it, without their call. Not while a tracer
// listens, which hears the expression's fetch.
[[nodiscard, gnu::noinline]] Flow set_word_argument(Cell code, int32_t& position, int32_t end);
[[nodiscard, gnu::noinline]] Flow word_call_argument(Cell code, int32_t& position, int32_t end);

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

}  // namespace vyn::interp
