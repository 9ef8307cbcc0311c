// The writing toolkit of the part writers: one growable byte buffer per save, tags written from a
// small directive string, items of an old part written back (attributes replaced or added), whole
// elements copied, text escaped, references formatted and the schema orders that tell a rewriting
// writer where a regenerated element belongs. Numbers never depend on the process locale.
#pragma once

#include <cstdint>

#include "cellarium-engine/util/StackStr.h"
#include "cellarium-engine/util/StringBuilder.h"
#include "cellarium-engine/xlsx/XlxWalk.h"
#include "package/xml/DXMLTokenizer.h"
#include "platform/core/ResultCodes.h"

struct cel_xlx_writer_t;
struct xls_array;

// The builder is pushed into the zip entry once it holds more than this.
constexpr uint32_t kXlxFlushThreshold = 10000;

// What a part written from the model alone begins with.
extern const char kXlxDeclaration[];

// Attribute descriptors of cel_xlx_write_tag, one per directive; the first word is the name.
struct cel_xlx_attr_int {  // %d, %D (written unless value equals fallback)
  const char* name;
  int32_t value;
  int32_t fallback;
};
struct cel_xlx_attr_double {  // %f, %F: "%.5f"
  const char* name;
  double value;
  double fallback;
};
struct cel_xlx_attr_text {  // %s, %S: the value with '"' written as "&quot;", all else as it is
  const char* name;
  const char* value;
  const char* fallback;
};
struct cel_xlx_attr_ref {  // %r: cel_xlx_format_range_ref of the four fields
  const char* name;
  uint32_t first_column;
  uint32_t first_row;
  uint32_t last_column;
  uint32_t last_row;
};

// "<name" + attributes + ">" or "/>". directives is a run of "%X" pairs, X one of d D f F s S r, one
// descriptor pointer following per pair; anything else gives generalErrUnknownError before a byte is
// written.
BrmResult cel_xlx_write_tag(string_builder_t* b, bool empty, const char* name, const char* directives, ...);

// Replacement list of cel_xlx_write_item, ended by a record whose name is null. A value of null
// drops the attribute; a replacement used up has its value cleared.
struct cel_xlx_replacement {
  const char* name;
  const char* value;
};

// Writes a read item back. Values keep the escaping they had in the old part; replacement values
// are written as given (already escaped). Comments and CDATA sections are written as read; a
// document type declaration gives generalErrNotImplemented.
BrmResult cel_xlx_write_item(const DXMLTokenizerItem* item, string_builder_t* b, cel_xlx_replacement* replacements);

// Writes the root start tag of an old part as read, and reads the prefix it gives the spreadsheet
// vocabulary. With relationships, the prefix "r" is declared where the root does not: a save adds
// elements that name relationships (a new sheet, a comments drawing), and writers that declare the
// prefix only where they use it leave it undeclared at the root. Under a prefix, the elements a save
// writes come without one, in the root's default namespace, which is declared to be the
// vocabulary's; a root whose default namespace is another one cannot take them and gives
// generalErrItemNotFound, as a prefix bound to no spreadsheet namespace does.
// Further replacements (at most four, ended by a null name) may be given in also.
BrmResult cel_xlx_write_main_root(const DXMLTokenizerItem* root, bool relationships, cel_xlx_main_prefix* prefix,
                                  string_builder_t* b, const cel_xlx_replacement* also = nullptr);

// Writes the end tag of an old element of the spreadsheet vocabulary, under the old part's prefix.
BrmResult cel_xlx_write_main_end(string_builder_t* b, const cel_xlx_main_prefix& prefix, const char* name);

// Writes the current item and, for a start tag, everything up to its own end tag, flushing into the
// context's open entry above the threshold.
BrmResult cel_xlx_copy_element(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, cel_xlx_writer_t* writer,
                               string_builder_t* b, cel_xlx_replacement* replacements);

// Pushes the builder's bytes into the open zip entry and empties it; on a zip error the bytes stay.
BrmResult cel_xlx_flush_builder(cel_xlx_writer_t* writer, string_builder_t* b);
// A flush only once the builder is above the threshold.
BrmResult cel_xlx_flush_if_full(cel_xlx_writer_t* writer, string_builder_t* b);

// Element content: '<', '>' and '&' escaped.
BrmResult cel_xlx_add_escaped_text(string_builder_t* b, const char* text);
// UTF-16 (surrogate pairs as one four-byte sequence; a lone surrogate becomes U+FFFD) as escaped
// element content.
BrmResult cel_xlx_add_escaped_utf16(string_builder_t* b, const uint16_t* text);
// Attribute values: '"', '&', '\'', '<' and '>' escaped, into out (8-bit).
BrmResult cel_xlx_escape_text(const char* text, brm_stack_str_t* out);
// UTF-16 to UTF-8 into an 8-bit stack string, surrogate pairs joined.
BrmResult cel_xlx_utf16_to_stack(const uint16_t* text, brm_stack_str_t* out);

// References; buffers hold kXlxRefBuffer bytes.
constexpr uint32_t kXlxRefBuffer = 32;
char* cel_xlx_format_range_ref(char* buffer, uint32_t first_column, uint32_t first_row, uint32_t last_column,
                               uint32_t last_row);
char* cel_xlx_format_cell_ref(char* buffer, uint32_t column, uint32_t row);
char* cel_xlx_format_row(char* buffer, uint32_t row);
// Doubles locale-free, "%.5f" or "%.15g"; buffer holds kXlxNumberBuffer bytes.
constexpr uint32_t kXlxNumberBuffer = 352;
char* cel_xlx_format_double(char* buffer, const char* format, double value);
// A cell's number: the shortest of "%.15g" to "%.17g" that reads back as the same double, so a
// save never changes a value.
char* cel_xlx_format_number(char* buffer, double value);

// Schema order: see XlxWriteXml.cpp.
bool cel_xlx_match_styles_element(const DXMLTokenizerItem* item, uint32_t position, const char* name, uint8_t* flag);
bool cel_xlx_match_worksheet_element(const DXMLTokenizerItem* item, uint32_t position, const char* name,
                                     uint8_t* flag);
// Position of an element name in the order, or the table's size when it is not listed.
uint32_t cel_xlx_styles_position(const char* name);
uint32_t cel_xlx_worksheet_position(const char* name);
constexpr uint32_t kXlxStylesOrderSize = 6;
constexpr uint32_t kXlxWorksheetOrderSize = 38;

// The decimal value in buffer (12 bytes), or null when it equals the fallback.
const char* cel_xlx_optional_int_text(char* buffer, int32_t value, int32_t fallback);
