// Part kinds and the workbook-level part names of "[Content_Types].xml".
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx/XlxPackage.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

// Translates between part kinds, content types and relationship types, and finds the names of
// parts that a package holds once. A kind is an index into both tables, so their rows must stay in
// the order of the kind constants. Names come from "[Content_Types].xml", which is read on the
// first request and kept in the package's part_names, one slot per kind. Later requests are
// answered from those slots.
struct KindRow {
  // Unused places are null. Every type listed is recognized when reading, but only the first is
  // handed out by cel_xlx_content_type_of_kind, so the order matters.
  const char* content_types[3];
  // Null also makes cel_xlx_content_type_of_kind return null for the kind, although its content
  // type is still recognized.
  const char* relationship;
};

const KindRow kKinds[] = {
    {{"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"}, "styles"},
    {{"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
      "application/vnd.ms-excel.sheet.macroEnabled.main+xml"},
     "officeDocument"},
    {{"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"}, "sharedStrings"},
    {{"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"}, "calcChain"},
    {{"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"}, "worksheet"},
    {{"application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml"}, "chartsheet"},
    {{"application/vnd.openxmlformats-officedocument.spreadsheetml.dialogsheet+xml"}, nullptr},
    {{"application/vnd.openxmlformats-officedocument.theme+xml"}, "theme"},
    {{"application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml"}, "comments"},
    {{"application/vnd.openxmlformats-officedocument.vmlDrawing"}, "vmlDrawing"},
    {{"application/vnd.openxmlformats-officedocument.drawingml.chart+xml"}, "chart"},
    {{"application/vnd.openxmlformats-officedocument.drawing+xml"}, "drawing"},
    {{"application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml"}, nullptr},
};

// Indexed by kind like kKinds, with one more null row at the end so that the index
// kXlxNamedPartKinds can be looked up too.
const char* const kRelationshipTypes[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet",
    nullptr,
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing",
    nullptr,
    nullptr,
};
// These checks compare row counts only. Two rows swapped by mistake would still compile and give
// wrong kinds.
static_assert(sizeof kKinds / sizeof kKinds[0] == kXlxNamedPartKinds, "one row per named kind");
static_assert(sizeof kRelationshipTypes / sizeof kRelationshipTypes[0] == kXlxNamedPartKinds + 1, "one per kind");

// Kinds whose parts are not kept by name, since a package can hold many of them and there is one
// slot per kind. XLX_PART_OTHER is among them, which keeps unrecognized types away from the
// part_names index.
bool PerSheetKind(uint32_t kind) {
  switch (kind) {
    case XLX_PART_WORKSHEET:
    case XLX_PART_CHARTSHEET:
    case XLX_PART_DIALOGSHEET:
    case XLX_PART_COMMENTS:
    case XLX_PART_CHART:
    case XLX_PART_DRAWING:
    case XLX_PART_OTHER:
      return true;
    default:
      return false;
  }
}

// The copy is made before the old name is freed, so running out of memory leaves the earlier name
// in place. When a kind turns up twice, the later name wins.
BrmResult SetName(cel_zfile_ident_t* ident, uint32_t kind, const char* name) {
  char* copy = dup(name);
  if (copy == nullptr) return generalErrMemoryError;
  std::free(ident->part_names[kind]);
  ident->part_names[kind] = copy;
  return NO_ERROR;
}

BrmResult TakeOverride(cel_zfile_ident_t* ident, const DXMLTokenizerItem* item) {
  const char* type = cel_xlx_attribute(item, "ContentType");
  const char* part = cel_xlx_attribute(item, "PartName");
  // Incomplete elements are ignored rather than failing the read. The test for an empty name also
  // guarantees a first character for the next step to skip.
  if (type == nullptr || part == nullptr || part[0] == 0) return NO_ERROR;
  const uint32_t kind = cel_xlx_part_kind_from_content_type(type);
  if (PerSheetKind(kind)) return NO_ERROR;
  brm_stack_str_t name;
  // Drops the leading slash, so "/xl/styles.xml" is stored as "xl/styles.xml", the form without a
  // slash that the save plan uses too.
  BrmResult rc = cel_xlx_unescape_text(part + 1, &name, false, true);
  if (rc == NO_ERROR) rc = SetName(ident, kind, brm_stack_utf8(&name));
  brm_stack_free(&name);
  return rc;
}

