// A sheet's comments: the comments part with their texts and the legacy VML drawing with one hidden
// note shape per comment. Over an old part, comments the program left alone keep their formatted
// text and author and move with their cells, deleted ones go and new ones are added; the drawing
// keeps its other shapes.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cellarium-engine/xlsx-model/CacheGeometry.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxPlan.h"
#include "cellarium-engine/xlsx/XlxWalk.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

constexpr uint32_t kFirstShape = 1024;
constexpr uint32_t kLastAnchorRow = 1048575;
constexpr uint32_t kLastAnchorColumn = 16383;

// The shape type every note shape names.
constexpr const char* kNoteShapeTypeId = "_x0000_t202";
constexpr const char* kNoteShapeType =
    "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
    "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>";

// A cell the engine has no room for: the reader keeps no comment there, so the old part's stays.
bool BeyondGrid(uint32_t column, uint32_t row) { return column > kCacheLastColumn || row > kCacheLastRow; }

const cel_comment_t* Comment(cel_sheet_cache_t* sheet, uint32_t k) {
  return static_cast<const cel_comment_t*>(xls_array_slot(&sheet->comments, k));
}

BrmResult WriteComment(string_builder_t* b, const cel_comment_t& comment, int32_t author_id) {
  cel_xlx_attr_ref ref{"ref", comment.column, comment.row, comment.column, comment.row};
  cel_xlx_attr_int author{"authorId", author_id, 0};
  BrmResult rc = cel_xlx_write_tag(b, false, "comment", "%r%d", &ref, &author);
  if (rc == NO_ERROR) {
    rc = sb_add(b,
                "<text><r><rPr><sz val=\"8\"/><color indexed=\"81\"/><rFont val=\"Tahoma\"/><charset val=\"1\"/>"
                "</rPr><t xml:space=\"preserve\">");
  }
  if (rc == NO_ERROR) rc = cel_xlx_add_escaped_utf16(b, comment.text);
  return rc == NO_ERROR ? sb_add(b, "</t></r></text></comment>") : rc;
}

BrmResult WriteNoteShape(string_builder_t* b, uint32_t sheet_id, const cel_comment_t& comment, uint32_t z,
                         uint32_t shape) {
  char id[48];
  char style[192];
  char anchor[128];
  std::snprintf(id, sizeof id, "_x%04u_s%u", sheet_id > 0 ? sheet_id - 1 : 0, shape);
  std::snprintf(style, sizeof style,
                "position:absolute;margin-left:107.25pt;margin-top:22.5pt;width:96pt;height:55.5pt;z-index:%u;"
                "visibility:hidden",
                z);
  // Left column, its offset, top row, its offset, then the right column and bottom row: the box
  // stands right of the cell, from the row above it.
  const uint32_t left = std::min(comment.column + 1, kLastAnchorColumn);
  const uint32_t right = std::min(comment.column + 3, kLastAnchorColumn);
  const uint32_t top = comment.row > 0 ? comment.row - 1 : 0;
  const uint32_t bottom = std::min(top + 4, kLastAnchorRow);
  std::snprintf(anchor, sizeof anchor, "%u, 15, %u, 10, %u, 15, %u, 4", left, top, right, bottom);
  cel_xlx_attr_text a_id{"id", id, nullptr};
  cel_xlx_attr_text a_type{"type", "#_x0000_t202", nullptr};
  cel_xlx_attr_text a_style{"style", style, nullptr};
  cel_xlx_attr_text a_fill{"fillcolor", "#ffffe1", nullptr};
  cel_xlx_attr_text a_inset{"o:insetmode", "auto", nullptr};
  BrmResult rc = cel_xlx_write_tag(b, false, "v:shape", "%s%s%s%s%s", &a_id, &a_type, &a_style, &a_fill, &a_inset);
  if (rc == NO_ERROR) {
    rc = sb_add(b,
                "<v:fill color2=\"#ffffe1\"/>  <v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>"
                "<v:path o:connecttype=\"none\"/><v:textbox style='mso-direction-alt:auto'>"
                "<div style='text-align:left'></div> </v:textbox><x:ClientData ObjectType=\"Note\">"
                "<x:MoveWithCells/><x:SizeWithCells/><x:Anchor>");
  }
  char numbers[32];
  if (rc == NO_ERROR) rc = sb_add(b, anchor);
  std::snprintf(numbers, sizeof numbers, "%u", comment.row);
  if (rc == NO_ERROR) rc = sb_add(b, "</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>");
  if (rc == NO_ERROR) rc = sb_add(b, numbers);
  std::snprintf(numbers, sizeof numbers, "%u", comment.column);
  if (rc == NO_ERROR) rc = sb_add(b, "</x:Row><x:Column>");
  if (rc == NO_ERROR) rc = sb_add(b, numbers);
  return rc == NO_ERROR ? sb_add(b, "</x:Column></x:ClientData></v:shape>") : rc;
}

