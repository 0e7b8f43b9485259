// boot/system_parts.cpp: the sub-objects of the start-up `system` object: state with the
// collector's routines, options with the current directory and the float-printing switches,
// script with the command line, and the standard prototypes.
#include "values/callables/routine_catalog.hpp"
#include "boot/system_builder.hpp"
#include "core/text/float_text.hpp"
#include "core/gc.hpp"
#include "core/stack.hpp"
#include "platform/file_io.hpp"
#include "values/series/block.hpp"
#include "values/callables/function.hpp"
#include "values/numbers/logic.hpp"
#include "values/objects/object.hpp"
#include "values/callables/routine_catalog.hpp"
#include "values/words/symbol.hpp"
#include "values/words/word.hpp"

namespace vyn::system_object {
namespace {

// ---- system/state/GC: the collector's flag and counters

#define VYN_ROUTINE VYN_ROUTINE_DECLARE
#include "boot/system_routines.def"
#undef VYN_ROUTINE

void gc_active(routine::Invocation& inv) { *inv.result = make_logic(gc::enabled()); }
// The collector's count is narrowed to the 32 bits of an integer cell, so a count above 2147483647
// would not come through as itself.
void gc_cycles(routine::Invocation& inv) { *inv.result = make_integer(static_cast<int32_t>(gc::stats().cycles)); }
void gc_node_cycles(routine::Invocation& inv) {
  *inv.result = make_integer(static_cast<int32_t>(gc::stats().node_compactions));
}

// The same definition list that declared the routines above is expanded again here as table rows,
// so a routine added to the list appears in both. A row's position matters: push_gc passes it to
// push_routine as the routine's index.
constexpr routine::Row gc_rows[] = {
#define VYN_ROUTINE VYN_ROUTINE_ROW
#include "boot/system_routines.def"
#undef VYN_ROUTINE
};
constexpr routine::Catalog gc_catalog = routine::catalog_of<gc_rows>();

// Leaves the finished object on the stack for push_state, whose add call names no value and takes
// what was pushed last.
void push_gc() {
  Cell* gc_object = new_object(gc_id);
  for (size_t i = 0; i < gc_catalog.count; ++i) {
    routine::push_routine(gc_catalog, static_cast<int>(i));
    add(gc_object, gc_rows[i].word);
    stack::pop(1);
  }
}

// ---- system/options/float: its on-change* switches the float-printing flags at once

bool is_field(const Cell& word, const char* name) {
  // Both sides are resolved first, so that words whose symbols are aliases of one another compare
  // as the same field.
  return symbol::resolve(word::symbol(word)) == symbol::resolve(symbol::make(name));
}

// The arguments follow the spec built in push_float_options: word, old, new. Setting full? to true
// arrives with `full?` in args[0] and true in args[2], so only full support is switched on; a
// change to another field alters neither flag.
Flow float_changed(Cell* args, NodeId) {
  if (is_field(args[0], "pretty?")) float_text::set_pretty_print(logic::truthy(args[2]));
  if (is_field(args[0], "full?")) float_text::set_full_support(logic::truthy(args[2]));
  return Flow::normal;
}

// The static registers the body on the first call and hands back the same entry afterwards, so
// push_float_options and register_bodies can both ask for it without registering it twice.
int32_t float_entry() {
  static const int32_t entry = function::register_body(float_changed);
  return entry;
}

// These flags live outside the heap, so they must be set on a replaying start too. They have to
// agree with the pretty? and full? values push_float_options stores, or the object would report a
// setting that printing does not follow.
void set_float_flags() {
  float_text::set_pretty_print(true);
  float_text::set_full_support(false);
}

void push_float_options() {
  int32_t entry = float_entry();
  set_float_flags();
  Cell* options = new_object(float_id);
  add_value(options, "pretty?", make_logic(true));
  add_value(options, "full?", make_logic(false));
  // The order of these words fixes which argument float_changed finds at each index.
  Cell* spec = block::push_only(3);
  for (const char* name : {"word", "old", "new"}) block::append_copy(*spec, word::load(name));
  function::push(*spec, make_none(), 0, entry, 0, 0);
  add(options, "on-change*");
  stack::pop(1);
  object::ensure_events(options);
}

}  // namespace

void register_bodies() {
  // The collector's routines go first and the float handler second, matching init, where state is
  // built before options. Swapping them would change the registration order that the replayed heap
  // depends on.
  routine::register_bodies(gc_catalog);
  (void)float_entry();
  set_float_flags();
}


// Being a function-local static, the list is built on first use, so it can be filled before the
// runtime starts. Callers get a reference to the one shared list.
std::vector<std::string>& command_line() {
  static std::vector<std::string> args;
  return args;
}

// Joins the arguments from index `from` on with single spaces. With {"vyn", "a b", "", "c"} and
// from = 1 the result is "a b" "" c, quotes included; a `from` at or past the end gives an empty
// text.
std::string join_arguments(const std::vector<std::string>& args, size_t from) {
  std::string text;
  for (size_t i = from; i < args.size(); ++i) {
    if (i > from) text += ' ';
    // Without quotes an empty argument would disappear between two spaces, and one containing a
    // blank would read as two.
    bool quote = args[i].empty() || args[i].find_first_of(" \t\"") != std::string::npos;
    text += quote ? '"' + args[i] + '"' : args[i];
  }
  return text;
}

void push_state() {
  Cell* state = new_object(state_id);
  add_value(state, "interpreted?", make_none());
  add_value(state, "last-error", make_none());
  add_value(state, "stack-trace", make_integer(1));
  block::push_only(4);
  add(state, "source-files");
  add_value(state, "callbacks", make_none());
  push_gc();
  add(state, "GC");
}

void push_options() {
  Cell* options = new_object(options_id);
  for (const char* name : {"boot", "home"}) add_value(options, name, make_none());
  // Read from the machine at build time, so a start from the image has to set it again, which
  // refresh_for_image does.
  push_utf8(os::current_dir(), Type::file);
  add(options, "path");
  for (const char* name : {"script", "cache", "thru-cache", "args", "do-arg", "debug", "secure"})
    add_value(options, name, make_none());
  add_value(options, "quiet", make_logic(false));
  add_value(options, "binary-base", make_integer(16));
  add_value(options, "decimal-digits", make_integer(15));
  add_value(options, "money-digits", make_integer(2));
  block::push_only(1);
  add(options, "module-paths");
  add_value(options, "file-types", make_none());
  push_float_options();
  add(options, "float");
}

void push_script() {
  Cell* script = new_object(script_id);
  // args is set once the library is there (set_run_fields): until then start-up makes the same
  // nodes whatever the command line holds, which replaying the boot heap relies on
  for (const char* name : {"title", "header", "parent", "path", "args"}) add_value(script, name, make_none());
}

// Each prototype is pushed and then added under its name. The error prototype's cell is also
// copied to the caller, and that must happen while it is still the last value, before the next
// prototype is pushed.
void push_standard(Cell* error_prototype) {
  Cell* standard = new_object(standard_id);
  push_prototype(header_id, {"Title", "Name", "Type", "Version", "Date", "File", "Home", "Author", "Tabs",
                             "Needs", "License", "Note", "History", "Rights", "Usage", "Purpose", "Comment",
                             "Language", "Content", "Owner"});
  add(standard, "header");
  push_prototype(port_id, {"spec", "scheme", "actor", "awake", "state", "data", "extra"});
  add(standard, "port");
  push_prototype(prototype_id, {"code", "type", "id", "arg1", "arg2", "arg3", "near", "where", "stack", "files"});
  *error_prototype = *stack::last_value();
  add(standard, "error");
  push_prototype(file_info_id, {"name", "size", "date", "type"});
  add(standard, "file-info");
  push_prototype(url_parts_id, {"scheme", "user-info", "host", "port", "path", "target", "query", "fragment", "ref"});
  add(standard, "url-parts");
  push_prototype(scheme_id, {"name", "title", "info", "actor", "awake"});
  add(standard, "scheme");
}

}  // namespace vyn::system_object