// A Default element gives a type for a file extension and names no part, so the usual path is
// assumed for the workbook and the styles. Other kinds get no name from it.
BrmResult TakeDefault(cel_zfile_ident_t* ident, const DXMLTokenizerItem* item) {
  const char* type = cel_xlx_attribute(item, "ContentType");
  if (type == nullptr) return NO_ERROR;
  const uint32_t kind = cel_xlx_part_kind_from_content_type(type);
  if (kind == XLX_PART_WORKBOOK) return SetName(ident, kind, "xl/workbook.xml");
  if (kind == XLX_PART_STYLES) return SetName(ident, kind, "xl/styles.xml");
  return NO_ERROR;
}

// Walks the elements under Types until its end tag or the end of the input. A tokenizer error or a
// failed element ends the read at once.
BrmResult ReadContentTypes(cel_zfile_ident_t* ident) {
  cel_xlx_part_context context{};
  BrmResult rc = cel_xlx_reset_on_part(ident, &context, "[Content_Types].xml");
  if (rc != NO_ERROR) return rc;
  DXMLTokenizerItem item{};
  item.depth = -1;
  cel_xlx_query_element(ident->tokenizer, &item, nullptr, "/Types");
  for (;;) {
    const unsigned r = ident->tokenizer->ParseItem(&item);
    if (r == xmlTokenizerEndOfInput) break;
    if (r != xmlTokenizerOK) return r;
    if (item.type == xmlItemEndTag && std::strcmp(item.text, "Types") == 0) break;
    if (item.type != xmlItemEmptyElementTag) continue;
    if (std::strcmp(item.text, "Override") == 0) {
      rc = TakeOverride(ident, &item);
    } else if (std::strcmp(item.text, "Default") == 0) {
      rc = TakeDefault(ident, &item);
    }
    if (rc != NO_ERROR) return rc;
  }
  // Set only after a complete read, so a failed one is tried again at the next request; names
  // already stored are then simply replaced.
  ident->content_types_read = 1;
  return NO_ERROR;
}

}  // namespace

// Compares whole strings with case, so a type with anything added to it counts as XLX_PART_OTHER.
// Both workbook types, plain and macro-enabled, give the same kind.
uint32_t cel_xlx_part_kind_from_content_type(const char* content_type) {
  if (content_type == nullptr) return XLX_PART_OTHER;
  for (uint32_t kind = 0; kind < kXlxNamedPartKinds; ++kind) {
    for (const char* type : kKinds[kind].content_types) {
      if (type != nullptr && std::strcmp(type, content_type) == 0) return kind;
    }
  }
  return XLX_PART_OTHER;
}

const char* cel_xlx_content_type_of_kind(uint32_t kind) {
  if (kind >= kXlxNamedPartKinds || kKinds[kind].relationship == nullptr) return nullptr;
  return kKinds[kind].content_types[0];
}

const char* cel_xlx_relationship_type_of_kind(uint32_t kind) {
  // The limit itself is allowed here, unlike in the content type lookup, because the table has
  // that extra null row.
  return kind <= kXlxNamedPartKinds ? kRelationshipTypes[kind] : nullptr;
}

// The result is cleared first, so callers see null on every later error. The name returned still
// belongs to the package and must not be freed by the caller.
BrmResult cel_xlx_get_part_name(cel_zfile_ident_t* ident, uint32_t kind, const char** name) {
  if (ident == nullptr || name == nullptr) return generalErrNULLPointer;
  *name = nullptr;
  if (!ident->content_types_read) {
    const BrmResult rc = ReadContentTypes(ident);
    if (rc != NO_ERROR) return rc;
  }
  // The range is tested before the slot is read. A kind that the package does not name gives
  // generalErrItemNotFound, without reading the content types again.
  if (kind >= kXlxNamedPartKinds || ident->part_names[kind] == nullptr) return generalErrItemNotFound;
  *name = ident->part_names[kind];
  return NO_ERROR;
}
