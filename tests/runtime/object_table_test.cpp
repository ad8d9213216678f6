// Object tables: numbered and dynamic objects, enumeration, freeing, bad arguments, and a
// million random operations checked against a model.
#include "runtime/object_table.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

#include "object_table_support.h"
#include "runtime_test_support.h"

namespace {

using ObjectTableTest = ObjectTableFixture<RuntimeTest>;

// The fixture's table starts with 16 slots. Creating number 20 grows it to 36, which is the number
// plus 16, the same rule the model test below keeps as n + kGrowth. Every new slot except 20 stays
// empty.
TEST_F(ObjectTableTest, NumberBeyondTheSlotsGrowsByOneStepBeyondIt) {
    EXPECT_EQ(g_table->slot_count, 16);
    ASSERT_NE(Make(20), nullptr);
    EXPECT_EQ(g_table->slot_count, 36);
    for (int i = 16; i < 36; ++i) {
        if (i == 20) continue;
        EXPECT_EQ(g_table->slots[i], nullptr) << i;
    }
    EXPECT_NE(Objects_Find(g_table, 20), nullptr);
    // Number 21 lies inside the grown slots, but no record was ever made for it, so Find gives
    // null.
    EXPECT_EQ(Objects_Find(g_table, 21), nullptr);
}

// Recreating a live number first hands it to the close routine, which g_closed records, and then
// returns the same record zero-filled, so the payload byte written before reads 0 again.
TEST_F(ObjectTableTest, RecreatingALiveNumberClosesItAndReturnsTheSameEmptyRecord) {
    Thing* first = Make(4, 77);
    first->payload[2] = 9;
    Thing* second = Make(4, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(g_closed, std::vector<int32_t>{4});
    EXPECT_EQ(second->payload[2], 0);

    // A kind whose close routine keeps the record as it is still gets an empty record.
    g_close_frees = false;
    second->handle = 5;
    second->payload[0] = 3;
    // Called directly rather than through Make, so the checks see the record exactly as
    // Objects_Create returns it.
    Thing* third = static_cast<Thing*>(Objects_Create(g_table, 4));
    EXPECT_EQ(third, first);
    EXPECT_EQ(third->handle, 0);
    EXPECT_EQ(third->payload[0], 0);
}

// Freeing a numbered object only stops it being found. Its record keeps its slot and its block,
// and the next creation of the number reuses it.
TEST_F(ObjectTableTest, FreedNumberIsNotFoundAndComesBackInTheSameRecord) {
    Thing* thing = Make(3);
    size_t blocks = RuntimeBlocks();
    Objects_Free(g_table, 3);
    EXPECT_EQ(Objects_Find(g_table, 3), nullptr);
    EXPECT_EQ(RuntimeBlocks(), blocks);  // the record stays in its slot
    // A record in the slot is handed to the close routine even when it is not live; the
    // routine finds no object there and does nothing.
    EXPECT_EQ(Make(3), thing);
    EXPECT_EQ(g_closed, std::vector<int32_t>{3});
    // g_found_on_close notes whether Objects_Find saw a live object when the close routine ran;
    // after the free it saw none.
    EXPECT_EQ(g_found_on_close, std::vector<bool>{false});
    // A number whose slot never held a record is not closed at all.
    ASSERT_NE(Make(7), nullptr);
    EXPECT_EQ(g_closed, std::vector<int32_t>{3});
}

// Dynamic objects get identifiers of at least OBJECT_DYNAMIC_FIRST, each one distinct, and Find
// maps an identifier back to its record.
TEST_F(ObjectTableTest, DynamicObjectsHaveIdentifiersNoNumberReaches) {
    Thing* a = Make(OBJECT_DYNAMIC, 1);
    Thing* b = Make(OBJECT_DYNAMIC, 2);
    int32_t ida = Objects_IdentifierOf(g_table, a);
    int32_t idb = Objects_IdentifierOf(g_table, b);
    EXPECT_GE(ida, OBJECT_DYNAMIC_FIRST);
    EXPECT_GE(idb, OBJECT_DYNAMIC_FIRST);
    EXPECT_NE(ida, idb);
    EXPECT_EQ(Objects_Find(g_table, ida), a);
    EXPECT_EQ(Objects_Find(g_table, idb), b);

    // Numbers inside the identifier range and below -1 name nothing and change nothing.
    for (int32_t bad : {OBJECT_DYNAMIC_FIRST, ida, 0x7FFFFFFF, -2, -1000, INT32_MIN}) {
        EXPECT_EQ(Objects_Create(g_table, bad), nullptr) << bad;
        Objects_Free(g_table, bad < -1 ? bad : OBJECT_DYNAMIC_FIRST + 999);
    }
    // None of the failed calls grew the table.
    EXPECT_EQ(g_table->slot_count, 16);
    EXPECT_EQ(Objects_Find(g_table, ida), a);
    EXPECT_EQ(Objects_Find(g_table, -2), nullptr);
    // OBJECT_DYNAMIC asks for a new object when creating, but it names nothing when finding.
    EXPECT_EQ(Objects_Find(g_table, OBJECT_DYNAMIC), nullptr);
    EXPECT_EQ(Objects_Find(g_table, idb + 100), nullptr);

    // Unlike a numbered record, a freed dynamic object gives its block back at once.
    size_t blocks = RuntimeBlocks();
    Objects_Free(g_table, ida);
    EXPECT_EQ(RuntimeBlocks(), blocks - 1);
    EXPECT_EQ(Objects_Find(g_table, ida), nullptr);
    Objects_Free(g_table, ida);  // twice: nothing
    EXPECT_EQ(Objects_Find(g_table, idb), b);
    // A dynamic record is found only while live, like a numbered one.
    b->handle = 0;
    EXPECT_EQ(Objects_Find(g_table, idb), nullptr);
}

// Enumeration lists live numbered objects by ascending number, skipping 9, which was made with
// handle 0. It then lists dynamic objects in creation order, a before b. Once ended, EnumNext
// keeps returning null.
TEST_F(ObjectTableTest, EnumerationGivesNumbersInOrderThenDynamicOldestFirst) {
    Make(5);
    Make(2);
    Thing* a = Make(OBJECT_DYNAMIC);
    Thing* b = Make(OBJECT_DYNAMIC);
    Make(9, 0);  // made but not live
    Objects_EnumStart(g_table);
    std::vector<int32_t> numbers;
    std::vector<void*> records;
    int32_t n;
    // EnumNext stores the number or identifier in n and returns the record, or null at the end.
    while (void* record = Objects_EnumNext(g_table, &n)) {
        numbers.push_back(n);
        records.push_back(record);
    }
    std::vector<int32_t> expected = {2, 5, Objects_IdentifierOf(g_table, a),
                                     Objects_IdentifierOf(g_table, b)};
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(records[2], a);
    EXPECT_EQ(records[3], b);
    EXPECT_EQ(Objects_EnumNext(g_table, &n), nullptr);
}

TEST_F(ObjectTableTest, FreeingDuringEnumerationIsSafe) {
    Thing* a = Make(OBJECT_DYNAMIC);
    Thing* b = Make(OBJECT_DYNAMIC);
    Thing* c = Make(OBJECT_DYNAMIC);
    int32_t idb = Objects_IdentifierOf(g_table, b);
    Objects_EnumStart(g_table);
    int32_t n;
    // The cursor now stands past a, with b next.
    EXPECT_EQ(Objects_EnumNext(g_table, &n), a);
    // The next object to visit goes away under the cursor.
    Objects_Free(g_table, idb);
    EXPECT_EQ(Objects_EnumNext(g_table, &n), c);
    EXPECT_EQ(Objects_EnumNext(g_table, &n), nullptr);
}

// Closing with OBJECT_DYNAMIC closes all six objects, the three numbered and the three dynamic
// ones, and returns 1. Afterwards nothing enumerates and the dynamic list is empty.
TEST_F(ObjectTableTest, FreeAllClosesEveryObjectIncludingDynamicOnes) {
    size_t empty_blocks = RuntimeBlocks();
    for (int i : {0, 3, 17})
        Make(i);
    for (int i = 0; i < 3; ++i)
        Make(OBJECT_DYNAMIC);
    EXPECT_EQ(CloseThing(OBJECT_DYNAMIC), 1);
    EXPECT_EQ(g_closed.size(), 6u);
    Objects_EnumStart(g_table);
    int32_t n;
    EXPECT_EQ(Objects_EnumNext(g_table, &n), nullptr);
    EXPECT_EQ(g_table->dynamic_list, nullptr);
    // The three numbered records and the identifier table stay; the nodes are gone.
    EXPECT_EQ(RuntimeBlocks(), empty_blocks + 3 + 1);

    // A table made without a close routine reports 0 from FreeAll even though it holds a live
    // object.
    ObjectTable* silent = Objects_NewTable(8, 4, nullptr);
    ASSERT_NE(Objects_Create(silent, 1), nullptr);
    EXPECT_EQ(Objects_FreeAll(silent), 0);
}

// A close routine that, closing number 4 the first time, makes it again with a handle of
// its own: the kind's way of replacing an object from inside its close.
int32_t g_recreated_handle;
// Returns 0 when the number has no live object. That is the case on the nested creation below,
// where the slot holds the record just freed. g_recreated_handle doubles as a once-only flag that
// stops later closes of number 4 from making it again.
int32_t CloseAndRecreate(int32_t number) {
    if (!Objects_Find(g_table, number)) return 0;
    Objects_Free(g_table, number);
    if (number == 4 && !g_recreated_handle) {
        g_recreated_handle = 55;
        auto* again = static_cast<Thing*>(Objects_Create(g_table, number));
        if (again) again->handle = g_recreated_handle;
    }
    return 1;
}

// Make(4, 77) is the first creation and closes nothing. The next creation of 4 closes that object
// through CloseAndRecreate, which frees it and makes 4 again with handle 55.
TEST_F(ObjectTableTest, ACloseRoutineThatRecreatesTheNumberKeepsWhatItMade) {
    g_table->close_routine = CloseAndRecreate;
    g_recreated_handle = 0;
    Thing* first = Make(4, 77);
    ASSERT_NE(first, nullptr);
    // The record now holds the object the close routine made: this creation does not wipe
    // it, and says so by failing.
    EXPECT_EQ(Objects_Create(g_table, 4), nullptr);
    auto* live = static_cast<Thing*>(Objects_Find(g_table, 4));
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->handle, 55);
    // A record the close routine leaves free is handed out empty as before.
    g_table->close_routine = CloseThing;
    // CloseThing frees the handle-55 object, so this creation succeeds and returns the first
    // record, wiped.
    Thing* again = Make(4, 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->handle, 0);
}

TEST_F(ObjectTableTest, BadTablesAndArgumentsFailCleanly) {
    // An element size of 2, a negative element size and a growth of 0 are all refused.
    EXPECT_EQ(Objects_NewTable(2, 16, nullptr), nullptr);
    EXPECT_EQ(Objects_NewTable(16, 0, nullptr), nullptr);
    EXPECT_EQ(Objects_NewTable(-16, 4, nullptr), nullptr);
    // With a null table each call returns null, 0 or OBJECT_DYNAMIC, and Free and EnumStart do
    // nothing.
    EXPECT_EQ(Objects_Create(nullptr, 1), nullptr);
    EXPECT_EQ(Objects_Find(nullptr, 1), nullptr);
    Objects_Free(nullptr, 1);
    EXPECT_EQ(Objects_FreeAll(nullptr), 0);
    Objects_EnumStart(nullptr);
    int32_t n = 0;
    EXPECT_EQ(Objects_EnumNext(nullptr, &n), nullptr);
    EXPECT_EQ(Objects_IdentifierOf(nullptr, nullptr), OBJECT_DYNAMIC);
}

// A nonzero handle marks the record live. tag is a value unique to each creation, so a found
// record can be matched to the creation the model remembers.
struct ModelThing {
    int32_t handle;
    uint32_t tag;
};

ObjectTable* g_model_table;
int g_model_closes;

// OBJECT_DYNAMIC means close everything and goes to Objects_FreeAll. Every other call is counted,
// live or not, so the test can check that recreating a number closes it exactly once and that
// FreeAll closes each object.
int32_t CloseModelThing(int32_t number) {
    if (number == OBJECT_DYNAMIC) return Objects_FreeAll(g_model_table);
    ++g_model_closes;
    Objects_Free(g_model_table, number);
    return 1;
}

using ObjectTableModelTest = RuntimeTest;

// A million random creations, finds, frees, enumerations and FreeAll calls run on a table with
// 16-slot growth. Each is checked against std containers holding what the table should contain,
// and after every step the slot count and heap block count must match the model.
TEST_F(ObjectTableModelTest, MillionRandomOperationsMatchTheModel) {
    constexpr int kGrowth = 16;
    g_model_table = Objects_NewTable(sizeof(ModelThing), kGrowth, CloseModelThing);
    ObjectTable* table = g_model_table;
    ASSERT_NE(table, nullptr);
    // Taken after the table exists. From here each numbered record and each dynamic node adds one
    // block, and the identifier side table adds one more once the first dynamic object exists.
    const size_t base_blocks = RuntimeBlocks();

    // A numbered record stays after it is freed, so record is kept while a tag of 0 marks it not
    // live.
    struct Numbered {
        ModelThing* record = nullptr;
        uint32_t tag = 0;  // 0: not live
    };
    std::map<int32_t, Numbered> numbered;
    // order is the creation sequence that enumeration follows. index lets forget_dynamic remove
    // the identifier from dynamic_ids in constant time.
    struct Dynamic {
        ModelThing* record;
        uint32_t tag;  // 0: made not live by the test
        uint64_t order;
        size_t index;  // in dynamic_ids
    };
    std::unordered_map<int32_t, Dynamic> dynamic;
    std::vector<int32_t> dynamic_ids;  // for picking one at random
    // Holds the most recent 64 forgotten identifiers, used to ask for identifiers that no longer
    // name anything.
    std::vector<int32_t> stale_ids;
    // Mirrors the table's growth rule so that slot_count can be compared every step.
    int32_t slot_count = kGrowth;
    // Set at the first dynamic creation and never cleared, matching the one extra block the side
    // table keeps.
    bool have_side_table = false;
    uint32_t next_tag = 1;
    uint64_t next_order = 0;
    // A fixed seed makes any failure repeat at the same step.
    std::mt19937 rng(1234);
    auto pick = [&](int n) { return (int)(rng() % (uint32_t)n); };

    auto expected_find = [&](int32_t n) -> ModelThing* {
        auto it = numbered.find(n);
        if (it != numbered.end()) return it->second.tag ? it->second.record : nullptr;
        auto d = dynamic.find(n);
        if (d != dynamic.end()) return d->second.tag ? d->second.record : nullptr;
        return nullptr;
    };
    // Swap-removes: the last identifier moves into the freed position and its index is updated
    // before the entry is erased. If id was itself last, the move rewrites the same position and
    // the lookup finds the entry about to be erased, so nothing is inserted.
    auto forget_dynamic = [&](int32_t id) {
        auto it = dynamic.find(id);
        size_t index = it->second.index;
        dynamic_ids[index] = dynamic_ids.back();
        dynamic[dynamic_ids[index]].index = index;
        dynamic_ids.pop_back();
        dynamic.erase(it);
        stale_ids.push_back(id);
        if (stale_ids.size() > 64) stale_ids.erase(stale_ids.begin());
    };
    // With no dynamic objects it returns an identifier from the start of the range that may never
    // have been handed out.
    auto random_dynamic = [&]() -> int32_t {
        return dynamic_ids.empty() ? OBJECT_DYNAMIC_FIRST + pick(50)
                                   : dynamic_ids[(size_t)pick((int)dynamic_ids.size())];
    };
    // Half the draws are 0..299, the numbers that creation uses most. The rest try numbers up to
    // 2999, numbers below -1, any 32-bit value, stale identifiers and current dynamic identifiers.
    auto random_number = [&]() -> int32_t {
        switch (pick(10)) {
            case 0:
                return pick(3000);
            case 1:
                return -2 - pick(100);
            case 2:
                return (int32_t)rng();
            case 3:
                return stale_ids.empty() ? OBJECT_DYNAMIC_FIRST
                                         : stale_ids[(size_t)pick((int)stale_ids.size())];
            case 4:
            case 5:
                return random_dynamic();
            default:
                return pick(300);
        }
    };

    for (int step = 0; step < 1000000; ++step) {
        int op = pick(100);
        if (op < 25) {  // create a number
            // Mostly below 300; one draw in 50 reaches up to 2999 to make the table grow.
            int32_t n = pick(50) == 0 ? pick(3000) : pick(300);
            int closes = g_model_closes;
            ModelThing* record = static_cast<ModelThing*>(Objects_Create(table, n));
            ASSERT_NE(record, nullptr);
            // For example, with 316 slots, creating 500 grows the table to 516, while a number
            // already inside changes nothing.
            if (n >= slot_count) slot_count = n + kGrowth;
            Numbered& entry = numbered[n];
            // When the model has a record for n, live or not, the table must reuse it and call the
            // close routine once for it.
            if (entry.record) {
                ASSERT_EQ(record, entry.record);
                ASSERT_EQ(g_model_closes, closes + 1);
            }
            ASSERT_EQ(record->handle, 0);
            ASSERT_EQ(record->tag, 0u);
            entry.record = record;
            entry.tag = next_tag++;
            record->handle = 1;
            record->tag = entry.tag;
        } else if (op < 40) {  // create a dynamic object, or free one when there are many
            // Caps the dynamic objects at 500 by freeing a random one instead of creating.
            if (dynamic.size() >= 500) {
                int32_t id = random_dynamic();
                Objects_Free(table, id);
                forget_dynamic(id);
            } else {
                ModelThing* record =
                    static_cast<ModelThing*>(Objects_Create(table, OBJECT_DYNAMIC));
                ASSERT_NE(record, nullptr);
                int32_t id = Objects_IdentifierOf(table, record);
                ASSERT_GE(id, OBJECT_DYNAMIC_FIRST);
                // A new identifier never equals a live one. It may equal a stale one, which then
                // names an object again and leaves stale_ids.
                ASSERT_EQ(dynamic.count(id), 0u);
                stale_ids.erase(std::remove(stale_ids.begin(), stale_ids.end(), id),
                                stale_ids.end());
                ASSERT_EQ(record->handle, 0);
                record->handle = 1;
                record->tag = next_tag++;
                dynamic[id] = {record, record->tag, next_order++, dynamic_ids.size()};
                dynamic_ids.push_back(id);
                have_side_table = true;
            }
        } else if (op < 70) {  // find
            int32_t n = random_number();
            ModelThing* record = static_cast<ModelThing*>(Objects_Find(table, n));
            ASSERT_EQ(record, expected_find(n)) << "step " << step << " number " << n;
            if (record) {
                auto it = numbered.find(n);
                // A found record is live, so its tag must be the one stored at its latest
                // creation.
                ASSERT_EQ(record->tag, it != numbered.end() ? it->second.tag : dynamic[n].tag);
            }
        } else if (op < 88) {  // free
            int32_t n = random_number();
            Objects_Free(table, n);
            auto it = numbered.find(n);
            // A freed numbered record stays in the model as not live, and the table must have
            // cleared its handle.
            if (it != numbered.end()) {
                it->second.tag = 0;
                ASSERT_EQ(it->second.record->handle, 0);
            }
            if (dynamic.count(n)) forget_dynamic(n);
        } else if (op < 93) {  // bad numbers change nothing
            int32_t n = pick(2) ? -2 - pick(1000) : OBJECT_DYNAMIC_FIRST + pick(1 << 20);
            ASSERT_EQ(Objects_Create(table, n), nullptr);
        } else if (op < 96) {  // an object stops being live without being freed
            if (!dynamic.empty()) {
                Dynamic& d = dynamic[random_dynamic()];
                d.record->handle = 0;
                d.tag = 0;
            }
        } else if (op < 99 || step % 37 != 0) {
            // Checked below.
        } else if (pick(40) == 0) {  // close everything
            int closes = g_model_closes;
            size_t live_numbered = 0;
            for (auto& [n, e] : numbered)
                live_numbered += e.tag != 0;
            ASSERT_EQ(Objects_FreeAll(table), 1);
            // Every live numbered object and every dynamic node, live or not, is closed once.
            ASSERT_EQ(g_model_closes, closes + (int)(live_numbered + dynamic.size()));
            for (auto& [n, e] : numbered)
                e.tag = 0;
            // No dynamic node survives; numbered records stay, not live.
            while (!dynamic_ids.empty())
                forget_dynamic(dynamic_ids.back());
        } else {  // full enumeration
            // The expected order is live numbers ascending, taken from the std::map, then dynamic
            // identifiers sorted by creation order.
            std::vector<int32_t> expected;
            for (auto& [n, e] : numbered)
                if (e.tag) expected.push_back(n);
            std::vector<std::pair<uint64_t, int32_t>> by_age;
            for (auto& [id, d] : dynamic)
                by_age.push_back({d.order, id});
            std::sort(by_age.begin(), by_age.end());
            for (auto& [order, id] : by_age)
                expected.push_back(id);
            std::vector<int32_t> seen;
            Objects_EnumStart(table);
            int32_t n;
            while (Objects_EnumNext(table, &n))
                seen.push_back(n);
            ASSERT_EQ(seen, expected) << "step " << step;
        }
        // Checked after every step, whatever the operation.
        ASSERT_EQ(table->slot_count, slot_count);
        ASSERT_EQ(RuntimeBlocks(),
                  base_blocks + numbered.size() + dynamic.size() + (have_side_table ? 1 : 0))
            << "step " << step;
    }
}

}  // namespace
