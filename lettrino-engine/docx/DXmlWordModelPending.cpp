// The operations of the word-package model not built yet: each answers generalErrNotImplemented
// (or nothing) until it is built in a file of its own named after its feature, when its line here goes.
#include "lettrino-engine/docx/DXmlWordModel.h"

namespace lettrino {

// Suspending and resuming.
BrmResult DXmlWordModel::AreRequiredTempFilesPresent(IPlatformExtender*, bool*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::PurgeTempFiles(bool) { return generalErrNotImplemented; }

// Load.
BrmResult DXmlWordModel::RecoverFromDataError(unsigned*) { return generalErrNotImplemented; }

// Rows.
BrmResult DXmlWordModel::GetRowFormat(unsigned, unsigned, unsigned*, unsigned*, wdSmallTAP*) { return generalErrNotImplemented; }

// Notes and comments.
DPointPlex* DXmlWordModel::GetRefObject(DomainType) const { return nullptr; }
DRangePlex* DXmlWordModel::GetTxtObject(DomainType) const { return nullptr; }
BrmResult DXmlWordModel::GetFndEndAndReferenceOffset(DomainType, DomainType, unsigned, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetFndEndAndRange(DomainType, DomainType, unsigned, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetFndEndReferenceText(DomainType, DomainType, unsigned, VString*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetFootnoteReferenceText(DomainType, unsigned, VString*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetFootnoteRange(DomainType, unsigned, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetFootnoteReferenceOffset(DomainType, unsigned, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetEndnoteReferenceText(DomainType, unsigned, VString*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetEndnoteRange(DomainType, unsigned, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetEndnoteReferenceOffset(DomainType, unsigned, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetAnnotationReferenceText(DomainType, unsigned, VString*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetAnnotationRange(DomainType, unsigned, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetAnnotationReferenceOffset(DomainType, unsigned, unsigned*) { return generalErrNotImplemented; }

// Text boxes and shapes.
BrmResult DXmlWordModel::GetShapeInformation(DomainType, unsigned, DShapeType*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetTextboxRange(DomainType, unsigned, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetTextboxRangeByOffset(DomainType, unsigned, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetTextboxIDByOffset(DomainType, unsigned, int*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetTextboxRangeByID(DomainType, int, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::DoesTextboxExist(DomainType, int, bool*) { return generalErrNotImplemented; }

// Fields, symbols, tabs and pictures.
BrmResult DXmlWordModel::GetFieldInformation(DomainType, unsigned, DFieldInfo*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetSymbolInfo(DomainType, unsigned, VString*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetAbsolutelyPositionedTabInfo(DomainType, unsigned, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetGraphic(DomainType, unsigned, bool, GraphicType*) { return generalErrNotImplemented; }

// Lists.
BrmResult DXmlWordModel::GetListManager(IListManager**) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetFullLevelData(unsigned, unsigned, wdLVLF*, uint16_t**, uint16_t*, bool*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetBasicLevelData(unsigned, unsigned, BasicAutoNumberData*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetRestartAfterLevel(unsigned, const BasicAutoNumberData&, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetAutoNumberCharacterFormat(DomainType, unsigned, unsigned, unsigned, wdSmallCHP*) { return generalErrNotImplemented; }

// Styles and fonts.
BrmResult DXmlWordModel::GetNumStyles(unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetStyleInformation(unsigned, VString*, ltn_style_type*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetStyleIndexFromLocaleStyleId(uint32_t, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetStyleIndexFromIstd(unsigned, unsigned*) { return generalErrNotImplemented; }
unsigned DXmlWordModel::GetIstdFromStyleIndex(unsigned) { return 0; }
BrmResult DXmlWordModel::GetFollowStyle(unsigned short, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetNumFonts(unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::GetFont(unsigned, wdSmallFFN*) { return generalErrNotImplemented; }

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
