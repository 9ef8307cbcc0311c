// The operations of the word-package model not built yet: each answers generalErrNotImplemented
// (or nothing) until it is built in a file of its own named after its feature, when its line here goes.
#include "lettrino-engine/docx/DXmlWordModel.h"

namespace lettrino {

// Suspending and resuming.
BrmResult DXmlWordModel::AreRequiredTempFilesPresent(IPlatformExtender*, bool*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::PurgeTempFiles(bool) { return generalErrNotImplemented; }

// Load.
BrmResult DXmlWordModel::RecoverFromDataError(unsigned*) { return generalErrNotImplemented; }

// The list manager of packages (lists are not edited in them yet).
BrmResult DXmlWordModel::GetListManager(IListManager**) { return generalErrNotImplemented; }

// Edits, saving and data checks.
BrmResult DXmlWordModel::GetRawCharFormat(unsigned, char*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::SetRawCharFormat(unsigned, const char*, unsigned) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::InsertHyperlinkInternal(unsigned, unsigned, const VString&, bool) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::RemoveHyperlinkInternal(unsigned, bool, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::AddBookmarkInternal(unsigned, unsigned, const VString*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::RenameBookmarkInternal(unsigned, const VString*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::DeleteBookmarkInternal(unsigned) { return generalErrNotImplemented; }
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

}  // namespace lettrino
