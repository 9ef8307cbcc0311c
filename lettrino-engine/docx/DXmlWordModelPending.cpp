// The operations of the word-package model not built yet: each answers generalErrNotImplemented
// (or nothing) until it is built in a file of its own named after its feature, when its line here goes.
#include "lettrino-engine/docx/DXmlWordModel.h"

namespace lettrino {

// Suspending and resuming.
BrmResult DXmlWordModel::AreRequiredTempFilesPresent(IPlatformExtender*, bool*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::PurgeTempFiles(bool) { return generalErrNotImplemented; }

// Load.
BrmResult DXmlWordModel::InitModelSpecificData() { return generalErrNotImplemented; }
BrmResult DXmlWordModel::CreateFib(IFib**) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::InitMessagingObjects() { return generalErrNotImplemented; }
BrmResult DXmlWordModel::LoadFileObjects(unsigned, bool) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::ConcludeModelSpecificFileOpening(unsigned, bool) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::CreateNewPartFile(const char*, const char*, WorkingPart) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::LoadDocAndRelParts(XmlDataLoadParams*, const std::string&, IBrmShiftStream*, IBrmShiftStream*, DXmlDomainPart*, unsigned, DXmlRelationshipPart*, unsigned) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::ParseSettingsPart(NoteSettings*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::ParseThemePart(std::string*, std::string*) { return generalErrNotImplemented; }
void DXmlWordModel::ParseDocPropsPart() {}
BrmResult DXmlWordModel::AddLastEntryToRangePlex(DRangePlex*, uint32_t, const void*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::RecoverFromDataError(unsigned*) { return generalErrNotImplemented; }

// The story switch and the reads of the load.
BrmResult DXmlWordModel::SetDataDomain(DomainType) { return generalErrNotImplemented; }
void DXmlWordModel::SetCurrentField(DomainType) {}
DXmlDomainPart* DXmlWordModel::GetDomainPart(DomainType) const { return nullptr; }
void DXmlWordModel::ClearDataCaches() {}
BrmResult DXmlWordModel::ClearCachesAfterUndo() { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetDomainRange(DomainType, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetText(DomainType, unsigned, unsigned, VString*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::PeekText(unsigned, unsigned short*, bool) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetDisplayableRange(DomainType, unsigned, unsigned*, unsigned*, bool*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetCharacterRun(DomainType, unsigned, DRange*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetEditableRange(DomainType, unsigned, unsigned*, unsigned*, bool*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetCharType(DomainType, unsigned, DCharType*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::IsEndOfCell(unsigned, bool*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetSubdocEntryRange(unsigned, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetFibTotalTextCount(unsigned*) const { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetParagraphFormat(unsigned, unsigned*, unsigned*, wdSmallPAP*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetCharacterFormat(unsigned, unsigned*, unsigned*, wdSmallCHP*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetSectionProperties(unsigned, unsigned*, unsigned*, wdSmallSEP*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetCellRange(unsigned, unsigned, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetWordStatePointer(DWordState**) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetDataMessengerPointer(DDataMessenger**) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetFibPointer(IFib**) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetLvcPointer(DLvc**) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetBookmarkManagerPointer(DBkmkMgr**) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetFieldPlex(DomainType, DPointPlex**) { return generalErrNotImplemented; }

// The list manager of packages (lists are not edited in them yet).
BrmResult DXmlWordModel::GetListManager(IListManager**) { return generalErrNotImplemented; }

// Edits, saving and data checks.
BrmResult DXmlWordModel::GetRawCharFormat(unsigned, char*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::SetRawCharFormat(unsigned, const char*, unsigned) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::SetSelectionInternal(unsigned, const DSelection*, bool) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::InsertHyperlinkInternal(unsigned, unsigned, const VString&, bool) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::RemoveHyperlinkInternal(unsigned, bool, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::AddBookmarkInternal(unsigned, unsigned, const VString*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::RenameBookmarkInternal(unsigned, const VString*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::DeleteBookmarkInternal(unsigned) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::ModelSpecificSave(VFile*, unsigned char, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::CleanUpMarkers() { return generalErrNotImplemented; }
BrmResult DXmlWordModel::ClearPropogatedEdits() { return generalErrNotImplemented; }
BrmResult DXmlWordModel::EditText(DSelection*, DSelection*, const VString*, DDataChangeMessage*, unsigned) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::RemoveText(unsigned, unsigned, unsigned, unsigned, int, DDataChangeMessage*, unsigned) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::CheckPreserveAutoNumberFormatRule(const DSelection*, bool*, char**, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::ApplyPreserveAutoNumberFormatRule(unsigned, char*, unsigned) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::SetCharacterFormatSingleSelection(DCharFormat*, const DSelection*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::SetParagraphFormatSingleSelection(DParaFormat*, const DSelection*, bool, bool) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::UpdateRowFormat(wdSmallTAP*, unsigned, unsigned) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::PrepareAutoNumberFormat(unsigned short, bool, unsigned char, bool, DParaFormat*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::CreateListDefinition(IListFormat*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::PrepareForPaste() { return generalErrNotImplemented; }
BrmResult DXmlWordModel::ClearInsertionPointFormatting() { return generalErrNotImplemented; }
BrmResult DXmlWordModel::InsertTable(unsigned, unsigned) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::InsertRows(ltn_insertion_location_type) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::InsertColumns(ltn_insertion_location_type) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::DeleteColumns() { return generalErrNotImplemented; }
BrmResult DXmlWordModel::IsEditTypePossible(ltn_conditional_edit_type, bool*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::VerifyData() { return generalErrNotImplemented; }

}  // namespace lettrino
