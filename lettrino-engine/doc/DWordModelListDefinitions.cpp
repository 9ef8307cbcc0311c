// The list formats of the binary model: its list manager, new list definitions written into the list
// tables (definition, nine levels, override and an empty list name), and the formats of list levels
// read from and written as grpprls.
#include <memory>
#include <new>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/format/FormatConverters.h"
#include "lettrino-engine/store/lists/DLfo.h"
#include "lettrino-engine/store/lists/DListFormatWord.h"
#include "lettrino-engine/store/lists/DListManagerWord.h"
#include "lettrino-engine/store/lists/DLst.h"
#include "lettrino-engine/store/lists/DLvl.h"
#include "lettrino-engine/store/sprm/ApplySprm.h"
#include "lettrino-engine/store/sprm/ComputeGrpprl.h"
#include "lettrino-engine/store/strings/DSttbf.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"

namespace lettrino {

namespace list_definitions {

// CreateChpx is given no buffer size and passes this capacity on to ComputeGrpprl, so its callers
// must supply at least this many bytes.
constexpr unsigned kCharacterGrpprlCapacity = 255;
// The same demand on the buffer given to CreatePapx.
constexpr unsigned kParagraphGrpprlCapacity = 488;

}  // namespace list_definitions

// Makes a new manager on every call. It is given the model's own tables and the address of
// listInfo, so it must not be used after the model is gone. On failure the caller's pointer is
// null.
BrmResult DWordModel::GetListManager(IListManager** manager) {
  if (manager == nullptr) return generalErrNULLPointer;
  *manager = nullptr;
  if (listOverrides == nullptr || listDefinitions == nullptr || listLevels == nullptr) return generalErrNotInitialized;
  auto* created = new (std::nothrow) DListManagerWord;
  if (created == nullptr) return wdmErrMemoryError;
  created->Init(listOverrides, listDefinitions, listLevels, paragraphCache, &listInfo);
  *manager = created;
  return NO_ERROR;
}

// Accepts only a DListFormatWord; a null format fails the cast and gets the same error. Formats
// that were given are interpreted through listInfo, otherwise there is nothing to do.
BrmResult DWordModel::CompleteListFormat(IListFormat* format) {
  auto* word = dynamic_cast<DListFormatWord*>(format);
  if (word == nullptr) return generalErrInvalidParameter;
  return word->FormatsGiven() ? word->InterpretOptionalListFormatting(&listInfo) : NO_ERROR;
}

// Writes the definition, its levels and an override, and returns the override's index. That index
// stays 0 unless every step succeeds.
BrmResult DWordModel::CreateListDefinition(IListFormat* format, unsigned* listOverride) {
  if (format == nullptr) return wdmErrMemoryError;
  if (listOverride == nullptr) return generalErrNULLPointer;
  *listOverride = 0;
  auto* word = dynamic_cast<DListFormatWord*>(format);
  if (word == nullptr) return generalErrInvalidParameter;
  if (listOverrides == nullptr || listDefinitions == nullptr || listLevels == nullptr) return generalErrNotInitialized;
  BrmResult rc = CompleteListFormat(word);
  // The check comes before the first write, so a format it refuses leaves the list tables as they
  // were.
  if (rc == NO_ERROR) rc = word->CheckWritable();
  int32_t lsid = 0;
  uint32_t ilfo = 0;
  // The definition goes first because it yields the lsid that the override needs to refer to it.
  if (rc == NO_ERROR) rc = listDefinitions->WriteNewLst(word, &lsid);
  if (rc == NO_ERROR) rc = listLevels->WriteNewLvl(word);
  if (rc == NO_ERROR) rc = listOverrides->WriteNewLfo(lsid, &ilfo);
  if (rc != NO_ERROR) return rc;
  // The new list's name is empty. A document whose table of list names cannot be made keeps none:
  // its lists are read without names.
  if (listNames != nullptr) {
    // The table is created only when the document has none. The second HasTable test covers a
    // Create that reports success without leaving a table.
    if (!listNames->HasTable()) rc = listNames->Create(true);
    // Inserting at EntryCount() appends, so the names already there keep their indexes.
    if (rc == NO_ERROR && listNames->HasTable())
      rc = listNames->InsertEntry(listNames->EntryCount(), 0, nullptr, true);
  }
  if (rc == NO_ERROR) *listOverride = ilfo;
  return rc;
}

// Applies the grpprl to a fresh wdSmallPAP and converts the outcome. A null or empty grpprl is no
// error: it gives the format of the untouched defaults.
BrmResult DWordModel::ListInfo::CreateParaFormat(const uint8_t* grpprl, uint32_t length, DParaFormat* format) {
  if (format == nullptr) return generalErrNULLPointer;
  wdSmallPAP pap;
  BrmResult rc = grpprl != nullptr && length > 0
                     ? ApplyGrpprl(&model->sprmInfo, grpprl, length, &pap, nullptr, nullptr, nullptr)
                     : NO_ERROR;
  if (rc != NO_ERROR) return rc;
  // Cleared only once the grpprl has been read, so an error there leaves the caller's format
  // alone.
  format->Clear();
  return ConvertPapToParaFormat(&pap, format, false, nullptr);
}

BrmResult DWordModel::ListInfo::CreateCharFormat(const uint8_t* grpprl, uint32_t length, DCharFormat* format) {
  if (format == nullptr) return generalErrNULLPointer;
  wdSmallCHP chp;
  // Character properties start from the model's own defaults, and the grpprl then changes only
  // what it names.
  model->InitChp(&chp);
  BrmResult rc = grpprl != nullptr && length > 0
                     ? ApplyGrpprl(&model->sprmInfo, grpprl, length, nullptr, &chp, nullptr, nullptr)
                     : NO_ERROR;
  if (rc != NO_ERROR) return rc;
  format->Clear();
  rc = ConvertChpToCharFormat(&chp, format, false, nullptr);
  // Without a font table the format is still good, but it carries just the font index and no name.
  if (rc != NO_ERROR || model->fontTable == nullptr) return rc;
  wdSmallFFN font;
  // A font index the table does not hold leaves the format without a name.
  if (model->fontTable->GetFont(format->fontIndex, &font) != NO_ERROR) return NO_ERROR;
  rc = format->fontName.Copy(font.name);
  // A name with letters the Windows-1252 page lacks (an East Asian face) stays as the table holds it.
  if (rc == NO_ERROR) format->fontName.Convert(VString::kEncodingWindows1252);
  return rc;
}

// Turns the format into a grpprl in the caller's buffer. The length is 0 until the whole grpprl
// has been computed, so after an error the buffer's content must not be used.
BrmResult DWordModel::ListInfo::CreateChpx(const DCharFormat* format, uint8_t* buffer, uint32_t* length) {
  if (format == nullptr || buffer == nullptr || length == nullptr) return generalErrNULLPointer;
  *length = 0;
  // ComputeGrpprl gets a pointer it could write through, so it works on a copy and the caller's
  // const format is not exposed to it.
  DCharFormat copy;
  BrmResult rc = copy.Copy(*format);
  unsigned written = 0;
  if (rc == NO_ERROR)
    rc = ComputeGrpprl(&copy, &model->sprmInfo, buffer, &written, list_definitions::kCharacterGrpprlCapacity, nullptr,
                       nullptr);
  if (rc == NO_ERROR) *length = written;
  return rc;
}

// The paragraph counterpart of CreateChpx, with the same rules for the copy and the length; here
// ComputeGrpprl takes no sprm information.
BrmResult DWordModel::ListInfo::CreatePapx(const DParaFormat* format, uint8_t* buffer, uint32_t* length) {
  if (format == nullptr || buffer == nullptr || length == nullptr) return generalErrNULLPointer;
  *length = 0;
  DParaFormat copy;
  BrmResult rc = copy.Copy(*format);
  unsigned written = 0;
  if (rc == NO_ERROR)
    rc = ComputeGrpprl(&copy, buffer, &written, list_definitions::kParagraphGrpprlCapacity, nullptr, nullptr);
  if (rc == NO_ERROR) *length = written;
  return rc;
}

}  // namespace lettrino
