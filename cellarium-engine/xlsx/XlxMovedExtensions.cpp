// The extension list of a worksheet holds later conditional formats and validations whose ranges
// are element text (an "sqref" after the rules) rather than attributes, with formulas ("f") relative
// to the first cell of those ranges. Each list of them is held whole (its ranges come after what they
// govern), then written with the ranges and formulas moved as the sheet's own elements move: one
// whose ranges are all deleted goes, and the list's count, where it has one, counts what is left.
#include <cstring>
#include <string>
#include <vector>

#include "cellarium-engine/xlsx/XlxMovedRanges.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

bool IsMovedList(const DXMLTokenizerItem& item) {
  if (item.type != xmlItemStartTag) return false;
  const char* local = xml_local_name(item.text);
  return std::strcmp(local, "conditionalFormattings") == 0 || std::strcmp(local, "dataValidations") == 0;
}

// A held list read again from memory.
struct HeldText {
  const char* data;
  uint32_t length;
  uint32_t at;
};

unsigned ReadHeld(void* context, unsigned maximum, char* buffer, unsigned* count) {
  auto* held = static_cast<HeldText*>(context);
  const uint32_t left = held->length - held->at;
  *count = left < maximum ? left : maximum;
  std::memcpy(buffer, held->data + held->at, *count);
  held->at += *count;
  return 0;
}

// A child of a held list: the ranges it names (its "sqref" text) as read and moved, and whether any
// is left; one naming none is kept as read.
struct ExtensionChild {
  std::string read;
  std::string moved;
  bool kept = true;
};

// The ranges each child of the held list names, in order.
BrmResult ReadChildRanges(const string_builder_t& held, std::vector<ExtensionChild>* children) {
  HeldText source{held.data, static_cast<uint32_t>(held.length), 0};
  DXMLTokenizer tokenizer;
  if (tokenizer.Initialize(ReadHeld, &source) != xmlTokenizerOK) return generalErrMemoryError;
  DXMLTokenizerItem item{};
  BrmResult rc = cel_xlx_next_item(&tokenizer, &item);
  const int32_t depth = item.depth;
  while (rc == NO_ERROR) {
    rc = cel_xlx_next_item(&tokenizer, &item);
    if (rc == generalErrItemNotFound) return NO_ERROR;
    if (rc != NO_ERROR) return rc;
    if (cel_xlx_is_tag(item) && item.depth == depth + 1) children->emplace_back();
    const bool sqref = item.type == xmlItemStartTag && std::strcmp(xml_local_name(item.text), "sqref") == 0;
    if (sqref && !children->empty()) {
      rc = cel_xlx_next_item(&tokenizer, &item);
      if (rc == NO_ERROR && item.type == xmlItemCharacterData) children->back().read = item.text;
    }
  }
  return rc;
}

// Each child's ranges moved once, for both the choice to keep it and its written ranges.
BrmResult MoveChildRanges(const xls_array* moves, std::vector<ExtensionChild>* children) {
  string_builder_t moved{};
  BrmResult rc = NO_ERROR;
  for (ExtensionChild& child : *children) {
    if (child.read.empty()) continue;
    rc = cel_xlx_move_range_list(moves, child.read.c_str(), static_cast<uint32_t>(child.read.size()), &moved);
    if (rc != NO_ERROR) break;
    child.moved.assign(moved.data != nullptr ? moved.data : "", moved.length);
    child.kept = !child.moved.empty();
  }
  sb_free(&moved);
  return rc;
}

// The text of an "sqref" or "f" element of a kept child, moved; as read when the formula stays.
BrmResult WriteMovedText(const DXMLTokenizerItem& item, bool formula, const ExtensionChild& child,
                         const xls_array* moves, xls_sheet_t* sheet, string_builder_t* b) {
  if (!formula) return sb_add(b, child.moved.c_str(), child.moved.size());
  return cel_xlx_write_moved_formula(item, sheet, moves, child.read.c_str(), static_cast<uint32_t>(child.read.size()),
                                     b);
}

