// eval/natives/do_file.cpp: running a script file for do, through the library's do-file, and
// the preprocessor step of do/expand.
#include "eval/natives/do_file.hpp"

#include "core/error.hpp"
#include "eval/interp.hpp"
#include "core/stack.hpp"
#include "values/objects/context.hpp"
#include "values/objects/object.hpp"
#include "values/predefined.hpp"
#include "values/words/word.hpp"

namespace vyn::natives {
namespace {

// The value a field of an object word holds, or nullptr; good until the next allocation.
Cell* field_of(const Cell& obj, const char* name) {
  if (!obj.is(Type::object)) return nullptr;
  int32_t i = object::find_word_index(obj, word::load(name));
  return i < 0 ? nullptr : context::values(object::context(obj)) + i;
}

// do-file is the one loader of scripts: the header search and the script's scope live there.
// A program that unset or replaced it gets an error rather than a second loader.
Cell library_do_file() {
  Cell name = predefined::word(predefined::W::do_file);
  Cell fn = *word::value_cell(name);
  if (fn.is(Type::unset)) fire(Err::script_no_value, {name});
  if (!fn.is(Type::function)) fire(Err::script_expect_val, {make_datatype(Type::function), make_datatype(fn.type())});
  return fn;
}

}  // namespace

Flow expand_block(const Cell& block) {
  Cell pre = *word::value_cell(predefined::word(predefined::W::preprocessor));
  Cell* fn = field_of(pre, "expand");
  if (!fn || !fn->is(Type::function)) return Flow::normal;
  Cell values[3] = {block, make_none(), make_logic(false)};
  Cell expand = *fn;
  Cell* base = stack::top();
  Flow f = interp::call_with(expand, values, 3, predefined::word(predefined::W::expand));
  if (f == Flow::normal) stack::set_top(base);
  return f;
}

Flow do_file(Cell* file, const Cell& args) {
  Cell fn = library_do_file();
  Cell* result = stack::arguments();
  Cell values[3] = {*file, make_none(), args};
  Flow f = interp::call_with(fn, values, 3, predefined::word(predefined::W::do_file));
  if (f != Flow::normal) return f;
  *result = *stack::last_value();
  stack::set_top(result + 1);
  return Flow::normal;
}

}  // namespace vyn::natives