// The model's comments not yet written; each is taken off once it is.
class Pending {
 public:
  explicit Pending(cel_sheet_cache_t* sheet) {
    for (uint32_t k = 0; k < sheet->comments.count; ++k) left_.push_back(Comment(sheet, k));
  }
  // The comment that stood at the cell when the old part was read, taken off.
  const cel_comment_t* Take(uint32_t read_column, uint32_t read_row) {
    for (size_t k = 0; k < left_.size(); ++k) {
      if (left_[k]->read_column != read_column || left_[k]->read_row != read_row) continue;
      const cel_comment_t* found = left_[k];
      left_.erase(left_.begin() + static_cast<std::ptrdiff_t>(k));
      return found;
    }
    return nullptr;
  }
  const std::vector<const cel_comment_t*>& left() const { return left_; }

 private:
  std::vector<const cel_comment_t*> left_;
};

bool IsTag(const DXMLTokenizerItem& item, const char* name) {
  return (item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag) && std::strcmp(item.text, name) == 0;
}

bool IsEnd(const DXMLTokenizerItem& item, int32_t depth) { return item.type == xmlItemEndTag && item.depth <= depth; }

// An old part read item by item; the end of its input is the walk's normal end.
class OldPart {
 public:
  OldPart(cel_zfile_ident_t* old, const char* part) : old_(old), part_(part) {}
  BrmResult Open() { return cel_xlx_reset_on_part(old_, &context_, part_); }
  // NO_ERROR with the next item, generalErrItemNotFound at the end.
  BrmResult Next() {
    const unsigned parsed = old_->tokenizer->ParseItem(&item);
    return parsed == xmlTokenizerEndOfInput ? generalErrItemNotFound : parsed;
  }
  BrmResult Skip() {
    if (item.type != xmlItemStartTag) return NO_ERROR;
    const unsigned skipped = old_->tokenizer->SkipElement(nullptr, nullptr);
    return skipped == xmlTokenizerEndOfInput ? generalErrItemNotFound : skipped;
  }
  DXMLTokenizer* tokenizer() { return old_->tokenizer; }
  DXMLTokenizerItem item{};

 private:
  cel_zfile_ident_t* old_;
  const char* part_;
  cel_xlx_part_context context_{};
};

// Whether an old part reads as XML whose end tags close their start tags. A part the rewrite could
// not walk (old drawings leave <br> open) is written from the model instead of failing the save;
// errors reading the package stay the save's.
BrmResult Readable(cel_zfile_ident_t* old, const char* part, bool* readable) {
  *readable = false;
  OldPart reader(old, part);
  BrmResult rc = reader.Open();
  std::vector<std::string> open;
  while (rc == NO_ERROR) {
    const unsigned parsed = reader.tokenizer()->ParseItem(&reader.item);
    if (parsed == xmlTokenizerEndOfInput) {
      *readable = open.empty();
      return NO_ERROR;
    }
    if (parsed == xmlTokenizerOutOfMemory) return generalErrMemoryError;
    if (parsed == xmlTokenizerMalformedAttribute) return NO_ERROR;
    if (parsed != xmlTokenizerOK) return parsed;
    const DXMLTokenizerItem& item = reader.item;
    if (item.type == xmlItemStartTag) {
      open.emplace_back(item.text);
    } else if (item.type == xmlItemEndTag) {
      if (open.empty() || open.back() != item.text) return NO_ERROR;
      open.pop_back();
    }
  }
  return rc;
}

