// Walking the children of an element: the loop every part reader repeats, with the element's
// subtree skipped wherever the reader does not look inside.
#pragma once

#include <cstring>

#include "cellarium-engine/util/StringBuilder.h"
#include "cellarium-engine/xlsx-model/WbCache.h"
#include "package/xml/DXMLTokenizer.h"
#include "package/xml/XMLNames.h"
#include "platform/core/ResultCodes.h"

struct cel_xlx_walker {
  DXMLTokenizer* tokenizer;
  DXMLTokenizerItem item;
  cel_wb_cache_data_t* data;
};

inline bool cel_xlx_is(const DXMLTokenizerItem& item, const char* name) { return std::strcmp(item.text, name) == 0; }

inline bool cel_xlx_is_tag(const DXMLTokenizerItem& item) {
  return item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag;
}

// The tokenizer's next item; the end of the input answers generalErrItemNotFound.
inline BrmResult cel_xlx_next_item(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item) {
  const unsigned result = tokenizer->ParseItem(item);
  return result == xmlTokenizerEndOfInput ? generalErrItemNotFound : result;
}

inline BrmResult cel_xlx_next(cel_xlx_walker* w) { return cel_xlx_next_item(w->tokenizer, &w->item); }

inline BrmResult cel_xlx_skip(cel_xlx_walker* w) {
  const unsigned result = w->tokenizer->SkipElement(nullptr, nullptr);
  return result == xmlTokenizerEndOfInput ? generalErrItemNotFound : result;
}

// Calls child(w, &consumed) for each child tag of the element whose start tag w holds, up to its end
// tag. A child start tag the handler did not consume is skipped with its content. Text and other
// items go to text(w) when given.
template <typename Child>
BrmResult cel_xlx_for_each_child(cel_xlx_walker* w, Child child) {
  if (w->item.type == xmlItemEmptyElementTag) return NO_ERROR;
  const int32_t depth = w->item.depth;
  for (;;) {
    BrmResult rc = cel_xlx_next(w);
    if (rc != NO_ERROR) return rc;
    if (w->item.type == xmlItemEndTag && w->item.depth <= depth) return NO_ERROR;
    if (!cel_xlx_is_tag(w->item)) continue;
    const bool start = w->item.type == xmlItemStartTag;
    bool consumed = false;
    rc = child(w, &consumed);
    if (rc == NO_ERROR && start && !consumed) rc = cel_xlx_skip(w);
    if (rc != NO_ERROR) return rc;
  }
}

// The prefix a part's root gives the spreadsheet vocabulary: empty when that is the root's default
// namespace, "x" for <x:worksheet xmlns:x="...">. Some producers write every element so; matching
// "x:" + name follows the namespace whatever prefix the producer chose.
struct cel_xlx_main_prefix {
  char text[16];
};

// Reads the prefix of the root element w holds: false when the root has a prefix bound to no
// spreadsheet namespace on the root itself, or one too long to keep.
bool cel_xlx_read_main_prefix(const DXMLTokenizerItem& root, cel_xlx_main_prefix* out);
// Whether item is the element name of the spreadsheet vocabulary under prefix.
inline bool cel_xlx_is_main(const DXMLTokenizerItem& item, const cel_xlx_main_prefix& prefix, const char* name) {
  if (prefix.text[0] == 0) return cel_xlx_is(item, name);
  const size_t length = std::strlen(prefix.text);
  return std::strncmp(item.text, prefix.text, length) == 0 && item.text[length] == ':' &&
         std::strcmp(item.text + length + 1, name) == 0;
}

// The name of an element under prefix without the prefix: as read when the vocabulary is the
// default namespace, "" for an element of another prefix when it is not.
inline const char* cel_xlx_main_name(const DXMLTokenizerItem& item, const cel_xlx_main_prefix& prefix) {
  const size_t length = std::strlen(prefix.text);
  if (length == 0) return item.text;
  return std::strncmp(item.text, prefix.text, length) == 0 && item.text[length] == ':' ? item.text + length + 1 : "";
}

// Reads up to the part's root element and checks its name without prefix; generalErrItemNotFound
// for another root or none.
BrmResult cel_xlx_find_root(cel_xlx_walker* w, const char* name);

// Appends the decoded UTF-8 text of the element whose start tag w holds, up to its end tag; child
// elements are skipped and CDATA sections taken as they stand.
BrmResult cel_xlx_append_element_text(cel_xlx_walker* w, string_builder_t* text);
// Appends the decoded UTF-8 text of one item: character data decoded, a CDATA section as it stands,
// nothing for other items.
BrmResult cel_xlx_append_item_text(const DXMLTokenizerItem* item, string_builder_t* text);
