// boot/boot_args.cpp: the command line split at start-up, as the library's extract-boot-args
// splits it: the program's path into system/options/boot, the other arguments into
// system/options/args, and the program's path and the blanks after it cut from
// system/script/args. Walking the text in the language cost more than the rest of an empty
// script's start; the library's function stays for scripts that call it.
#include "boot/system_object.hpp"

#include "core/stack.hpp"
#include "values/objects/context.hpp"
#include "values/objects/object.hpp"
#include "values/predefined.hpp"
#include "values/registry.hpp"
#include "values/series/block.hpp"
#include "values/text/string_storage.hpp"
#include "values/words/symbol.hpp"
#include "values/words/word.hpp"

namespace vyn::system_object {
namespace {

bool blank(uint32_t c) { return c == ' ' || c == '\t'; }

// Appends the characters of text from `from` to `end` to args, an outer pair of quotes left out;
// an empty stretch adds nothing.
void add(Cell* text, int32_t from, int32_t end, Cell* args) {
  if (from == end) return;
  NodeId node = series_node(*text);
  if (string::char_at(node, static_cast<uint32_t>(from)) == '"') ++from;
  if (from < end && string::char_at(node, static_cast<uint32_t>(end - 1)) == '"') --end;
  stack::Mark mark;
  Cell* at = stack::push(*text);
  set_series_head(*at, from);
  Cell* part = stack::push(make_integer(end - from));
  Cell* piece = registry::entry<Action::copy>(at->type())(at, stack::push_unset(), part, false, nullptr);
  block::append_copy(*args, *piece);
}

// Splits text at blanks outside quotes into args; answers where the first run of blanks ends (the
// tail when there is none).
int32_t split(Cell* text, Cell* args) {
  int32_t n = string::length_total(*text), start = 0, pos = 0, mark = -1;
  bool quoted = false;
  while (pos < n) {
    uint32_t c = string::char_at(series_node(*text), static_cast<uint32_t>(pos));
    if (quoted || !blank(c)) {
      if (c == '"') quoted = !quoted;
      ++pos;
      continue;
    }
    int32_t end = pos;
    while (pos < n && blank(string::char_at(series_node(*text), static_cast<uint32_t>(pos)))) ++pos;
    if (mark < 0) mark = pos;
    add(text, start, end, args);
    start = pos;
  }
  add(text, start, pos, args);
  return mark < 0 ? pos : mark;
}

// Sets the field of the object as a set-path does, its on-change* told.
void set_field(const Cell& object, const char* name, Cell* value) {
  Cell* parent = stack::push(object);
  Cell* element = stack::push(word::load(name));
  object::eval_path(parent, element, value, PathStep{});
}

}  // namespace

void split_boot_args() {
  Cell system = *word::value_cell(predefined::word(predefined::W::system));
  stack::Mark mark;
  Cell* text = stack::push(field(field(system, "script"), "args"));
  if (!text->is(Type::string)) return;
  set_series_head(*text, 0);
  Cell* args = block::push_only(4);
  int32_t cut = split(text, args);
  Cell* boot = registry::entry<Action::take>(args->type())(stack::push(*args), nullptr, false, false);
  Cell options = field(system, "options");
  set_field(options, "boot", stack::push(*boot));
  set_field(options, "args", args);
  registry::entry<Action::remove>(text->type())(stack::push(*text), stack::push(make_integer(cut)), nullptr);
}

}  // namespace vyn::system_object
