// library/tools_routines.cpp: the routines the tracing tools need beside the language: the value
// stack and the call frames, switching the interpreter's event reporting, and reading a line of
// standard input for the debugger's prompt.
#include <cstdio>
#include <string>

#include "core/text/unicode.hpp"
#include "core/stack.hpp"
#include "eval/trace.hpp"
#include "values/frames.hpp"
#include "library/routines.hpp"
#include "platform/console_out.hpp"
#include "values/text/string_storage.hpp"

namespace vyn::routines {

void stack_size_q(Invocation& inv) { *inv.result = make_integer(stack::depth()); }

void frame_index_q(Invocation& inv) {
  *inv.result = make_integer(static_cast<int32_t>(stack::index_of(stack::arguments())));
}

void pick_stack(Invocation& inv) {
  int32_t idx = inv.args[0].i;
  *inv.result = idx >= 1 && idx < stack::depth() ? *stack::at_index(static_cast<uint32_t>(idx - 1))
                                                  : make_none();
}

void collect_calls(Invocation& inv) {
  stack::collect_calls(*arg_cell(inv, 0));
}

void tracing_q(Invocation& inv) { *inv.result = make_logic(trace::active); }

// Reporting can be switched on only while a tracer is installed.
void set_tracing(Invocation& inv) {
  bool on = inv.args[0].i != 0 && trace::enabled;
  trace::active = on;
  *inv.result = make_logic(on);
}

// One line of standard input without its line end; none at the end of input.
void read_stdin_line(Invocation& inv) {
  os::flush();
  std::fflush(stdout);
  std::string line;
  int ch = 0;
  bool any = false;
  while ((ch = std::getchar()) != EOF) {
    any = true;
    if (ch == '\n') break;
    line.push_back(static_cast<char>(ch));
  }
  if (!any) {
    *inv.result = make_none();
    return;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  *inv.result = *string::load_utf8_checked(unicode::outside(line.data()),
                                           static_cast<uint32_t>(line.size()));
}

}  // namespace vyn::routines
