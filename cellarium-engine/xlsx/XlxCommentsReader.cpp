#include "cellarium-engine/xlsx/XlxCommentsReader.h"

#include <cstdlib>

#include "cellarium-engine/util/StringBuilder.h"
#include "cellarium-engine/util/Utf8.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxWalk.h"
#include "cellarium-engine/xlsx/XlxWorkbookReader.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

constexpr int32_t kLastRow = 65535;
constexpr int32_t kLastColumn = 255;

// The comment's text, kept as the engine keeps it: UTF-16 from the C allocator.
BrmResult Store(xls_array* comments, const cell_rect_t& at, const string_builder_t& text) {
  const char* utf8 = text.data == nullptr ? "" : text.data;
  auto* wide = static_cast<uint16_t*>(std::malloc((text.length + 1) * sizeof(uint16_t)));
  if (wide == nullptr) return generalErrMemoryError;
  utf8_to_utf16(wide, utf8);
  const auto column = static_cast<uint32_t>(at.first_column);
  const auto row = static_cast<uint32_t>(at.first_row);
  const cel_comment_t comment{column, row, wide, column, row, 0};
  const BrmResult rc = xls_array_insert(comments, comments->count, &comment);
  if (rc != NO_ERROR) std::free(wide);
  return rc;
}

BrmResult Comment(cel_xlx_walker* c, bool* consumed, xls_array* comments, string_builder_t* text) {
  if (!cel_xlx_is(c->item, "comment")) return NO_ERROR;
  *consumed = true;
  const char* ref = cel_xlx_attribute(&c->item, "ref");
  cell_rect_t at{};
  const bool shown = ref != nullptr && cel_xlx_parse_range_ref(ref, &at) != 0 && at.first_row >= 0 &&
                     at.first_row <= kLastRow && at.first_column >= 0 && at.first_column <= kLastColumn;
  text->length = 0;
  bool has_text = false;
  const BrmResult rc = cel_xlx_for_each_child(c, [&](cel_xlx_walker* t, bool* consumed) -> BrmResult {
    if (!cel_xlx_is(t->item, "text")) return NO_ERROR;
    *consumed = true;
    has_text = true;
    return cel_xlx_read_string_item(t->tokenizer, &t->item, text);
  });
  if (rc != NO_ERROR || !shown || !has_text) return rc;
  return Store(comments, at, *text);
}

}  // namespace

BrmResult cel_xlx_read_comments(cel_zfile_ident_t* package, const char* part, xls_array* comments) {
  if (package == nullptr || part == nullptr || comments == nullptr) return generalErrNULLPointer;
  if (!cel_xlx_has_part(package, part)) return NO_ERROR;
  cel_xlx_part_context context{};
  BrmResult rc = cel_xlx_reset_on_part(package, &context, part);
  if (rc != NO_ERROR) return rc;
  cel_xlx_walker w{package->tokenizer, DXMLTokenizerItem{}, nullptr};
  rc = cel_xlx_query_element(w.tokenizer, &w.item, nullptr, "/comments/commentList");
  if (rc == generalErrItemNotFound) return NO_ERROR;
  if (rc != NO_ERROR) return rc;
  string_builder_t text{};
  rc = cel_xlx_for_each_child(&w, [&](cel_xlx_walker* c, bool* consumed) { return Comment(c, consumed, comments, &text); });
  sb_free(&text);
  return rc;
}