// --- the comments part over an old one ------------------------------------------------------------

// The part's authors, numbered in their order: the old part's first, then every author of the
// model's comments that none of them names (an empty name for a comment without an author).
class AuthorList {
 public:
  explicit AuthorList(cel_sheet_cache_t* sheet) : sheet_(sheet) {}

  void AddOld(std::string name) { names_.push_back(std::move(name)); }

  // Writes an author element for each model author the list lacks, and adds it.
  BrmResult Complete(string_builder_t* b) {
    for (uint32_t k = 0; k < sheet_->comments.count; ++k) {
      const uint16_t* author = Comment(sheet_, k)->author;
      std::string name;
      BrmResult rc = Utf8(author, &name);
      if (rc != NO_ERROR) return rc;
      if (std::find(names_.begin(), names_.end(), name) != names_.end()) continue;
      names_.push_back(std::move(name));
      rc = sb_add(b, "<author>");
      if (rc == NO_ERROR && author != nullptr) rc = cel_xlx_add_escaped_utf16(b, author);
      if (rc == NO_ERROR) rc = sb_add(b, "</author>");
      if (rc != NO_ERROR) return rc;
    }
    return NO_ERROR;
  }

  // The id of the comment's author; Complete has added every one.
  BrmResult IdOf(const cel_comment_t& comment, int32_t* id) const {
    std::string name;
    const BrmResult rc = Utf8(comment.author, &name);
    if (rc != NO_ERROR) return rc;
    const auto found = std::find(names_.begin(), names_.end(), name);
    *id = found == names_.end() ? 0 : static_cast<int32_t>(found - names_.begin());
    return NO_ERROR;
  }

 private:
  static BrmResult Utf8(const uint16_t* text, std::string* out) {
    out->clear();
    if (text == nullptr || text[0] == 0) return NO_ERROR;
    brm_stack_str_t utf8;
    const BrmResult rc = cel_xlx_utf16_to_stack(text, &utf8);
    if (rc == NO_ERROR) *out = brm_stack_utf8(&utf8);
    brm_stack_free(&utf8);
    return rc;
  }

  cel_sheet_cache_t* sheet_;
  std::vector<std::string> names_;
};

// The comments with their authors written in full, for a part written from the model alone.
BrmResult WriteComments(cel_xlx_writer_t* w, cel_sheet_cache_t* sheet) {
  string_builder_t* b = &w->builder;
  AuthorList authors(sheet);
  BrmResult rc = sb_add(b, "<authors>");
  if (rc == NO_ERROR) rc = authors.Complete(b);
  if (rc == NO_ERROR) rc = sb_add(b, "</authors><commentList>");
  for (uint32_t k = 0; rc == NO_ERROR && k < sheet->comments.count; ++k) {
    int32_t id = 0;
    rc = authors.IdOf(*Comment(sheet, k), &id);
    if (rc == NO_ERROR) rc = WriteComment(b, *Comment(sheet, k), id);
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, b);
  }
  return rc == NO_ERROR ? sb_add(b, "</commentList>") : rc;
}

class CommentsRewrite {
 public:
  CommentsRewrite(cel_xlx_writer_t* w, cel_sheet_cache_t* sheet, cel_zfile_ident_t* old, const char* part)
      : w_(w), b_(&w->builder), pending_(sheet), authors_(sheet), old_(old, part) {}

