// VLOOKUP, HLOOKUP, MATCH, INDEX, CHOOSE, ROW, COLUMN, ROWS and COLUMNS, with the one search they
// share: exact matching visits the entries in order and finds the first equal one; ordered matching
// halves the vector as the files' writers do, so that on unsorted data it answers what they stored.
#include <cstdlib>

#include "cellarium-engine/functions/FunctionSupport.h"
#include "cellarium-engine/functions/Handlers.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

using functions::SetError;

// This is the entry's place relative to the key: kBelow means the entry is less than the key.
// Ordered searches step over kNotComparable entries, while an exact search simply does not match
// them.
enum class Order { kEqual, kBelow, kAbove, kNotComparable };

bool IsNumeric(const xls_basic_value_t& v) {
  return v.type == XLS_VALUE_INTEGER || v.type == XLS_VALUE_NUMBER;
}

Order ByValue(double e, double k) {
  return e == k ? Order::kEqual : (e < k ? Order::kBelow : Order::kAbove);
}

// Entry E against key K: numbers below texts below booleans; empties, errors and arrays never compare.
Order Compare(const xls_basic_value_t& e, const xls_basic_value_t& k) {
  // These types leave first, so an empty cell equals neither the number 0 nor an empty text.
  if (e.type == XLS_VALUE_EMPTY || e.type == XLS_VALUE_ERROR || e.type == XLS_VALUE_ARRAY) {
    return Order::kNotComparable;
  }
  if (k.type == XLS_VALUE_TEXT) {
    if (IsNumeric(e)) {
      return Order::kBelow;
    }
    if (e.type == XLS_VALUE_BOOLEAN) {
      return Order::kAbove;
    }
    static const unsigned short kEmpty[1] = {0};
    const int c = -ucs2_cmpi(e.text != nullptr ? e.text : kEmpty, k.text != nullptr ? k.text : kEmpty);
    return c == 0 ? Order::kEqual : (c < 0 ? Order::kBelow : Order::kAbove);
  }
  if (IsNumeric(k)) {
    // A text or boolean entry ranks above a number key, so an ascending search for a number turns
    // to lower positions when it lands on one.
    return IsNumeric(e) ? ByValue(xls_basic_value_todouble(&e), xls_basic_value_todouble(&k)) : Order::kAbove;
  }
  if (k.type == XLS_VALUE_BOOLEAN) {
    if (IsNumeric(e)) {
      return Order::kBelow;
    }
    if (e.type == XLS_VALUE_BOOLEAN) {
      return ByValue(e.boolean != 0, k.boolean != 0);
    }
  }
  // An empty, error or array key ends here for each entry it meets, which is why callers deal with
  // an empty key before searching.
  return Order::kNotComparable;
}

// A lookup key: an error is passed on, a range refused.
bool KeyOf(xls_value_t* result, const xls_value_t& arg, xls_basic_value_t* key) {
  // A range becomes a null pointer and shares the #VALUE! answer. Error keys are stopped here
  // because Compare would find them not comparable, and the caller would answer #N/A instead of
  // the key's own error.
  const xls_basic_value_t* basic = functions::IsRange(arg) ? nullptr : functions::ScalarOf(arg);
  if (basic == nullptr) {
    SetError(result, BIFF_ERR_VALUE);
    return false;
  }
  if (basic->type == XLS_VALUE_ERROR) {
    SetError(result, basic->error);
    return false;
  }
  *key = *basic;  // borrowed: the argument outlives the search
  return true;
}

// The entries a search visits: an array's elements, or a range's cells read one at a time as the
// search reaches them (sheet by sheet, row by row), so that an ordered search over a long table stops
// where it ends instead of reading the whole table first. Rows and columns after the last used ones
// hold nothing and are left out.
class Vector {
 public:
  // holder_ is what the object owns; array elements and the environment belong to the caller. Pass
  // a Vector by pointer, since a copy would share holder_ and free it again.
  ~Vector() { xls_free_basic_value(&holder_); }

  // Entry i is elements[i * stride], so one line of a row-major array is visited without copying.
  // For 3 rows of 2 columns, count 3 and stride 2 visit elements 0, 2 and 4, the first column. The
  // array must outlive the Vector.
  void FromArray(const xls_basic_value_t* elements, int64_t count, int64_t stride) {
    elements_ = elements;
    count_ = count;
    stride_ = stride;
  }

