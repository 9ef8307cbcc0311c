// The operations of the word-package model not built yet: each answers generalErrNotImplemented
// (or nothing) until it is built in a file of its own named after its feature, when its line here goes.
#include "lettrino-engine/docx/DXmlWordModel.h"

namespace lettrino {

// Edits, saving and data checks.
BrmResult DXmlWordModel::GetRawCharFormat(unsigned, char*, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::SetRawCharFormat(unsigned, const char*, unsigned) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::CheckPreserveAutoNumberFormatRule(const DSelection*, bool*, char**, unsigned*) { return generalErrNotImplemented; }
BrmResult DXmlWordModel::ApplyPreserveAutoNumberFormatRule(unsigned, char*, unsigned) { return generalErrNotImplemented; }

}  // namespace lettrino
