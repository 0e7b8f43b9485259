// view/tui/backend.cpp: gui/init, the collector's callback, and reading system/view.
#include "view/tui/backend.hpp"

#include "eval/interp.hpp"
#include "core/stack.hpp"
#include "values/objects/context.hpp"
#include "values/words/symbol.hpp"
#include "values/numbers/tuple.hpp"
#include "values/words/word.hpp"
#include "view/tui/screen/ansi_out.hpp"
#include "view/tui/input/event_loop.hpp"
#include "values/predefined.hpp"

namespace vyn::tui {
namespace {

// Connects the terminal back end to the runtime: it fills in the platform object at start, reads
// settings from system/view and clears the back end's state at the end. Reads go through a lookup
// that answers none for anything missing, so a path can be followed step by step without testing
// each one. The colour depth comes from calling a language function, with a default when that
// fails.
Cell field(const Cell& object, const char* name) {
  if (!object.is(Type::object)) return make_none();
  Cell* v = context::value_cell_of(context::of(object), symbol::make(name));
  return v ? *v : make_none();
}

// Only overwrites a field the object already has; a missing field or a value that is no object is
// passed over without an error.
void set_field(const Cell& object, const char* name, const Cell& value) {
  if (!object.is(Type::object)) return;
  if (Cell* v = context::value_cell_of(context::of(object), symbol::make(name))) *v = value;
}

// TUI-helpers/check-color-support: 4 (true colour) or 2 (256 colours); 4 when it cannot be asked.
int32_t color_depth() {
  Cell helpers = *word::value_cell(predefined::word(predefined::W::tui_helpers));
  Cell check = field(helpers, "check-color-support");
  // With no such function to call, for example when the helpers are not an object and field gave
  // none, the depth stays 4.
  if (!check.is(Type::function)) return 4;
  stack::Mark mark;
  Cell name = predefined::word(predefined::W::check_color_support);
  Flow f = interp::call_with(check, nullptr, 0, name);
  if (f != Flow::normal) return 4;
  // Copied to a local cell, so the answer does not depend on the stack slot after this.
  Cell answer = *stack::last_value();
  // Only the integer 2 selects 256 colours; any other answer, of whatever type, counts as 4.
  return answer.is(Type::integer) && answer.int_value() == 2 ? 2 : 4;
}

}  // namespace

Cell view_field(const char* name) {
  Cell system = *word::value_cell(predefined::word(predefined::W::system));
  // If system/view is missing, the inner call gives none and the outer one then gives none too.
  return field(field(system, "view"), name);
}

bool platform_mouse_wanted() {
  Cell v = field(view_field("platform"), "mouse-event?");
  // The type is tested first, so a missing field or a value that is not logic! reads as false.
  return v.is(Type::logic) && logic_of(v) != 0;
}

void shutdown() {
  free_all_widgets();
  // Assigning a fresh LoopState puts every field back to its initial value.
  loop() = LoopState{};
  forget_view_words();
}

void gui_init(const Cell& platform) {
  const uint8_t version[3] = {10, 10, 10};
  set_field(platform, "version", tuple::make(version, 3));
  set_field(platform, "build", make_integer(1000));
  set_field(platform, "product", make_integer(0));
  frame().color_depth = color_depth();
  event_sender = send_widget_event;
}

}  // namespace vyn::tui
