// The structured description of a number-format string that the format-cells dialog edits, and
// the parser that classifies a string into it and rebuilds a string from a changed description.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

struct xls_locale;

constexpr uint32_t kXlsNfStringUnits = 256;  // custom date, time and rebuilt strings, terminator included

enum xls_nf_category : uint32_t {
  xls_nf_custom = 0,
  xls_nf_general = 1,
  xls_nf_number = 2,
  xls_nf_currency = 3,
  xls_nf_date = 4,
  xls_nf_time = 5,
  xls_nf_percentage = 6,
  xls_nf_scientific = 7,
  xls_nf_text = 8,
};

// Families of format_family.
enum xls_nf_family : int {
  xls_nf_family_none = 0,
  xls_nf_family_date = 5,
  xls_nf_family_time = 6,
  xls_nf_family_date_time = 7,
  xls_nf_family_percentage = 8,
};

constexpr uint32_t kXlsNfDateFromList = 0;
constexpr uint32_t kXlsNfDateCustom = 10;
constexpr uint32_t kXlsNfTimeFromList = 0;
constexpr uint32_t kXlsNfTimeCustom = 11;

class xls_nf_parser {
 public:
  struct inf {
    uint32_t category;  // xls_nf_category
    uint32_t decimal_places;
    uint8_t thousands;
    uint8_t red_negative;
    uint8_t paren_negative;
    int32_t currency;         // row of the currency table, -1 for none
    int32_t date_list_index;  // entry of the locale's date-format list
    uint16_t custom_date[kXlsNfStringUnits];
    uint32_t date_kind;  // 0 list entry, 1-9 fixed strings, 10 custom string
    int32_t time_list_index;
    uint16_t custom_time[kXlsNfStringUnits];
    uint32_t time_kind;  // 0 list entry, 1-10 fixed strings, 11 custom string
  };

  xls_nf_parser();

  // Family of a string: date, time, both, percentage or none; 0 for a null or empty string.
  static int format_family(const uint16_t* format);

  // Keeps format (borrowed: it must outlive the parser's use) and classifies it. A null format
  // leaves the defaults.
  void init(const uint16_t* format, const xls_locale* locale);
  // Adopts the changed description and rebuilds the string. generalErrBufferTooSmall when the
  // rebuilt string would not fit its 256 units; nothing changes then.
  BrmResult make_changes(const inf* changed, const xls_locale* locale);
  // The rebuilt string after a change, else the parsed one; also stored through out when given.
  const uint16_t* get_current_number_format(const uint16_t** out) const;

  const inf& parsed() const { return parsed_; }
  const inf& current() const { return current_; }
  bool changed() const { return changed_ != 0; }

 private:
  inf parsed_;
  inf current_;
  const uint16_t* format_;
  uint8_t changed_;
  uint16_t rebuilt_[kXlsNfStringUnits];
};

// 1 when both descriptions describe the same format, else 0.
int nf_infos_equal(const xls_nf_parser::inf* a, const xls_nf_parser::inf* b);
