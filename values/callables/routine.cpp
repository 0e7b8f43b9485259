// values/callables/routine.cpp: the registry of routine bodies, and the spec blocks routines are
// made from.
#include "values/callables/routine.hpp"

#include <cstring>
#include <vector>

#include "core/stack.hpp"
#include "values/callables/function.hpp"
#include "values/lexer/lexer.hpp"

namespace vyn::routine {
namespace {

// A static inside the function is built on first use, so a body can be registered during static
// initialisation whatever the order of the source files.
std::vector<Body>& bodies() {
  static std::vector<Body> table;
  return table;
}

// By entry, beside bodies().
std::vector<effect::Flags>& body_effects() {
  static std::vector<effect::Flags> table;
  return table;
}

}  // namespace

int32_t register_body(Body b, effect::Flags effects) {
  // Both tables grow together, so one index serves both. The size after the push is the entry: the
  // first body gets 1, which leaves 0 free to mean no body.
  bodies().push_back(b);
  body_effects().push_back(effects);
  return static_cast<int32_t>(bodies().size());
}

int32_t body_count() { return static_cast<int32_t>(bodies().size()); }

Body body(int32_t entry) {
  if (entry < 1 || entry > static_cast<int32_t>(bodies().size())) return nullptr;
  return bodies()[static_cast<size_t>(entry - 1)];
}

effect::Flags effects(int32_t entry) {
  if (entry < 1 || entry > static_cast<int32_t>(body_effects().size())) return unknown_effects;
  return body_effects()[static_cast<size_t>(entry - 1)];
}

effect::Flags effects_of(const Cell& routine) {
  // A routine! without a body has entry 0, which also ends in unknown_effects.
  if (!routine.is(Type::routine)) return unknown_effects;
  return effects(function::entry_of(routine));
}

Cell* push_spec(const char* spec_text) {
  if (push_prescanned)
    if (Cell* made = push_prescanned(spec_text)) return made;
  // The slot is pushed first and the scanner writes the block into it. The watcher runs only for
  // texts really scanned, not for prescanned ones.
  Cell* spec = stack::push_unset();
  lexer::ScanArgs args;
  lexer::scan(spec, reinterpret_cast<const uint8_t*>(spec_text),
              static_cast<uint32_t>(std::strlen(spec_text)), args);
  if (on_spec_scanned) on_spec_scanned(spec_text, *spec);
  return spec;
}

}  // namespace vyn::routine
