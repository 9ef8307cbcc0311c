/*
 * Turns a comments part into entries of two arrays the caller passes in, one for cells inside the
 * grid and one for cells beyond it. The entry function sets the package's tokenizer on the part,
 * finds the root and its vocabulary prefix, then hands the root's children to CommentsReader.
 * Authors are gathered into a list that each comment searches by number, so they have to be read
 * before the comments. The texts come from malloc and belong to the array once an insert succeeds.
 */
#include "cellarium-engine/xlsx/XlxCommentsReader.h"

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "cellarium-engine/util/StringBuilder.h"
#include "cellarium-engine/util/Utf8.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxWalk.h"
#include "cellarium-engine/xlsx/XlxWorkbookReader.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

// Both limits count from 0 and are inclusive: IV65536 is column 255, row 65535 and still inside,
// while IW1 is column 256 and beyond.
constexpr int32_t kLastRow = 65535;
constexpr int32_t kLastColumn = 255;

// A text kept as the engine keeps it: UTF-16 from the C allocator.
uint16_t* Wide(const char* utf8, size_t length) {
  // The byte length is enough room: a UTF-8 character of 1 to 3 bytes becomes one unit and one of
  // 4 bytes becomes two. The extra unit is for the terminator.
  auto* wide = static_cast<uint16_t*>(std::malloc((length + 1) * sizeof(uint16_t)));
  if (wide != nullptr) utf8_to_utf16(wide, utf8);
  return wide;
}

// The comment with its text and its author's name (empty when its id names no author).
BrmResult Store(xls_array* comments, const cell_rect_t& at, const string_builder_t& text, const std::string& author) {
  uint16_t* wide = Wide(text.data == nullptr ? "" : text.data, text.length);
  uint16_t* name = Wide(author.c_str(), author.size());
  if (wide == nullptr || name == nullptr) {
    std::free(wide);
    std::free(name);
    return generalErrMemoryError;
  }
  const auto column = static_cast<uint32_t>(at.first_column);
  const auto row = static_cast<uint32_t>(at.first_row);
  // The cell goes in twice, as the current place and as the place read. The writer finds the old
  // part's comment by the second after the first has moved; the 0 marks the text as unchanged.
  const cel_comment_t comment{column, row, wide, column, row, 0, name};
  const BrmResult rc = xls_array_insert(comments, comments->count, &comment);
  if (rc != NO_ERROR) {
    std::free(wide);
    std::free(name);
  }
  return rc;
}

// A comment beyond the grid: where it stands, with its text and author for when it comes inside.
BrmResult StoreFar(xls_array* far, const cell_rect_t& at, const string_builder_t& text, const std::string& author) {
  // Length decides here, because a far comment may have no text element while the shared buffer
  // still holds earlier bytes.
  uint16_t* wide = Wide(text.data == nullptr || text.length == 0 ? "" : text.data, text.length);
  uint16_t* name = Wide(author.c_str(), author.size());
  const auto column = static_cast<uint32_t>(at.first_column);
  const auto row = static_cast<uint32_t>(at.first_row);
  const cel_far_comment_t comment{column, row, column, row, wide, name};
  const BrmResult rc =
      wide == nullptr || name == nullptr ? generalErrMemoryError : xls_array_insert(far, far->count, &comment);
  if (rc != NO_ERROR) {
    std::free(wide);
    std::free(name);
  }
  return rc;
}

class CommentsReader {
 public:
  CommentsReader(xls_array* comments, xls_array* far, const cel_xlx_main_prefix& prefix)
      : comments_(comments), far_(far), prefix_(prefix) {}
  ~CommentsReader() { sb_free(&text_); }

  BrmResult Root(cel_xlx_walker* w, bool* consumed) {
    if (w->item.type != xmlItemStartTag) return NO_ERROR;
    if (cel_xlx_is_main(w->item, prefix_, "authors")) {
      *consumed = true;
      return cel_xlx_for_each_child(w, [this](cel_xlx_walker* a, bool* in) { return Author(a, in); });
    }
    // Ids are resolved as each comment is read, so a list standing before the authors would give
    // comments without names.
    if (cel_xlx_is_main(w->item, prefix_, "commentList")) {
      *consumed = true;
      return cel_xlx_for_each_child(w, [this](cel_xlx_walker* c, bool* in) { return Comment(c, in); });
    }
    return NO_ERROR;
  }

