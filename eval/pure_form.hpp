// eval/pure_form.hpp: the compiled form of a pure function's body, for the fast road of its calls.
//
// A function is pure here when its body reads and sets only its own arguments and locals, reads
// other words holding plain values, and is made of literal integers, the operators whose integer
// work is done without a call (eval/fast_ops.hpp), parens, if/unless/either with literal blocks,
// return, and calls of functions (pure too, found when called). Such a call touches nothing
// outside itself, so it can be run without the interpreter's frames and value-stack cells: while
// it runs nothing can look at them. Whenever something could look (an error, a value of another
// type, a word holding something else, a stack limit near, a tracer, a termination request) the
// run is thrown away and the interpreter runs the call from its start, making every record as
// always (eval/pure_call.hpp).
//
// The form is kept in the code notes of the body and of every block and paren in it, so that any
// writer of their cells drops it (core/series.hpp); words are classified when the form is made
// and checked again at every use.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/cell.hpp"
#include "core/cycles.hpp"
#include "eval/branch_natives.hpp"
#include "eval/fast_ops.hpp"
#include "eval/interp_steps.hpp"
#include "values/callables/arg_list.hpp"
#include "values/callables/callable.hpp"
#include "values/callables/effects.hpp"
#include "values/series/block.hpp"
#include "values/words/typeset.hpp"

