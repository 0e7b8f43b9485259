// boot/system_object.hpp: the `system` object, built by C++ at start-up until the boot image
// provides it.
#pragma once

#include <string>
#include <vector>

#include "core/cell.hpp"

namespace vyn::system_object {

// Keeps the program's arguments (the program path first) for system/script/args; main calls it
// before the runtime starts.
void set_command_line(int argc, char** argv);
const std::vector<std::string>& command_line_arguments();

// Builds `system` with its nineteen fields in order (catalog/errors from core/errors.def, state,
// options, script, standard) and binds the word `system` to it; hands the catalog, the error
// prototype and system/state to the error machinery. Needs the registry, the global context and
// the predefined words.
void init();
// What init leaves outside the heap, done again without it: the C++ bodies it registers (in its
// order) and the float-printing flags. A start that replays the boot heap calls it.
void register_bodies();

// Fills the fields that hold language functions or need the base library (build, accessors,
// locale, the options' change hooks, state/callbacks) and makes the version a tuple.
void finish_library();
// What a boot image cannot hold, since it depends on the machine or the run: the current
// directory, the command line, the build's commit date in the local zone, and the text UI's
// set-up (terminal size and colours).
void refresh_for_image();
// The text UI set up for this terminal, on a start from the image: the back end's state and the
// screen's size done again. run_init when system/view is not as the library's init left it, and
// init must run instead.
enum class ViewRefresh { done, none_needed, run_init };
ViewRefresh refresh_view();
// The named field's value cell of an object, or nullptr (not an object, or no such field); and
// its value, or none.
Cell* field_slot(const Cell& object, const char* name);
Cell field(const Cell& object, const char* name);
// Splits system/script/args as the library's extract-boot-args does (boot/boot_args.cpp).
void split_boot_args();
// Sets options/cache and splits the command line.
void finish_run();

}  // namespace vyn::system_object
