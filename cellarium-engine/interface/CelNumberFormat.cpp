// Number-format objects: the number page's view of one format string. Each property change goes
// through the parser's description and comes back as a rebuilt string; a change the parser cannot
// fit leaves the object as it was and returns the parser's code.
#include "cellarium-engine/interface/CelNumberFormat.h"

#include <cstdlib>
#include <new>

#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

using Info = xls_nf_parser::inf;

// Makes an object over its own copy of the string (null stays null); *out is left null on failure.
BrmResult MakeObject(const xls_locale* locale, uint16_t* owned_copy, cel_number_format** out) {
  auto* object = new (std::nothrow) cel_number_format;
  if (object == nullptr) {
    // The caller handed the string over with the call, so it has to be freed here when there is no
    // object to own it.
    std::free(owned_copy);
    return generalErrMemoryError;
  }
  object->format = owned_copy;
  object->locale = locale;
  object->parser.init(owned_copy, locale);
  *out = object;
  return NO_ERROR;
}

// Categories whose property a setter or getter may touch.
constexpr uint32_t Bit(uint32_t category) { return 1u << category; }
constexpr uint32_t kNumeric = Bit(xls_nf_number) | Bit(xls_nf_currency) | Bit(xls_nf_percentage) | Bit(xls_nf_scientific);
constexpr uint32_t kNegatives = Bit(xls_nf_number) | Bit(xls_nf_currency);
constexpr uint32_t kCurrencyOnly = Bit(xls_nf_currency);

// Admits a call only when the current format's category has its bit in the allowed mask. The null
// test on out lets a getter check its object and result pointer together; a getter that is refused
// here leaves the caller's value untouched.
BrmResult CheckCategory(const cel_number_format* object, const void* out, uint32_t allowed) {
  if (object == nullptr || out == nullptr) return generalErrNULLPointer;
  const uint32_t category = object->parser.current().category;
  // The range test has to come first, because shifting a 32-bit value by 32 or more is undefined.
  return category < 32 && (allowed & Bit(category)) != 0 ? NO_ERROR : generalErrInvalidParameter;
}

// Steps of every setter: change one field of a copy of the description and let the parser rebuild.
template <typename Change>
BrmResult ChangeDescription(cel_number_format* object, uint32_t allowed, Change change) {
  // A setter has no result pointer, so the object is passed twice to satisfy the null check on
  // out.
  const BrmResult rc = CheckCategory(object, object, allowed);
  if (rc != NO_ERROR) return rc;
  // The change is made to a copy, so the parser still holds its current description when it
  // decides whether the new one fits.
  Info changed = object->parser.current();
  change(&changed);
  return object->parser.make_changes(&changed, object->locale);
}

}  // namespace

