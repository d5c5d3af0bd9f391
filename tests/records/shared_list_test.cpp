/*
 * Checks that SharedList behaves like a value while its copies share rows. Each test keeps an
 * earlier copy, edits another one and compares both with a plain vector. row() gives the pointer
 * to a row, which shows whether an edit reused the row or replaced it. The values equal their
 * indexes, so a misplaced row can be seen from its content.
 */
#include "records/shared_list.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

using qelvo::state::SharedList;

namespace {

std::vector<int> numbers(int n) {
    std::vector<int> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

std::vector<int> contents(const SharedList<int>& list) { return std::vector<int>(list.begin(), list.end()); }

// Sizes around the chunk boundaries, where an index could land in the wrong chunk.
class SharedListSizes : public ::testing::TestWithParam<int> {};

TEST_P(SharedListSizes, OneChangeLeavesTheCopyAndEveryOtherRowAlone) {
    const int n = GetParam();
    const SharedList<int> before(numbers(n));
    // First, middle and last row; for a size of 1 these are the same row.
    for (int i : {0, n / 2, n - 1}) {
        SharedList<int> after = before;
        after.set(static_cast<std::size_t>(i), -1);
        EXPECT_EQ(contents(before), numbers(n));
        for (int j = 0; j < n; ++j) {
            const auto at = static_cast<std::size_t>(j);
            EXPECT_EQ(after[at], j == i ? -1 : j);
            // Pointers must differ at the changed row and match everywhere else, so an edit may
            // not copy its neighbours.
            EXPECT_EQ(after.row(at) == before.row(at), j != i) << "row " << j << " after changing " << i;
        }
    }
}

TEST_P(SharedListSizes, EditsThatMoveRowsKeepTheirPointersAndOrder) {
    const int n = GetParam();
    const SharedList<int> before(numbers(n));

    SharedList<int> grown = before;
    grown.push_back(n);
    EXPECT_EQ(contents(grown), numbers(n + 1));
    EXPECT_EQ(contents(before), numbers(n));

    SharedList<int> erased = before;
    erased.erase(static_cast<std::size_t>(n / 2));
    std::vector<int> expected = numbers(n);
    expected.erase(expected.begin() + n / 2);
    EXPECT_EQ(contents(erased), expected);
    // With one row the erase leaves nothing to look at. From two up, n / 2 is at least 1, so row 0
    // survives.
    if (n > 1) {
        EXPECT_EQ(erased.row(0), before.row(0));
    }

    SharedList<int> odd = before;
    odd.eraseIf([](int v) { return v % 2 == 0; });
    // 0 to n - 1 holds n / 2 odd numbers, rounded down: 64 for 129. The i-th one left came from
    // row 2i + 1.
    EXPECT_EQ(odd.size(), static_cast<std::size_t>(n / 2));
    for (std::size_t i = 0; i < odd.size(); ++i) EXPECT_EQ(odd.row(i), before.row(2 * i + 1));

    SharedList<int> reversed = before;
    // The key is negated, so ascending order by key gives descending values.
    reversed.sortBy([](int v) { return -v; });
    EXPECT_TRUE(std::equal(reversed.begin(), reversed.end(), before.toVector().rbegin()));
    EXPECT_EQ(contents(before), numbers(n));
}

// 127, 128 and 129 sit just around a boundary, 300 reaches well beyond it, and 1 and 2 are the
// smallest lists with a row to change.
INSTANTIATE_TEST_SUITE_P(AroundChunks, SharedListSizes, ::testing::Values(1, 2, 127, 128, 129, 300));

TEST(SharedList, GrowsFromEmptyAcrossChunksWithoutTouchingEarlierCopies) {
    SharedList<std::string> list;
    std::vector<SharedList<std::string>> copies;
    for (int i = 0; i < 260; ++i) {
        copies.push_back(list);
        list.push_back(std::to_string(i));
    }
    // Copy i was taken before the i-th push, so it must still hold i rows after all 260.
    for (std::size_t i = 0; i < copies.size(); ++i) ASSERT_EQ(copies[i].size(), i);
    EXPECT_EQ(list.back(), "259");
    EXPECT_EQ(list.end() - list.begin(), 260);
    // A fresh copy counts as the same list until one of the two is edited.
    EXPECT_TRUE(SharedList<std::string>(list).sameAs(list));
}

}  // namespace