  // False with the error in result for a range on a deleted sheet or one past the cap.
  bool FromRange(xls_value_t* result, xls_recalc_env* env, const xls_range_ref_t* range) {
    if (xls_range_span_of(env, range, &span_, result) != NO_ERROR) {
      return false;
    }
    env_ = env;
    rect_ = xls_range_block_rect(env, span_);
    // A rectangle with nothing in it has its last row before its first and counts as 0 rows.
    // count_ is then 0, the searches do not call At, and its divisions by per_sheet() and columns_
    // are not reached.
    rows_ = rect_.last_row < rect_.first_row ? 0 : rect_.last_row - rect_.first_row + 1;
    columns_ = rect_.last_column < rect_.first_column ? 0 : rect_.last_column - rect_.first_column + 1;
    count_ = static_cast<int64_t>(rows_) * columns_ * span_.sheets;
    sheet_ = span_.first_sheet;
    return true;
  }

  int64_t count() const { return count_; }
  int64_t per_sheet() const { return static_cast<int64_t>(rows_) * columns_; }
  int32_t columns() const { return columns_; }
  bool failed() const { return failed_; }

  // Entry i, valid until the next call; an empty value when it cannot be read (failed() tells).
  const xls_basic_value_t& At(int64_t i) {
    if (elements_ != nullptr) {
      return elements_[i * stride_];
    }
    // The previous cell's value is released before the next read, so a reference returned by At
    // must not be kept across calls.
    xls_free_basic_value(&holder_);
    const int64_t step = i / per_sheet();
    for (; sheet_step_ < step; ++sheet_step_) {
      sheet_ = xls_range_sheet_after(env_, sheet_, 1);
    }
    const int64_t within = i % per_sheet();
    uint32_t kind = XLS_RECALC_MISSING;
    // Positions run row by row: with 3 columns, entry 7 of a sheet is row 2, column 1 of the
    // rectangle, both counted from 0.
    if (xls_recalc_read_basic(env_, sheet_, rect_.first_row + static_cast<int32_t>(within / columns_),
                              rect_.first_column + static_cast<int32_t>(within % columns_), &holder_,
                              &kind) != NO_ERROR) {
      // The flag stays set once raised. Callers test failed() after At, because the empty value
      // returned here looks like an ordinary blank cell.
      failed_ = true;
      xls_free_basic_value(&holder_);
    }
    // A cell holding an array is searched by its top left element, or as empty when the array has
    // no elements.
    if (holder_.type == XLS_VALUE_ARRAY) {
      return holder_.array->rows > 0 && holder_.array->columns > 0 && holder_.array->elements != nullptr
                 ? holder_.array->elements[0]
                 : Empty();
    }
    return holder_;
  }

 private:
  static const xls_basic_value_t& Empty() {
    static const xls_basic_value_t empty{};
    return empty;
  }
  const xls_basic_value_t* elements_ = nullptr;
  int64_t count_ = 0;
  int64_t stride_ = 1;
  xls_recalc_env* env_ = nullptr;
  xls_range_span span_{};
  cell_rect_t rect_{};
  int32_t rows_ = 0;
  int32_t columns_ = 0;
  xls_sheet_t* sheet_ = nullptr;
  int64_t sheet_step_ = 0;
  xls_basic_value_t holder_{};
  bool failed_ = false;
};

// The first entry equal to the key, or -1.
int64_t SearchExact(Vector* vector, const xls_basic_value_t& key) {
  for (int64_t i = 0; i < vector->count(); ++i) {
    const Order order = Compare(vector->At(i), key);
    // Tested before the order, because a failed read yields an empty value that would pass for a
    // mere mismatch and let the search go on.
    if (vector->failed()) {
      return -1;
    }
    if (order == Order::kEqual) {
      return i;
    }
  }
  return -1;
}

// The comparable entry nearest to middle within [low, high], looking first towards low, with its
// order against the key; -1 when every entry there is not comparable.
int64_t ComparableNear(Vector* vector, const xls_basic_value_t& key, int64_t low, int64_t middle, int64_t high,
                       Order* order) {
  for (int64_t i = middle; i >= low; --i) {
    *order = Compare(vector->At(i), key);
    if (vector->failed()) {
      return -1;
    }
    if (*order != Order::kNotComparable) {
      return i;
    }
  }
  for (int64_t i = middle + 1; i <= high; ++i) {
    *order = Compare(vector->At(i), key);
    if (vector->failed()) {
      return -1;
    }
    if (*order != Order::kNotComparable) {
      return i;
    }
  }
  return -1;
}

