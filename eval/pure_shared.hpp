// eval/pure_shared.hpp: one form for the copies of one body. Objects made from one spec each get
// copies of its functions, their bodies bound to each object: the same code, a form each, and a
// pass over many objects walks all of their forms. A form made with the object's words read as
// fields of whichever object the call belongs to (Kind::member) serves them all: each copy's form
// is a small one naming the shared nodes (Form::core) and its own object (Form::owner).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/cell.hpp"
#include "eval/pure_form.hpp"

namespace vyn::interp::pure::shared {

// A hash of the body's code: its words' names, its values and its blocks' lengths, the same for
// copies of one body; 0 when no form of it could be shared (it holds values that refer to series
// other than its blocks and parens, or is too large).
uint32_t shape_of(const Cell& body);

// The objects two bodies' words differ by: `from` in the first body's for `to` in the second's.
struct Owners {
  NodeId from = 0;
  NodeId to = 0;
};
// Whether the second body is a copy of the first: the same values, blocks and words in the same
// places, each word bound at the same index to the same context (neither body's object), to each
// body's function's own context, or to one object for each (`owners`: found, or with `fixed`
// the first one's given in owners.from, none when it is 0). The second body's blocks and parens
// are added to `blocks`.
bool same_code(const Cell& first, const Cell& second, NodeId first_function, NodeId second_function, bool fixed,
               Owners& owners, std::vector<NodeId>& blocks);

// The body's blocks and parens, the body first, each before those inside it, in order: the places
// Form::copied_at names.
std::vector<Cell> code_blocks(const Cell& body);

// Whether a pure form made with an owner can serve every copy: none of its nodes keeps anything of
// the body it was made from (a series, a word of the function's own context or of its object).
bool shareable(const Form& core);

// A copy's form over the shared nodes: its own function's layout (which must be the core's), its
// object and counters. nullptr when the layouts differ.
std::unique_ptr<Form> copy_form(const std::shared_ptr<const Form>& core, const Cell& function, const Cell& body,
                                NodeId owner);

}  // namespace vyn::interp::pure::shared
