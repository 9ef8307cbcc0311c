/*
 * Exercises the three growable arrays: the chunked or flat workbook array, the simple array with
 * its ordered search, and the realloc block used as a stack. Most tests either compare against a
 * std::vector that receives the same operations or check positions and capacities worked out by
 * hand. The workbook array allocates through TestHeap, which can refuse memory at a chosen moment
 * and counts live blocks, so failed growth and leaks both show up. The other two use the C heap
 * directly.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "cellarium-engine/util/XlsArray.h"
#include "cellarium-engine/util/XlsArrayInfo.h"
#include "cellarium-engine/util/XlsSimpleArray.h"
#include "cellarium-engine/util/tests/Units.h"

namespace {

// The C heap behind the workbook's callbacks, failing on request.
struct TestHeap {
  int fail_after = -1;  // allocations left before they start failing; -1 never
  // Blocks handed out and not yet freed; tests expect 0 after xls_array_free.
  int live = 0;

  // Shared by Alloc and Realloc, so both draw on one budget. With fail_after at 1 the next request
  // succeeds and later ones fail until a test resets the field.
  static bool Allowed(TestHeap* h) {
    if (h->fail_after == 0) return false;
    if (h->fail_after > 0) --h->fail_after;
    return true;
  }
  static void* Alloc(void* context, size_t size) {
    TestHeap* h = static_cast<TestHeap*>(context);
    if (!Allowed(h)) return nullptr;
    ++h->live;
    return malloc(size);
  }
  static void Free(void* context, void* block) {
    if (block != nullptr) --static_cast<TestHeap*>(context)->live;
    free(block);
  }
  static void* Realloc(void* context, void* block, size_t size) {
    TestHeap* h = static_cast<TestHeap*>(context);
    if (!Allowed(h)) return nullptr;
    // Only a null block makes a new allocation; resizing an existing one leaves the number of live
    // blocks as it was.
    if (block == nullptr) ++h->live;
    return realloc(block, size);
  }
  static uint64_t Available(void*) { return uint64_t{1} << 30; }

  // The callbacks find their heap through this pointer, so a TestHeap must stay where it is while
  // an array uses it; a copy would still refer to the original.
  brm_mem mem{Alloc, Free, Realloc, Available, this, nullptr};
};

// The empty initializer supplies the zeroed count, capacity, data and huge_chunks that the array
// expects from its owner. The heap must outlive the array.
xls_array MakeArray(TestHeap* heap, uint32_t element_size, uint32_t step, uint32_t chunking) {
  xls_array a = {};
  a.memory = &heap->mem;
  a.element_size = element_size;
  a.step = step;
  a.chunking = chunking;
  return a;
}

// Reads just the first four bytes of each element, so it also serves larger elements that carry
// their number at the start.
std::vector<uint32_t> Contents(const xls_array& a) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < a.count; ++i) {
    uint32_t v;
    memcpy(&v, xls_array_access(&a, i), sizeof v);
    out.push_back(v);
  }
  return out;
}

// Step 0 means 50 and chunking 1 makes a chunk one step long, so index 50 is slot 0 of the second
// chunk (50 / 50 = 1, 50 % 50 = 0).
TEST(XlsArray, ChunkOfFiftyByDefault) {
  TestHeap heap;
  xls_array a = MakeArray(&heap, 4, 0, 1);
  for (uint32_t i = 0; i < 51; ++i) ASSERT_EQ(xls_array_insert(&a, i, &i), NO_ERROR);
  unsigned char** chunks = static_cast<unsigned char**>(a.data);
  EXPECT_NE(chunks[0], nullptr);
  ASSERT_NE(chunks[1], nullptr);
  EXPECT_EQ(chunks[2], nullptr);
  EXPECT_EQ(xls_array_access(&a, 50), chunks[1]);
  EXPECT_EQ(a.capacity, 100u);
  xls_array_free(&a);
  EXPECT_EQ(heap.live, 0);
}

// The 120 elements span chunks starting at 0, 50 and 100. An insert at 0 must carry the last
// element of each full chunk into the next one: 49 moves to index 50 and 99 to index 100.
TEST(XlsArray, InsertAtTheFrontCrossesChunkBorders) {
  TestHeap heap;
  xls_array a = MakeArray(&heap, 4, 0, 1);
  std::vector<uint32_t> model;
  for (uint32_t i = 0; i < 120; ++i) {
    ASSERT_EQ(xls_array_insert(&a, a.count, &i), NO_ERROR);
    model.push_back(i);
  }
  uint32_t front = 999;
  ASSERT_EQ(xls_array_insert(&a, 0, &front), NO_ERROR);
  model.insert(model.begin(), front);
  EXPECT_EQ(Contents(a), model);
  EXPECT_EQ(a.count, 121u);
  xls_array_free(&a);
}

// A step of 3 leaves spare capacity after one insert, so the refusals here depend on count and not
// on the storage allocated.
TEST(XlsArray, PositionBeyondCountChangesNothing) {
  TestHeap heap;
  xls_array a = MakeArray(&heap, 4, 3, 0);
  uint32_t v = 7;
  ASSERT_EQ(xls_array_insert(&a, 0, &v), NO_ERROR);
  EXPECT_EQ(xls_array_insert(&a, 2, &v), generalErrUnknownError);
  EXPECT_EQ(a.count, 1u);
  EXPECT_EQ(xls_array_access(&a, 1), nullptr);
  xls_array_remove(&a, 5);
  EXPECT_EQ(a.count, 1u);
  xls_array_free(&a);
}

// 256 chunks of 50 hold 12800 elements, so the next insert would need chunk 257. The stride of 97
// is no multiple of 50 and therefore samples varying offsets within the chunks.
TEST(XlsArray, AtMost256Chunks) {
  TestHeap heap;
  xls_array a = MakeArray(&heap, 4, 0, 1);
  for (uint32_t i = 0; i < 12800; ++i) ASSERT_EQ(xls_array_insert(&a, i, &i), NO_ERROR) << i;
  uint32_t v = 1;
  EXPECT_EQ(xls_array_insert(&a, 0, &v), generalErrUnknownError);
  EXPECT_EQ(a.count, 12800u);
  for (uint32_t i = 0; i < 12800; i += 97) {
    EXPECT_EQ(*static_cast<uint32_t*>(xls_array_access(&a, i)), i);
  }
  xls_array_free(&a);
  EXPECT_EQ(heap.live, 0);
}

// Runs on a flat block and on chunks of four. Four elements at step 2 fill the capacity in both
// layouts, so the fifth must allocate. After the refusal the same insert has to succeed, which
// shows that the array is still usable.
TEST(XlsArray, FailedGrowthLeavesTheArrayAlone) {
  for (uint32_t chunking : {0u, 2u}) {
    TestHeap heap;
    xls_array a = MakeArray(&heap, 4, 2, chunking);
    for (uint32_t i = 0; i < 4; ++i) ASSERT_EQ(xls_array_insert(&a, 0, &i), NO_ERROR);
    std::vector<uint32_t> before = Contents(a);
    uint32_t capacity = a.capacity;
    heap.fail_after = 0;
    uint32_t v = 42;
    EXPECT_EQ(xls_array_insert(&a, 1, &v), generalErrMemoryError);
    EXPECT_EQ(Contents(a), before);
    EXPECT_EQ(a.capacity, capacity);
    heap.fail_after = -1;
    EXPECT_EQ(xls_array_insert(&a, 1, &v), NO_ERROR);
    xls_array_free(&a);
    EXPECT_EQ(heap.live, 0);
  }
  TestHeap heap;
  xls_array a = MakeArray(&heap, 4, 2, 1);
  heap.fail_after = 1;  // the chunk table comes, the first chunk does not
  uint32_t v = 1;
  EXPECT_EQ(xls_array_insert(&a, 0, &v), generalErrMemoryError);
  // The chunk table obtained just before must be given back as well, which is why this array needs
  // no xls_array_free.
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(heap.live, 0);
}

// Elements of 2 KB, 16 per step, 128 steps per chunk: chunks of 4 MB, the first growing from 32 KB.
TEST(XlsArray, HugeChunksStartOnHugePageBoundariesAndKeepTheirElements) {
  constexpr uint32_t kSize = 2048;
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  TestHeap heap;
  xls_array a = MakeArray(&heap, kSize, 16, 128);
  // Has to be set before the first insert, since it governs how chunk blocks are placed.
  a.huge_chunks = 1;
  std::vector<unsigned char> element(kSize);
  std::vector<uint32_t> model;
  for (uint32_t i = 0; i < 5000; ++i) {
    memcpy(element.data(), &i, sizeof i);
    ASSERT_EQ(xls_array_insert(&a, a.count, element.data()), NO_ERROR) << i;
    model.push_back(i);
  }
  // 5001 elements at 2048 per chunk occupy three chunks, so this insert shifts elements over two
  // chunk borders.
  uint32_t front = 99999;
  memcpy(element.data(), &front, sizeof front);
  ASSERT_EQ(xls_array_insert(&a, 0, element.data()), NO_ERROR);
  model.insert(model.begin(), front);
  EXPECT_EQ(Contents(a), model);
  // The indexes of the first element in each of the three chunks.
  for (uint32_t first : {0u, 2048u, 4096u}) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(xls_array_access(&a, first)) % kHugePage, 0u) << first;
  }
  // A fourth chunk that cannot be had leaves the array as it was.
  while (a.count < 3 * 2048) ASSERT_EQ(xls_array_insert(&a, a.count, element.data()), NO_ERROR);
  // The element buffer still holds the front value, so the slots that filled the third chunk all
  // read as front.
  model.resize(a.count, front);
  heap.fail_after = 0;
  EXPECT_EQ(xls_array_insert(&a, 0, element.data()), generalErrMemoryError);
  EXPECT_EQ(Contents(a), model);
  heap.fail_after = -1;
  xls_array_free(&a);
  EXPECT_EQ(heap.live, 0);
}

// The hint adds real zeroed elements, so count rises with it. Nine elements take three chunks of
// four; of the five asked for next, three fit in the remaining slots before growth is refused, and
// those three stay.
TEST(XlsArray, HintSize) {
  TestHeap heap;
  xls_array a = MakeArray(&heap, 8, 4, 1);
  EXPECT_EQ(xls_array_hint_size(&a, 0), NO_ERROR);
  EXPECT_EQ(a.count, 0u);
  EXPECT_EQ(xls_array_hint_size(&a, 9), NO_ERROR);
  EXPECT_EQ(a.count, 9u);
  heap.fail_after = 0;
  EXPECT_EQ(xls_array_hint_size(&a, 5), generalErrMemoryError);
  EXPECT_EQ(a.count, 12u);  // up to the capacity of the third chunk
  heap.fail_after = -1;
  xls_array_free(&a);
}

// Random inserts and removes against std::vector, over flat and chunked layouts and odd sizes.
TEST(XlsArray, RandomOperationsMatchVector) {
  struct Layout {
    uint32_t step, chunking;
  } layouts[] = {{0, 0}, {1, 0}, {3, 0}, {1, 1}, {2, 3}, {7, 2}, {0, 1}, {5, 1}, {2, 7}, {1, 20}, {3, 5}};
  // A fixed seed makes a failing sequence repeatable.
  std::mt19937 random(2026);
  for (const Layout& layout : layouts) {
    TestHeap heap;
    xls_array a = MakeArray(&heap, 12, layout.step, layout.chunking);
    struct Item {
      uint32_t v[3];
      // Comparing bytes is valid because three uint32_t values leave no padding.
      bool operator==(const Item& o) const { return memcmp(v, o.v, sizeof v) == 0; }
    };
    std::vector<Item> model;
    for (int op = 0; op < 3000; ++op) {
      uint32_t r = random();
      // About two operations in three insert, so the model grows by roughly 1000 over a run. Step
      // 1 with chunking 1 holds at most 256 elements and can fill up before that.
      if (model.empty() || r % 3 != 0) {
        // The extra 1 lets the position equal the size, which appends.
        uint32_t pos = static_cast<uint32_t>(random() % (model.size() + 1));
        Item item = {{r, r ^ 0x5555u, static_cast<uint32_t>(op)}};
        BrmResult rc = xls_array_insert(&a, pos, &item);
        if (rc == generalErrUnknownError) break;  // a small chunked layout is full
        ASSERT_EQ(rc, NO_ERROR);
        model.insert(model.begin() + pos, item);
      } else {
        uint32_t pos = static_cast<uint32_t>(random() % model.size());
        xls_array_remove(&a, pos);
        model.erase(model.begin() + pos);
      }
      ASSERT_EQ(a.count, model.size());
      // The size is compared after each operation, the full contents only every fiftieth to keep
      // the run short.
      if (op % 50 == 0) {
        for (uint32_t i = 0; i < a.count; ++i) {
          ASSERT_TRUE(*static_cast<Item*>(xls_array_access(&a, i)) == model[i]) << op << " " << i;
        }
      }
    }
    // Also covers a layout that left the loop early because it was full.
    for (uint32_t i = 0; i < a.count; ++i) {
      ASSERT_TRUE(*static_cast<Item*>(xls_array_access(&a, i)) == model[i]);
    }
    xls_array_free(&a);
    EXPECT_EQ(heap.live, 0);
  }
}

// Inserts only, with a step of 3 so that growth happens often. The elements lie in one block, so a
// single memcmp checks them all.
TEST(XlsSimpleArray, RandomOperationsMatchVector) {
  std::mt19937 random(11);
  xls_simple_array a = {sizeof(uint64_t), 0, 0, 3, nullptr};
  std::vector<uint64_t> model;
  for (int op = 0; op < 2000; ++op) {
    uint32_t pos = static_cast<uint32_t>(random() % (model.size() + 1));
    uint64_t v = (uint64_t{random()} << 32) | random();
    ASSERT_EQ(xls_simple_array_insert(&a, pos, &v), NO_ERROR);
    model.insert(model.begin() + pos, v);
  }
  ASSERT_EQ(a.count, model.size());
  EXPECT_EQ(memcmp(a.data, model.data(), model.size() * sizeof(uint64_t)), 0);
  EXPECT_EQ(xls_simple_array_insert(&a, a.count + 1, nullptr), generalErrUnknownError);
  xls_simple_array_free(&a);
}

// Resident bytes of this process, from the second field of /proc/self/statm (0 when unreadable).
size_t ResidentBytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  unsigned long size = 0, resident = 0;
  const int read = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  // The fields count pages, hence the multiplication by the page size.
  return read == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// A long list built for one pass does not stay resident once freed, wherever the allocator kept it.
TEST(XlsSimpleArray, FreeingALargeListGivesItsPagesBack) {
  constexpr uint32_t kElements = uint32_t{1} << 20;  // 8 MB of 8-byte elements
  // With the step equal to the element total, the single insert below allocates the whole 8 MB.
  xls_simple_array list{sizeof(uint64_t), 0, 0, kElements, nullptr};
  ASSERT_EQ(NO_ERROR, xls_simple_array_insert(&list, 0, nullptr));
  // Writing to the entire capacity, not just the one element in use, makes the pages resident;
  // otherwise there would be little to give back.
  std::memset(list.data, 1, size_t{kElements} * sizeof(uint64_t));
  const size_t filled = ResidentBytes();
  ASSERT_GT(filled, size_t{0});
  xls_simple_array_free(&list);
  EXPECT_EQ(nullptr, list.data);
  // At least 6 of the 8 MB must be gone; the other 2 MB allow for unrelated changes in the
  // process.
  EXPECT_LT(ResidentBytes() + (size_t{6} << 20), filled);
}

TEST(XlsSimpleArray, FullArrayWithoutStep) {
  xls_simple_array a = {4, 0, 0, 2, nullptr};
  uint32_t v = 1;
  ASSERT_EQ(xls_simple_array_insert(&a, 0, &v), NO_ERROR);
  ASSERT_EQ(xls_simple_array_insert(&a, 1, &v), NO_ERROR);
  // The array is full at two elements, so the next insert has to grow and meets the zero step.
  a.step = 0;
  EXPECT_EQ(xls_simple_array_insert(&a, 2, &v), generalErrUnknownError);
  EXPECT_EQ(a.count, 2u);
  xls_simple_array_free(&a);
}

// Subtracting two comparisons yields -1, 0 or 1 without the overflow that e - k could cause.
int CompareInt(const void* element, const void* key) {
  int e = *static_cast<const int*>(element);
  int k = *static_cast<const int*>(key);
  return (e > k) - (e < k);
}

// Three elements give the search one halving step before its linear scan. For key 4 the middle
// value 3 is smaller, so the scan starts at index 1 and stops at 5, position 2. Key 9 passes every
// element and yields the count, 3.
TEST(XlsSimpleArray, OrderedPosition) {
  int values[] = {1, 3, 5};
  xls_simple_array a = {sizeof(int), 3, 3, 1, values};
  struct Case {
    int key;
    uint32_t pos;
    int found;
  } cases[] = {{4, 2, 0}, {5, 2, 1}, {9, 3, 0}, {0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 1, 1}};
  for (const Case& c : cases) {
    // Starting at -1 shows that the search writes found on a miss too.
    int found = -1;
    EXPECT_EQ(xls_ordered_array_pos(&a, &c.key, CompareInt, &found), c.pos) << c.key;
    EXPECT_EQ(found, c.found) << c.key;
  }
  // An empty array may have null data, as the search returns before reading it; found may be null
  // as well.
  xls_simple_array empty = {sizeof(int), 0, 0, 1, nullptr};
  int key = 4;
  EXPECT_EQ(xls_ordered_array_pos(&empty, &key, CompareInt, nullptr), 0u);
}

// Ordered inserts by the search keep an array sorted like std::multiset would.
TEST(XlsSimpleArray, OrderedInsertsMatchLowerBoundModel) {
  std::mt19937 random(5);
  xls_simple_array a = {sizeof(int), 0, 0, 8, nullptr};
  std::vector<int> model;
  for (int op = 0; op < 1500; ++op) {
    // With 400 possible keys and 1500 inserts, duplicates are certain.
    int key = static_cast<int>(random() % 400);
    int found = 0;
    uint32_t pos = xls_ordered_array_pos(&a, &key, CompareInt, &found);
    bool present = std::binary_search(model.begin(), model.end(), key);
    ASSERT_EQ(found, present ? 1 : 0);
    // Among equal elements the search may stop at any one, so only the value there is checked. A
    // missing key has exactly one valid position, the lower bound.
    if (present) {
      ASSERT_EQ(static_cast<int*>(a.data)[pos], key);
    } else {
      ASSERT_EQ(pos, static_cast<uint32_t>(std::lower_bound(model.begin(), model.end(), key) -
                                           model.begin()));
    }
    ASSERT_EQ(xls_simple_array_insert(&a, pos, &key), NO_ERROR);
    model.insert(model.begin() + pos, key);
    ASSERT_TRUE(std::is_sorted(model.begin(), model.end()));
  }
  EXPECT_EQ(memcmp(a.data, model.data(), model.size() * sizeof(int)), 0);
  xls_simple_array_free(&a);
}

TEST(XlsSimpleArray, SheetNameKeysAndTables) {
  // The name must stay the first field, because xls_ucs2_key_compare reads the text pointer from
  // the start of the element.
  struct Entry {
    const uint16_t* name;
    int extra;
  } entries[] = {{U(u"Chart1"), 0}, {U(u"Sheet1"), 0}, {U(u"Sheet2"), 0}};
  xls_simple_array a = {sizeof(Entry), 3, 3, 1, entries};
  int found = 0;
  EXPECT_EQ(xls_ordered_array_pos(&a, U(u"Sheet2"), xls_ucs2_key_compare, &found), 2u);
  EXPECT_EQ(found, 1);
  // Sheet10 sorts before Sheet2, since the texts first differ at 1 against 2; it belongs between
  // Sheet1 and Sheet2.
  EXPECT_EQ(xls_ordered_array_pos(&a, U(u"Sheet10"), xls_ucs2_key_compare, &found), 2u);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(xls_ordered_array_pos(&a, U(u"D"), xls_ucs2_key_compare, &found), 1u);
  EXPECT_EQ(found, 0);
  EXPECT_LT(xls_ucs2_key_compare(&entries[0], U(u"D")), 0);

  // Both ends of the range count: 3 to 3 examines one entry, 0 to 1 stops short of index 2, and 1
  // to 3 leaves out index 0.
  const uint16_t table[] = {0x0809, 0x0200, 0x0208, 0x000A};
  EXPECT_EQ(xls_u16_in_table(table, 0x0208, 0, 3), 1);
  EXPECT_EQ(xls_u16_in_table(table, 0x0208, 0, 1), 0);
  EXPECT_EQ(xls_u16_in_table(table, 0x000A, 3, 3), 1);
  EXPECT_EQ(xls_u16_in_table(table, 0x0809, 1, 3), 0);
}

TEST(XlsArrayInfo, StackAndInsert) {
  xls_array_info info = {sizeof(int16_t), 0, 0, nullptr};
  std::vector<int16_t> model;
  std::mt19937 random(3);
  for (int op = 0; op < 1000; ++op) {
    int16_t v = static_cast<int16_t>(random());
    uint32_t r = random() % 4;
    // One draw in four pops, unless the stack is empty, in which case it pushes instead; the block
    // therefore tends to grow.
    if (r == 0 && !model.empty()) {
      int16_t out = 0;
      ASSERT_EQ(xls_array_pop(&info, info.data, &out), NO_ERROR);
      EXPECT_EQ(out, model.back());
      model.pop_back();
    } else if (r == 1) {
      uint32_t pos = static_cast<uint32_t>(random() % (model.size() + 1));
      ASSERT_EQ(xls_array_insert(&info, &info.data, pos, &v), NO_ERROR);
      model.insert(model.begin() + pos, v);
    } else {
      ASSERT_EQ(xls_array_push(&info, &info.data, &v), NO_ERROR);
      model.push_back(v);
    }
    ASSERT_EQ(info.count, model.size());
    // Growth adds whole steps of ten, even when it adds half the capacity.
    ASSERT_EQ(info.capacity % 10, 0u);
  }
  EXPECT_EQ(memcmp(info.data, model.data(), model.size() * sizeof(int16_t)), 0);
  EXPECT_EQ(xls_array_insert(&info, &info.data, info.count + 1, nullptr), generalErrUnknownError);
  // A null out drops the element without copying it.
  while (!model.empty()) {
    ASSERT_EQ(xls_array_pop(&info, info.data, nullptr), NO_ERROR);
    model.pop_back();
  }
  int16_t out = 0;
  // The block is still allocated here; the error comes from count being 0.
  EXPECT_EQ(xls_array_pop(&info, info.data, &out), generalErrUnknownError);
  // Popping never releases the block, so its owner frees it.
  free(info.data);
}

}  // namespace
