// A localisation file: an XML file per product component and language holding named strings (day
// and month names, sheet names, function names, error and boolean words), currency descriptions
// and the date and time formats offered to the user.
#pragma once

#include <cstdint>

#include "package/DVector.h"
#include "platform/core/ResultCodes.h"

constexpr BrmResult kLocalizationErrMalformed = 0x07373801;         // elements out of place
constexpr BrmResult kLocalizationErrUnknownComponent = 0x07373802;  // component is none of the three

enum xls_localization_component : uint32_t {
  xls_localization_none = 0,
  xls_localization_word_processing = 1,
  xls_localization_spreadsheet = 2,
  xls_localization_presentation = 3,
};

class DXmlLocalizationLoader {
 public:
  DXmlLocalizationLoader();
  virtual ~DXmlLocalizationLoader();
  DXmlLocalizationLoader(const DXmlLocalizationLoader&) = delete;
  DXmlLocalizationLoader& operator=(const DXmlLocalizationLoader&) = delete;

  // Reads the whole file; loaded only when all of it parsed. The file's, reader's or parser's code.
  BrmResult Init(const char* path);
  BrmResult Init(const uint16_t* path);

  uint32_t GetComponent() const;  // 0 when not loaded
  const char* GetLocale() const;  // null when not loaded

  // A new copy (free()) of the first value whose id matches; 0 with *out untouched when none does.
  // generalErrNULLPointer for null arguments, generalErrNotInitialized when not loaded.
  BrmResult AllocLocalizedStringForId(const char* id, char** out) const;
  BrmResult AllocLocalizedStringForId(const char* id, uint16_t** out) const;
  BrmResult AllocLocalizedCurrencyStringForId(int id, char** out) const;
  BrmResult AllocLocalizedCurrencyStringForId(int id, uint16_t** out) const;
  BrmResult AllocLocalizedDateFormatString(int id, char** out) const;
  BrmResult AllocLocalizedDateFormatString(int id, uint16_t** out) const;
  BrmResult AllocLocalizedTimeFormatString(int id, char** out) const;
  BrmResult AllocLocalizedTimeFormatString(int id, uint16_t** out) const;
  BrmResult GetDateFormatCount(unsigned* count) const;
  BrmResult GetTimeFormatCount(unsigned* count) const;

  // UTF-8 to a new UCS-2 text (free()); a null text gives 0 and no text.
  static BrmResult ConvertNarrowStringToWide(const char* text, uint16_t** out);

 private:
  struct Table {
    DVector<char*> ids;
    DVector<char*> values;
  };
  enum Kind { kString = 0, kCurrency = 1, kDateFormat = 2, kTimeFormat = 3, kKinds = 4 };

  BrmResult ParseXmlFile(void* file);
  BrmResult Find(const Table& table, const char* id, int number, const char** value) const;
  BrmResult Narrow(const Table& table, const char* id, int number, char** out) const;
  BrmResult Wide(const Table& table, const char* id, int number, uint16_t** out) const;
  void Release();

  uint8_t mLoaded;
  uint32_t mComponent;
  char mLocale[7];
  Table mTables[kKinds];  // strings, currencies, date formats, time formats
};

struct xls_locale;

// Replaces the locale's words and lists with those of a loaded spreadsheet file (a file of another
// component changes nothing); what the file lacks is null afterwards, so readers use their
// built-in words. 0 or the first error, after which the locale's strings are all freed;
// generalErrNULLPointer for a null argument.
BrmResult xls_init_locale_strings(xls_locale* locale, const DXmlLocalizationLoader* loader);
