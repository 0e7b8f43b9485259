// How a collection leaves the series frames: which buffers move to the frame below, and which free
// pages of a frame on a huge page go back to the system.
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "core/gc.hpp"
#include "core/gc_stress.hpp"
#include "core/os_frame.hpp"
#include "core/series.hpp"
#include "core/stack.hpp"
#include "tests/unit/support/resident_pages.hpp"
#include "tests/unit/support/runtime_fixture.hpp"

namespace vyn::test {
namespace {

class SeriesFrames : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    gc::set_enabled(false);
    if (saved_period_) gc::stress_policy::reset(0, 1);  // no collection behind the test's back
  }
  void TearDown() override {
    gc::stress_policy::reset(saved_period_, 1);
    RuntimeTest::TearDown();
  }
  uint32_t saved_period_ = gc::stress_policy::period();
};

using alloc::SeriesFrame;

// Two new 2 MB frames next to each other in the list, the lower first; null when the system
// placed another frame between them.
std::pair<SeriesFrame*, SeriesFrame*> adjacent_frames() {
  alloc::memory().next_frame_size = alloc::big_threshold;
  SeriesFrame* a = alloc::new_series_frame();
  SeriesFrame* b = alloc::new_series_frame();
  if (b < a) std::swap(a, b);
  if (a->next != b) return {nullptr, nullptr};
  return {a, b};
}

// Live binaries of 100 KB each carved from the frame, held by the block on the stack.
void fill_live(SeriesFrame* f, Cell* holder, int count) {
  for (int i = 0; i < count; ++i) {
    alloc::memory().series_current = f;
    Cell* bin = stack::push_unset();
    *bin = make_series(Type::binary, alloc::new_bytes(100 * 1024));
    block::append_copy(*holder, *bin);
    stack::pop(1);
  }
}

bool within(SeriesFrame* f, const void* p) {
  auto* at = static_cast<const uint8_t*>(p);
  return at >= f->heap() && at < f->end;
}

const void* buffer_at(Cell* holder, int i) { return buffer_of(series_node(block::cells(*holder)[i])); }

// A frame whose buffers all fit in the room of the frame below moves there; one whose buffers do
// not stays where it is, rather than moving part of itself down and leaving a hole for the frame
// above to fill at the next collection.
TEST_F(SeriesFrames, AFrameMovesIntoTheOneBelowOnlyWhenAllItHoldsFitsThere) {
  if (gc::stress()) GTEST_SKIP() << "stress mode evacuates instead of compacting";
  struct Case {
    int below_live, above_live;  // in 100 KB binaries, in 2 MB frames
    bool moves;
  };
  for (Case c : {Case{10, 5, true}, Case{10, 15, false}, Case{0, 19, true}}) {
    gc::collect();
    auto [below, above] = adjacent_frames();
    if (!below) GTEST_SKIP() << "the system placed a frame between two new ones";
    Cell* holder = block::push_only(64);
    fill_live(below, holder, c.below_live);
    fill_live(above, holder, c.above_live);
    int first_above = c.below_live;
    const void* before = buffer_at(holder, first_above);
    gc::collect();
    const void* at = buffer_at(holder, first_above);
    EXPECT_EQ(c.moves ? within(below, at) : at == before, true)
        << c.below_live << " below, " << c.above_live << " above: " << (c.moves ? "not moved" : "moved");
    stack::pop(1);
  }
}


// A frame on a huge page is resident to its end once anything was written past its first page,
// however little was carved: a collection that keeps no room gives all of its free pages back.
TEST_F(SeriesFrames, AHugePageFramesFreePagesGoBackThoughLittleWasCarved) {
  if (gc::stress()) GTEST_SKIP() << "stress mode evacuates instead of compacting";
  gc::collect();
  auto [below, above] = adjacent_frames();
  if (!below) GTEST_SKIP() << "the system placed a frame between two new ones";
  Cell* holder = block::push_only(32);
  fill_live(below, holder, 19);  // the frame below full, so that nothing moves into it
  fill_live(above, holder, 1);   // 100 KB: the whole huge page, where the system gives one
  gc::collect();
  gc::collect();  // nothing made since: no room is kept
  EXPECT_TRUE(within(above, buffer_at(holder, 19)));
  // a stretch under 16 pages is not worth a call; the rest of the margin is for a loaded machine
  EXPECT_LT(resident_free_pages(above), size_t{32});
  stack::pop(1);
}

}  // namespace
}  // namespace vyn::test