  BrmResult Run() {
    BrmResult rc = old_.Open();
    while (rc == NO_ERROR) {
      rc = old_.Next();
      if (rc == generalErrItemNotFound) return NO_ERROR;
      if (rc == NO_ERROR) rc = Item();
      if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w_, b_);
    }
    return rc;
  }

 private:
  BrmResult Item() {
    const DXMLTokenizerItem& item = old_.item;
    if (root_ < 0 && item.type == xmlItemStartTag) {
      root_ = item.depth;
      return cel_xlx_write_item(&item, b_, nullptr);
    }
    if (root_ >= 0 && item.depth == root_ + 1 && IsTag(item, "authors")) return authors_seen_ ? old_.Skip() : Authors();
    if (root_ >= 0 && item.depth == root_ + 1 && IsTag(item, "commentList")) return List();
    if (root_ >= 0 && IsEnd(item, root_) && !list_seen_) {
      // A part without a comment list gets one for the comments the model has.
      list_seen_ = true;
      BrmResult rc = NewAuthors();
      if (rc == NO_ERROR) rc = sb_add(b_, "<commentList>");
      if (rc == NO_ERROR) rc = WriteLeft();
      if (rc == NO_ERROR) rc = sb_add(b_, "</commentList>");
      return rc == NO_ERROR ? cel_xlx_write_item(&item, b_, nullptr) : rc;
    }
    return cel_xlx_copy_element(old_.tokenizer(), &old_.item, w_, b_, nullptr);
  }

  // An authors list where the old part had none.
  BrmResult NewAuthors() {
    if (authors_seen_) return NO_ERROR;
    authors_seen_ = true;
    BrmResult rc = sb_add(b_, "<authors>");
    if (rc == NO_ERROR) rc = authors_.Complete(b_);
    return rc == NO_ERROR ? sb_add(b_, "</authors>") : rc;
  }

  // The old authors stay in their order, so that the ids of the comments copied as they were still
  // name them; the model's other authors follow.
  BrmResult Authors() {
    authors_seen_ = true;
    if (old_.item.type == xmlItemEmptyElementTag) {
      authors_seen_ = false;
      return NewAuthors();
    }
    BrmResult rc = cel_xlx_write_item(&old_.item, b_, nullptr);
    const int32_t depth = old_.item.depth;
    string_builder_t name{};
    while (rc == NO_ERROR) {
      rc = old_.Next();
      if (rc != NO_ERROR) break;
      if (IsEnd(old_.item, depth)) break;
      if (!IsTag(old_.item, "author")) {
        rc = cel_xlx_copy_element(old_.tokenizer(), &old_.item, w_, b_, nullptr);
        continue;
      }
      const int32_t author_depth = old_.item.depth;
      const bool empty = old_.item.type == xmlItemEmptyElementTag;
      name.length = 0;
      rc = cel_xlx_write_item(&old_.item, b_, nullptr);
      while (rc == NO_ERROR && !empty) {
        rc = old_.Next();
        if (rc != NO_ERROR) break;
        rc = cel_xlx_append_item_text(&old_.item, &name);
        if (rc == NO_ERROR) rc = cel_xlx_write_item(&old_.item, b_, nullptr);
        if (IsEnd(old_.item, author_depth)) break;
      }
      authors_.AddOld(name.data == nullptr ? std::string() : std::string(name.data, name.length));
    }
    sb_free(&name);
    if (rc == NO_ERROR) rc = authors_.Complete(b_);
    return rc == NO_ERROR ? cel_xlx_write_item(&old_.item, b_, nullptr) : rc;
  }

  BrmResult List() {
    list_seen_ = true;
    BrmResult rc = NewAuthors();
    if (rc == NO_ERROR) rc = sb_add(b_, "<commentList>");
    const bool empty = old_.item.type == xmlItemEmptyElementTag;
    const int32_t depth = old_.item.depth;
    while (rc == NO_ERROR && !empty) {
      rc = old_.Next();
      if (rc != NO_ERROR) return rc;
      if (IsEnd(old_.item, depth)) break;
      rc = IsTag(old_.item, "comment") ? OldComment()
                                       : cel_xlx_copy_element(old_.tokenizer(), &old_.item, w_, b_, nullptr);
      if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w_, b_);
    }
    if (rc == NO_ERROR) rc = WriteLeft();
    return rc == NO_ERROR ? sb_add(b_, "</commentList>") : rc;
  }

  // An old comment: gone when the program deleted it, written anew (with its author) when the
  // program set its text, else copied with the cell it now stands on.
  BrmResult OldComment() {
    const char* ref = cel_xlx_attribute(&old_.item, "ref");
    cell_rect_t at{};
    const bool parsed = ref != nullptr && cel_xlx_parse_range_ref(ref, &at) != 0 && at.first_row >= 0 &&
                        at.first_column >= 0;
    if (parsed && BeyondGrid(static_cast<uint32_t>(at.first_column), static_cast<uint32_t>(at.first_row))) {
      return cel_xlx_copy_element(old_.tokenizer(), &old_.item, w_, b_, nullptr);
    }
    const cel_comment_t* comment =
        parsed ? pending_.Take(static_cast<uint32_t>(at.first_column), static_cast<uint32_t>(at.first_row)) : nullptr;
    if (comment == nullptr) return old_.Skip();
    if (comment->changed != 0) {
      const BrmResult rc = WriteNew(*comment);
      return rc == NO_ERROR ? old_.Skip() : rc;
    }
    char cell[kXlxRefBuffer];
    cel_xlx_format_cell_ref(cell, comment->column, comment->row);
    cel_xlx_replacement replacements[] = {{"ref", cell}, {nullptr, nullptr}};
    return cel_xlx_copy_element(old_.tokenizer(), &old_.item, w_, b_, replacements);
  }

  BrmResult WriteNew(const cel_comment_t& comment) {
    int32_t id = 0;
    const BrmResult rc = authors_.IdOf(comment, &id);
    return rc == NO_ERROR ? WriteComment(b_, comment, id) : rc;
  }

  BrmResult WriteLeft() {
    for (const cel_comment_t* comment : pending_.left()) {
      BrmResult rc = WriteNew(*comment);
      if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w_, b_);
      if (rc != NO_ERROR) return rc;
    }
    return NO_ERROR;
  }

  cel_xlx_writer_t* w_;
  string_builder_t* b_;
  Pending pending_;
  AuthorList authors_;
  OldPart old_;
  int32_t root_ = -1;
  bool authors_seen_ = false;
  bool list_seen_ = false;
};

