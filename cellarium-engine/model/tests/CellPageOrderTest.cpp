// The page list against the walk it replaces: the same pages appended and warmed in the same order
// must leave both lists in the same order with the same heats after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "cellarium-engine/model/CellPageOrder.h"
#include "cellarium-engine/model/tests/WalkingPageList.h"

namespace {

using model_test::ModelPage;
using model_test::ModelList;

// Both lists over pages numbered alike.
class Lists {
 public:
  explicit Lists(size_t capacity) : master_(new cel_cell_cache_master_t), pages_(capacity), model_(capacity) {
    std::memset(master_.get(), 0, sizeof(*master_));
    std::memset(static_cast<void*>(pages_.data()), 0, sizeof(cel_cell_page_t) * capacity);
  }

  size_t size() const { return used_; }
  bool full() const { return used_ == pages_.size(); }

  void Append() {
    cel_page_order_append(master_.get(), &pages_[used_]);
    list_.Append(&model_[used_]);
    ++used_;
  }

  void Warm(size_t page) {
    cel_page_order_warm(master_.get(), &pages_[page]);
    list_.Warm(&model_[page]);
  }

  // Compares order, heats and links; the message names the first difference.
  ::testing::AssertionResult Same() const {
    const cel_cell_page_t* p = master_->head;
    const ModelPage* q = list_.head;
    const cel_cell_page_t* previous = nullptr;
    for (size_t at = 0; p != nullptr || q != nullptr; ++at) {
      if (p == nullptr || q == nullptr) return ::testing::AssertionFailure() << "lengths differ at " << at;
      if (p - pages_.data() != q - model_.data()) {
        return ::testing::AssertionFailure() << "page " << (p - pages_.data()) << " instead of "
                                             << (q - model_.data()) << " at " << at;
      }
      if (cel_page_order_heat(master_.get(), p) != q->heat) {
        return ::testing::AssertionFailure() << "heat differs at " << at;
      }
      if (p->previous != previous) return ::testing::AssertionFailure() << "broken back link at " << at;
      previous = p;
      p = p->next;
      q = q->next;
    }
    if (master_->tail != previous) return ::testing::AssertionFailure() << "tail differs";
    return ::testing::AssertionSuccess();
  }

 private:
  std::unique_ptr<cel_cell_cache_master_t> master_;
  std::vector<cel_cell_page_t> pages_;
  std::vector<ModelPage> model_;
  ModelList list_;
  size_t used_ = 0;
};

// Loading fills the newest page with a burst of warmings; reading and recalculating warm pages
// anywhere, some far more often than others.
void RunRandomSession(uint32_t seed, size_t pages, int steps) {
  std::mt19937 random(seed);
  Lists lists(pages);
  lists.Append();
  for (int step = 0; step < steps; ++step) {
    const uint32_t kind = random() % 100;
    if (kind < 3 && !lists.full()) {
      lists.Append();
      const int burst = static_cast<int>(random() % 600);
      for (int i = 0; i < burst; ++i) {
        lists.Warm(lists.size() - 1);
        ASSERT_TRUE(lists.Same()) << "seed " << seed << " step " << step << " loading " << i;
      }
    } else if (kind < 30) {
      const size_t hot = random() % std::min<size_t>(lists.size(), 4);
      lists.Warm(hot);
    } else {
      lists.Warm(random() % lists.size());
    }
    ASSERT_TRUE(lists.Same()) << "seed " << seed << " step " << step;
  }
}

TEST(CellPageOrder, MatchesTheWalkingListUnderRandomUse) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    RunRandomSession(seed, 40, 6000);
    if (HasFatalFailure()) return;
  }
}

TEST(CellPageOrder, MatchesTheWalkingListWithFewPages) {
  for (uint32_t seed = 100; seed < 140; ++seed) {
    RunRandomSession(seed, 3, 1500);
    if (HasFatalFailure()) return;
  }
}

// Pages appended while older ones are hot start behind them; warming the newest alone must not
// carry it past hotter pages, and an older page warmed past them lands after the whole cold run.
TEST(CellPageOrder, NewPagesBehindHotOnesKeepTheWalkedOrder) {
  Lists lists(4);
  lists.Append();
  for (int i = 0; i < 10; ++i) lists.Warm(0);
  lists.Append();
  lists.Append();
  lists.Warm(1);
  ASSERT_TRUE(lists.Same());
  for (int i = 0; i < 10; ++i) lists.Warm(2);
  ASSERT_TRUE(lists.Same());
  lists.Append();
  for (int i = 0; i < 20; ++i) {
    lists.Warm(i % 4);
    ASSERT_TRUE(lists.Same()) << i;
  }
}

// Heat past the limit quarters every page's heat; the order holds through it.
TEST(CellPageOrder, AgeingKeepsTheWalkedOrder) {
  Lists lists(5);
  for (int page = 0; page < 5; ++page) {
    lists.Append();
    for (int i = 0; i < 60 * page; ++i) lists.Warm(page);
  }
  for (int i = 0; i < 2000; ++i) {
    lists.Warm(i % 7 == 0 ? 1 : 0);
    ASSERT_TRUE(lists.Same()) << i;
  }
}

}  // namespace

namespace {

// Pages of the ascending prefix hold heats that quarter into shared values, and some are left alone
// through two ageings: their places and heats must still follow the walking list.
TEST(CellPageOrder, RepeatedAgeingOfUntouchedPagesKeepsTheWalkedOrder) {
  const int heats[] = {9, 10, 11, 30, 61, 62, 63};
  Lists lists(8);
  for (size_t page = 0; page < 7; ++page) {
    lists.Append();
    for (int i = 0; i < heats[page]; ++i) lists.Warm(page);
  }
  lists.Append();
  for (int ageing = 0; ageing < 2; ++ageing) {
    for (int i = 0; i < 256; ++i) {
      lists.Warm(7);
      ASSERT_TRUE(lists.Same()) << ageing << " " << i;
    }
  }
  for (size_t page : {0, 4, 1, 2, 0, 3, 5, 6, 6, 0}) {
    lists.Warm(page);
    ASSERT_TRUE(lists.Same()) << page;
  }
}

// Reading cells in a row warms one page many times running: it rises in place up to the next page's
// heat or the ageing limit and then moves on. Runs of every length on pages anywhere in the list,
// with pages appended and other pages warmed between them, must leave the walked order, and the
// pages warmed after a run must find their places as if every warming had been done in full.
TEST(CellPageOrder, RunsOfWarmingsOfOnePageKeepTheWalkedOrder) {
  for (uint32_t seed = 200; seed < 230; ++seed) {
    std::mt19937 random(seed);
    Lists lists(24);
    lists.Append();
    for (int run = 0; run < 400; ++run) {
      if (random() % 8 == 0 && !lists.full()) lists.Append();
      const size_t page = random() % 4 == 0 ? lists.size() - 1 : random() % lists.size();
      const int length = static_cast<int>(random() % (random() % 3 == 0 ? 300 : 12)) + 1;
      for (int i = 0; i < length; ++i) {
        lists.Warm(page);
        ASSERT_TRUE(lists.Same()) << "seed " << seed << " run " << run << " warming " << i;
      }
    }
  }
}

}  // namespace