namespace vyn::interp::pure {

enum class Kind : uint8_t {
  constant,   // cell: the value
  local,      // index: the slot of an argument or local
  global,     // cell: a word of another context, holding a plain value (fixed: 1 for a get-word of
              //   one holding a function, read as the function)
  set_local,  // index: the slot; kids[first]: the value's expression
  set_global, // cell: a set-word of another context; index: 1 for an object's; kids[first]: the value's
  paren,      // first, count: its expressions
  call,       // cell: the word holding the function; first, count: the argument expressions
  prefix_op,  // cell: the word holding a native or action an operator is made from; kids: its two
              //   argument expressions
  path_value, // cell: a path of words through objects, from a word of another context or from a
              //   local (head: its slot)
  path_call,  // cell: such a path to a function, or from a word holding one, and the refinements
              //   it uses; index: the position of the first refinement in the path (its length
              //   when none); fixed: the leading arguments; first, count: the argument
              //   expressions, the leading ones then each refinement's in the path's order
  pick_path,  // kids[first]: a path's first word's value, kids[first + 1]: its one other element's,
              //   an integer or a get-word's value: picked from a block or string as the path's
              //   step picks (the pick entry)
  poke_path,  // kids[first]: the value's expression, then a set-path's first word's value and its
              //   other element's (an integer or a get-word's value): poked into a block or string
              //   as the path's step pokes (the poke entry), written back if the run is given up
  set_path,   // cell: a set-path of words through objects, from a word of another context or a
              //   local (head), to a field; kids[first]: the value's expression
  infix,      // cell: the operator's word; kids[first]: left operand, kids[first + 1]: right
  infix_native,  // the same, for an operator made from a native or action that only reads its
                 //   arguments: the native is called
  branch,     // cell: the native's word; branches; kids[first]: condition, then one or two blocks
  block,      // first, count: the expressions of a branch's block
  native_path,  // cell: a path from a word holding a native or action to the refinements it uses;
                //   fixed: the leading arguments; refinement_slots, refinement_counts: each
                //   refinement's place in the call's table and its arguments; first, count: the
                //   argument expressions, the leading ones then each refinement's in the path's order
  native_call,  // cell: the word holding a native, action or routine whose catalog row says it
                //   does nothing but read its arguments; first, count: the argument expressions
  any_all,    // cell: the native's word; index: its index (any or all); kids: its block's expressions
  case_,      // cell: the native's word; kids: its block's conditions, each followed by its block
  switch_,    // cell: the native's word; target: the literal block of cases; kids[first]: the
              //   value's expression, then each block of the cases in order, then for
              //   switch/default (fixed: 1) its default block
  repeat_,    // cell: the native's word (loop or repeat); index: its index; kids[first]: the
              //   count's expression, then the body, then for repeat its word's setter
  foreach_,   // cell: the word of foreach; kids[first]: the series' expression, the body, then
              //   the setter of its one word, or of each of the words of its block (fixed: 1)
  remove_each,  // as foreach_, for remove-each: a pass whose body is true removes its values
  pass_value, // a loop's word's setter's value: the pass's (Run::pass)
  while_,     // cell: the word of while; kids[first]: its condition block, then its body
  until_,     // cell: the word of until, or of forever (fixed: 1); kids[first]: its body, whose
              //   value is until's condition
  forall_,    // cell: the word of forall; kids[first]: its word's value, the body, the word's setter
  return_,    // cell: the word of return; kids[first]: the value's expression
  exit_loop,  // cell: the word of break or continue, only inside a loop's body in the form (it
              //   ends the loop or the pass), or of exit (it ends the call); index: its native's;
              //   for break/return, kids[first]: the value's expression (count: 1)
  try_,       // cell: the word of try; index: its native's; fixed: 1 for try/all; kids[first]: its block
  catch_,     // cell: the word of catch; index: its native's; kids[first]: its block, whose throw
              //   met is catch's value; with catch/name the name's expression next (count: 2)
  throw_,     // cell: the word of throw; index: its native's; kids[first]: the value's
              //   expression; with throw/name the name's expression next (count: 2)
  unmade,     // a branch's block that calls a function whose argument list is not made yet (its
              //   first call is to come), or (fixed: 1) one the road cannot take: the run gives up there
  outer,      // cell: in a block reduce runs, a word of a function's context: read from the run's
              //   activation of that function, or the interpreter's when the run has none open
  set_outer,  // cell: such a set-word; kids[first]: the value's expression
  reduce,     // cell: the word of reduce; kids[first]: the block's expression. The block runs on
              //   a form of its own (reduced_form_of), each expression's value kept
  compose,    // cell: the word of compose, or a path from it to /deep or /only; index: its native's;
              //   fixed: compose_deep, compose_only and compose_into as the path names them;
              //   kids[first]: the block's expression, then for /into the output's (count: 2).
              //   Each paren runs on a form of its own (reduced_form_of)
  do_value,   // cell: the word of do; index: its native's; kids[first]: the value's expression, a
              //   block (or paren) run on a form of its own (reduced_form_of), its last value do's
  word_access,  // cell: the word of set or get (or of a path from it naming /any); index: its
                //   native's; kids[first]: the setter or reader of the lit-word it is handed
  member,     // index: a field of the object the running function belongs to, in a form its copies
              //   share (eval/pure_shared.cpp): read from the run's owner
  set_member, // index: such a field, set; kids[first]: the value's expression
  member_call,  // index: such a field holding a function (a sibling method), called; first, count:
                //   the argument expressions
  copied,     // index: in a form copies share, a literal value that refers to a series (a string):
              //   the running copy's own, from its form's table (Form::copied)
  body_call,  // cell: the word holding a function with a C++ body whose row says what it does
              //   (function::BodyTraits); first, count: the argument expressions. The body is
              //   called as a native is, after its block is reduced on the road when it reduces
              //   one first
  make_object,  // cell: the word holding make; kids[first]: the datatype's expression (object!),
                //   then the spec's. The object is made and its words bound as the action makes
                //   them, then the spec runs on a form of its own (spec_form: its fields are the
                //   new object's), then the object is finished as the action finishes it
  new_field,      // index: a field of the object a spec's form is making (Run::building), read
  set_new_field,  // index: such a field, set; kids[first]: the value's expression
};

// What arguments, locals and the words a run reads may hold: any value a word stands for. Values
// that refer to series are safe in a run's cells, since nothing a run does allocates, so no
// collection can run meanwhile.
inline constexpr uint64_t plain_types = ((uint64_t{2} << type_count) - 2) & ~not_plain_types;
// The words of every kind, and refinements (a word's binding in w1, its symbol in w2).
inline constexpr uint64_t word_types = type_bit(Type::word) | type_bit(Type::set_word) | type_bit(Type::lit_word) |
                                       type_bit(Type::get_word) | type_bit(Type::refinement);
// The literal values of a body that stand for themselves (any other goes off the road).
inline constexpr uint64_t literal_types = plain_types & ~(rare_types | type_bit(Type::word) | type_bit(Type::set_word) |
                                                          type_bit(Type::paren) | type_bit(Type::refinement));

// Values that refer to no series: a native whose row says it writes only what its arguments refer
// to, or walks them deep, does neither on these, and the copies of a body may share them.
inline constexpr uint64_t immediate_types =
    type_bit(Type::none_) | type_bit(Type::logic) | type_bit(Type::integer) | type_bit(Type::char_) |
    type_bit(Type::float_) | type_bit(Type::percent) | type_bit(Type::time) | type_bit(Type::pair) |
    type_bit(Type::point2D) | type_bit(Type::point3D) | type_bit(Type::datatype);

// The types of a typeset a run can hold, as bits by type.
inline uint64_t types_taken(const Cell& typeset) { return typeset::low_types(typeset) & plain_types; }

// The entries of a callable's cached argument list when its summary says every leading argument
// is evaluated (their count and a function's locals in *summary); nullptr when the list is not
// made yet or has other kinds.
inline const Cell* evaluated_entries(const Cell& callable, uint32_t* summary) {
  const Cell& list = callable::extra_cells(callable)[callable::arg_list_cell];
  if (!list.is(Type::block)) return nullptr;
  *summary = series_extra(list);
  uint32_t need = args::summary_known | args::summary_evaluated;
  return (*summary & need) == need ? block::cells(list) : nullptr;
}
inline int32_t argument_count(uint32_t summary) { return static_cast<int32_t>(summary & args::summary_count); }
// The entries of a callable's cached argument list when it has `count` leading arguments, of
// whatever kinds (each entry says its own); nullptr when the list is not made yet.
inline const Cell* leading_entries(const Cell& callable, int32_t count) {
  const Cell& list = callable::extra_cells(callable)[callable::arg_list_cell];
  if (!list.is(Type::block)) return nullptr;
  uint32_t summary = series_extra(list);
  return (summary & args::summary_known) && argument_count(summary) == count ? block::cells(list) : nullptr;
}

// The most arguments and locals of a function the road takes, and arguments of a call.
inline constexpr int32_t most_slots = 16;
inline constexpr int32_t most_arguments = 6;


// A function's slots as its plain call fills them (every refinement off): its leading evaluated
// arguments, then for each refinement false and none for the refinement's arguments, then its
// locals, false for the slot of /local itself and none for the rest.
struct Layout {
  const Cell* entries = nullptr;  // the cached argument list's entries: the arguments' typesets
  int32_t arguments = 0;
  int32_t slots = 0;
  uint32_t falses = 0;  // the slots after the arguments that start false, by bit from the first
};
// What the slot `local` places after the arguments starts as in a plain call.
inline Cell local_start(uint32_t falses, int32_t local) {
  return (falses >> local) & 1 ? make_logic(false) : make_none();
}
// False when the list is not made yet, an argument before the first refinement is not evaluated,
// or the slots are more than most_slots.
bool layout_of(const Cell& function, Layout& out);
// The arguments of the function's refinement at the slot, when each is evaluated; -1 when the slot
// holds no refinement, an argument is of another kind or the list is not made yet.
int32_t refinement_arguments(const Cell& function, int32_t slot);

// How a step ended: its value is in `out`, a return was met (its value in `out`), or the run
// is given up.
// broke and continued come from a loop's body only, and go no further than that loop.
// thrown: a throw met, its value in Run::thrown, on its way to the catch of the run that takes it.
enum class Step : uint8_t { normal, returned, given_up, broke, continued, thrown };

struct Node;
struct Form;
// The words a run sets outside its calls' own slots, written to their contexts when the run (or a
// loop's pass) ends well; the run reads them from here meanwhile.
inline constexpr int32_t most_writes = 8;
struct Write {
  NodeId context;
  int32_t index;
  Cell value;
};

// A series a run appended to, and its length in bytes before: a run given up sets it back.
inline constexpr int32_t most_appends = 8;
struct Appended {
  NodeId node;
  uint32_t tail;
};

// The series natives made in a run, which nothing outside it refers to: a run may change them.
inline constexpr int32_t most_fresh = 16;

// The most words a foreach on the road sets at each pass.
inline constexpr int32_t most_loop_words = 8;

// A call a run made of a function whose body holds literal blocks (which reduce may run, their
// words read from this call's slots), linked to the one made before.
struct Activation {
  NodeId context;
  Cell* slots;
  const Activation* below;
};

// A run's state: the running call's arguments and locals, the room left before the stack limits
// as the interpreter's steps would use it, the words set so far and the blocks appended to.
struct Run {
  Run(Cell* s, int32_t frames, int32_t cells)
      : slots(s), frames_left(frames), cells_left(cells), frames_start(frames), cycles(cycles::depth()) {}
  Cell* slots;
  int32_t frames_left;
  int32_t cells_left;
  int32_t writes = 0;
  uint32_t fields = 0;     // the writes of objects' fields, by bit from the first
  uint64_t written = 0;    // a bit per slot index (modulo 64) of the words written: most reads
                           //   of a word the run did not write skip the log
  int32_t appends = 0;
  int32_t pokes = 0;  // the units poked into series the run did not make (pure_natives.cpp's log)
  Write log[most_writes];  // left unset until written
  Appended appended[most_appends];
  int32_t made = 0;
  NodeId fresh[most_fresh];  // left unset until made
  int32_t frames_start;      // frames_left with no call of the run open
  const Activation* top = nullptr;
  // The form of the copy the running call is, when its nodes are shared: the object its
  // Kind::member nodes read (Form::owner) and the values its Kind::copied ones take
  // (Form::copied). Set and set back only by the calls of such functions (and path calls).
  const Form* copy = nullptr;
  Cell pass;  // the value a loop on the road sets its word to for the pass to come (unset till then)
  Cell broken;  // a break's value, while its step goes to its loop (unset but for break/return)
  NodeId building = 0;  // the context of the object whose spec runs (Kind::new_field's)
  // The class number the first object made in the run took: given back when the run is given up,
  // so that the interpreter's replay numbers its objects as it would have (0: none made).
  uint32_t first_class = 0;
  // The cycle stack's depth when the run began: C++ work given up part way (a deep copy thrown
  // out of) leaves the series it walked on it, and later walks would pass them by.
  int cycles;
  // The prints made before the run's first, noted at that print: those made since are held back
  // from its replay (no_prints while it made none).
  static constexpr uint64_t no_prints = ~uint64_t{0};
  uint64_t prints = no_prints;
  // The series it changed in place that it did not make, but by appends and pokes, kept as they
  // were before (pure_natives.cpp's log). Last, so that the cells above keep their places.
  int32_t copies = 0;
  Cell thrown;       // a throw's value, while its step goes to the catch
  Cell thrown_name;  //   and the name throw/name gave it (unset for none)
};
using Handler = Step (*)(const Node&, Run&, Cell&);

// The most refinements a path call of the road uses.
inline constexpr int32_t most_refinements = 3;

// What a path from a native or action to refinements calls: its leading arguments, then for each
// refinement in the path's order its place in the call's table (its ordinal less one) and its
// arguments, with the types each argument takes. False when the path names anything but
// refinements whose arguments are all evaluated, one twice, more than the road takes, or the
// callable's list is not made yet.
struct NativeRefinements {
  int32_t fixed = 0;
  int32_t count = 0;  // every argument
  int32_t used = 0;
  uint8_t places[most_refinements] = {};
  uint8_t counts[most_refinements] = {};
  uint64_t types[most_arguments] = {};  // as the typesets list them (native_types takes a run's)
};
bool native_refinements(const Cell& callable, const Cell& path, NativeRefinements& out);

struct Node {
  Kind kind;
  Branches branches = Branches::chosen;
  uint16_t count = 0;  // children, from kids[first]
  uint8_t fixed = 0;        // a call's leading arguments
  uint8_t refinements = 0;  // the refinements a path call uses
  int8_t head = -1;         // a path's first word when it is a local: its slot
  int32_t index = 0;   // a local's slot
  int32_t first = 0;   // the first child in the form's kids
  Cell cell{};
  // Made once the form is complete: the step, and the children (a paren or block of one
  // expression stands for that expression).
  mutable Handler run = nullptr;  // a call's, chosen again for each callee (calls_noted)
  const Node* const* kid = nullptr;
  // What a word held when the run numbered `checked` first met the node: nothing changes a word
  // while a run goes on, so the node checks it once a run.
  mutable uint64_t checked = 0;
  // The word's value when the node was last checked in full, and the collections run by then:
  // the same value with no collection since passes the same checks.
  mutable Cell seen{};
  mutable uint32_t seen_cycles = 0;
  mutable effect::Flags effects = 0;     // a native's, from its catalog row
  mutable Cell target{};                 // the callable a call node reached in the run numbered
                                         //   `checked`; the block do_value met last, whose form
                                         //   it keeps in `callee` for the run numbered `head_run`
  mutable uint64_t serial = 0;           // a call's: the callee's Form::serial when last checked
  mutable NodeId field_context = 0;      // the object and field a path reached in that run
  mutable int32_t field_index = 0;       //   (a datatype predicate's call: the type it tests)
  mutable const Cell* slot = nullptr;  // a word node's: the cell a word of another context holds
                                       //   its value in, found in the run numbered `checked`
  // A path's: the cell of the field its walk reached in the run numbered `checked`, and the cell
  // its first word (another context's) holds its value in, found in the run numbered `head_run`.
  mutable const Cell* field_slot = nullptr;
  mutable const Cell* head_slot = nullptr;
  mutable uint64_t head_run = 0;
  mutable int32_t head_word = 0;  // that word's index in its context
  // Fields of one kind of node or of another, never both.
  union {
    mutable const Form* callee = nullptr;  // a call's function's form
    mutable NativeFn native_entry;         // the entry a native call or operator node calls: a
  };                                       //   native's, or nullptr
  union {
    mutable function::CompiledBody body = nullptr;  // a body call's C++ steps
    mutable FrontEnd action_entry;                  // an action's front end, or nullptr
    mutable const Cell* (*datatype_word)(const Cell&);  // a converter's call: the word naming
  };                                                    //   its body's datatype (BodyTraits)
  mutable Fast fast = Fast::none;        // an operator's integer work
  mutable int32_t locals = 0;            // the callee's slots after its arguments
  mutable uint32_t falses = 0;           //   and which of them start false (Layout)
  mutable uint8_t refinement_slots[most_refinements] = {};   // a path call's refinements' slots
  mutable uint8_t refinement_counts[most_refinements] = {};  //   and their arguments
  uint64_t* types = nullptr;  // the types each argument takes (bit per type), in the form's
                              //   `types` for the nodes that check arguments, else none
};

struct Form {
  bool pure = false;
  bool function = true;      // a function's body, else a loop's block run in the loop's frame
  bool reduced = false;      // a block reduce runs, whose words of functions' contexts are read
                             //   from the run's activations (Kind::outer)
  bool building = false;     // such a block, an object's spec: the words of the object it makes
                             //   (owner, when made) are Kind::new_field, whatever object it is
  bool pushes = false;       // a body holding literal blocks: its calls note their activation
  bool holds_loops = false;  // a body holding loops, whose blocks no loop pass's form may note:
                             //   the forms their natives' passes run when the interpreter runs
                             //   the body are kept here (`loop_forms`, each with its block's node)
  mutable std::vector<std::pair<NodeId, std::unique_ptr<Form>>> loop_forms;
  bool unmade_list = false;  // impure only because a callee's argument list was not made yet, or
                             //   pure but for such a branch (Kind::unmade)
  bool wants_frame = false;  // impure only because a path starts at a local whose value was not
                             //   there to see (the form made from a run's check): made again at
                             //   a call of the function, its frame running
  uint8_t retries = 0;       // how many times more such a form is made again,
  uint16_t span = 0;         //   after how many meetings of it
  mutable uint32_t wait = 0; //   and how many are left; none once a run met a Kind::unmade
  mutable bool met_unmade = false;  //   node, whose function has been called by the interpreter since
  NodeId context = 0;        // the function's context
  int32_t head = 0;          // where the body's evaluation starts
  int32_t slots = 0;         // arguments and locals
  int32_t arguments = 0;     // a function's layout (Layout), kept from its list, which never
                             //   changes once made (slot_types, starts)
  int32_t frames = 0;        // the most frames and value-stack cells the interpreter's steps push
  int32_t cells = 0;         //   in one run of the body, its callees' own excepted
  int32_t body_index = 0;    // the body's block node
  mutable uint32_t runs = 0;    // runs finished and runs thrown away, which keep a form that keeps
  mutable uint32_t aborts = 0;  //   failing off the road
  mutable uint32_t collected = 0;  // runs given up for a collection that came due
  mutable bool ran = false;     // a call of it from another run finished
  const Node* body = nullptr;   // the body as one step
  // A form the copies of one body share (made from one spec, each bound to its own object) keeps
  // its nodes in `core`, and each copy's form the owner its Kind::member nodes read
  // (eval/pure_shared.cpp); a form of its own has no core.
  NodeId owner = 0;
  std::shared_ptr<const Form> core;
  uint64_t serial = 0;  // the shared nodes' number, never given twice (0 for a form of its own)
  bool sharing = false;  // made to be shared: literal series are Kind::copied, found by `copied_at`
  std::vector<std::pair<int32_t, int32_t>> copied_at;  //   (a block's place among the body's
                                                       //   blocks, shared::code_blocks, and the
                                                       //   value's in it)
  std::vector<Cell> copied;  // a copy's: its own values for the shared nodes' Kind::copied
  // A copy's whose nodes read its object or its values: its calls pass its form (Run::copy).
  bool passes() const { return owner != 0 || !copied.empty(); }
  uint32_t shape = 0;  // the body's shape (shared::shape_of), 0 when no copy may share its form
  Cell source{};       // the body, while the form is kept (its blocks unwritten and alive)
  std::vector<Node> nodes;
  std::vector<int32_t> kids;        // children lists: node indexes
  std::vector<const Node*> linked;  // the same as addresses
  mutable std::vector<uint64_t> types;  // the nodes' argument types (Node::types)
  std::vector<Cell> starts;             // what each slot after the arguments starts as
  uint64_t slot_types[most_slots] = {};  // last: read only by a call's full check
};

// The number of the run under way (a new one for every call the road takes from the interpreter).
inline uint64_t run_number = 0;
// Whether a run is under way: no form is made again meanwhile, as a run may be in it. The run
// itself, for a function a native it called calls back (called_back).
inline bool running = false;
inline Run* run_under_way = nullptr;
class Running {
 public:
  explicit Running(Run& r) : was_(running), run_(run_under_way) {
    running = true;
    run_under_way = &r;
  }
  ~Running() {
    running = was_;
    run_under_way = run_;
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  bool was_;
  Run* run_;
};
// A function a native called from the run under way calls back with `count` values (a sort's
// comparator), called on the road within that run as the interpreter's call_with calls it: its
// value. Throws run_guard::Abort, giving the run up, when the road cannot take the call.
Cell called_back(const Cell& function, const Cell* values, int32_t count);
// The collections run when it began (none runs during a run).
inline uint32_t run_cycles = 0;

// The form of the function's body, made at its first call after its body last changed; nullptr
// when the body's form cannot be kept (no block, or a block in it noted for another form).
// Never allocates series, never raises, never runs code.
const Form* form_of(const Cell& function);
// The same, given the function's body cell (its companion's), which the caller read already.
const Form* form_of(const Cell& function, const Cell& body);

// Drops the form of the function's body and notes the body as off the road until it is written:
// for a form whose runs have all been thrown away, many times over.
void forget(const Cell& function);

// The form of a loop's block (no arguments, no locals, run in the loop's frame); nullptr as for
// form_of.
const Form* block_form_of(const Cell& block);
// The form of a block reduce runs or of a paren compose runs, or nullptr.
const Form* reduced_form_of(const Cell& block);
// The form of an object's spec, bound to the object whose context is `object` (Kind::new_field
// for its words), or an impure one; `blocks` gets the blocks it holds as code, the spec's own
// excepted. Kept by the caller, under no block's note.
std::unique_ptr<Form> compile_spec(const Cell& spec, NodeId object, std::vector<NodeId>& blocks);
// The forms of specs kept (eval/pure_make.cpp) let go, as a new runtime starts.
void forget_spec_forms();
// compose's refinements in a node's `fixed`.
inline constexpr uint8_t compose_deep = 1, compose_only = 2, compose_into = 4;
// Whether a path from a native's word names one refinement, the one at position `refinement` of
// the native's row, taking no argument.
bool names_only(const Cell& native, const Cell& path, int refinement);

// What the callable may do beyond reading its arguments (values/callables/effects.hpp).
effect::Flags effects_of(const Cell& callable);

// The most value-stack cells and frames a native the road calls may push of its own: its catalog
// row says it pushes no more than a few, whatever its input.
inline constexpr int32_t native_cells = 32;
inline constexpr int32_t native_frames = 4;

// The form's function layout, context, head and source from the function and its body; false
// when the function's list is not made yet or its slots are more than the road takes.
bool take_layout(Form& form, const Cell& function, const Cell& body);
// Finds the word's index in its context as the interpreter finds it; false when unbound.
bool resolve_word(Cell& w);

// Gives the complete form's nodes their steps and children (eval/pure_run.cpp).
void link(Form& form);

// Installs the code note's drop hook.
void init();

}  // namespace vyn::interp::pure