// Writes the held list with its children's ranges and formulas moved.
BrmResult WriteHeldList(const string_builder_t& held, const std::vector<ExtensionChild>& children,
                        const xls_array* moves, xls_sheet_t* sheet, string_builder_t* b) {
  uint32_t kept_count = 0;
  for (const ExtensionChild& c : children) kept_count += c.kept ? 1 : 0;
  HeldText source{held.data, static_cast<uint32_t>(held.length), 0};
  DXMLTokenizer tokenizer;
  if (tokenizer.Initialize(ReadHeld, &source) != xmlTokenizerOK) return generalErrMemoryError;
  DXMLTokenizerItem item{};
  BrmResult rc = cel_xlx_next_item(&tokenizer, &item);
  char count[12];
  cel_xlx_replacement replacement[] = {
      {"count", cel_xlx_optional_int_text(count, static_cast<int32_t>(kept_count), -1)}, {nullptr, nullptr}};
  const bool counted = rc == NO_ERROR && cel_xlx_attribute(&item, "count") != nullptr;
  if (rc == NO_ERROR) rc = cel_xlx_write_item(&item, b, counted ? replacement : nullptr);
  const int32_t depth = item.depth;
  size_t child = 0;
  while (rc == NO_ERROR) {
    rc = cel_xlx_next_item(&tokenizer, &item);
    if (rc == generalErrItemNotFound) return NO_ERROR;
    if (rc != NO_ERROR) return rc;
    if (cel_xlx_is_tag(item) && item.depth == depth + 1 && child < children.size() && !children[child++].kept) {
      if (item.type == xmlItemStartTag && tokenizer.SkipElement(nullptr, nullptr) != xmlTokenizerOK) {
        return generalErrItemNotFound;
      }
      continue;
    }
    const char* local = item.type == xmlItemStartTag ? xml_local_name(item.text) : "";
    const bool sqref = std::strcmp(local, "sqref") == 0, formula = std::strcmp(local, "f") == 0;
    rc = cel_xlx_write_item(&item, b, nullptr);
    if (rc != NO_ERROR || (!sqref && !formula) || child == 0) continue;
    rc = cel_xlx_next_item(&tokenizer, &item);
    if (rc != NO_ERROR) return rc;
    rc = item.type == xmlItemCharacterData ? WriteMovedText(item, formula, children[child - 1], moves, sheet, b)
                                           : cel_xlx_write_item(&item, b, nullptr);
  }
  return rc;
}

// One list of later conditional formats or validations: held whole, then written moved.
BrmResult CopyMovedList(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const xls_array* moves, xls_sheet_t* sheet,
                        string_builder_t* b) {
  string_builder_t held{};
  BrmResult rc = cel_xlx_copy_element(tokenizer, item, nullptr, &held, nullptr);
  std::vector<ExtensionChild> children;
  if (rc == NO_ERROR) rc = ReadChildRanges(held, &children);
  if (rc == NO_ERROR) rc = MoveChildRanges(moves, &children);
  if (rc == NO_ERROR) rc = WriteHeldList(held, children, moves, sheet, b);
  sb_free(&held);
  return rc;
}

}  // namespace

BrmResult cel_xlx_copy_moved_extensions(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const xls_array* moves,
                                        xls_sheet_t* sheet, cel_xlx_writer_t* writer, string_builder_t* b) {
  if (tokenizer == nullptr || item == nullptr || moves == nullptr || b == nullptr) return generalErrNULLPointer;
  BrmResult rc = cel_xlx_write_item(item, b, nullptr);
  if (rc != NO_ERROR || item->type != xmlItemStartTag) return rc;
  const int32_t depth = item->depth;
  while (rc == NO_ERROR) {
    rc = cel_xlx_next_item(tokenizer, item);
    if (rc != NO_ERROR) return rc;
    if (item->type == xmlItemEndTag && item->depth <= depth) return cel_xlx_write_item(item, b, nullptr);
    rc = IsMovedList(*item) ? CopyMovedList(tokenizer, item, moves, sheet, b) : cel_xlx_write_item(item, b, nullptr);
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(writer, b);
  }
  return rc;
}
