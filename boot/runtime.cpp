// boot/runtime.cpp: the runtime initialiser.
#include "boot/runtime.hpp"

#include "boot/bootstrap.hpp"
#include "boot/system_object.hpp"
#include "core/cell_pool.hpp"
#include "core/error.hpp"
#include "core/gc.hpp"
#include "core/handles.hpp"
#include "core/node.hpp"
#include "core/print_hooks.hpp"
#include "core/series.hpp"
#include "values/frames.hpp"
#include "eval/front_ends.hpp"
#include "eval/interp.hpp"
#include "values/lexer/lexer.hpp"
#include "eval/natives/support.hpp"
#include "eval/natives/wait.hpp"
#include "core/stack.hpp"
#include "platform/console_out.hpp"
#include "platform/terminal.hpp"
#include "values/series/block.hpp"
#include "values/objects/context.hpp"
#include "values/cycles.hpp"
#include "values/core_hooks.hpp"
#include "values/installers.hpp"
#include "values/objects/ownership.hpp"
#include "values/predefined.hpp"
#include "values/numbers/random.hpp"
#include "values/registry.hpp"
#include "core/runtime_cells.hpp"
#include "values/words/symbol.hpp"
#include "view/tui/backend.hpp"
#include "view/tui/hooks.hpp"
#include "view/tui/input/event_loop.hpp"

namespace vyn::runtime {
namespace {

// Output that fails ends the run; the terminal goes back as quit gives it back.
void give_terminal_back() {
  tui::end_session_for_exit();
  terminal::restore_for_exit();
}

}  // namespace

void init() {
  gc::set_enabled(false);
  gc::init();
  core_hooks::install();
  pending_error() = PendingError{};  // its arguments may name series of an earlier runtime
  os::probe_console();  // before anything is printed
  output::init(tui::print_string);
  natives::set_wait_hook(tui::wait_hook);
  os::set_output_failure_hook(give_terminal_back);
  random::init();
  alloc::init();
  handles::init();
  registry::init();
  alloc::new_node_frame(alloc::node_frame_slots);
  alloc::new_series_frame();
  block::init_at(&runtime_cells().root, 1000, true);
  stack::init();
  stack::init_frames();
  cycles::reset();
  natives::forget_print_buffer();
  lexer::init();
  interp::init();
  ownership::init();
  cellpool::init();
  boot::bootstrap();  // the vocabulary first
  // The values start-up made are bound: the collector runs from here on, when no series frame has
  // room and before every big series (in stress mode at every allocation, putting every caller's
  // rooting to the test).
  gc::set_enabled(true);
}

void shutdown() {
  gc::set_enabled(false);
  tui::shutdown();
  alloc::free_all_frames();
  runtime_cells() = RuntimeCells{make_none(), make_none(), 0, 0};
}

}  // namespace vyn::runtime
