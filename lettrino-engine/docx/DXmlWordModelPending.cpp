// The operations of the word-package model not built yet: each answers generalErrNotImplemented
// (or nothing) until it is built in a file of its own named after its feature, when its line here goes.
#include "lettrino-engine/docx/DXmlWordModel.h"

namespace lettrino {

// Edits, saving and data checks.
BrmResult DXmlWordModel::InsertHyperlinkInternal(unsigned, unsigned, const VString&, bool) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::RemoveHyperlinkInternal(unsigned, bool, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::AddBookmarkInternal(unsigned, unsigned, const VString*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::RenameBookmarkInternal(unsigned, const VString*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::DeleteBookmarkInternal(unsigned) { return generalErrNotImplemented; }

}  // namespace lettrino