extern "C" {

cel_result cel_number_format_init(cel_file* file, const uint16_t* format, cel_number_format** out) {
  cel_call_scope call(file);
  if (file == nullptr || out == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  uint16_t* copy = nullptr;
  // A null format is accepted and goes on as null; only a failed copy of a real string ends the
  // call.
  if (format != nullptr && (copy = ucs2_dup(format)) == nullptr) return generalErrMemoryError;
  return MakeObject(file->locale, copy, out);
}

cel_result cel_file_number_format_create_from_default(cel_file* file, int32_t category, int32_t index,
                                                      cel_number_format** out) {
  cel_call_scope call(file);
  if (file == nullptr || out == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  if (category < 0 || index < 0) return generalErrInvalidParameter;
  BrmResult rc = NO_ERROR;
  uint16_t* entry = cel_number_format_list_entry(file->locale, uint32_t(category), uint32_t(index), &rc);
  // The list function has already set rc to tell a refused index from a failed allocation. A
  // non-null entry is a fresh string, and MakeObject takes it over without another copy.
  if (entry == nullptr) return rc;
  return MakeObject(file->locale, entry, out);
}

cel_result cel_number_format_release(cel_number_format** object) {
  if (object == nullptr || *object == nullptr) return NO_ERROR;
  // The struct holds the string as a plain pointer, so deleting the object would not free it.
  // Clearing the caller's pointer afterwards makes a second release through the same variable do
  // nothing.
  std::free((*object)->format);
  delete *object;
  *object = nullptr;
  return NO_ERROR;
}

cel_result cel_number_format_get_category(cel_number_format* object, uint32_t* category) {
  if (object == nullptr || category == nullptr) return generalErrNULLPointer;
  *category = object->parser.current().category;
  return NO_ERROR;
}

// Switches the category while keeping the rest of the description, apart from the currency and
// decimal adjustments below. The mask with all bits set admits a change from any category below
// 32.
cel_result cel_number_format_set_category(cel_number_format* object, int32_t category) {
  if (object == nullptr) return generalErrNULLPointer;
  if (category < 0) return generalErrInvalidParameter;
  // Read before the change, since the lambda overwrites the category. Leaving a currency format
  // keeps its decimal count, while a change from any other category asks for 2: a number with 4
  // decimals becomes a percentage with 2, but a currency with 4 passes 4 on.
  const bool was_currency = object->parser.current().category == xls_nf_currency;
  return ChangeDescription(object, ~0u, [&](Info* info) {
    // Values above the text category all become custom instead of being refused.
    info->category = category <= int32_t(xls_nf_text) ? uint32_t(category) : uint32_t(xls_nf_custom);
    // A currency of -1 stands for none chosen, and a currency format needs one, so the bare dollar
    // is filled in. A currency already in the description is kept.
    if (info->category == xls_nf_currency && info->currency == -1) info->currency = kCelPlainDollar;
    if (!was_currency) info->decimal_places = 2;
  });
}

cel_result cel_number_format_get_decimal_places(cel_number_format* object, int32_t* count) {
  const BrmResult rc = CheckCategory(object, count, kNumeric);
  if (rc == NO_ERROR) *count = int32_t(object->parser.current().decimal_places);
  return rc;
}

cel_result cel_number_format_set_decimal_places(cel_number_format* object, int32_t count) {
  return ChangeDescription(object, kNumeric, [&](Info* info) { info->decimal_places = uint32_t(count); });
}

cel_result cel_number_format_get_thousand_separator(cel_number_format* object, uint8_t* flag) {
  const BrmResult rc = CheckCategory(object, flag, kNumeric);
  if (rc == NO_ERROR) *flag = object->parser.current().thousands;
  return rc;
}

cel_result cel_number_format_set_thousand_separator(cel_number_format* object, uint8_t flag) {
  return ChangeDescription(object, kNumeric, [&](Info* info) { info->thousands = flag != 0 ? 1 : 0; });
}

cel_result cel_number_format_get_red_negative(cel_number_format* object, uint8_t* flag) {
  const BrmResult rc = CheckCategory(object, flag, kNegatives);
  if (rc == NO_ERROR) *flag = object->parser.current().red_negative;
  return rc;
}

cel_result cel_number_format_set_red_negative(cel_number_format* object, uint8_t flag) {
  return ChangeDescription(object, kNegatives, [&](Info* info) { info->red_negative = flag != 0 ? 1 : 0; });
}

cel_result cel_number_format_get_parenthesis_negative(cel_number_format* object, uint8_t* flag) {
  const BrmResult rc = CheckCategory(object, flag, kNegatives);
  if (rc == NO_ERROR) *flag = object->parser.current().paren_negative;
  return rc;
}

cel_result cel_number_format_set_parenthesis_negative(cel_number_format* object, uint8_t flag) {
  return ChangeDescription(object, kNegatives, [&](Info* info) { info->paren_negative = flag != 0 ? 1 : 0; });
}

// Turns the parser's currency identifier back into an interface index by trying each index in
// turn. The first match wins, so if a locale gives indexes 4 and 9 the same identifier, the result
// is 4 even after 9 was set. When nothing matches, the index is set to 71, one past the last,
// along with the error code.
cel_result cel_number_format_get_currency(cel_number_format* object, int32_t* index) {
  const BrmResult rc = CheckCategory(object, index, kCurrencyOnly);
  if (rc != NO_ERROR) return rc;
  const int32_t currency = object->parser.current().currency;
  for (int32_t i = 0; i < kCelCurrencyCount; ++i) {
    if (cel_currency_identifier(object->locale, i) != currency) continue;
    *index = i;
    return NO_ERROR;
  }
  *index = kCelCurrencyCount;
  return generalErrInvalidParameter;
}

cel_result cel_number_format_set_currency(cel_number_format* object, int32_t index) {
  if (object == nullptr) return generalErrNULLPointer;
  // Checked before the lambda runs, because cel_currency_identifier has no way to report a bad
  // index.
  if (index < 0 || index >= kCelCurrencyCount) return generalErrInvalidParameter;
  return ChangeDescription(object, kCurrencyOnly,
                           [&](Info* info) { info->currency = cel_currency_identifier(object->locale, index); });
}

cel_result cel_number_format_get_format_string(cel_number_format* object, uint16_t* buffer, uint16_t* capacity) {
  if (object == nullptr || capacity == nullptr) return generalErrNULLPointer;
  const uint16_t* text = object->parser.get_current_number_format(nullptr);
  // Without a current string the call still succeeds, and both the buffer and the capacity stay as
  // the caller passed them.
  if (text == nullptr) return NO_ERROR;
  cel_copy_text_limited(text, ucs2_len(text), buffer, capacity);
  return NO_ERROR;
}

// Looks the object's current string up in the default lists by exact comparison. The walk goes on
// after a match, so the last equal entry decides the result. With no match, or no current string,
// both results are 0.
cel_result cel_number_format_string_get_category_and_default_index(cel_number_format* object, uint32_t* category,
                                                                   uint32_t* index) {
  if (object == nullptr) return generalErrNULLPointer;
  uint32_t found_category = 0, found_index = 0;
  const uint16_t* text = object->parser.get_current_number_format(nullptr);
  for (uint32_t c = xls_nf_general; text != nullptr && c <= xls_nf_text; ++c) {
    // The built-in list's length bounds the walk; the locale's entries stand in where it has them.
    const uint32_t length = cel_number_format_list_length(nullptr, c);
    for (uint32_t i = 0; i < length; ++i) {
      BrmResult rc = NO_ERROR;
      // If the locale has three date formats, indexes 0 to 2 compare against those, and 3 to 7 are
      // refused by the locale's list and come from the built-in one.
      uint16_t* entry = cel_number_format_list_entry(object->locale, c, i, &rc);
      if (entry == nullptr) entry = cel_number_format_list_entry(nullptr, c, i, &rc);
      if (entry == nullptr) {
        // rc now holds the result of the built-in attempt. Running out of memory ends the search
        // before either result is written, so a partial search is not reported as an answer.
        if (rc == generalErrMemoryError) return rc;
        continue;
      }
      if (ucs2_cmp(entry, text) == 0) {
        found_category = c;
        found_index = i;
      }
      // Each entry is a new string made for this comparison, so it is freed on every pass, matched
      // or not.
      std::free(entry);
    }
  }
  // Either result pointer may be null when the caller wants only the other value.
  if (category != nullptr) *category = found_category;
  if (index != nullptr) *index = found_index;
  return NO_ERROR;
}

}  // extern "C"
