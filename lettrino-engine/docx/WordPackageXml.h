// Walking the XML members of a word-processing package: the tokenizer over a zip entry or a stream,
// element names without their prefix and attribute look-up.
#pragma once

#include <functional>
#include <string>

#include "package/xml/DXMLTokenizer.h"
#include "package/xml/ZipXMLCallback.h"
#include "package/zip/Unzip.h"
#include "platform/core/ResultCodes.h"

class IBrmStream;

namespace lettrino {

// Reads the tokenizer bound to an open zip entry; its answer is the reading's.
using XmlEntryReader = std::function<BrmResult(DXMLTokenizer* tokenizer)>;

// Locates and opens the entry of that name, binds a tokenizer to it and hands it to read; the entry is
// closed again however the reading ends. A missing entry gives 0x07373201, other zip errors translated.
BrmResult ReadZipEntryXml(BrmZip::unzFile zip, const char* entry, const XmlEntryReader& read);

// Called for every start and empty-element tag; answering false ends the walk with 0.
using XmlTagVisitor = std::function<bool(const DXMLTokenizerItem& item)>;

// Tokenizes the entry of that name. A missing entry gives 0x07373201; the end of the data ends the walk
// with 0; a tokenizer or zip error is returned.
BrmResult WalkZipEntryTags(BrmZip::unzFile zip, const char* entry, const XmlTagVisitor& visit);
// The same over a stream from its start.
BrmResult WalkStreamTags(IBrmStream* stream, const XmlTagVisitor& visit);

// The element name after its prefix.
std::string LocalName(const DXMLTokenizerItem& item);
// The value of the first attribute of that (unprefixed) name; false when there is none.
bool FindAttribute(const DXMLTokenizerItem& item, const char* name, std::string* value);

}  // namespace lettrino
