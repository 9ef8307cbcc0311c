/*
 * Turns values and tokenizer items into XML text in a string builder and hands that text to the
 * open zip entry. Old content goes back through cel_xlx_write_item or cel_xlx_copy_element, and
 * new tags through cel_xlx_write_tag, which formats each value by its directive. The position and
 * match functions hold an item against the schema order tables, so that a caller can tell where an
 * element belongs. The first failing result is passed up, and text appended before it stays in the
 * builder. Bytes collect there until a flush, so a part needs a last cel_xlx_flush_builder at its
 * end.
 */
#include "cellarium-engine/xlsx/XlxWriteXml.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/util/CNumericLocale.h"
#include "cellarium-engine/util/TextPrint.h"
#include "cellarium-engine/xlsx/XlxPackageWriter.h"
#include "cellarium-engine/xlsx/XlxXml.h"

// The extern declaration in the header gives this const array external linkage; without that
// include it would be private to this file.
const char kXlxDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

namespace {

// The index of a name is its position. A name that is not listed gets kXlxStylesOrderSize and so
// ranks behind all entries.
const char* const kStylesOrder[kXlxStylesOrderSize] = {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs"};

// The entries stand in schema order, so moving one changes where an element is placed. With fewer
// names than kXlxWorksheetOrderSize the tail would be null pointers, which the strcmp loops below
// cannot take.
const char* const kWorksheetOrder[kXlxWorksheetOrderSize] = {
    "sheetPr",        "dimension",       "sheetViews",    "sheetFormatPr",         "cols",
    "sheetData",      "sheetCalcPr",     "sheetProtection", "protectedRanges",     "scenarios",
    "autoFilter",     "sortState",       "dataConsolidate", "customSheetViews",    "mergeCells",
    "phoneticPr",     "conditionalFormatting", "dataValidations", "hyperlinks",    "printOptions",
    "pageMargins",    "pageSetup",       "headerFooter",  "rowBreaks",             "colBreaks",
    "customProperties", "cellWatches",   "ignoredErrors", "smartTags",             "drawing",
    "legacyDrawing",  "legacyDrawingHF", "picture",       "oleObjects",            "controls",
    "webPublishItems", "tableParts",     "extLst"};

uint32_t Length(const char* text) { return text == nullptr ? 0 : static_cast<uint32_t>(std::strlen(text)); }

// Length with each double quote counted as "&quot;".
uint32_t QuotedLength(const char* text) {
  // Has to agree with AddQuoted, because cel_xlx_write_tag reserves room by this count: a"b counts
  // 1 + 6 + 1 = 8.
  uint32_t n = 0;
  for (const char* p = text; p != nullptr && *p != 0; ++p) n += *p == '"' ? 6 : 1;
  return n;
}

// run marks the first byte not yet written, so the text between two quotes is added in one piece.
// An '&' passes through, because the values come already escaped and would otherwise be escaped
// twice.
BrmResult AddQuoted(string_builder_t* b, const char* text) {
  const char* run = text;
  for (const char* p = text; p != nullptr && *p != 0; ++p) {
    if (*p != '"') continue;
    BrmResult rc = sb_add(b, run, static_cast<uint32_t>(p - run));
    if (rc == NO_ERROR) rc = sb_add(b, "&quot;", 6);
    if (rc != NO_ERROR) return rc;
    run = p + 1;
  }
  return text == nullptr ? NO_ERROR : sb_add(b, run);
}

// The name comes with a length because WriteTagItem passes names that the tokenizer measures by
// nameLength. A null value gives an empty attribute.
BrmResult AddAttribute(string_builder_t* b, const char* name, uint32_t name_length, const char* value) {
  BrmResult rc = sb_add(b, ' ');
  if (rc == NO_ERROR) rc = sb_add(b, name, name_length);
  if (rc == NO_ERROR) rc = sb_add(b, "=\"", 2);
  if (rc == NO_ERROR) rc = AddQuoted(b, value);
  if (rc == NO_ERROR) rc = sb_add(b, '"');
  return rc;
}

// Runs before cel_xlx_write_tag reads its arguments, since the letter alone tells the type of the
// descriptor behind each pointer.
bool ValidDirectives(const char* directives, uint32_t* count) {
  *count = 0;
  for (const char* p = directives; *p != 0; p += 2) {
    // The test for 0 is needed on its own: strchr also finds the null that ends its string, so a
    // lone '%' at the end would pass and the step of two would run beyond the text.
    if (p[0] != '%' || p[1] == 0 || std::strchr("dDfFsSr", p[1]) == nullptr) return false;
    ++*count;
  }
  return true;
}

// One attribute of a directive; skip is set when the value equals the fallback.
BrmResult WriteDirective(string_builder_t* b, char directive, void* descriptor) {
  // value may point into this buffer until AddAttribute has copied it, so it is declared outside
  // the switch. Its size is set by doubles and covers references as well.
  char number[kXlxNumberBuffer];
  // The name is the first member of each descriptor and can be read before the type is known. A
  // new descriptor type must keep that layout.
  const char* name = *static_cast<const char**>(descriptor);
  const char* value = nullptr;
  switch (directive) {
    case 'd':
    case 'D': {
      auto* d = static_cast<cel_xlx_attr_int*>(descriptor);
      if (directive == 'D' && d->value == d->fallback) return NO_ERROR;
      brm_printf_int32(number, d->value);
      value = number;
      break;
    }
    case 'f':
    case 'F': {
      auto* d = static_cast<cel_xlx_attr_double*>(descriptor);
      // Compares the exact double and not the five printed decimals: 1.000001 against a fallback
      // of 1 is still written, as "1.00000".
      if (directive == 'F' && d->value == d->fallback) return NO_ERROR;
      value = cel_xlx_format_double(number, "%.5f", d->value);
      break;
    }
    case 's':
    case 'S': {
      auto* d = static_cast<cel_xlx_attr_text*>(descriptor);
      const char* text = d->value != nullptr ? d->value : "";
      // Null and empty text count as equal on both sides, so a null value with a null or empty
      // fallback writes nothing.
      if (directive == 'S' && std::strcmp(text, d->fallback != nullptr ? d->fallback : "") == 0) return NO_ERROR;
      value = text;
      break;
    }
    default: {
      auto* d = static_cast<cel_xlx_attr_ref*>(descriptor);
      value = cel_xlx_format_range_ref(number, d->first_column, d->first_row, d->last_column, d->last_row);
      break;
    }
  }
  return AddAttribute(b, name, Length(name), value);
}

// Letters of a column; three letters beyond ZZ keep a reference of the package's whole width right.
void AddColumnLetters(char** at, uint32_t column) {
  // The letters count from 1 to 26, hence the minus one in each round. Column 27 gives c = 28: 27
  // % 26 = 1 is 'B', then c = 27 / 26 = 1 gives 'A', and reading backwards yields "AB".
  char letters[4];
  int n = 0;
  uint32_t c = column + 1;
  while (c > 0 && n < 3) {
    letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    c = (c - 1) / 26;
  }
  while (n > 0) *(*at)++ = letters[--n];
}

// Rows count from zero in the model and from one in the text. The sum is done in 64 bits so that
// the largest uint32_t does not wrap to 0. The result points behind the digits, where the caller
// goes on writing.
char* AddRow(char* at, uint32_t row) { return at + brm_printf_int64(at, int64_t{row} + 1); }

bool IsTag(const DXMLTokenizerItem* item) {
  return item->type == xmlItemStartTag || item->type == xmlItemEmptyElementTag;
}

BrmResult WriteMarkup(const DXMLTokenizerItem* item, string_builder_t* b) {
  const char* text = item->text != nullptr ? item->text : "";
  // A comment's text still has its dashes, so only "<!" and '>' are put around it.
  if (std::strncmp(text, "--", 2) == 0) {
    BrmResult rc = sb_add(b, "<!", 2);
    if (rc == NO_ERROR) rc = sb_add(b, text);
    return rc == NO_ERROR ? sb_add(b, '>') : rc;
  }
  // The text runs straight from "[CDATA" into the content, so the brackets are added back:
  // "[CDATAab" becomes "<![CDATA[ab]]>".
  if (std::strncmp(text, "[CDATA", 6) == 0) {
    BrmResult rc = sb_add(b, "<![CDATA[", 9);
    if (rc == NO_ERROR) rc = sb_add(b, text + 6);
    return rc == NO_ERROR ? sb_add(b, "]]>", 3) : rc;
  }
  return generalErrNotImplemented;
}

BrmResult WriteTagItem(const DXMLTokenizerItem* item, string_builder_t* b, cel_xlx_replacement* replacements) {
  BrmResult rc = sb_add(b, '<');
  if (rc == NO_ERROR) rc = sb_add(b, item->text, item->length);
  // Old attributes keep their order, and a replaced one is written at its old place.
  for (uint32_t k = 0; rc == NO_ERROR && k < item->attributeCount; ++k) {
    const DXMLTokenizerAttribute& a = item->attributes[k];
    bool replaced = false;
    const char* value = nullptr;
    for (cel_xlx_replacement* r = replacements; r != nullptr && r->name != nullptr; ++r) {
      if (std::strlen(r->name) != a.nameLength || std::strncmp(r->name, a.name, a.nameLength) != 0) continue;
      replaced = true;
      value = r->value;
      // Clearing the value marks the replacement as used, so the loop further down does not write
      // it a second time. This changes the caller's list, which must be filled again before it
      // serves another tag.
      r->value = nullptr;
      break;
    }
    if (replaced) {
      if (value != nullptr) rc = AddAttribute(b, a.name, a.nameLength, value);
      continue;
    }
    rc = sb_add(b, ' ');
    if (rc == NO_ERROR) rc = sb_add(b, a.name, a.nameLength);
    if (rc == NO_ERROR) rc = sb_add(b, "=\"", 2);
    // The value keeps its escaping; a double quote can only stand in it when it was single-quoted.
    for (uint32_t n = 0; rc == NO_ERROR && n < a.valueLength; ++n) {
      rc = a.value[n] == '"' ? sb_add(b, "&quot;", 6) : sb_add(b, a.value[n]);
    }
    if (rc == NO_ERROR) rc = sb_add(b, '"');
  }
  // What still has a value matched no attribute of the tag and is added as a new one. Null values
  // are passed over, so dropping an attribute the tag does not have changes nothing.
  for (cel_xlx_replacement* r = replacements; rc == NO_ERROR && r != nullptr && r->name != nullptr; ++r) {
    if (r->value == nullptr) continue;
    rc = AddAttribute(b, r->name, Length(r->name), r->value);
    r->value = nullptr;
  }
  if (rc != NO_ERROR) return rc;
  return item->type == xmlItemEmptyElementTag ? sb_add(b, "/>", 2) : sb_add(b, '>');
}

}  // namespace

BrmResult cel_xlx_write_tag(string_builder_t* b, bool empty, const char* name, const char* directives, ...) {
  if (b == nullptr || name == nullptr || directives == nullptr) return generalErrNULLPointer;
  uint32_t count = 0;
  if (!ValidDirectives(directives, &count)) return generalErrUnknownError;
  // Sizing every attribute first keeps the builder's growth to one step per tag.
  std::va_list args;
  va_start(args, directives);
  // Three bytes for '<' and "/>", then four per attribute for the blank, the '=' and two quotes.
  // Numbers and references count with their full buffer size, which makes the sum an upper bound.
  uint64_t room = Length(name) + 3;
  for (const char* p = directives; *p != 0; p += 2) {
    void* d = va_arg(args, void*);
    room += Length(*static_cast<const char**>(d)) + 4;
    if (p[1] == 's' || p[1] == 'S') {
      room += QuotedLength(static_cast<cel_xlx_attr_text*>(d)->value);
    } else {
      room += p[1] == 'f' || p[1] == 'F' ? kXlxNumberBuffer : kXlxRefBuffer;
    }
  }
  va_end(args);
  // The sum is kept in 64 bits so that this test sees the real size before it is narrowed for
  // sb_reserve_min.
  if (room > UINT32_MAX / 2) return generalErrMemoryError;
  BrmResult rc = sb_reserve_min(b, static_cast<uint32_t>(room));
  if (rc == NO_ERROR) rc = sb_add(b, '<');
  if (rc == NO_ERROR) rc = sb_add(b, name);
  // The sizing pass has used up the argument list, so it is started again to visit the same
  // descriptors.
  va_start(args, directives);
  for (const char* p = directives; rc == NO_ERROR && *p != 0; p += 2) rc = WriteDirective(b, p[1], va_arg(args, void*));
  va_end(args);
  if (rc != NO_ERROR) return rc;
  return empty ? sb_add(b, "/>", 2) : sb_add(b, '>');
}

BrmResult cel_xlx_write_item(const DXMLTokenizerItem* item, string_builder_t* b, cel_xlx_replacement* replacements) {
  if (item == nullptr || b == nullptr) return generalErrNULLPointer;
  switch (item->type) {
    case xmlItemDeclaration: {
      BrmResult rc = sb_add(b, "<?", 2);
      if (rc == NO_ERROR) rc = sb_add(b, item->text, item->length);
      return rc == NO_ERROR ? sb_add(b, "?>", 2) : rc;
    }
    case xmlItemMarkupDeclaration:
      return WriteMarkup(item, b);
    case xmlItemStartTag:
    case xmlItemEmptyElementTag:
      return WriteTagItem(item, b, replacements);
    case xmlItemCharacterData:
      // The text is still escaped as it was read. Sending it through cel_xlx_add_escaped_text
      // would turn "&lt;" into "&amp;lt;".
      return sb_add(b, item->text, item->length);
    case xmlItemEndTag: {
      BrmResult rc = sb_add(b, "</", 2);
      if (rc == NO_ERROR) rc = sb_add(b, item->text, item->length);
      return rc == NO_ERROR ? sb_add(b, '>') : rc;
    }
    default:
      return NO_ERROR;
  }
}

BrmResult cel_xlx_write_main_root(const DXMLTokenizerItem* root, bool relationships, cel_xlx_main_prefix* prefix,
                                  string_builder_t* b, const cel_xlx_replacement* also) {
  if (root == nullptr || prefix == nullptr || b == nullptr) return generalErrNULLPointer;
  if (!cel_xlx_read_main_prefix(*root, prefix)) return generalErrItemNotFound;
  constexpr size_t kAlso = 4;
  // Room for four entries of also, the two namespace declarations and a zeroed record that ends
  // the list. A further declaration below needs a larger array.
  cel_xlx_replacement declarations[3 + kAlso] = {};
  size_t count = 0;
  // Copied because cel_xlx_write_item clears the values it uses, while the caller's list is const.
  for (size_t k = 0; also != nullptr && k < kAlso && also[k].name != nullptr; ++k) declarations[count++] = also[k];
  if (prefix->text[0] != 0) {
    // Six more characters for "xmlns:" let the longest prefix fit together with its null.
    char declaration[sizeof prefix->text + 6] = "xmlns:";
    std::strcat(declaration, prefix->text);
    const char* main = cel_xlx_attribute(root, declaration);
    const char* default_namespace = cel_xlx_attribute(root, "xmlns");
    if (default_namespace != nullptr && std::strcmp(default_namespace, main) != 0) return generalErrItemNotFound;
    declarations[count++] = {"xmlns", main};
  }
  // A relationships prefix the root declares stays as it is.
  if (relationships && cel_xlx_attribute(root, "xmlns:r") == nullptr) {
    declarations[count++] = {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"};
  }
  return cel_xlx_write_item(root, b, count > 0 ? declarations : nullptr);
}

BrmResult cel_xlx_write_main_end(string_builder_t* b, const cel_xlx_main_prefix& prefix, const char* name) {
  if (b == nullptr || name == nullptr) return generalErrNULLPointer;
  BrmResult rc = sb_add(b, "</");
  // The prefix "x" and the name "row" give "</x:row>", and an empty prefix gives "</row>".
  if (rc == NO_ERROR && prefix.text[0] != 0) rc = sb_add(b, prefix.text);
  if (rc == NO_ERROR && prefix.text[0] != 0) rc = sb_add(b, ":");
  if (rc == NO_ERROR) rc = sb_add(b, name);
  return rc == NO_ERROR ? sb_add(b, ">") : rc;
}

BrmResult cel_xlx_copy_element(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, cel_xlx_writer_t* writer,
                               string_builder_t* b, cel_xlx_replacement* replacements) {
  if (tokenizer == nullptr || item == nullptr || b == nullptr) return generalErrNULLPointer;
  // The replacements apply to this first item only; everything inside the element is written
  // without them.
  BrmResult rc = cel_xlx_write_item(item, b, replacements);
  // Flushing after each item keeps the builder small while a large element is copied. With a null
  // writer nothing is flushed and the whole copy stays in the builder.
  if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(writer, b);
  if (rc != NO_ERROR || item->type != xmlItemStartTag) return rc;
  // The tokenizer's depth tells the matching end tag apart from nested ones of the same name.
  const int32_t depth = item->depth;
  for (;;) {
    const unsigned parsed = tokenizer->ParseItem(item);
    if (parsed != 0) return parsed == xmlTokenizerEndOfInput ? generalErrItemNotFound : parsed;
    rc = cel_xlx_write_item(item, b, nullptr);
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(writer, b);
    if (rc != NO_ERROR) return rc;
    // On success item holds the end tag, already written, so the caller goes on by parsing the
    // next item.
    if (item->type == xmlItemEndTag && item->depth <= depth) return NO_ERROR;
  }
}

BrmResult cel_xlx_flush_builder(cel_xlx_writer_t* writer, string_builder_t* b) {
  if (writer == nullptr || b == nullptr) return generalErrNULLPointer;
  if (b->length == 0) return NO_ERROR;
  const int z = BrmZip::zipWriteInFileInZip(writer->zip, b->data, b->length);
  // The statistics below count bytes only once the zip entry has taken them, as copied or as
  // written depending on the writer's mode.
  if (z != BrmZip::kZipOk) return cel_xlx_map_error(z);
  (writer->copying ? writer->stats.copied : writer->stats.written) += b->length;
  b->length = 0;
  return NO_ERROR;
}

BrmResult cel_xlx_flush_if_full(cel_xlx_writer_t* writer, string_builder_t* b) {
  if (b == nullptr) return generalErrNULLPointer;
  if (b->length <= kXlxFlushThreshold || writer == nullptr) return NO_ERROR;
  return cel_xlx_flush_builder(writer, b);
}

BrmResult cel_xlx_add_escaped_text(string_builder_t* b, const char* text) {
  if (b == nullptr) return generalErrNULLPointer;
  const char* run = text;
  for (const char* p = text; p != nullptr && *p != 0; ++p) {
    // Quotes need no escaping in element content; attribute values go through cel_xlx_escape_text
    // instead.
    const char* entity = *p == '<' ? "&lt;" : *p == '>' ? "&gt;" : *p == '&' ? "&amp;" : nullptr;
    if (entity == nullptr) continue;
    BrmResult rc = sb_add(b, run, static_cast<uint32_t>(p - run));
    if (rc == NO_ERROR) rc = sb_add(b, entity);
    if (rc != NO_ERROR) return rc;
    run = p + 1;
  }
  return text == nullptr ? NO_ERROR : sb_add(b, run);
}

BrmResult cel_xlx_utf16_to_stack(const uint16_t* text, brm_stack_str_t* out) {
  if (out == nullptr) return generalErrNULLPointer;
  uint32_t units = 0;
  while (text != nullptr && text[units] != 0) ++units;
  // Three bytes per unit is enough: a single unit takes at most three, and a surrogate pair takes
  // four for its two units.
  BrmResult rc = brm_stack_create(out, units * 3, 1);
  if (rc != NO_ERROR) return rc;
  auto* at = reinterpret_cast<unsigned char*>(brm_stack_utf8(out));
  for (uint32_t k = 0; k < units; ++k) {
    uint32_t code = text[k];
    // A high surrogate is joined only with a low one right behind it. D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, and ++k steps over the second unit.
    if (code >= 0xD800 && code <= 0xDBFF && k + 1 < units && text[k + 1] >= 0xDC00 && text[k + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++k] - 0xDC00u);
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      *at++ = static_cast<unsigned char>(code);
    } else if (code < 0x800) {
      *at++ = static_cast<unsigned char>(0xC0 | code >> 6);
      *at++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      *at++ = static_cast<unsigned char>(0xE0 | code >> 12);
      *at++ = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
      *at++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
    } else {
      *at++ = static_cast<unsigned char>(0xF0 | code >> 18);
      *at++ = static_cast<unsigned char>(0x80 | (code >> 12 & 0x3F));
      *at++ = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
      *at++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
    }
  }
  *at = 0;
  return NO_ERROR;
}

BrmResult cel_xlx_add_escaped_utf16(string_builder_t* b, const uint16_t* text) {
  brm_stack_str_t utf8;
  // Done before the conversion so that the free below also works when no string was created.
  brm_stack_init(&utf8);
  BrmResult rc = cel_xlx_utf16_to_stack(text, &utf8);
  if (rc == NO_ERROR) rc = cel_xlx_add_escaped_text(b, brm_stack_utf8(&utf8));
  brm_stack_free(&utf8);
  return rc;
}

BrmResult cel_xlx_escape_text(const char* text, brm_stack_str_t* out) {
  if (out == nullptr) return generalErrNULLPointer;
  // The first pass measures and the second writes, so the sizes here must match the entities
  // below. The text <"a"> takes 4 + 6 + 1 + 6 + 4 = 21 bytes.
  uint32_t length = 0;
  for (const char* p = text; p != nullptr && *p != 0; ++p) {
    length += *p == '"' || *p == '\'' ? 6 : *p == '&' ? 5 : *p == '<' || *p == '>' ? 4 : 1;
  }
  BrmResult rc = brm_stack_create(out, length, 1);
  if (rc != NO_ERROR) return rc;
  char* at = brm_stack_utf8(out);
  for (const char* p = text; p != nullptr && *p != 0; ++p) {
    const char* entity = *p == '"'    ? "&quot;"
                         : *p == '&'  ? "&amp;"
                         : *p == '\'' ? "&apos;"
                         : *p == '<'  ? "&lt;"
                         : *p == '>'  ? "&gt;"
                                      : nullptr;
    if (entity == nullptr) {
      *at++ = *p;
      continue;
    }
    const size_t n = std::strlen(entity);
    std::memcpy(at, entity, n);
    at += n;
  }
  *at = 0;
  return NO_ERROR;
}

// Both numbers count from zero: column 27 and row 4 give "AB5".
char* cel_xlx_format_cell_ref(char* buffer, uint32_t column, uint32_t row) {
  char* at = buffer;
  AddColumnLetters(&at, column);
  AddRow(at, row);
  return buffer;
}

char* cel_xlx_format_row(char* buffer, uint32_t row) {
  AddRow(buffer, row);
  return buffer;
}

char* cel_xlx_format_range_ref(char* buffer, uint32_t c1, uint32_t r1, uint32_t c2, uint32_t r2) {
  constexpr uint32_t kLastColumn = 0x3FFF;
  constexpr uint32_t kLastRow = 0xFFFFF;
  char* at = buffer;
  // A range over the full width names rows only: rows 2 to 4 give "3:5". This test comes first, so
  // the whole sheet becomes "1:1048576".
  if ((c1 == 0 && c2 == kLastColumn) || (c1 == kLastColumn && c2 == 0)) {
    at = AddRow(at, r1);
    *at++ = ':';
    AddRow(at, r2);
    return buffer;
  }
  // A range over the full height names columns only: columns 1 to 3 give "B:D". No row number
  // follows in this form, so the string is ended by hand.
  if ((r1 == 0 && r2 == kLastRow) || (r1 == kLastRow && r2 == 0)) {
    AddColumnLetters(&at, c1);
    *at++ = ':';
    AddColumnLetters(&at, c2);
    *at = 0;
    return buffer;
  }
  AddColumnLetters(&at, c1);
  at = AddRow(at, r1);
  // A single cell is written once, as "B3" and not "B3:B3". Otherwise the corners keep the order
  // they were given in.
  if (c1 != c2 || r1 != r2) {
    *at++ = ':';
    AddColumnLetters(&at, c2);
    AddRow(at, r2);
  }
  return buffer;
}

char* cel_xlx_format_double(char* buffer, const char* format, double value) {
  // Without this scope a process locale with a decimal comma would put "1,50000" into the XML.
  CNumericScope c_numbers;
  std::snprintf(buffer, kXlxNumberBuffer, format, value);
  return buffer;
}

char* cel_xlx_format_number(char* buffer, double value) {
  CNumericScope c_numbers;
  for (int precision = 15; precision <= 17; ++precision) {
    std::snprintf(buffer, kXlxNumberBuffer, "%.*g", precision, value);
    // 0.1 passes with 15 digits, while 0.1 + 0.2 needs 17 and gives "0.30000000000000004".
    // Seventeen digits tell all finite doubles apart. NaN is unequal even to itself, so it keeps
    // the text of the last round.
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

uint32_t cel_xlx_styles_position(const char* name) {
  for (uint32_t k = 0; k < kXlxStylesOrderSize; ++k) {
    if (std::strcmp(kStylesOrder[k], name) == 0) return k;
  }
  return kXlxStylesOrderSize;
}

uint32_t cel_xlx_worksheet_position(const char* name) {
  for (uint32_t k = 0; k < kXlxWorksheetOrderSize; ++k) {
    if (std::strcmp(kWorksheetOrder[k], name) == 0) return k;
  }
  return kXlxWorksheetOrderSize;
}

bool cel_xlx_match_styles_element(const DXMLTokenizerItem* item, uint32_t position, const char* name, uint8_t* flag) {
  // The item is the element itself, so the flag is 1 whatever position says.
  if (IsTag(item) && std::strcmp(item->text, name) == 0) {
    *flag = 1;
    return true;
  }
  // The item is something else, but position stands at this element's slot. With "fonts" at
  // position 1 and the item "fills", the result is true with flag 0.
  if (position < kXlxStylesOrderSize && std::strcmp(kStylesOrder[position], name) == 0) {
    *flag = 0;
    return true;
  }
  return false;
}

bool cel_xlx_match_worksheet_element(const DXMLTokenizerItem* item, uint32_t position, const char* name,
                                     uint8_t* flag) {
  // Unlike in the styles version, position must agree first: an item of this name at another
  // position is no match. The flag then tells whether the item is the element.
  if (position >= kXlxWorksheetOrderSize || std::strcmp(kWorksheetOrder[position], name) != 0) {
    *flag = 0;
    return false;
  }
  *flag = IsTag(item) && std::strcmp(item->text, name) == 0 ? 1 : 0;
  return true;
}

const char* cel_xlx_optional_int_text(char* buffer, int32_t value, int32_t fallback) {
  // A null result can serve as the value of a cel_xlx_replacement, where it leaves the attribute
  // out. The buffer is not touched in that case.
  if (value == fallback) return nullptr;
  brm_printf_int32(buffer, value);
  return buffer;
}
