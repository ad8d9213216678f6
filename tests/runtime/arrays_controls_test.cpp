#include "runtime/arrays.h"

#include <string.h>

#include "arrays_support.h"
#include "runtime_controls_support.h"

namespace {

using ArrayTest = RuntimeControlsTest;
using StructTest = RuntimeControlsTest;

TEST_F(ArrayTest, AllocationFailureLeavesTheVariableNone) {
    void* array = nullptr;
    ASSERT_NE(Array_Alloc(4, 3, 0, nullptr, &array), nullptr);
    size_t blocks = RuntimeBlocks();
    zv_test::FailAllocationsAfter(0, RuntimeHeap);
    EXPECT_EQ(Array_Alloc(4, 8, 0, nullptr, &array), nullptr);
    EXPECT_EQ(array, nullptr);  // the old array was freed first
    EXPECT_EQ(RuntimeBlocks(), blocks - 1);
}

TEST_F(ArrayTest, FailedAllocationIntoAVariableAContainerWasMovedToLeavesItNone) {
    // The containers name `first` and `map`; `moved` and `moved_map` hold them.
    void* first = nullptr;
    ASSERT_NE(Array_Alloc(4, 3, 0, nullptr, &first), nullptr);
    void* moved = first;
    first = nullptr;
    StringMap* map = nullptr;
    ASSERT_NE(Map_New(8, 0, nullptr, &map, 4), nullptr);
    StringMap* moved_map = map;
    map = nullptr;
    size_t blocks = RuntimeBlocks();
    zv_test::FailAllocationsAfter(0, RuntimeHeap);
    EXPECT_EQ(Array_Alloc(4, 8, 0, nullptr, &moved), nullptr);
    EXPECT_EQ(moved, nullptr);
    EXPECT_EQ(Map_New(8, 0, nullptr, &moved_map, 4), nullptr);
    EXPECT_EQ(moved_map, nullptr);
    zv_test::ClearAllocationFailures();
    EXPECT_LT(RuntimeBlocks(), blocks);  // both were freed, once
}

TEST_F(StructTest, StringDuplicationFailureLeavesTheFieldNone) {
    char* field = Dup("x");
    String_Free(field);
    field = reinterpret_cast<char*>(&field);  // junk, overwritten by the failure
    zv_test::FailAllocationsAfter(0, StringHeap);
    String_Duplicate(&field, "abc");
    EXPECT_EQ(field, nullptr);
    zv_test::ClearAllocationFailures();
    String_Duplicate(&field, nullptr);  // no source: field unchanged
    EXPECT_EQ(field, nullptr);
    String_Free(nullptr);
}

// A record with every kind of managed field, nested: strings inside arrays inside maps.
}  // namespace
