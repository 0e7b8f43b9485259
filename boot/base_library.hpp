// boot/base_library.hpp: the parts of the base library that start-up defines in C++ until the
// boot image carries them: constants, the lexer object, and library functions from their source
// text (the routines are boot/routines.hpp's).
#pragma once

namespace vyn::boot {

// The constant words and the colour tuples.
void define_constants();
// mod and modulo, from their source text.
void define_base_arith();
// system/lexer, with exit-states: the words that name the lexer's token kinds in its events.
void define_lexer_object();

// Gives the library functions whose common cases run in C++ (split, sum) their C++ bodies, once
// the library is loaded; the rest of their cases still run their language bodies.
void bind_compiled_bodies();
// What binding them leaves outside the heap: the bodies registered (in the order binding registers
// them) and the values they read. A start that replays the boot heap, which holds the binding,
// calls it.
void register_compiled_bodies();

// Loads start-up source text and evaluates it in the global context; the text holds no exit.
void eval_startup_text(const char* text);

}  // namespace vyn::boot
