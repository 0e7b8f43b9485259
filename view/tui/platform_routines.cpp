// view/tui/platform_routines.cpp: the routines of system/view/platform (their rows are
// view/tui/platform_routines.def). Start-up makes each one from its spec text when boot/base asks
// `_gui-routine` for it by name, so the platform object holds them as routine! values without
// global words of their own.
#include "view/tui/routines.hpp"

#include "core/error.hpp"
#include "values/frames.hpp"
#include "eval/interp.hpp"
#include "core/stack.hpp"
#include "values/series/block.hpp"
#include "values/objects/context.hpp"
#include "values/ports/handle.hpp"
#include "values/objects/ownership.hpp"
#include "values/numbers/points/point.hpp"
#include "values/numbers/points/pair.hpp"
#include "values/registry.hpp"
#include "values/words/symbol.hpp"
#include "values/words/word.hpp"
#include "view/tui/backend.hpp"
#include "view/tui/screen/console_mode.hpp"
#include "view/tui/draw/draw.hpp"
#include "view/tui/input/event_loop.hpp"
#include "view/tui/screen/text_layout.hpp"
#include "values/predefined.hpp"

namespace vyn::tui {
namespace {

using routine::Invocation;

// The .def file is included twice: here its rows expand to declarations, and further down to the
// entries of the rows table. The macro is undefined after each use so it can be given its next
// meaning.
#define VYN_ROUTINE VYN_ROUTINE_DECLARE
#include "view/tui/platform_routines.def"
#undef VYN_ROUTINE

// Arguments lie in consecutive cells from the result cell on, so argument 0 and the answer share
// one cell. Writing the answer destroys argument 0: read or copy it first. Plain integers are
// taken from inv.args instead.
Cell* arg(const Invocation& inv, int k) { return inv.result + k; }
void answer_none(Invocation& inv) { *inv.result = make_none(); }
Cell type_of(const Cell& v) { return make_datatype(v.type()); }
int32_t block_length(Cell b) { return block::vs_length(b); }
const Cell* block_at(Cell b, int32_t i) { return block::vs_head(b) + i; }  // good until an allocation

void make_null_handle(Invocation& inv) { handle::make_at(inv.result, 0, handle::none); }

// A failed query needs no check: query_screen_size sets 80 x 24 before it measures, so the console
// then holds that size.
void get_screen_size(Invocation& inv) {
  query_screen_size();
  *inv.result = pair::make(console().width, console().height);
}

void size_text(Invocation& inv) {
  Cell face = *arg(inv, 0);
  Cell value = *arg(inv, 1);
  // None as the value means the face's own text is measured; a value of any other type than string
  // is an error.
  if (value.is(Type::none_)) value = facet_of(face, facet::text);
  else if (!value.is(Type::string)) fire(Err::script_invalid_type, {type_of(value)});
  // Only the face's own text can still be something other than a string here; that answers none,
  // not an error.
  if (!value.is(Type::string)) return answer_none(inv);
  TextSize size = text_size(text_of(value));
  *inv.result = point::make2(static_cast<float>(size.width), static_cast<float>(size.lines));
}

// owner word value action new index part; new is not needed here.
void on_change_facet(Invocation& inv) {
  update_facet(*arg(inv, 0), *arg(inv, 1), *arg(inv, 2), *arg(inv, 3), inv.args[5].i, inv.args[6].i);
  answer_none(inv);
}

void update_font(Invocation& inv) {
  int32_t changed = inv.args[1].i;
  // For these values of changed the font's state is reset to none, as destroy_in does when the
  // last face leaves the font; other values leave it alone.
  if (changed == 0 || changed == 1 || changed == 2 || changed == 4 || changed == 6) {
    if (Cell* state = facet_slot(*arg(inv, 0), font_field::state)) *state = make_none();
  }
  answer_none(inv);
}

// Nothing is redrawn here. The para bit waits in the second value of the face's state until
// update_view runs for the face and sets the flags back to 0. A face without such a state block is
// passed over.
void update_para(Invocation& inv) {
  Cell face = *arg(inv, 0);
  Cell state = facet_of(face, facet::state);
  if (word::any_word_q(facet_of(face, facet::type).type()) && state.is(Type::block) &&
      block_length(state) >= 2) {
    Cell* flags = block::vs_head_to_write(state) + 1;
    // OR keeps the bits already waiting for other facets.
    if (flags->is(Type::integer)) flags->set_int_value(flags->int_value() | changed_bit(facet::para));
  }
  answer_none(inv);
}

void destroy_view_body(Invocation& inv) {
  destroy_view(*arg(inv, 0));
  answer_none(inv);
}

void detach_image(Invocation& inv) {
  ownership::unbind(*arg(inv, 0));
  answer_none(inv);
}

void update_view_body(Invocation& inv) {
  Cell value = *arg(inv, 0);
  if (value.is(Type::block)) {
    int32_t n = block_length(value);
    for (int32_t i = 0; i < n; ++i)  // every value is checked before any face changes
      if (!block_at(value, i)->is(Type::object)) fire(Err::script_invalid_type, {type_of(*block_at(value, i))});
    // The length is read again on each pass because update_view can run actors, which may shorten
    // the block. With three faces and a block cut to one during the first update, n stays 3 but i
    // = 1 fails the second test and the loop ends.
    for (int32_t i = 0; i < n && i < block_length(value); ++i) {
      // Copied out of the block, since a pointer from block_at does not outlast an allocation made
      // during the update.
      Cell face = *block_at(value, i);
      // Faces whose state is not a block are skipped without an error.
      if (facet_of(face, facet::state).is(Type::block)) update_view(face);
    }
  } else if (value.is(Type::object)) {
    Cell type = facet_of(value, facet::type);
    // A screen face is accepted but nothing is updated for it.
    if (!word_is(type, ViewWord::screen)) update_view(value);
  } else {
    fire(Err::script_invalid_type, {type_of(value)});
  }
  answer_none(inv);
}

// A handle carries a widget's id, not its address, so the widget is looked up on each use.
// Anything but a handle gives null, which make_view_body passes on as the parent.
Widget* widget_of_handle(const Cell& h) { return h.is(Type::handle) ? widget_of_id(handle::value_of(h)) : nullptr; }

void refresh_window(Invocation& inv) {
  mark_dirty(widget_of_handle(*arg(inv, 0)));
  answer_none(inv);
}

void redraw(Invocation& inv) {
  // Takes a face where refresh_window takes a handle; a face without a widget is ignored.
  if (Widget* w = face_handle(*arg(inv, 0))) mark_dirty(w);
  answer_none(inv);
}

void show_window_body(Invocation& inv) {
  if (Widget* w = widget_of_handle(*arg(inv, 0))) show_window(w);
  answer_none(inv);
}

void make_view_body(Invocation& inv) {
  Widget* w = make_view(*arg(inv, 0), widget_of_handle(*arg(inv, 1)));
  // This overwrites the face in argument 0, so it has to follow make_view.
  handle::make_at(inv.result, w->id, handle::window);
}

void draw_image(Invocation& inv) {
  Cell image = *arg(inv, 0);
  draw::run_on_image(image, *arg(inv, 1));
  Cell poke = predefined::word(predefined::W::poke);
  // The change is reported under the word poke, and only once the drawing is done.
  ownership::check(*arg(inv, 0), poke, nullptr, -1, -1);
  answer_none(inv);
}

void do_event_loop(Invocation& inv) { *inv.result = make_logic(do_events(inv.args[0].i)); }

void exit_event_loop(Invocation& inv) {
  post_quit_msg();
  answer_none(inv);
}

// Argument 0 is the result cell itself, so the font passed in comes back unchanged.
void request_font(Invocation& inv) { *inv.result = *arg(inv, 0); }

// TUI-helpers/<name> with the five arguments; errors and exits out of it reach the caller as
// errors (the barrier turns exits into errors).
void call_helper(Invocation& inv, const char* name) {
  Cell helpers = *word::value_cell(predefined::word(predefined::W::tui_helpers));
  Cell* fn = helpers.is(Type::object) ? context::value_cell_of(context::of(helpers), symbol::make(name)) : nullptr;
  // Fires when the helpers value is not an object, has no such field, or holds something other
  // than a function there.
  if (!fn || !fn->is(Type::function)) fire(Err::script_no_value, {word::load(name)});
  Cell function = *fn;
  // The stack's top, call frame and arguments are saved before the barrier is set and put back
  // after the call, whichever way the helper ended.
  Cell* top = stack::top();
  stack::CallFrame* ctop = stack::frames_top();
  Cell* args = stack::arguments();
  Cell word = word::load(name);
  stack::mark_try_all(&word);
  // v marks the first of five cells that must be pushed in a row, in the helper's argument order;
  // call_with receives v and the count 5.
  Cell* v = stack::push(*arg(inv, 0));
  stack::push(*arg(inv, 1));
  stack::push(*arg(inv, 2));
  // The last two arguments arrive as plain integers and are turned into logic! values for the
  // helper.
  stack::push(make_logic(inv.args[3].i));
  stack::push(make_logic(inv.args[4].i));
  Flow f = interp::call_with(function, v, 5, word);
  // Fetched before the stack is put back; a flow other than normal answers none.
  Cell answer = f == Flow::normal ? *stack::last_value() : make_none();
  stack::set_ctop(ctop);
  stack::set_arguments(args);
  stack::set_top(top);
  *inv.result = answer;
}

void request_file(Invocation& inv) { call_helper(inv, "request-file"); }
void request_dir(Invocation& inv) { call_helper(inv, "request-dir"); }

void text_box_metrics(Invocation& inv) {
  Cell box = *arg(inv, 0);
  Cell type = facet_of(box, facet::type);
  // Only a rich-text face is accepted. One whose text is not a string passes this test but answers
  // none below.
  if (!word_is(type, ViewWord::rich_text))
    fire(Err::script_face_type, {type});
  if (!facet_of(box, facet::text).is(Type::string)) return answer_none(inv);
  Cell* answer = draw::text_box_metrics(box, *arg(inv, 1), inv.args[2].i);
  *inv.result = *answer;
}

void answer_false(Invocation& inv) { *inv.result = make_logic(false); }

void draw_face(Invocation& inv) { answer_none(inv); }  // the terminal has no device context

constexpr routine::Row rows[] = {
#define VYN_ROUTINE VYN_ROUTINE_ROW
#include "view/tui/platform_routines.def"
#undef VYN_ROUTINE
};

}  // namespace

// Built from rows itself, so index i means the same routine in both; platform_routine relies on
// that.
const routine::Catalog platform_catalog = routine::catalog_of<rows>();

// The routine is made anew at each call: each platform object holds its own.
void platform_routine(Invocation& inv) {
  // Copied because the name is still needed for the error after the search.
  Cell name = *arg(inv, 0);
  for (size_t i = 0; i < platform_catalog.count; ++i) {
    if (!word_spelled(name, rows[i].word)) continue;
    // Limits the stack use of push_routine to this block; the routine is copied to the result
    // before the mark goes out of scope.
    stack::Mark mark;
    *inv.result = *routine::push_routine(platform_catalog, static_cast<int>(i));
    return;
  }
  fire(Err::script_invalid_arg, {name});
}

void gui_init_body(Invocation& inv) {
  // Must run before answer_none, which replaces the platform object in the shared cell.
  gui_init(*arg(inv, 0));
  answer_none(inv);
}

}  // namespace vyn::tui
