// Routine catalogs: the rows' words bound in order, spec blocks shared by consecutive rows with the
// same spec text, and a word that two catalogs bind stopping start-up.
#include <gtest/gtest.h>

#include "tests/unit/support/script.hpp"
#include "values/callables/routine_catalog.hpp"

namespace vyn::test {
namespace {

using RoutineCatalog = RuntimeTest;

void answer_seven(routine::Invocation& inv) { *inv.result = make_integer(7); }
void answer_first(routine::Invocation& inv) { *inv.result = *routine::arg_cell(inv, 0); }

constexpr const char* one_arg = "value [any-type!]";
// Sharing depends on the order: a row reuses the spec block of the row just before it when the
// texts are equal, so first_b sits right after first_a. first_c has a different type in its spec
// and gets its own block.
constexpr routine::Row rows[] = {
    {"seven", "cat-seven", answer_seven, effect::none, ""},
    {"first_a", "cat-first-a", answer_first, effect::none, one_arg},
    // the same text, another pointer
    {"first_b", "cat-first-b", answer_first, effect::writes, "value [any-type!]"},
    {"first_c", "cat-first-c", answer_first, effect::writes, "value [integer!]"},
};
constexpr routine::Catalog catalog = routine::catalog_of<rows>();

// These two tables repeat a word and a name in turn, so each trips one half of the check.
constexpr routine::Row same_word[] = {{"a", "w", answer_seven, effect::none, ""},
                                      {"b", "w", answer_seven, effect::none, ""}};
constexpr routine::Row same_name[] = {{"a", "v", answer_seven, effect::none, ""},
                                      {"a", "w", answer_seven, effect::none, ""}};
// The check runs at compile time, so a duplicate within one table can stop the build rather than
// start-up.
static_assert(routine::names_once(rows));
static_assert(!routine::names_once(same_word));
static_assert(!routine::names_once(same_name));

TEST_F(RoutineCatalog, RowsAreBoundInOrderAndShareEqualSpecs) {
  routine::define_all(catalog);
  EXPECT_EQ(run("cat-seven").int_value(), 7);
  EXPECT_EQ(run("cat-first-a 3").int_value(), 3);
  EXPECT_EQ(run("cat-first-c 4").int_value(), 4);
  // same? tests identity, so two equal but separate spec blocks would fail here.
  EXPECT_TRUE(logic_of(run("same? spec-of :cat-first-a spec-of :cat-first-b")));
  EXPECT_FALSE(logic_of(run("same? spec-of :cat-first-b spec-of :cat-first-c")));
  // The body is the one behind cat-first-a, which takes a value of any type; the refusal comes
  // from the spec's integer!.
  EXPECT_EQ(raised([] { run("cat-first-c \"x\""); }), Err::script_expect_arg);
}

TEST_F(RoutineCatalog, BodiesAreRegisteredOncePerProcess) {
  int32_t before = routine::body_count();
  routine::register_bodies(catalog);
  routine::register_bodies(catalog);
  const int32_t* entries = catalog.entries();
  // The bound is at most 4, not exactly 4, because an earlier test in the same process may have
  // registered the catalog already. Registering twice without reuse would add 8.
  EXPECT_LE(routine::body_count() - before, 4);
  EXPECT_EQ(routine::body(entries[0]), &answer_seven);
  EXPECT_EQ(routine::body(entries[3]), &answer_first);
}

TEST_F(RoutineCatalog, AWordAnotherCatalogBoundStopsStartUp) {
  // The threadsafe style runs the test binary again for the death test instead of carrying on from
  // a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The table is static because its address is a template argument of catalog_of, which needs
  // static storage.
  constexpr static routine::Row taken[] = {{"again", "set-quiet", answer_seven, effect::none, ""}};
  constexpr static routine::Catalog again = routine::catalog_of<taken>();
  EXPECT_DEATH(routine::define_all(again), "The routine word set-quiet is in two catalogs");
}

}  // namespace
}  // namespace vyn::test