// --- the legacy drawing over an old one ------------------------------------------------------------

// The number at the end of a shape id ("_x0000_s1025": 1025), 0 without one.
uint32_t ShapeNumber(const char* id) {
  if (id == nullptr) return 0;
  const char* end = id + std::strlen(id);
  const char* digits = end;
  while (digits > id && digits[-1] >= '0' && digits[-1] <= '9') --digits;
  if (digits == end || end - digits > 9) return 0;
  return static_cast<uint32_t>(std::strtoul(digits, nullptr, 10));
}

// A number of the old shape: its value, and where its text stands in the builder.
struct ShapeField {
  bool found = false;
  uint32_t value = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
};

// The anchor "LeftColumn, LeftOffset, TopRow, TopOffset, RightColumn, RightOffset, BottomRow,
// BottomOffset" moved by whole rows and columns; false when the text is no anchor.
bool MovedAnchor(const std::string& text, int64_t rows, int64_t columns, std::string* out) {
  int64_t numbers[8];
  const char* p = text.c_str();
  for (int k = 0; k < 8; ++k) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || (k > 0 && *p == ',')) ++p;
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(p, &end, 10);
    if (end == p || n > UINT32_MAX) return false;
    numbers[k] = static_cast<int64_t>(n);
    p = end;
  }
  const int64_t limits[8] = {kLastAnchorColumn, 0, kLastAnchorRow, 0, kLastAnchorColumn, 0, kLastAnchorRow, 0};
  for (int k : {0, 2, 4, 6}) {
    numbers[k] += k % 4 == 0 ? columns : rows;
    numbers[k] = std::min<int64_t>(std::max<int64_t>(numbers[k], 0), limits[k]);
  }
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%lld, %lld, %lld, %lld, %lld, %lld, %lld, %lld", static_cast<long long>(numbers[0]),
                static_cast<long long>(numbers[1]), static_cast<long long>(numbers[2]), static_cast<long long>(numbers[3]),
                static_cast<long long>(numbers[4]), static_cast<long long>(numbers[5]), static_cast<long long>(numbers[6]),
                static_cast<long long>(numbers[7]));
  *out = buffer;
  return true;
}

class DrawingRewrite {
 public:
  DrawingRewrite(cel_xlx_writer_t* w, cel_sheet_cache_t* sheet, uint32_t sheet_id, cel_zfile_ident_t* old,
                 const char* part)
      : w_(w), b_(&w->builder), sheet_id_(sheet_id), pending_(sheet), old_(old, part) {}

