// The workbook's sheet list as the store asks about it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cellarium-engine/model/XlsModel.h"
#include "testsupport/TestSupport.h"

namespace {

// A binary workbook with sheets made through the workbook, its list changed afterwards in place as
// inserting, moving and deleting sheets change it.
class SheetListBook {
 public:
  explicit SheetListBook(int sheets) {
    pool_.mem = officina::test::SystemMem();
    wb_ = xls_file_create(&pool_);
    for (int i = 0; i < sheets; ++i) {
      xls_sheet_t* sheet = nullptr;
      EXPECT_EQ(NO_ERROR, xls_file_add_sheet(wb_, &sheet));
    }
  }
  ~SheetListBook() {
    for (xls_sheet_t* gone : removed_) xls_sheet_release(wb_, gone);
    xls_file_destroy(&wb_);
  }
  SheetListBook(const SheetListBook&) = delete;
  SheetListBook& operator=(const SheetListBook&) = delete;

  xls_file* wb() const { return wb_; }
  xls_sheet_t* at(uint32_t i) const { return wb_->sheets[i]; }
  uint32_t count() const { return wb_->sheet_info.count; }

  // Takes the sheet out of the list and closes the gap, as deleting a sheet does.
  xls_sheet_t* Remove(uint32_t i) {
    xls_sheet_t* gone = at(i);
    std::copy(wb_->sheets + i + 1, wb_->sheets + count(), wb_->sheets + i);
    --wb_->sheet_info.count;
    removed_.push_back(gone);
    return gone;
  }

  // Moves the sheet at from to to, the sheets between shifting by one.
  void Move(uint32_t from, uint32_t to) {
    xls_sheet_t* moved = at(from);
    if (from < to) std::copy(wb_->sheets + from + 1, wb_->sheets + to + 1, wb_->sheets + from);
    else std::copy_backward(wb_->sheets + to, wb_->sheets + from, wb_->sheets + from + 1);
    wb_->sheets[to] = moved;
  }

 private:
  xls_pool pool_{};
  xls_file* wb_ = nullptr;
  std::vector<xls_sheet_t*> removed_;
};

::testing::AssertionResult EveryListedSheetFound(const SheetListBook& book) {
  for (uint32_t i = 0; i < book.count(); ++i) {
    const int32_t found = xls_sheet_index(book.wb(), book.at(i));
    if (found != static_cast<int32_t>(i)) {
      return ::testing::AssertionFailure() << "sheet " << i << " found at " << found;
    }
  }
  return ::testing::AssertionSuccess();
}

// The place a sheet was last found at answers the next question only while the list still holds the
// sheet there: after every change of the list, each sheet asked first and then the others.
TEST(XlsModel, SheetIndexFollowsTheListThroughMovesAndRemovals) {
  SheetListBook book(5);
  ASSERT_TRUE(EveryListedSheetFound(book));
  xls_sheet_t* last = book.at(4);
  EXPECT_EQ(4, xls_sheet_index(book.wb(), last));
  book.Move(4, 0);
  EXPECT_EQ(0, xls_sheet_index(book.wb(), last));
  EXPECT_TRUE(EveryListedSheetFound(book));
  xls_sheet_t* second = book.at(1);
  EXPECT_EQ(1, xls_sheet_index(book.wb(), second));
  xls_sheet_t* gone = book.Remove(1);
  EXPECT_EQ(-1, xls_sheet_index(book.wb(), gone));
  EXPECT_TRUE(EveryListedSheetFound(book));
  EXPECT_EQ(3, xls_sheet_index(book.wb(), book.at(3)));
  xls_sheet_t* end = book.Remove(3);
  EXPECT_EQ(-1, xls_sheet_index(book.wb(), end));
  EXPECT_TRUE(EveryListedSheetFound(book));
}

// A pointer that names no listed sheet is answered -1 without being read: the marks formulas keep for
// a deleted sheet or the workbook are no sheets at all.
TEST(XlsModel, SheetIndexOnlyComparesSheetsItDoesNotList) {
  SheetListBook book(2);
  EXPECT_EQ(1, xls_sheet_index(book.wb(), book.at(1)));
  for (uintptr_t mark : {uintptr_t{1}, uintptr_t{2}}) {
    EXPECT_EQ(-1, xls_sheet_index(book.wb(), reinterpret_cast<const xls_sheet_t*>(mark)));
  }
  EXPECT_EQ(-1, xls_sheet_index(book.wb(), nullptr));
  EXPECT_EQ(-1, xls_sheet_index(nullptr, book.at(0)));
}

}  // namespace