// The last entry on the key's side or equal to it (ascending: at or below the key; descending: at or
// above it), found by halving the vector as if it were ordered; -1 when there is none. Entries that
// do not compare with the key are passed over.
int64_t SearchOrdered(Vector* vector, const xls_basic_value_t& key, int mode) {
  // An entry of this order lies past the key, so the answer must come before it: larger entries
  // when ascending, smaller ones when descending.
  const Order far = mode > 0 ? Order::kAbove : Order::kBelow;
  int64_t low = 0;
  int64_t high = vector->count() - 1;
  int64_t found = -1;
  // Take 10, 20, 20, 30 with key 20, ascending. Index 1 is equal, so found is 1 and low 2; index 2
  // is equal, so found is 2 and low 3; index 3 is above, so high becomes 2 and the loop ends. The
  // last duplicate wins, at index 2.
  while (low <= high) {
    Order order = Order::kNotComparable;
    const int64_t at = ComparableNear(vector, key, low, low + (high - low) / 2, high, &order);
    // Either no comparable entry is left between low and high, or a read failed. found keeps the
    // best position so far, and LocateKey recognises the failure by failed().
    if (at < 0) {
      break;
    }
    if (order == far) {
      high = at - 1;
    } else {
      // An equal entry is recorded but does not stop the search. at lies within low and high, so
      // each pass shrinks the interval and the loop ends.
      found = at;
      low = at + 1;
    }
  }
  return found;
}

// The position of the entry the search ends at, or -1. mode: 0 exact, 1 ascending, -1 descending.
int64_t Search(Vector* vector, const xls_basic_value_t& key, int mode) {
  return mode == 0 ? SearchExact(vector, key) : SearchOrdered(vector, key, mode);
}

// The position Search finds for the key; false with the function's error set instead: #VALUE! when
// the vector could not be read, #N/A when the search found nothing.
bool LocateKey(xls_value_t* result, Vector* vector, const xls_basic_value_t& key, int mode, int64_t* found) {
  *found = Search(vector, key, mode);
  // A read failure can leave -1 or, after an ordered search, a position from an earlier pass, so
  // it has to be tested before the position.
  if (vector->failed()) {
    SetError(result, BIFF_ERR_VALUE);
    return false;
  }
  if (*found < 0) {
    SetError(result, BIFF_ERR_NA);
    return false;
  }
  return true;
}

// The mode argument: 1 when absent; else its sign.
bool ModeOf(xls_value_t* result, xls_recalc_env* env, const xls_value_t* args, int count, int index, int* mode) {
  *mode = 1;
  if (count <= index) {
    return true;
  }
  long type = 0;
  if (!functions::LongArg(result, env, args[index], &type)) {
    return false;
  }
  *mode = type > 0 ? 1 : (type < 0 ? -1 : 0);
  return true;
}

