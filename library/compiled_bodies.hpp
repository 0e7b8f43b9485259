// library/compiled_bodies.hpp: the C++ bodies that base-library functions run for their common
// cases, and binding them to those functions.
#pragma once

namespace vyn::library {

// Gives the library functions whose common cases run in C++ (split, sum, the converters ...) their
// C++ bodies, once the library is loaded; the rest of their cases still run their language bodies.
void bind_compiled_bodies();
// What binding them leaves outside the heap: the bodies registered (in the order binding registers
// them) and the values they read. A start that replays the boot heap, which holds the binding,
// calls it.
void register_compiled_bodies();

}  // namespace vyn::library
