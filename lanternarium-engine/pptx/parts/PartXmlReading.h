// Reading a part's XML from its stream buffer: the tokenizer restarted at the start of the part, its
// results as result codes, and the attribute values of an item.
#pragma once

#include "package/xml/DXMLTokenizer.h"
#include "platform/core/ResultCodes.h"

class DStreamBuffer;

namespace lanternarium {

// Positions the buffer at 0 and restarts the tokenizer there: item offsets are stream offsets.
BrmResult RestartTokenizer(DXMLTokenizer* tokenizer, DStreamBuffer* buffer);
// A tokenizer result as a result code: end of input kept apart as xmlTokenizerEndOfInput's code.
BrmResult TokenizerResult(unsigned code);
// Reads the next item: false at the end of the input (*result 0) or on a failure (*result its code).
bool NextItem(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, BrmResult* result);
// The value of the attribute named exactly name (NUL-terminated in the tokenizer's storage), null when absent.
const char* AttributeValue(const DXMLTokenizerItem& item, const char* name);

}  // namespace lanternarium