// VLOOKUP (by_rows) and HLOOKUP.
void Lookup(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count, bool by_rows) {
  xls_basic_value_t key{};
  if (!KeyOf(result, args[0], &key)) {
    return;
  }
  // Compare matches an empty key with nothing, so the answer is settled without a search. MATCH
  // looks for 0 in this case.
  if (key.type == XLS_VALUE_EMPTY) {
    SetError(result, BIFF_ERR_NA);
    return;
  }
  const xls_value_t& table = args[1];
  Vector vector;
  int64_t other_extent = 0;
  xls_range_span span{};
  if (functions::IsRange(table)) {
    if (xls_range_span_of(env, table.range, &span, result) != NO_ERROR) {
      return;
    }
    // Only the first column (VLOOKUP) or first row (HLOOKUP) is searched, so a copy of the
    // reference is cut down to that line. The wanted cell is read after the position is known.
    xls_range_ref_t first = *table.range;
    xls_sheet_t* last_sheet = nullptr;
    cell_rect_t rect{};
    table.range->expr_range_abs_rect(env->sheet, env->cell, &first.first.sheet, &last_sheet, &rect);
    first.second.sheet = last_sheet == first.first.sheet ? nullptr : last_sheet;
    first.first.row = rect.first_row;
    first.first.column = rect.first_column;
    first.second.row = by_rows ? rect.last_row : rect.first_row;
    first.second.column = by_rows ? rect.first_column : rect.last_column;
    // The rectangle is already resolved against the formula cell. Relative flags left set would
    // mark these absolute coordinates as relative again.
    first.first.row_relative = first.first.column_relative = 0;
    first.second.row_relative = first.second.column_relative = 0;
    if (!vector.FromRange(result, env, &first)) {
      return;
    }
    other_extent = by_rows ? rect.last_column - rect.first_column + 1 : rect.last_row - rect.first_row + 1;
  } else if (functions::IsArrayConstant(table)) {
    const xls_array_value_t& array = *table.constant.array;
    vector.FromArray(array.elements, by_rows ? array.rows : array.columns, by_rows ? array.columns : 1);
    other_extent = by_rows ? array.columns : array.rows;
  } else {
    const xls_basic_value_t* basic = functions::ScalarOf(table);
    SetError(result, basic != nullptr && basic->type == XLS_VALUE_ERROR ? basic->error : BIFF_ERR_VALUE);
    return;
  }
  long index = 0;
  if (!functions::LongArg(result, env, args[2], &index, 0x0500)) {
    return;
  }
  // An index below 1 is refused before the search, one that is too large after it, so a key that
  // is not found answers #N/A even where the index would give #REF!.
  if (index <= 0) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  int mode = 1;
  if (count > 3) {
    double approximate = 0;
    if (!functions::NumberArg(result, env, args[3], &approximate)) {
      return;
    }
    // Without a fourth argument the search is ascending. When given, a nonzero number means
    // ascending and 0 means exact; descending does not arise here.
    mode = approximate != 0 ? 1 : 0;
  }
  int64_t found = 0;
  if (!LocateKey(result, &vector, key, mode, &found)) {
    return;
  }
  if (index > other_extent) {
    SetError(result, BIFF_ERR_REF);
    return;
  }
  xls_value_empty(result);
  if (functions::IsArrayConstant(table)) {
    const xls_array_value_t& array = *table.constant.array;
    // found and index - 1 swap roles between the two functions. In 3 rows of 2 columns, VLOOKUP
    // with found 1 and index 2 takes element 1 * 2 + 1 = 3, the second value of the second row.
    const int64_t at = by_rows ? found * array.columns + (index - 1) : (index - 1) * array.columns + found;
    if (xls_copy_basic_value(&result->constant, &array.elements[at]) != NO_ERROR) {
      SetError(result, BIFF_ERR_NO_MEMORY);
    }
    return;
  }
  // Over a 3-D table the found position runs on across the sheets, one block of rows each.
  const int64_t per_sheet = vector.per_sheet();
  const int64_t sheet_step = per_sheet == 0 ? 0 : found / per_sheet;
  const int64_t within = per_sheet == 0 ? found : found % per_sheet;
  const int32_t width = span.rect.last_column - span.rect.first_column + 1;
  const int32_t row = static_cast<int32_t>(by_rows ? within : index - 1);
  // Sheets are addressed as if laid side by side, each one table width further right. With 10
  // searched rows per sheet, a table 3 columns wide, found 12 and index 2, VLOOKUP gets sheet step
  // 1, row 2 and column 1 + 1 * 3 = 4.
  const int32_t column = static_cast<int32_t>((by_rows ? index - 1 : within) + sheet_step * width);
  xls_value_t cell{};
  if (xls_get_value_from_range_by_row_col(&cell, table.range, column, row, env) != NO_ERROR) {
    xls_free_value(&cell);
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  // result was emptied above and stays empty when the cell gives no scalar. Otherwise the value is
  // copied, because cell is freed right after.
  const xls_basic_value_t* basic = functions::ScalarOf(cell);
  if (basic != nullptr && xls_copy_basic_value(&result->constant, basic) != NO_ERROR) {
    SetError(result, BIFF_ERR_NO_MEMORY);
  }
  xls_free_value(&cell);
}

// A range reference narrowed to absolute rows and columns of its own sheet.
xls_range_ref_t Narrowed(xls_sheet_t* sheet, int32_t first_row, int32_t first_column, int32_t last_row,
                         int32_t last_column) {
  xls_range_ref_t range{};
  range.first = xls_cell_ref_t{sheet, first_row, first_column, 0, 0};
  range.second = xls_cell_ref_t{nullptr, last_row, last_column, 0, 0};
  return range;
}

// INDEX over a range. Row and column count from 1, and 0 stands for the whole extent in that
// direction. With both nonzero the answer is the cell's value; otherwise it is a narrower
// reference and no cell is read here.
void IndexOfRange(xls_value_t* result, xls_recalc_env* env, const xls_value_t& source, long row, long column,
                  long area) {
  xls_range_span span{};
  if (xls_range_span_of(env, source.range, &span, result) != NO_ERROR) {
    return;
  }
  if (span.sheets != 1) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  if (row < 0 || column < 0 || area <= 0) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  const cell_rect_t& rect = span.rect;
  // Numbers past the rectangle are #REF!, unlike the negative ones above. One rectangle is one
  // area, so another area number is #REF! as well.
  if (area != 1 || row > rect.last_row - rect.first_row + 1 || column > rect.last_column - rect.first_column + 1) {
    SetError(result, BIFF_ERR_REF);
    return;
  }
  xls_sheet_t* sheet = source.range->first.sheet;
  if (row != 0 && column != 0) {
    xls_basic_value_t value{};
    uint32_t kind = XLS_RECALC_MISSING;
    xls_sheet_t* read_sheet = sheet != nullptr ? sheet : env->sheet;
    if (xls_recalc_read_basic(env, read_sheet, rect.first_row + static_cast<int32_t>(row) - 1,
                              rect.first_column + static_cast<int32_t>(column) - 1, &value, &kind) != NO_ERROR) {
      xls_free_basic_value(&value);
      SetError(result, BIFF_ERR_VALUE);
      return;
    }
    xls_value_t holder{};
    // holder takes over what value owns, so freeing holder at the end is enough and value must not
    // be freed as well.
    holder.constant = value;
    const xls_basic_value_t* basic = functions::ScalarOf(holder);
    xls_value_empty(result);
    if (basic == nullptr || basic->type == XLS_VALUE_EMPTY) {
      xls_value_long(result, 0);
    } else if (xls_copy_basic_value(&result->constant, basic) != NO_ERROR) {
      SetError(result, BIFF_ERR_NO_MEMORY);
    }
    xls_free_value(&holder);
    return;
  }
  // A nonzero row pins both ends to one row, 0 keeps the full height, and columns work alike. Over
  // B2:D10 with row 3 and column 0, first_row is 1 + 3 - 1 = 3 counted from 0 and columns 1 to 3
  // stay, which is B4:D4.
  const int32_t first_row = row != 0 ? rect.first_row + static_cast<int32_t>(row) - 1 : rect.first_row;
  const int32_t last_row = row != 0 ? first_row : rect.last_row;
  const int32_t first_column = column != 0 ? rect.first_column + static_cast<int32_t>(column) - 1 : rect.first_column;
  const int32_t last_column = column != 0 ? first_column : rect.last_column;
  const xls_range_ref_t narrowed = Narrowed(sheet, first_row, first_column, last_row, last_column);
  xls_value_empty(result);
  if (xls_value_range(result, &narrowed) != NO_ERROR) {
    SetError(result, BIFF_ERR_VALUE);
  }
}

// INDEX over an array, which the caller has checked to hold elements. A whole row or column is
// copied into a new array, where a range would yield a narrower reference.
void IndexOfArray(xls_value_t* result, const xls_basic_value_t& array, long row, long column) {
  const int32_t rows = array.array->rows;
  const int32_t columns = array.array->columns;
  if (row < 0 || column < 0) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  if (row > rows || column > columns) {
    SetError(result, BIFF_ERR_REF);
    return;
  }
  xls_value_empty(result);
  BrmResult rc = NO_ERROR;
  // A one-element array answers its element even when row or column is 0, rather than an array of
  // one.
  if (rows == 1 && columns == 1) {
    rc = xls_copy_basic_value(&result->constant, &array.array->elements[0]);
  } else if (row != 0 && column != 0) {
    rc = xls_copy_basic_value(&result->constant, &array.array->elements[(row - 1) * columns + (column - 1)]);
  } else if (row != 0 || column != 0) {
    // The dimension whose number is 0 is kept whole. From 2 rows of 3 columns, row 2 and column 0
    // give 1 row of 3, copied from elements 3, 4 and 5.
    const int32_t out_rows = row != 0 ? 1 : rows;
    const int32_t out_columns = column != 0 ? 1 : columns;
    rc = xls_value_array(result, out_rows, static_cast<uint16_t>(out_columns));
    for (int32_t r = 0; r < out_rows && rc == NO_ERROR; ++r) {
      for (int32_t c = 0; c < out_columns && rc == NO_ERROR; ++c) {
        const int32_t from_row = row != 0 ? static_cast<int32_t>(row) - 1 : r;
        const int32_t from_column = column != 0 ? static_cast<int32_t>(column) - 1 : c;
        rc = xls_copy_basic_value(&result->constant.array->elements[r * out_columns + c],
                                  &array.array->elements[from_row * columns + from_column]);
      }
    }
  } else {
    rc = xls_copy_basic_value(&result->constant, &array);
  }
  if (rc != NO_ERROR) {
    SetError(result, BIFF_ERR_NO_MEMORY);
  }
}

// ROW and COLUMN: the first row or column of a reference counted from 1, or an array of them; without
// a reference, the formula cell's own.
void Position(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count, bool rows) {
  if (count == 0) {
    xls_value_long(result, (rows ? env->cell.row : env->cell.column) + 1);
    return;
  }
  if (count != 1 || !functions::IsRange(args[0])) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  cell_rect_t rect{};
  xls_sheet_t* first = nullptr;
  xls_sheet_t* last = nullptr;
  args[0].range->expr_range_abs_rect(env->sheet, env->cell, &first, &last, &rect);
  const int32_t start = (rows ? rect.first_row : rect.first_column) + 1;
  const int32_t height = rect.last_row - rect.first_row + 1;
  const int32_t width = rect.last_column - rect.first_column + 1;
  if (height == 1 && width == 1) {
    xls_value_long(result, start);
    return;
  }
  // Multiplied in 64 bits, so that the cell count of a large range cannot wrap round and slip
  // under the cap.
  if (static_cast<uint64_t>(height) * static_cast<uint64_t>(width) > kXlsMaxCollectedCells) {
    SetError(result, BIFF_ERR_NO_MEMORY);
    return;
  }
  // The width is tested before the cast, which would otherwise drop the upper bits of a column
  // count that needs more than 16.
  if (width > UINT16_MAX || xls_value_array(result, height, static_cast<uint16_t>(width)) != NO_ERROR) {
    SetError(result, BIFF_ERR_NA);
    return;
  }
  // The array has the shape of the reference, with numbers repeated along the other direction: for
  // B2:C3, ROW fills 2, 2 and 3, 3, while COLUMN fills 2, 3 and 2, 3.
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < width; ++c) {
      xls_basic_value_t& element = result->constant.array->elements[r * width + c];
      element.type = XLS_VALUE_INTEGER;
      element.integer = start + (rows ? r : c);
    }
  }
}

