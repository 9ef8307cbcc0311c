// The reading toolkit every part reader of an Office Open XML workbook uses on top of the package's
// one tokenizer: a small path query, consuming up to end tags, entity decoding, typed attribute
// getters and cell references. The helpers keep no state of their own: all of it is the tokenizer's
// position and the caller's current item.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/util/StackStr.h"
#include "package/xml/DXMLTokenizer.h"
#include "platform/core/RGBValue.h"
#include "platform/core/ResultCodes.h"

struct xls_array;

constexpr uint32_t kXlxMaxColumns = 16384;
constexpr uint32_t kXlxMaxRows = 1048576;

// Finds the next element matching query ("/a/b", "c", "x[@id=%d]", "t/text()"); see XlxXml.cpp.
// 0 with the element in item, generalErrItemNotFound, generalErrUnknownError for a malformed query,
// or a tokenizer error.
BrmResult cel_xlx_query_element(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, uint8_t* exact,
                                const char* query, ...);
// Reads items up to the end tags of path ("v/c": innermost first), skipping elements met on the way.
BrmResult cel_xlx_skip_to_end_tags(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const char* path);

// Entity decoding: the five named entities, numeric character references (characters beyond the
// 16-bit range become surrogate pairs in UCS-2 and four bytes in UTF-8), carriage returns dropped,
// line feeds folded to blanks with fold. Other entities are dropped.
// destination needs room for the source's bytes plus one.
void cel_xlx_unescape_utf8(const char* source, char* destination, bool fold);
BrmResult cel_xlx_unescape_text(const char* source, brm_stack_str_t* out, bool fold, bool utf8);
// The decoded text of the element whose start tag was just read (empty for an empty element).
BrmResult cel_xlx_read_element_text(DXMLTokenizer* tokenizer, brm_stack_str_t* out, bool fold, bool utf8);

// UTF-8 as a new UTF-16 text (std::free), characters beyond 16 bits as surrogate pairs; null without memory.
uint16_t* cel_xlx_dup_utf16(const char* utf8);

// The raw value of an attribute, or null.
const char* cel_xlx_attribute(const DXMLTokenizerItem* item, const char* name);
// The relationship an element names ("r:id"), under whatever prefix the producer bound to the
// relationships namespace: the only prefixed "id" these vocabularies have. Null without one.
const char* cel_xlx_relationship_id(const DXMLTokenizerItem* item);
BrmResult cel_xlx_get_text_attribute(const DXMLTokenizerItem* item, const char* name, brm_stack_str_t* out,
                                     bool utf8);
// Decimal; a value that is no number, or beyond 32 bits, gives generalErrUnknownError.
BrmResult cel_xlx_get_uint_attribute(const DXMLTokenizerItem* item, const char* name, uint32_t* out);
// Locale-free; a value that is no number gives generalErrUnknownError.
BrmResult cel_xlx_get_double_attribute(const DXMLTokenizerItem* item, const char* name, double* out);
// The schema's booleans: "1"/"true" and "0"/"false"; a missing attribute gives fallback.
bool cel_xlx_get_bool_attribute(const DXMLTokenizerItem* item, const char* name, bool fallback);
// Hexadecimal AARRGGBB; red, green and blue are cleared first, alpha is kept when absent.
void cel_xlx_get_rgb_attribute(const DXMLTokenizerItem* item, const char* name, DRGBValue* out);

// Cell references without '$' markers, limited to XFD1048576.
uint32_t cel_xlx_parse_column(const char* text, uint32_t length, uint32_t* column);
uint32_t cel_xlx_parse_row(const char* text, uint32_t length, uint32_t* row);
// Characters used; fields are written as they parse.
uint32_t cel_xlx_parse_range_ref(const char* text, cell_rect_t* out);
// Attribute "r" as one cell: generalErrItemNotFound when absent, generalErrNotImplemented for a range,
// generalErrUnknownError when it does not parse.
BrmResult cel_xlx_read_cell_ref_attribute(const DXMLTokenizerItem* item, cell_rect_t* out);

bool cel_xlx_is_blank_text(const DXMLTokenizerItem* item);
bool cel_xlx_item_is_element(const DXMLTokenizerItem* item, const char* name);
bool cel_xlx_string_in_list(const char* text, const char* const* list);
bool cel_xlx_item_name_in_list(const DXMLTokenizerItem* item, const char* const* list);
// The first element whose leading word (a name pointer) equals name, or null.
void* cel_xlx_find_named(xls_array* array, const char* name);
