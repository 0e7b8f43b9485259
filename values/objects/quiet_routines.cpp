// values/objects/quiet_routines.cpp: set-quiet and set-slot-quiet, which store a value without
// calling the owner's change handlers (the view engine's faces use them).
#include "core/error.hpp"
#include "values/objects/context.hpp"
#include "values/routines.hpp"
#include "values/series/block.hpp"
#include "values/words/word.hpp"

namespace vyn::routines {
namespace {

[[noreturn]] void refuse(const Invocation& inv, const char* routine_name, const char* arg_name) {
  fire(Err::script_expect_arg,
       {word::load(routine_name), make_datatype(arg_cell(inv, 0)->type()), word::load(arg_name)});
}

bool slot_series(Type t) {
  return t == Type::block || t == Type::paren || t == Type::path || t == Type::lit_path ||
         t == Type::set_path || t == Type::get_path;
}

}  // namespace

void set_quiet(Invocation& inv) {
  Cell* w = arg_cell(inv, 0);
  Type t = w->type();
  if (t != Type::word && t != Type::set_word && t != Type::lit_word && t != Type::get_word)
    refuse(inv, "set-quiet", "word");
  if (!word::context(*w)) fire(Err::script_not_defined, {*w});
  Cell value = *arg_cell(inv, 1);
  Cell target = *w;
  context::set_in(target, value, word::context(target), false);
  *inv.result = value;
}

// Without a return type, the result slot keeps the first argument.
void set_slot_quiet(Invocation& inv) {
  Cell* series = arg_cell(inv, 0);
  if (!slot_series(series->type())) refuse(inv, "set-slot-quiet", "series");
  Cell value = *arg_cell(inv, 1);
  if (block::vs_length(*series) > 0) *block::vs_head_to_write(*series) = value;
}

}  // namespace vyn::routines