  BrmResult Run() {
    BrmResult rc = old_.Open();
    int32_t root = -1;
    bool done = false;
    while (rc == NO_ERROR) {
      rc = old_.Next();
      if (rc == generalErrItemNotFound) return NO_ERROR;
      if (rc != NO_ERROR) return rc;
      const DXMLTokenizerItem& item = old_.item;
      if (IsTag(item, "v:shapetype")) {
        const char* id = cel_xlx_attribute(&item, "id");
        if (id != nullptr && std::strcmp(id, kNoteShapeTypeId) == 0) note_type_ = true;
      }
      if (root < 0 && !done && item.type == xmlItemStartTag && std::strcmp(item.text, "xml") == 0) {
        root = item.depth;
        rc = cel_xlx_write_item(&item, b_, nullptr);
      } else if (root >= 0 && IsEnd(item, root)) {
        rc = AddShapes();
        if (rc == NO_ERROR) rc = cel_xlx_write_item(&item, b_, nullptr);
        root = -1;
        done = true;
      } else if (root >= 0 && item.depth == root + 1 && IsTag(item, "v:shape")) {
        rc = Shape();
      } else {
        rc = cel_xlx_copy_element(old_.tokenizer(), &old_.item, w_, b_, nullptr);
      }
      if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w_, b_);
    }
    return rc;
  }

 private:
  // A shape is written whole before it is judged, with no flush inside it: the note of a deleted
  // comment is taken back.
  BrmResult Shape() {
    const uint32_t start = b_->length;
    const uint32_t number = ShapeNumber(cel_xlx_attribute(&old_.item, "id"));
    if (number > largest_) largest_ = number;
    const int32_t depth = old_.item.depth;
    const bool empty = old_.item.type == xmlItemEmptyElementTag;
    BrmResult rc = cel_xlx_write_item(&old_.item, b_, nullptr);
    bool note = false;
    ShapeField row;
    ShapeField column;
    ShapeField anchor;
    ShapeField* reading = nullptr;
    while (rc == NO_ERROR && !empty) {
      rc = old_.Next();
      if (rc != NO_ERROR) return rc;
      const DXMLTokenizerItem& item = old_.item;
      if (IsTag(item, "x:ClientData")) {
        const char* type = cel_xlx_attribute(&item, "ObjectType");
        note = type != nullptr && std::strncmp(type, "Note", 4) == 0;
      }
      if (reading != nullptr && item.type == xmlItemCharacterData) {
        reading->found = true;
        reading->value = static_cast<uint32_t>(std::strtoul(item.text, nullptr, 10));
        reading->offset = b_->length;
        reading->length = item.length;
      }
      reading = item.type != xmlItemStartTag  ? nullptr
                : IsTag(item, "x:Row")        ? &row
                : IsTag(item, "x:Column")     ? &column
                : IsTag(item, "x:Anchor")     ? &anchor
                                              : nullptr;
      rc = cel_xlx_write_item(&item, b_, nullptr);
      if (IsEnd(item, depth)) break;
    }
    if (rc != NO_ERROR || !note || !row.found || !column.found || BeyondGrid(column.value, row.value)) return rc;
    const cel_comment_t* comment = pending_.Take(column.value, row.value);
    if (comment == nullptr) {
      b_->length = start;
      return NO_ERROR;
    }
    return MoveNote(start, row, column, anchor, *comment);
  }

  // The note's row and column become the comment's current cell, and its box moves with it.
  BrmResult MoveNote(uint32_t start, const ShapeField& row, const ShapeField& column, const ShapeField& anchor,
                     const cel_comment_t& comment) {
    struct Edit {
      uint32_t offset;
      uint32_t length;
      std::string text;
    };
    std::vector<Edit> edits{{row.offset, row.length, std::to_string(comment.row)},
                            {column.offset, column.length, std::to_string(comment.column)}};
    std::string moved;
    const int64_t rows = int64_t{comment.row} - row.value;
    const int64_t columns = int64_t{comment.column} - column.value;
    if (anchor.found && (rows != 0 || columns != 0) &&
        MovedAnchor(std::string(b_->data + anchor.offset, anchor.length), rows, columns, &moved)) {
      edits.push_back({anchor.offset, anchor.length, moved});
    }
    // From the last field back, so that the earlier offsets hold.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.offset > b.offset; });
    std::string shape(b_->data + start, b_->length - start);
    for (const Edit& edit : edits) shape.replace(edit.offset - start, edit.length, edit.text);
    b_->length = start;
    return sb_add(b_, shape.c_str(), static_cast<uint32_t>(shape.size()));
  }

  // Notes for the comments the old drawing lacked, numbered after its shapes; a drawing of other
  // shapes gets the notes' shape type first.
  BrmResult AddShapes() {
    if (pending_.left().empty()) return NO_ERROR;
    BrmResult rc = note_type_ ? NO_ERROR : sb_add(b_, kNoteShapeType);
    uint32_t shape = largest_ + 1 > kFirstShape ? largest_ + 1 : kFirstShape;
    uint32_t z = 1;
    for (const cel_comment_t* comment : pending_.left()) {
      if (rc == NO_ERROR) rc = WriteNoteShape(b_, sheet_id_, *comment, z++, shape++);
      if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w_, b_);
      if (rc != NO_ERROR) return rc;
    }
    return rc;
  }

  cel_xlx_writer_t* w_;
  string_builder_t* b_;
  uint32_t sheet_id_;
  Pending pending_;
  OldPart old_;
  uint32_t largest_ = 0;
  bool note_type_ = false;
};

}  // namespace