 private:
  // Authors are numbered in their order, an empty element included.
  BrmResult Author(cel_xlx_walker* a, bool* consumed) {
    if (!cel_xlx_is_main(a->item, prefix_, "author")) return NO_ERROR;
    *consumed = true;
    text_.length = 0;
    const BrmResult rc = cel_xlx_append_element_text(a, &text_);
    if (rc != NO_ERROR) return rc;
    authors_.emplace_back(text_.data == nullptr ? "" : text_.data, text_.length);
    return NO_ERROR;
  }

  BrmResult Comment(cel_xlx_walker* c, bool* consumed) {
    if (!cel_xlx_is_main(c->item, prefix_, "comment")) return NO_ERROR;
    *consumed = true;
    const char* ref = cel_xlx_attribute(&c->item, "ref");
    cell_rect_t at{};
    // For a range only the first cell counts.
    const bool parsed = ref != nullptr && cel_xlx_parse_range_ref(ref, &at) != 0 && at.first_row >= 0 &&
                        at.first_column >= 0;
    const bool shown = parsed && at.first_row <= kLastRow && at.first_column <= kLastColumn;
    uint32_t author = 0;
    // A missing id or one past the list leaves the name empty: with two authors, ids 0 and 1 are
    // valid and 2 is not.
    const bool named =
        cel_xlx_get_uint_attribute(&c->item, "authorId", &author) == NO_ERROR && author < authors_.size();
    text_.length = 0;
    bool has_text = false;
    const BrmResult rc = cel_xlx_for_each_child(c, [&](cel_xlx_walker* t, bool* in) -> BrmResult {
      if (!cel_xlx_is_main(t->item, prefix_, "text")) return NO_ERROR;
      *in = true;
      has_text = true;
      return cel_xlx_read_string_item(t->tokenizer, &t->item, prefix_, &text_);
    });
    // A comment without a usable ref is dropped and does not fail the read.
    if (rc != NO_ERROR || !parsed) return rc;
    const std::string name = named ? authors_[author] : std::string();
    // A comment beyond the grid is kept even without a text: the writer carries it over all the same.
    if (!shown) return far_ != nullptr ? StoreFar(far_, at, text_, name) : NO_ERROR;
    return has_text ? Store(comments_, at, text_, name) : NO_ERROR;
  }

  xls_array* comments_;
  xls_array* far_;
  cel_xlx_main_prefix prefix_;  // the one the part's root gives the spreadsheet vocabulary
  string_builder_t text_{};
  // The index is the authorId, so no author may be skipped or merged with an equal one.
  std::vector<std::string> authors_;
};

}  // namespace

BrmResult cel_xlx_read_comments(cel_zfile_ident_t* package, const char* part, xls_array* comments, xls_array* far) {
  if (package == nullptr || part == nullptr || comments == nullptr) return generalErrNULLPointer;
  if (!cel_xlx_has_part(package, part)) return NO_ERROR;
  cel_xlx_part_context context{};
  BrmResult rc = cel_xlx_reset_on_part(package, &context, part);
  if (rc != NO_ERROR) return rc;
  cel_xlx_walker w{package->tokenizer, DXMLTokenizerItem{}, nullptr};
  rc = cel_xlx_find_root(&w, "comments");
  // A part with another root counts as having no comments.
  if (rc == generalErrItemNotFound) return NO_ERROR;
  if (rc != NO_ERROR) return rc;
  cel_xlx_main_prefix prefix{};
  if (!cel_xlx_read_main_prefix(w.item, &prefix)) return NO_ERROR;
  // The strings and the author list can throw, but callers expect a result code. Comments appended
  // before a failure stay in the arrays.
  try {
    CommentsReader reader(comments, far, prefix);
    return cel_xlx_for_each_child(&w, [&reader](cel_xlx_walker* c, bool* consumed) { return reader.Root(c, consumed); });
  } catch (const std::bad_alloc&) {
    return generalErrMemoryError;
  }
}
