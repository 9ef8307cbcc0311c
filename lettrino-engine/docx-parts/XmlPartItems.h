// Item-level reading shared by the XML parts of a word-processing package: the tokenizer's answers as
// result codes, element names compared exactly as written (prefix included), attribute values decoded
// and escaped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "package/xml/DXMLTokenizer.h"
#include "platform/core/ResultCodes.h"

class DStreamBuffer;

namespace lettrino {

// Binds the tokenizer to a part's stream buffer from the part's first byte: item offsets are part offsets.
BrmResult StartXmlReading(DXMLTokenizer* tokenizer, DStreamBuffer* buffer);
// The tokenizer's answer as a result code: out of memory 0x073703FD, a malformed attribute 0x07370301,
// a read error as the stream gave it. The end of the data is no error: *end is set instead.
BrmResult NextXmlItem(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, bool* end);
// The same translation for the other tokenizer operations (Initialize, SkipElement).
BrmResult XmlTokenizerResult(unsigned answer);

// The item is a tag of that type whose name is exactly name (FindXmlAttribute, of the property
// readers, finds an attribute by its exact name).
bool IsXmlTag(const DXMLTokenizerItem& item, DXMLTokenizerItemType type, const char* name);

// A new malloc'd, NUL-terminated copy of an attribute value with its entity and character references
// decoded (ResolveEntity) into UTF-8; null without memory.
char* CopyXmlAttributeText(const char* text, uint32_t length);

// Attribute text as written into a part: "&", "<", ">" and the double quote become entity references.
size_t EscapedXmlLength(const char* text);
// Writes the escaped text at out (EscapedXmlLength bytes, no terminator) and returns the byte after it.
char* WriteEscapedXml(char* out, const char* text);

}  // namespace lettrino
