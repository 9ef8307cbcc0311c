/*
 * Tests the stack DStack for its order of popping, its behaviour when empty and its agreement with
 * a std::vector whose back is the top. The newest element is at last and the oldest at first, and
 * both pointers are null once the stack is empty.
 */
#include "platform/core/DStack.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Record {
  int a;
  double b;
  char c[6];
};

TEST(DStack, PopsInReverseOrder) {
  DStack<char> stack;
  EXPECT_TRUE(stack.IsEmpty());
  for (char c : {'a', 'b', 'c'}) ASSERT_EQ(stack.Push(c), NO_ERROR);
  EXPECT_FALSE(stack.IsEmpty());
  EXPECT_EQ(stack.Pop(), 'c');
  EXPECT_EQ(stack.Pop(), 'b');
  EXPECT_EQ(stack.Pop(), 'a');
  EXPECT_TRUE(stack.IsEmpty());
  EXPECT_EQ(stack.first, nullptr);
  EXPECT_EQ(stack.last, nullptr);
}

TEST(DStack, PopOnEmptyGivesAZeroValue) {
  // An empty Pop reports no error, so a caller has to ask IsEmpty to tell a stored zero from an
  // empty stack.
  DStack<Record*> pointers;
  EXPECT_EQ(pointers.Pop(), nullptr);
  DStack<Record> records;
  Record r = records.Pop();
  EXPECT_EQ(r.a, 0);
  EXPECT_EQ(r.b, 0.0);
  for (char c : r.c) EXPECT_EQ(c, 0);
  EXPECT_TRUE(records.IsEmpty());
}

TEST(DStack, EmptyKeepsPointedToObjects) {
  // A local object, pushed twice: an Empty that deleted what its pointers refer to could not get
  // through this test.
  Record owned{7, 1.5, "x"};
  DStack<Record*> stack;
  ASSERT_EQ(stack.Push(&owned), NO_ERROR);
  ASSERT_EQ(stack.Push(&owned), NO_ERROR);
  stack.Empty();
  EXPECT_TRUE(stack.IsEmpty());
  EXPECT_EQ(stack.first, nullptr);
  EXPECT_EQ(owned.a, 7);
  ASSERT_EQ(stack.Push(&owned), NO_ERROR);
  EXPECT_EQ(stack.Pop(), &owned);
}

TEST(DStack, RandomOperationsMatchAVector) {
  std::mt19937 rng(7);
  DStack<int> stack;
  std::vector<int> model;
  for (int step = 0; step < 5000; ++step) {
    // Of 21 values, 11 push, 9 pop and 1 empties, so the stack grows slowly and keeps returning to
    // empty.
    int op = std::uniform_int_distribution<int>(0, 20)(rng);
    if (op < 11) {
      int v = static_cast<int>(rng());
      ASSERT_EQ(stack.Push(v), NO_ERROR);
      model.push_back(v);
    } else if (op < 20) {
      int expected = model.empty() ? 0 : model.back();
      if (!model.empty()) model.pop_back();
      ASSERT_EQ(stack.Pop(), expected);
    } else {
      stack.Empty();
      model.clear();
    }
    ASSERT_EQ(stack.count, model.size());
    ASSERT_EQ(stack.IsEmpty(), model.empty());
    ASSERT_EQ(stack.last == nullptr, model.empty());
    if (!model.empty()) {
      ASSERT_EQ(stack.last->element, model.back());
      ASSERT_EQ(stack.first->element, model.front());
    }
  }
}

}  // namespace
