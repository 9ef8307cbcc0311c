// Internals shared by the parts of the number printer.
#pragma once

#include <cstdint>

#include "cellarium-engine/format/FormatText.h"
#include "cellarium-engine/format/NumberFormatPrinter.h"

// General: fixed form with up to 9 decimals or the exponent form, fitted to a width when measure
// is given. Writes into w.
void PrintGeneral(FormatWriter* w, double value, uint32_t width, const xls_text_measure* measure,
                  const xls_locale* locale);

// A section of a format, pre-parsed.
struct FormatSection {
  uint16_t* text;  // owned (new[]), colour and condition brackets removed
  uint32_t length;
  DRGBValue colour;
  bool has_colour;
  bool has_date;
  bool has_elapsed;
  bool has_ampm;
  bool has_point;
  bool has_fraction;
};

struct FormatSections {
  FormatSection part[2];
  uint32_t count;
};

// false when memory runs out; free with FreeSections in every case.
bool ParseSections(const uint16_t* format, FormatSections* out);
void FreeSections(FormatSections* sections);

// Walks one section for a value (already made absolute); false when the output must become the
// '#' fill. sign writes '-' first.
bool PrintSection(FormatWriter* w, const FormatSection& section, double value, bool sign, bool is_1904,
                  const xls_locale* locale);

// Date and time tokens: the calendar parts of a serial, taken apart once per section.
struct FormatDateTime {
  int year;
  int month;    // 0-11
  int day;      // 0-31 (day 0 of January 1900 exists)
  int weekday;  // 0 Sunday
  int hour;
  int minute;
  int second;
  int millisecond;
  double elapsed_hours;  // whole days x 24 + hour, from the time rounded to hundredths
  double elapsed_minutes;
  double elapsed_seconds;
};

// false for a serial that no date can show.
bool SplitSerial(double value, bool is_1904, bool keep_milliseconds, FormatDateTime* out);

// Picture formats (telephone numbers, codes): digits filled into '0' and '#' from the right.
bool IsPictureFormat(const uint16_t* format);
bool PrintPicture(FormatWriter* w, const uint16_t* format, double value);
