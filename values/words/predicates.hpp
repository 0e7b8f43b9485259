// values/words/predicates.hpp: the type predicates (bitset? .. event?, any-list? .. planar?), a
// routine catalog made from values/words/predicates.def.
#pragma once

#include "values/callables/routine_catalog.hpp"

namespace vyn::predicates {

extern const routine::Catalog catalog;

// The datatype a body of one of the datatype predicates (`none?`, `block?`...) tests for, or
// Type::nothing for any other body: the record-free road answers those in place.
Type tested_type(routine::Body body);
// The symbol of the global word whose typeset a body of one of the typeset predicates (`number?`,
// `series?`...) reads at each call, or 0 for any other body.
uint32_t tested_typeset(routine::Body body);

// Notes the symbols of the typeset words the typeset predicates read; every start-up calls it
// once the typeset words exist.
void note_typeset_symbols();

}  // namespace vyn::predicates
