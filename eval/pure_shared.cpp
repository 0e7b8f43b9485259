// eval/pure_shared.cpp: one form for the copies of one body (eval/pure_shared.hpp).
#include "eval/pure_shared.hpp"

#include "core/hash.hpp"

#include "values/callables/function.hpp"
#include "values/objects/context.hpp"
#include "values/series/block.hpp"
#include "values/words/word.hpp"

namespace vyn::interp::pure::shared {
namespace {

// The words a body's copies hold alike, bound each to its own contexts (immediate values are
// compared and kept bit for bit).
constexpr uint64_t bound_types = type_bit(Type::word) | type_bit(Type::set_word) | type_bit(Type::lit_word) |
                                 type_bit(Type::get_word);
constexpr uint64_t code_types = type_bit(Type::block) | type_bit(Type::paren);
// Literal values that refer to series (strings, files, binaries...): each copy runs its own, so two
// copies' may differ.
constexpr uint64_t own_types = literal_types & ~immediate_types & ~code_types;

constexpr int most_depth = 48;
constexpr int32_t most_cells = 4096;

inline int32_t head_of(const Cell& block) { return series_head(block) < 0 ? 0 : series_head(block); }

// The hash of the block's cells from its head, into h; false at a value no shared form holds.
// Words and immediate values by the hash a map keys them by; a copy's own values by type alone.
bool hashed(const Cell& block, uint32_t& h, int depth, int32_t& cells) {
  if (depth > most_depth) return false;
  int32_t end = block::length_total(block);
  const Cell* c = block::cells(block);
  h = hash::mix_block(hash::mix_block(h, static_cast<uint32_t>(block.type())), static_cast<uint32_t>(end - head_of(block)));
  for (int32_t i = head_of(block); i < end; ++i) {
    if (++cells > most_cells) return false;
    const Cell& v = c[i];
    h = hash::mix_block(h, static_cast<uint32_t>(v.type()));
    if (in(bound_types, v.type()) || in(immediate_types, v.type())) {
      h = hash::mix_block(h, hash::value(v, true));
    } else if (in(own_types, v.type())) {
      // each copy's own: any value of the type
    } else if (in(code_types, v.type())) {
      if (!hashed(v, h, depth + 1, cells)) return false;
    } else {
      return false;
    }
  }
  return true;
}

struct Comparison {
  NodeId first_function;
  NodeId second_function;
  Owners& owners;
  std::vector<NodeId>& blocks;
  int32_t cells = 0;

  bool fixed;                 // owners.from given: the object the first body's form reads
  std::vector<NodeId> same{};  // objects both bodies' words are bound to

  bool words(Cell& a, Cell& b) {
    if (word::symbol(a) != word::symbol(b)) return false;
    NodeId x = word::context(a), y = word::context(b);
    if (!x || !y) return x == y;
    if (!resolve_word(a) || !resolve_word(b) || word::index(a) != word::index(b)) return false;
    if (x == first_function || y == second_function) return x == first_function && y == second_function;
    if (x == y) {
      if (context::kind_of(x) == context::Kind::object) same.push_back(x);
      return true;
    }
    if (owners.to) return x == owners.from && y == owners.to;
    if ((fixed && x != owners.from) || context::kind_of(x) != context::Kind::object ||
        context::kind_of(y) != context::Kind::object)
      return false;
    owners.from = x;
    owners.to = y;
    return true;
  }

  // No word bound to one body's object in one and to the same context in the other.
  bool owners_apart() const {
    for (NodeId c : same)
      if (c == owners.from || c == owners.to) return false;
    return true;
  }

