// Emptied node frames kept for reuse: what a reused frame looks like, what the statistics see, and
// each way the pool gives its frames back.
#include <gtest/gtest.h>

#include "core/alloc_limit.hpp"
#include "core/gc.hpp"
#include "core/gc_stats.hpp"
#include "core/node.hpp"
#include "core/node_pool.hpp"
#include "core/os_frame.hpp"
#include "core/series.hpp"
#include "tests/unit/support/script.hpp"

namespace vyn::test {
namespace {

class NodePool : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    gc::set_enabled(false);
    saved_period_ = gc::stress_policy::period();
    if (saved_period_) gc::stress_policy::reset(0, 1);  // no collection behind the test's back
  }
  void TearDown() override {
    alloc::set_limit(0);
    gc::stress_policy::reset(saved_period_, 1);
    RuntimeTest::TearDown();
  }
  static int frame_count() {
    int n = 0;
    for (alloc::NodeFrame* f = alloc::node_frames(); f; f = f->next) ++n;
    return n;
  }
  static alloc::NodeFrame* last_frame() {
    alloc::NodeFrame* f = alloc::node_frames();
    while (f->next) f = f->next;
    return f;
  }
  // Takes nodes until n more frames exist; answers the last one made.
  static alloc::NodeFrame* add_frames(int n) {
    int target = frame_count() + n;
    while (frame_count() < target) alloc::new_node();
    return last_frame();
  }
  // Buffers nothing refers to, filling `frames` node frames: the next collection empties them.
  static void garbage_frames(int frames) {
    for (uint32_t i = 0; i < frames * alloc::node_frame_slots; ++i) alloc::new_bytes(0);
  }
  uint32_t saved_period_ = 0;
};

// A reused frame is a fresh one: the lowest free directory index, its slots chained from the
// first, at the list's tail, born now, with no stability yet; the pages it left, dirty, come back.
TEST_F(NodePool, AReusedFrameHasTheIndexAndNodeIdsOfAFreshOne) {
  alloc::NodeFrame* low = add_frames(1);
  alloc::NodeFrame* high = add_frames(1);
  uint32_t low_index = low->index, high_index = high->index;
  alloc::free_node_frame(low);
  EXPECT_EQ(alloc::pooled_node_frames(), 1u);
  gc::stats().cycles += 3;
  alloc::NodeFrame* again = alloc::new_node_frame(alloc::node_frame_slots);
  EXPECT_EQ(alloc::pooled_node_frames(), 0u);
  EXPECT_EQ(again->index, low_index);
  EXPECT_EQ(again, last_frame());
  EXPECT_EQ(again->used, 0u);
  EXPECT_EQ(again->born_cycle, gc::stats().cycles);
  EXPECT_EQ(again->stability, 0u);
  alloc::set_current_node_frame(again);
  for (uint32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(alloc::new_node(), alloc::make_node_id(low_index, slot));
  EXPECT_EQ(alloc::find_node_frame(alloc::make_node_id(high_index, 0)), high);
}

// When the lowest free index is not pooled (its frame was given back), a pooled frame's pages move
// there, so that ids stay what a fresh frame would give.
TEST_F(NodePool, APooledFrameMovesToTheLowestFreeIndex) {
  alloc::NodeFrame* low = add_frames(1);
  alloc::NodeFrame* high = add_frames(1);
  uint32_t low_index = low->index, high_index = high->index;
  alloc::free_node_frame(low);
  alloc::release_node_pool();
  alloc::free_node_frame(high);
  ASSERT_EQ(alloc::pooled_node_frames(), 1u);
  size_t held = alloc::os_total();
  alloc::NodeFrame* again = alloc::new_node_frame(alloc::node_frame_slots);
  EXPECT_EQ(again->index, low_index);
  EXPECT_EQ(alloc::pooled_node_frames(), 0u);
  EXPECT_EQ(alloc::os_total(), held) << "moved, not committed again";
  alloc::set_current_node_frame(again);
  EXPECT_EQ(alloc::new_node(), alloc::make_node_id(low_index, 0));
  EXPECT_EQ(alloc::find_node_frame(alloc::make_node_id(high_index, 0)), nullptr);
}

TEST_F(NodePool, APooledFrameIsNotInTheStatistics) {
  add_frames(3);
  size_t listed = gc::memory_snapshot().nodes.size();
  alloc::free_node_frame(last_frame());
  alloc::free_node_frame(last_frame());
  EXPECT_EQ(alloc::pooled_node_frames(), 2u);
  EXPECT_EQ(gc::memory_snapshot().nodes.size(), listed - 6);
  int32_t in_info = run("length? first stats/info").int_value();  // may take a pooled frame
  EXPECT_GE(alloc::pooled_node_frames(), 1u);
  EXPECT_EQ(in_info, frame_count());
}

TEST_F(NodePool, FramesGoBackOnceTheHeapHasStayedSmaller) {
  garbage_frames(3);
  gc::collect();
  uint32_t pooled = alloc::pooled_node_frames();
  EXPECT_GE(pooled, 3u);
  for (uint32_t i = 1; i < alloc::node_pool_memory; ++i) {
    gc::collect();
    EXPECT_EQ(alloc::pooled_node_frames(), pooled) << "collection " << i;
  }
  gc::collect();
  EXPECT_EQ(alloc::pooled_node_frames(), 0u);
}

// A program that empties as many frames at each collection as it fills between them keeps them all.
TEST_F(NodePool, AProgramThatFillsAndEmptiesFramesKeepsThem) {
  for (uint32_t i = 0; i < 2 * alloc::node_pool_memory; ++i) {
    garbage_frames(2);
    int before = frame_count();
    gc::collect();
    int emptied = before - frame_count();
    ASSERT_GE(emptied, 1);
    EXPECT_GE(alloc::pooled_node_frames(), static_cast<uint32_t>(emptied)) << "collection " << i;
  }
}

TEST_F(NodePool, RecycleGivesThePoolBack) {
  garbage_frames(2);
  gc::collect();
  ASSERT_GE(alloc::pooled_node_frames(), 2u);
  size_t held = alloc::os_total();
  run("recycle");
  EXPECT_EQ(alloc::pooled_node_frames(), 0u);
  EXPECT_LT(alloc::os_total(), held);
}

// Pooled frames count as held, and are given back when only they stand in the way of a request.
TEST_F(NodePool, TheCapReleasesThePoolBeforeItRefuses) {
  garbage_frames(3);
  gc::collect();
  uint32_t pooled = alloc::pooled_node_frames();
  ASSERT_GE(pooled, 3u);
  size_t pool_bytes = pooled * alloc::node_frame_slot_bytes;
  alloc::set_limit(alloc::os_total() + alloc::scratch_total() + alloc::page_size);
  EXPECT_EQ(raised([&] { alloc::virtual_alloc(pool_bytes + (size_t{1} << 20)); }), Err::internal_no_memory);
  EXPECT_EQ(alloc::pooled_node_frames(), 0u);
  alloc::set_limit(0);
  garbage_frames(3);
  gc::collect();
  ASSERT_GT(alloc::pooled_node_frames(), 0u);
  alloc::set_limit(alloc::os_total() + alloc::scratch_total());
  void* fits = alloc::virtual_alloc(alloc::node_frame_slot_bytes - 64);
  EXPECT_EQ(alloc::pooled_node_frames(), 0u);
  alloc::virtual_free(fits);
}

}  // namespace
}  // namespace vyn::test