BrmResult cel_xlx_write_comments_part(cel_xlx_writer_t* w, cel_zfile_ident_t* old, const char* part, xls_file* wb) {
  if (w == nullptr || part == nullptr || wb == nullptr) return generalErrNULLPointer;
  cel_sheet_cache_t* sheet = cel_xlx_sheet_by_id(wb, w->current_owner_sheet);
  if (sheet == nullptr) return generalErrUnknownError;
  bool readable = false;
  BrmResult rc = old != nullptr && cel_xlx_has_part(old, part) ? Readable(old, part, &readable) : NO_ERROR;
  if (rc != NO_ERROR) return rc;
  if (readable) return CommentsRewrite(w, sheet, old, part).Run();
  string_builder_t* b = &w->builder;
  rc = sb_add(b, kXlxDeclaration);
  if (rc == NO_ERROR) rc = sb_add(b, "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
  if (rc == NO_ERROR) rc = WriteComments(w, sheet);
  return rc == NO_ERROR ? sb_add(b, "</comments>") : rc;
}

BrmResult cel_xlx_write_drawing_part(cel_xlx_writer_t* w, cel_zfile_ident_t* old, const char* part, xls_file* wb) {
  if (w == nullptr || part == nullptr || wb == nullptr) return generalErrNULLPointer;
  cel_sheet_cache_t* sheet = cel_xlx_sheet_by_id(wb, w->current_owner_sheet);
  if (sheet == nullptr) return NO_ERROR;
  const uint32_t sheet_id = w->current_owner_sheet;
  bool readable = false;
  BrmResult rc = old != nullptr && cel_xlx_has_part(old, part) ? Readable(old, part, &readable) : NO_ERROR;
  if (rc != NO_ERROR) return rc;
  if (readable) return DrawingRewrite(w, sheet, sheet_id, old, part).Run();
  string_builder_t* b = &w->builder;
  rc = sb_add(b, kXlxDeclaration);
  if (rc == NO_ERROR) {
    rc = sb_add(b,
                "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\">");
  }
  cel_xlx_attr_text ext{"v:ext", "edit", nullptr};
  cel_xlx_attr_int data{"data", static_cast<int32_t>(sheet_id), 0};
  if (rc == NO_ERROR) rc = cel_xlx_write_tag(b, true, "o:idmap", "%s%d", &ext, &data);
  if (rc == NO_ERROR) rc = sb_add(b, "</o:shapelayout>");
  if (rc == NO_ERROR) rc = sb_add(b, kNoteShapeType);
  for (uint32_t k = 0; rc == NO_ERROR && k < sheet->comments.count; ++k) {
    rc = WriteNoteShape(b, sheet_id, *Comment(sheet, k), k + 1, kFirstShape + k);
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, b);
  }
  return rc == NO_ERROR ? sb_add(b, "</xml>") : rc;
}
