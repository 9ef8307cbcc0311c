// The operations of later stages of the binary model: until they are built they answer
// generalErrNotImplemented.
#include "lettrino-engine/doc/DWordModel.h"
namespace lettrino {

BrmResult DWordModel::GetFieldInformation(DomainType, unsigned, DFieldInfo*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetShapeInformation(DomainType, unsigned, DShapeType*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetTextboxRange(DomainType, unsigned, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetTextboxRangeByOffset(DomainType, unsigned, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetTextboxRangeByID(DomainType, int, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DWordModel::DoesTextboxExist(DomainType, int, bool*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetAutoNumberCharacterFormat(DomainType, unsigned, unsigned, unsigned, wdSmallCHP*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetListManager(IListManager**) { return generalErrNotImplemented; }
BrmResult DWordModel::GetFootnoteReferenceText(DomainType, unsigned, VString*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetFootnoteRange(DomainType, unsigned, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetFootnoteReferenceOffset(DomainType, unsigned, unsigned*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetEndnoteReferenceText(DomainType, unsigned, VString*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetEndnoteRange(DomainType, unsigned, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetEndnoteReferenceOffset(DomainType, unsigned, unsigned*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetAnnotationReferenceText(DomainType, unsigned, VString*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetAnnotationRange(DomainType, unsigned, unsigned*, unsigned*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetAnnotationReferenceOffset(DomainType, unsigned, unsigned*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetSymbolInfo(DomainType, unsigned, VString*, unsigned*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetGraphic(DomainType, unsigned, bool, GraphicType*) { return generalErrNotImplemented; }
BrmResult DWordModel::InsertTable(unsigned, unsigned) { return generalErrNotImplemented; }
BrmResult DWordModel::InsertRows(ltn_insertion_location_type) { return generalErrNotImplemented; }
BrmResult DWordModel::InsertColumns(ltn_insertion_location_type) { return generalErrNotImplemented; }
BrmResult DWordModel::DeleteColumns() { return generalErrNotImplemented; }
BrmResult DWordModel::GetSectionProperties(unsigned, unsigned*, unsigned*, wdSmallSEP*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetFullLevelData(unsigned, unsigned, void*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetBasicLevelData(unsigned, unsigned, BasicAutoNumberData*) { return generalErrNotImplemented; }
BrmResult DWordModel::GetRestartAfterLevel(unsigned, const BasicAutoNumberData&, unsigned*) { return generalErrNotImplemented; }
BrmResult DWordModel::InsertHyperlinkInternal(unsigned, unsigned, const VString&, bool) { return generalErrNotImplemented; }
BrmResult DWordModel::RemoveHyperlinkInternal(unsigned, bool, unsigned*) { return generalErrNotImplemented; }
BrmResult DWordModel::AddBookmarkInternal(unsigned, unsigned, const VString*) { return generalErrNotImplemented; }
BrmResult DWordModel::RenameBookmarkInternal(unsigned, const VString*) { return generalErrNotImplemented; }
BrmResult DWordModel::DeleteBookmarkInternal(unsigned) { return generalErrNotImplemented; }
BrmResult DWordModel::CheckPreserveAutoNumberFormatRule(const DSelection*, bool*, char**, unsigned*) { return generalErrNotImplemented; }
BrmResult DWordModel::ApplyPreserveAutoNumberFormatRule(unsigned, char*, unsigned) { return generalErrNotImplemented; }
BrmResult DWordModel::SetCharacterFormatSingleSelection(DCharFormat*, const DSelection*) { return generalErrNotImplemented; }
BrmResult DWordModel::SetParagraphFormatSingleSelection(DParaFormat*, const DSelection*, bool, bool) { return generalErrNotImplemented; }
BrmResult DWordModel::UpdateRowFormat(wdSmallTAP*, unsigned, unsigned) { return generalErrNotImplemented; }
BrmResult DWordModel::PrepareAutoNumberFormat(unsigned short, bool, unsigned char, bool, DParaFormat*) { return generalErrNotImplemented; }
BrmResult DWordModel::CreateListDefinition(IListFormat*, unsigned*) { return generalErrNotImplemented; }
BrmResult DWordModel::ClearInsertionPointFormatting() { return generalErrNotImplemented; }
}  // namespace lettrino