// ROWS and COLUMNS.
void Extent(xls_value_t* result, xls_recalc_env* env, const xls_value_t& arg, bool rows) {
  if (functions::IsRange(arg)) {
    xls_range_span span{};
    if (xls_range_span_of(env, arg.range, &span, result) != NO_ERROR) {
      return;
    }
    xls_value_long(result, rows ? span.rect.last_row - span.rect.first_row + 1
                                : span.rect.last_column - span.rect.first_column + 1);
    return;
  }
  if (functions::IsArrayConstant(arg)) {
    xls_value_long(result, rows ? arg.constant.array->rows : arg.constant.array->columns);
    return;
  }
  const xls_basic_value_t* basic = functions::ScalarOf(arg);
  if (!rows && basic != nullptr && basic->type == XLS_VALUE_TEXT) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  // A single value is one row by one column. An error value counts the same way and is not passed
  // on.
  xls_value_long(result, 1);
}

}  // namespace

void xls_func_vlookup(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  Lookup(result, env, args, count, true);
}
void xls_func_hlookup(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  Lookup(result, env, args, count, false);
}

// MATCH answers the key's place in a single row or column, counted from 1. The source is checked
// before the match type is read, so a bad source decides the error when both are wrong.
void xls_func_match(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  xls_basic_value_t key{};
  if (!KeyOf(result, args[0], &key)) {
    return;
  }
  xls_basic_value_t zero{};
  // A blank key is looked up as the number 0. Empty entries are not comparable, so it finds cells
  // that hold 0 and passes over blank ones.
  if (key.type == XLS_VALUE_EMPTY) {
    zero.type = XLS_VALUE_NUMBER;
    key = zero;
  }
  Vector vector;
  const xls_value_t& source = args[1];
  if (functions::IsRange(source)) {
    xls_range_span span{};
    if (xls_range_span_of(env, source.range, &span, result) != NO_ERROR) {
      return;
    }
    if (span.rect.first_row != span.rect.last_row && span.rect.first_column != span.rect.last_column) {
      SetError(result, BIFF_ERR_NA);
      return;
    }
    if (!vector.FromRange(result, env, source.range)) {
      return;
    }
  } else if (functions::IsArrayConstant(source)) {
    const xls_array_value_t& array = *source.constant.array;
    if (array.rows != 1 && array.columns != 1) {
      SetError(result, BIFF_ERR_NA);
      return;
    }
    // A single row and a single column both lie in consecutive elements, so a stride of 1 serves
    // either.
    vector.FromArray(array.elements, static_cast<int64_t>(array.rows) * array.columns, 1);
  } else {
    const xls_basic_value_t* basic = functions::ScalarOf(source);
    SetError(result, basic != nullptr && basic->type == XLS_VALUE_ERROR ? basic->error : BIFF_ERR_VALUE);
    return;
  }
  int mode = 1;
  if (!ModeOf(result, env, args, count, 2, &mode)) {
    return;
  }
  int64_t found = 0;
  if (!LocateKey(result, &vector, key, mode, &found)) {
    return;
  }
  functions::SetWhole(result, static_cast<double>(found + 1));
}

