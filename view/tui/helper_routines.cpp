// view/tui/helper_routines.cpp: the bodies of the TUI-helpers routines, which read and write the
// widget of a face. Start-up defines them under underscore names; the TUI-helpers object takes
// them as its fields.
#include "view/tui/routines.hpp"

#include "view/tui/widget.hpp"

namespace vyn::tui {

// Whether the face has a widget and that widget has the focus.
void focused_q(routine::Invocation& inv) { *inv.result = make_logic(has_focus(face_handle(inv.result[0]))); }

// The widget's data word (a text list's top row), 0 without a widget.
void widget_data_of(routine::Invocation& inv) { *inv.result = make_integer(widget_data(face_handle(inv.result[0]))); }

// Stores the string as the widget's ui text; nothing without a widget.
void set_face_ui(routine::Invocation& inv) {
  if (Widget* w = face_handle(inv.result[0])) set_widget_ui(w, inv.result[1]);
  *inv.result = make_unset();
}

}  // namespace vyn::tui
