// Whether an open zip package is a word-processing document: "_rels/.rels" names the main part through
// the office-document relationship and "[Content_Types].xml" gives that part a word document's
// content type (the plain or the macro-enabled one).
#pragma once

#include <string>

#include "package/zip/Unzip.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

// 0 for a word-processing package, wdmErrFileNotRecognized for another package, else the error met.
// mainPart (may be null) receives the main part's entry name.
BrmResult RecognizeWordXMLAsZipFile(BrmZip::unzFile zip, std::string* mainPart);

}  // namespace lettrino