// INDEX converts its numeric arguments first, so their errors come before those of the source.
void xls_func_index(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  long row = 0;
  long column = 0;
  long area = 1;
  if (!functions::LongArg(result, env, args[1], &row) ||
      (count > 2 && !functions::LongArg(result, env, args[2], &column)) ||
      (count > 3 && !functions::LongArg(result, env, args[3], &area))) {
    return;
  }
  const xls_value_t& source = args[0];
  if (functions::IsRange(source)) {
    // An absent column means 1 for a range but stays 0 for an array: INDEX(A1:C3,2) answers the
    // value of A2, while INDEX({1,2;3,4},2) answers the whole row 3, 4.
    IndexOfRange(result, env, source, row, count > 2 ? column : 1, area);
    return;
  }
  const xls_basic_value_t* basic = nullptr;
  if (xls_basic_value(&source, &basic) != NO_ERROR) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  if (basic->type == XLS_VALUE_ARRAY) {
    if (basic->array->rows <= 0 || basic->array->columns == 0 || basic->array->elements == nullptr) {
      SetError(result, BIFF_ERR_REF);
      return;
    }
    IndexOfArray(result, *basic, row, column);
    return;
  }
  // A plain value behaves like a table of one cell: row and column may be 0 or 1, and area has to
  // be 1.
  if (row < 0 || column < 0 || area <= 0) {
    SetError(result, BIFF_ERR_VALUE);
  } else if (row > 1 || column > 1 || area != 1) {
    SetError(result, BIFF_ERR_REF);
  } else if (xls_copy_basic_value(&result->constant, basic) != NO_ERROR) {
    SetError(result, BIFF_ERR_NO_MEMORY);
  }
}

void xls_func_choose(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  long index = 0;
  if (!functions::LongArg(result, env, args[0], &index, 0x4500)) {
    return;
  }
  // args[0] is the index itself, so choice i sits at args[i]. With three choices count is 4 and
  // the index may be 1 to 3.
  if (index <= 0 || index >= count) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  if (xls_value_copy(result, &args[index]) != NO_ERROR) {
    SetError(result, BIFF_ERR_NO_MEMORY);
  }
}

void xls_func_row(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  Position(result, env, args, count, true);
}
void xls_func_column(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  Position(result, env, args, count, false);
}
void xls_func_rows(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Extent(result, env, args[0], true);
}
void xls_func_columns(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Extent(result, env, args[0], false);
}