  bool blocks_same(const Cell& a, const Cell& b, int depth) {
    if (depth > most_depth) return false;
    int32_t end = block::length_total(a);
    if (head_of(a) != head_of(b) || end != block::length_total(b)) return false;
    Cell* x = block::cells_for_cache(a);
    Cell* y = block::cells_for_cache(b);
    for (int32_t i = head_of(a); i < end; ++i) {
      if (++cells > most_cells || x[i].type() != y[i].type()) return false;
      if (in(bound_types, x[i].type())) {
        if (!words(x[i], y[i])) return false;
      } else if (in(immediate_types, x[i].type())) {
        if (!same_payload(x[i], y[i])) return false;
      } else if (in(own_types, x[i].type())) {
        // each copy's own value
      } else if (in(code_types, x[i].type())) {
        blocks.push_back(series_node(y[i]));
        if (!blocks_same(x[i], y[i], depth + 1)) return false;
      } else {
        return false;
      }
    }
    return true;
  }
};

// A node that keeps nothing of the body it was made from.
bool keeps_nothing(const Form& core, const Node& n) {
  switch (n.kind) {
    case Kind::path_value: case Kind::path_call: case Kind::set_path: case Kind::native_path: case Kind::outer:
    case Kind::set_outer: case Kind::reduce: case Kind::compose: case Kind::do_value: case Kind::unmade: case Kind::switch_:
      return false;
    case Kind::constant:
      // a literal series is Kind::copied in a form made to be shared; a block makes `pushes`
      if (in(immediate_types, n.cell.type())) return true;
      return in(bound_types, n.cell.type()) && word::context(n.cell) != core.context &&
             word::context(n.cell) != core.owner;
    default: return true;
  }
}

void blocks_in(const Cell& block, std::vector<Cell>& out, int depth) {
  out.push_back(block);
  if (depth > most_depth) return;
  int32_t end = block::length_total(block);
  const Cell* c = block::cells(block);
  for (int32_t i = head_of(block); i < end; ++i)
    if (in(code_types, c[i].type())) blocks_in(c[i], out, depth + 1);
}

}  // namespace

std::vector<Cell> code_blocks(const Cell& body) {
  std::vector<Cell> out;
  blocks_in(body, out, 0);
  return out;
}

namespace {

// The copy's own values for the shared nodes' Kind::copied, from the same places in its body;
// false when a place is not there (the two bodies were found the same code, so it is).
bool own_values(const Form& core, const Cell& body, std::vector<Cell>& out) {
  if (core.copied_at.empty()) return true;
  std::vector<Cell> blocks = code_blocks(body);
  for (auto [block, position] : core.copied_at) {
    if (block >= static_cast<int32_t>(blocks.size()) || position >= block::length_total(blocks[block])) return false;
    out.push_back(block::cells(blocks[block])[position]);
  }
  return true;
}

}  // namespace

uint32_t shape_of(const Cell& body) {
  uint32_t h = hash::default_seed;
  int32_t cells = 0;
  if (!body.is(Type::block) || !hashed(body, h, 0, cells)) return 0;
  h = hash::finish(h);
  return h ? h : 1;
}

bool same_code(const Cell& first, const Cell& second, NodeId first_function, NodeId second_function, bool fixed,
               Owners& owners, std::vector<NodeId>& blocks) {
  if (first_function == second_function) return false;
  Comparison c{first_function, second_function, owners, blocks, 0, owners.from != 0 || fixed};
  blocks.push_back(series_node(second));
  return c.blocks_same(first, second, 0) && c.owners_apart();
}

bool shareable(const Form& core) {
  if (!core.pure || !core.function || core.reduced || core.pushes || core.unmade_list || core.wants_frame)
    return false;
  for (const Node& n : core.nodes)
    if (!keeps_nothing(core, n)) return false;
  return true;
}

std::unique_ptr<Form> copy_form(const std::shared_ptr<const Form>& core, const Cell& function, const Cell& body,
                                NodeId owner) {
  auto f = std::make_unique<Form>();
  if (!take_layout(*f, function, body) || f->slots != core->slots || f->arguments != core->arguments ||
      f->head != core->head)
    return nullptr;
  f->pure = true;
  f->frames = core->frames;
  f->cells = core->cells;
  f->body_index = core->body_index;
  f->body = core->body;
  f->owner = owner;
  f->core = core;
  f->serial = core->serial;
  if (!own_values(*core, body, f->copied)) return nullptr;
  return f;
}

}  // namespace vyn::interp::pure::shared
