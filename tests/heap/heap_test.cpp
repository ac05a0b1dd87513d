// The DOS heap model: free-memory figures after allocations and releases,
// first fit, coalescing of neighbours, and run-time error 203 when a
// buffer does not fit.
#include <gtest/gtest.h>

#include "platform/heap.h"
#include "support/fake_pc.h"

namespace kal::test {
namespace {

TEST(Heap, FiguresFollowAllocationsInEightByteUnits) {
  Heap h(1000);
  EXPECT_EQ(h.size(), 1000u);
  EXPECT_EQ(h.mem_avail(), 1000);
  EXPECT_EQ(h.max_avail(), 1000);
  auto a = h.allocate(10);  // rounded up to 16
  auto b = h.allocate(100);  // 104
  auto c = h.allocate(0);    // even nothing takes a unit
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(*a, 0u);
  EXPECT_EQ(*b, 16u);
  EXPECT_EQ(*c, 120u);
  EXPECT_EQ(h.mem_avail(), 1000 - 16 - 104 - 8);
  EXPECT_EQ(h.top(), Heap::kOrigin + 128);

  h.release(*a, 10);  // a hole at the bottom
  EXPECT_EQ(h.mem_avail(), 1000 - 104 - 8);
  EXPECT_EQ(h.max_avail(), 1000 - 128);
  EXPECT_EQ(h.allocate(8), std::optional<std::uint32_t>(0));  // first fit takes the hole
  EXPECT_EQ(h.top(), Heap::kOrigin + 128);                    // the top stays where it was
  EXPECT_FALSE(h.allocate(1000 - 128 + 1).has_value());
  EXPECT_EQ(Heap(1001).size(), 1000u);
}

TEST(Heap, ReleasedNeighboursMergeInEveryOrder) {
  const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {1, 0, 2}, {2, 0, 1}, {1, 2, 0}};
  for (const auto& order : orders) {
    SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
    Heap h(96);
    std::uint32_t at[3];
    for (auto& x : at) x = *h.allocate(32);
    EXPECT_EQ(h.mem_avail(), 0);
    for (int i : order) h.release(at[i], 32);
    EXPECT_EQ(h.mem_avail(), 96);
    EXPECT_EQ(h.max_avail(), 96);  // one block again
    EXPECT_EQ(h.allocate(96), std::optional<std::uint32_t>(0));
  }
}

TEST(Heap, BuffersGiveTheirRoomBack) {
  FakePc fake({"kalvisto"}, 3, 4096);
  Heap& h = pc().heap;
  {
    Heap::Buffer a = h.take(1000);
    EXPECT_EQ(a.size(), 1000u);
    a.data()[999] = 1;
    EXPECT_EQ(h.mem_avail(), 4096 - 1000);
    Heap::Buffer b = std::move(a);  // one owner, released once
    EXPECT_EQ(h.mem_avail(), 4096 - 1000);
    b = h.take(16);  // the old block goes back when replaced
    EXPECT_EQ(h.mem_avail(), 4096 - 16);
    // More room on the host than in the model: the model counts its size.
    Heap::Buffer wide = h.take(1000, 64 * 1024);
    EXPECT_EQ(wide.size(), 1000u);
    EXPECT_EQ(wide.host_size(), 64u * 1024);
    wide.data()[64 * 1024 - 1] = 1;
    EXPECT_EQ(h.mem_avail(), 4096 - 16 - 1000);
  }
  EXPECT_EQ(h.mem_avail(), 4096);
  EXPECT_EQ(h.max_avail(), 4096);
}

TEST(Heap, TakingTooMuchIsRunTimeError203) {
  FakePc fake({"kalvisto"}, 3, 4096);
  Heap::Buffer held;
  EXPECT_EQ(fake.run([&] { held = pc().heap.take(4096); }), -1);
  EXPECT_EQ(fake.run([&] { pc().heap.take(8); }), 203);
  EXPECT_EQ(fake.machine.exit.exit_code, 203);
  EXPECT_EQ(fake.machine.exit.error_addr, Heap::kOrigin + 4096);
  held = Heap::Buffer();
  EXPECT_EQ(fake.run([&] { pc().heap.take(4096); }), -1);
  EXPECT_EQ(fake.run([&] { pc().heap.take(4097); }), 203);
}

}  // namespace
}  // namespace kal::test
