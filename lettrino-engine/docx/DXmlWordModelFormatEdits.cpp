// Character and paragraph formats of a .docx document: recorded in the undo log, written into the
// current story part's XML, the story parts' caches emptied after. A character format chosen at an
// insertion point waits there for the text typed next.
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"

namespace lettrino {

// A character style the styles part lacks is added (a failure leaves the format without it).
void DXmlWordModel::AddCharacterStyleOf(const DCharFormat& format) {
  // The styleIndex counts only when the format marks kStyle as changed, so that flag is tested
  // before the styles part is asked about the index.
  if (format.GetAttributeChange(DCharFormat::kStyle) && stylesPart != nullptr &&
      !stylesPart->DoesStyleExists(static_cast<unsigned>(format.styleIndex)))
    stylesPart->AddStyle(static_cast<unsigned>(format.styleIndex));
}

// A range is written to the story XML at once. An insertion point changes no XML: the format is
// only held in insertionFormat, with the position it belongs to.
BrmResult DXmlWordModel::SetCharacterFormatSingleSelection(DCharFormat* format, const DSelection* range) {
  if (format == nullptr) return wdmErrMemoryError;
  if (range == nullptr) return generalErrNULLPointer;
  if (GetDomainManager() == nullptr || GetChangeLog() == nullptr) return generalErrNotInitialized;
  const DSelection ordered = range->Ordered();
  if (ordered.IsInsertionPoint()) {
    // The first format at the point is copied whole and fixes the position; later ones merge into
    // it. Bold and then italic chosen at 40 leave one waiting format with both, still tied to 40.
    if (insertionFormatCp == kNoInsertionFormat) {
      BrmResult rc = insertionFormat.Copy(*format);
      if (rc != NO_ERROR) return rc;
      insertionFormatCp = ordered.start;
    } else {
      insertionFormat.MergeAttributes(*format);
    }
    return NO_ERROR;
  }
  AddCharacterStyleOf(*format);
  DXmlDomainPart* part = GetDomainPart(GetDomainManager()->GetCurrentDomain());
  if (part == nullptr) return generalErrNotInitialized;
  // The undo record is opened before the part is touched, so a record that fails leaves the XML as
  // it was.
  BrmResult rc = OpenFormatRecord(ordered.start, ordered.end);
  if (rc == NO_ERROR) rc = part->SetCharacterFormat(ordered.start, ordered.end, format);
  if (rc == NO_ERROR) ClearDataCaches();
  return rc;
}

// Nothing waits here as a character format does: an insertion point goes to the story part like a
// range, with start equal to end. The unnamed flag is not read.
BrmResult DXmlWordModel::SetParagraphFormatSingleSelection(DParaFormat* format, const DSelection* range, bool,
                                                           bool apply) {
  if (format == nullptr || range == nullptr) return generalErrNULLPointer;
  if (GetDomainManager() == nullptr || GetChangeLog() == nullptr) return generalErrNotInitialized;
  const DSelection ordered = range->Ordered();
  BrmResult rc = NO_ERROR;
  // A style that cannot be added ends the edit before the undo record is opened, whereas a
  // character style's failure is ignored.
  if (format->GetAttributeChange(DParaFormat::kStyleIndex) && stylesPart != nullptr &&
      !stylesPart->DoesStyleExists(static_cast<unsigned>(format->styleIndex)))
    rc = stylesPart->AddStyle(static_cast<unsigned>(format->styleIndex));
  DXmlDomainPart* part = GetDomainPart(GetDomainManager()->GetCurrentDomain());
  if (rc == NO_ERROR && part == nullptr) rc = generalErrNotInitialized;
  if (rc == NO_ERROR) rc = OpenFormatRecord(ordered.start, ordered.end);
  if (rc == NO_ERROR) rc = part->SetParagraphFormat(ordered.start, ordered.end, format, apply);
  // Runs after a failure too, so no later question is answered from caches filled before a write
  // that stopped halfway.
  ClearDataCaches();
  return rc;
}

BrmResult DXmlWordModel::ClearInsertionPointFormatting() {
  insertionFormat.Clear();
  insertionFormatCp = kNoInsertionFormat;
  return NO_ERROR;
}

// Resetting the position is enough: GetInsertionPointFormat tests it first, and the next format
// chosen is copied over the old contents.
BrmResult DXmlWordModel::PrepareForPaste() {
  insertionFormatCp = kNoInsertionFormat;
  return NO_ERROR;
}

// The pointer leads into the model's own insertionFormat, so a later merge or clear changes what
// the caller sees. Any position but the stored one gets null.
const DCharFormat* DXmlWordModel::GetInsertionPointFormat(uint32_t cp) const {
  return insertionFormatCp != kNoInsertionFormat && insertionFormatCp == cp ? &insertionFormat : nullptr;
}

// A selection that moves drops the format waiting at the insertion point.
BrmResult DXmlWordModel::SetSelectionInternal(unsigned count, const DSelection* selections, bool userChange) {
  // Stays false when a manager is missing, and the waiting format is then dropped.
  bool stationary = false;
  if (GetSelectionManager() != nullptr && GetDomainManager() != nullptr)
    IsStationaryInsertionPoint(GetDomainManager()->GetCurrentDomain(), count, selections, &stationary);
  if (!stationary) ClearInsertionPointFormatting();
  return ReplaceSelectionSet(count, selections, userChange);
}

}  // namespace lettrino
