/*
 * Turns an engine result code into text for the user by searching a constant table of codes and
 * English messages. The lookup yields the untranslated message, which serves as the gettext msgid;
 * translation happens only when the box is shown. Several codes may share one message, and a code
 * without a row falls back to a general text.
 */
#include "cellarium/EngineErrors.h"

#include "framework/app/BlackRichText.h"
#include "framework/app/TextDomain.h"
#include "framework/device/QMaemo5InformationBox.h"

namespace {

// One row of the table. The message is a msgid, so changing its wording here without changing the
// translation catalogues leaves the user with the untranslated English text.
struct CodeMessage {
  uint32_t code;
  const char* message;
};

const char kInvalidSheetName[] =
    "Invalid sheet name.  Sheet names must have between 1 and 31 characters, and may not contain single or double "
    "quotes, ':', '', '/', '?', '*', '[', or ']'.";
const char kParsing[] = "Unknown error during parsing.";
const char kNotExcel[] = "This file cannot be opened because it is not a valid MS Excel 97-2008 file.";
const char kBeyondLimits[] =
    "This spreadsheet contains data beyond the Cellarium limits of 256 columns and 65,536 rows.";

const CodeMessage kMessages[] = {
    {0x0737170A, kInvalidSheetName},
    {0x0737170C, kInvalidSheetName},
    {0x0737170D, kInvalidSheetName},
    {0x0737170B, "A sheet with that name already exists. Please choose another sheet name."},
    {0x07371715, "This file contains unsupported functions and therefore is read-only."},
    {0x07371716, kBeyondLimits},
    {0x0737173B, kBeyondLimits},
    {0x07371717, "Circular reference. Action abort."},
    {0x07371723, "Circular reference. Action abort."},
    {0x07371719, "This cell is locked and the sheet is protected."},
    {0x0737171A, "The selected sheet is protected and cannot be edited."},
    {0x0737171F, "Cannot delete the last sheet."},
    {0x07371720, "Cannot delete the last sheet."},
    {0x07371722, "This action cannot be performed on merged cells."},
    {0x07371736, "The file was created with a password to modify and can't be modified."},
    {0x0737173C, "This version of Officina doesn't support password protected Office 2007 files."},
    {0x07371740, "A closing literal is missing."},
    {0x07371741, kParsing},
    {0x07371742, kParsing},
    {0x0737174B, kParsing},
    {0x07371751, kParsing},
    {0x07371743, "A range of values in parentheses are not allowed."},
    {0x07371744, "An opening parenthesis is missing."},
    {0x07371745, "A closing parenthesis is missing."},
    {0x07371746, "The formula is invalid."},
    {0x07371747, "A token is not expected in this context."},
    {0x07371749, "A function has less than necessary parameters."},
    {0x0737174A, "A function has too many parameters."},
    {0x0737174F, kNotExcel},
    {0x07371754, kNotExcel},
    {0x07371752, "This file cannot be opened because it appears to be corrupt."},
};

}  // namespace

// Linear search in which the first matching row wins, so the rows need no particular order but a
// code should appear once. For example, 0x07371754 yields kNotExcel, while celErrMemory
// (0x07370001) has no row and yields the fallback. Zero has no row either, so callers test for
// success before asking for a message.
const char* engineErrorMessage(uint32_t code) {
  for (const CodeMessage& entry : kMessages) {
    if (entry.code == code) {
      return entry.message;
    }
  }
  return "Unknown error";
}

// Translation comes before blackRichText, because gettext finds a message by its exact msgid and
// would not recognise one already wrapped in markup.
void showEngineError(uint32_t code) {
  QMaemo5InformationBox::information(nullptr, blackRichText(translatedText(engineErrorMessage(code))),
                                     QMaemo5InformationBox::NoTimeout);
}
