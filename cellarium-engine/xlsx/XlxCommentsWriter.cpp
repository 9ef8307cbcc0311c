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
#include "cellarium-engine/xlsx/XlxDrawings.h"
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

// A cell the engine has no room for: the reader keeps only where such a comment stands, so the old
// part's comment and note are carried over to the cell it stands on now.
bool BeyondGrid(uint32_t column, uint32_t row) { return column > kCacheLastColumn || row > kCacheLastRow; }

// The comment beyond the grid the package holds at the cell, or null when its rows or columns went.
const cel_far_comment_t* FarComment(cel_sheet_cache_t* sheet, uint32_t read_column, uint32_t read_row) {
  for (uint32_t k = 0; k < sheet->far_comments.count; ++k) {
    const auto* far = static_cast<const cel_far_comment_t*>(xls_array_slot(&sheet->far_comments, k));
    if (far->read_column == read_column && far->read_row == read_row) return far;
  }
  return nullptr;
}

const cel_comment_t* Comment(cel_sheet_cache_t* sheet, uint32_t k) {
  return static_cast<const cel_comment_t*>(xls_array_slot(&sheet->comments, k));
}

// The comments beyond the grid as comments of the cells they stand on now (their texts stay the
// sheet's), for parts written from the model alone.
std::vector<cel_comment_t> FarAsComments(cel_sheet_cache_t* sheet) {
  std::vector<cel_comment_t> out;
  for (uint32_t k = 0; k < sheet->far_comments.count; ++k) {
    const auto* far = static_cast<const cel_far_comment_t*>(xls_array_slot(&sheet->far_comments, k));
    out.push_back(cel_comment_t{far->column, far->row, far->text, far->read_column, far->read_row, 0, far->author});
  }
  return out;
}

// The model's comments, then those beyond the grid (as FarAsComments gave them).
std::vector<const cel_comment_t*> Everyone(cel_sheet_cache_t* sheet, const std::vector<cel_comment_t>& far) {
  std::vector<const cel_comment_t*> out;
  for (uint32_t k = 0; k < sheet->comments.count; ++k) out.push_back(Comment(sheet, k));
  for (const cel_comment_t& comment : far) out.push_back(&comment);
  return out;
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

// A length in hundredths of a point as CSS text ("59.25pt"), whatever the locale.
std::string Points(int64_t hundredths) {
  if (hundredths < 0) hundredths = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lldpt", static_cast<long long>(hundredths / 100),
                static_cast<long long>(hundredths % 100));
  return text;
}

// The note box's anchor: left column, its offset in pixels, top row, its offset, then right column,
// offset, bottom row, offset. The box stands right of the cell, from the row above it.
struct NoteBox {
  uint32_t left, left_offset, top, top_offset, right, right_offset, bottom, bottom_offset;
};

NoteBox BoxOf(const cel_comment_t& comment) {
  const uint32_t top = comment.row > 0 ? comment.row - 1 : 0;
  return {std::min(comment.column + 1, kLastAnchorColumn), 15, top, 10, std::min(comment.column + 3, kLastAnchorColumn),
          15, std::min(top + 4, kLastAnchorRow), 4};
}

// The box's place and size in the style, from the sheet's column widths and row heights (twips,
// 5 hundredths of a point each; a pixel is 75 hundredths), so that readers placing notes by the
// style put them where the anchor does.
std::string NoteStyle(cel_sheet_cache_t* sheet, const NoteBox& box, uint32_t z) {
  uint32_t left = 0, right = 0, ignored = 0, top = 0, bottom = 0, height = 0, flags = 0;
  cel_sheet_get_col_width(cel_sheet_handle_of(sheet), box.left, &left, &ignored);
  cel_sheet_get_col_width(cel_sheet_handle_of(sheet), box.right, &right, &ignored);
  cel_sheet_row_geometry(sheet, box.top, &top, &height, &flags);
  cel_sheet_row_geometry(sheet, box.bottom, &bottom, &height, &flags);
  const int64_t x = int64_t{left} * 5 + int64_t{box.left_offset} * 75;
  const int64_t y = int64_t{top} * 5 + int64_t{box.top_offset} * 75;
  const int64_t x2 = int64_t{right} * 5 + int64_t{box.right_offset} * 75;
  const int64_t y2 = int64_t{bottom} * 5 + int64_t{box.bottom_offset} * 75;
  return "position:absolute;margin-left:" + Points(x) + ";margin-top:" + Points(y) + ";width:" + Points(x2 - x) +
         ";height:" + Points(y2 - y) + ";z-index:" + std::to_string(z) + ";visibility:hidden";
}

BrmResult WriteNoteShape(string_builder_t* b, cel_sheet_cache_t* sheet, uint32_t sheet_id,
                         const cel_comment_t& comment, uint32_t z, uint32_t shape) {
  char id[48];
  char anchor[128];
  std::snprintf(id, sizeof id, "_x%04u_s%u", sheet_id > 0 ? sheet_id - 1 : 0, shape);
  const NoteBox box = BoxOf(comment);
  const std::string style = NoteStyle(sheet, box, z);
  std::snprintf(anchor, sizeof anchor, "%u, %u, %u, %u, %u, %u, %u, %u", box.left, box.left_offset, box.top,
                box.top_offset, box.right, box.right_offset, box.bottom, box.bottom_offset);
  cel_xlx_attr_text a_id{"id", id, nullptr};
  cel_xlx_attr_text a_type{"type", "#_x0000_t202", nullptr};
  cel_xlx_attr_text a_style{"style", style.c_str(), nullptr};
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

// Elements old drawings write in the manner of HTML, without an end tag.
bool Void(const char* name) { return std::strcmp(name, "br") == 0 || std::strcmp(name, "hr") == 0; }

// An old part read item by item; the end of its input is the walk's normal end. Repairing, it reads
// a part whose end tags do not match their start tags (old drawings leave <br> open) as the XML
// it was meant to be: a void element becomes an empty one, an element left open is closed before
// the end tag of one that holds it, a stray end tag is dropped, and depths count the repaired tree.
class OldPart {
 public:
  OldPart(cel_zfile_ident_t* old, const char* part, bool repair = false) : old_(old), part_(part), repair_(repair) {}
  BrmResult Open() { return cel_xlx_reset_on_part(old_, &context_, part_); }
  // NO_ERROR with the next item, generalErrItemNotFound at the end.
  BrmResult Next() {
    if (repair_) return NextRepaired();
    const unsigned parsed = old_->tokenizer->ParseItem(&item);
    return parsed == xmlTokenizerEndOfInput ? generalErrItemNotFound : parsed;
  }
  BrmResult Skip() {
    if (item.type != xmlItemStartTag) return NO_ERROR;
    if (!repair_) {
      const unsigned skipped = old_->tokenizer->SkipElement(nullptr, nullptr);
      return skipped == xmlTokenizerEndOfInput ? generalErrItemNotFound : skipped;
    }
    const int32_t depth = item.depth;
    for (;;) {
      const BrmResult rc = Next();
      if (rc != NO_ERROR || (item.type == xmlItemEndTag && item.depth <= depth)) return rc;
    }
  }
  // Copies the element whose start tag the item holds, up to its end tag.
  BrmResult Copy(cel_xlx_writer_t* w, string_builder_t* b, cel_xlx_replacement* replacements = nullptr) {
    if (!repair_) return cel_xlx_copy_element(old_->tokenizer, &item, w, b, replacements);
    BrmResult rc = cel_xlx_write_item(&item, b, replacements);
    const int32_t depth = item.depth;
    while (rc == NO_ERROR && item.type == xmlItemStartTag) {
      rc = Next();
      if (rc == NO_ERROR) rc = cel_xlx_write_item(&item, b, nullptr);
      if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, b);
      if (item.type == xmlItemEndTag && item.depth <= depth) break;
    }
    return rc;
  }
  DXMLTokenizer* tokenizer() { return old_->tokenizer; }
  DXMLTokenizerItem item{};

 private:
  BrmResult NextRepaired() {
    if (closing_ > 0) {
      --closing_;
      return CloseInnermost();
    }
    if (held_) {
      held_ = false;
      item = held_item_;
      open_.pop_back();
      item.depth = static_cast<int32_t>(open_.size());
      return NO_ERROR;
    }
    for (;;) {
      const unsigned parsed = old_->tokenizer->ParseItem(&item);
      if (parsed == xmlTokenizerEndOfInput) return open_.empty() ? generalErrItemNotFound : CloseInnermost();
      if (parsed != xmlTokenizerOK) return parsed;
      const auto depth = static_cast<int32_t>(open_.size());
      if (item.type == xmlItemStartTag && Void(item.text)) item.type = xmlItemEmptyElementTag;
      if (item.type != xmlItemEndTag) {
        item.depth = depth;
        if (item.type == xmlItemStartTag) open_.emplace_back(item.text);
        return NO_ERROR;
      }
      size_t at = open_.size();
      while (at > 0 && open_[at - 1] != item.text) --at;
      if (at == 0) continue;
      closing_ = open_.size() - at;
      if (closing_ == 0) {
        open_.pop_back();
        item.depth = static_cast<int32_t>(open_.size());
        return NO_ERROR;
      }
      // The end tag waits (the tokenizer keeps its text until the next item is parsed) while the
      // elements inside it are closed.
      held_item_ = item;
      held_ = true;
      --closing_;
      return CloseInnermost();
    }
  }

  BrmResult CloseInnermost() {
    closed_name_ = open_.back();
    open_.pop_back();
    item = DXMLTokenizerItem{};
    item.type = xmlItemEndTag;
    item.text = &closed_name_[0];
    item.length = static_cast<uint32_t>(closed_name_.size());
    item.depth = static_cast<int32_t>(open_.size());
    return NO_ERROR;
  }

  cel_zfile_ident_t* old_;
  const char* part_;
  cel_xlx_part_context context_{};
  bool repair_;
  std::vector<std::string> open_;
  size_t closing_ = 0;
  bool held_ = false;
  DXMLTokenizerItem held_item_{};
  std::string closed_name_;
};

// How an old part reads: as XML whose end tags close their start tags, or only once repaired, or
// not at all (the tokenizer refuses it). A part the rewrite can not walk is written from the model
// instead of failing the save; errors reading the package stay the save's.
enum class Readability { kReadable, kRepairable, kUnreadable };

BrmResult WalkToEnd(cel_zfile_ident_t* old, const char* part, bool repair, bool* whole) {
  *whole = false;
  OldPart reader(old, part, repair);
  BrmResult rc = reader.Open();
  std::vector<std::string> open;
  while (rc == NO_ERROR) {
    const unsigned parsed = reader.Next();
    if (parsed == generalErrItemNotFound) {
      *whole = open.empty();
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

BrmResult ReadabilityOf(cel_zfile_ident_t* old, const char* part, Readability* out) {
  *out = Readability::kUnreadable;
  if (old == nullptr || !cel_xlx_has_part(old, part)) return NO_ERROR;
  bool whole = false;
  BrmResult rc = WalkToEnd(old, part, false, &whole);
  if (rc != NO_ERROR || whole) {
    if (whole) *out = Readability::kReadable;
    return rc;
  }
  rc = WalkToEnd(old, part, true, &whole);
  if (whole) *out = Readability::kRepairable;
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
      const BrmResult rc = Add(b, Comment(sheet_, k)->author);
      if (rc != NO_ERROR) return rc;
    }
    return NO_ERROR;
  }

  // Writes an author element when the list lacks the author, and adds it.
  BrmResult Add(string_builder_t* b, const uint16_t* author) {
    std::string name;
    BrmResult rc = Utf8(author, &name);
    if (rc != NO_ERROR || std::find(names_.begin(), names_.end(), name) != names_.end()) return rc;
    names_.push_back(std::move(name));
    rc = sb_add(b, "<author>");
    if (rc == NO_ERROR && author != nullptr) rc = cel_xlx_add_escaped_utf16(b, author);
    return rc == NO_ERROR ? sb_add(b, "</author>") : rc;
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

// The comments with their authors written in full, for a part written from the model alone; those
// beyond the grid too, where they stand now.
BrmResult WriteComments(cel_xlx_writer_t* w, cel_sheet_cache_t* sheet) {
  string_builder_t* b = &w->builder;
  AuthorList authors(sheet);
  const std::vector<cel_comment_t> far = FarAsComments(sheet);
  BrmResult rc = sb_add(b, "<authors>");
  if (rc == NO_ERROR) rc = authors.Complete(b);
  for (size_t k = 0; rc == NO_ERROR && k < far.size(); ++k) rc = authors.Add(b, far[k].author);
  if (rc == NO_ERROR) rc = sb_add(b, "</authors><commentList>");
  const std::vector<const cel_comment_t*> all = Everyone(sheet, far);
  for (size_t k = 0; rc == NO_ERROR && k < all.size(); ++k) {
    int32_t id = 0;
    rc = authors.IdOf(*all[k], &id);
    if (rc == NO_ERROR) rc = WriteComment(b, *all[k], id);
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, b);
  }
  return rc == NO_ERROR ? sb_add(b, "</commentList>") : rc;
}

class CommentsRewrite {
 public:
  CommentsRewrite(cel_xlx_writer_t* w, cel_sheet_cache_t* sheet, cel_zfile_ident_t* old, const char* part, bool repair)
      : w_(w), b_(&w->builder), sheet_(sheet), pending_(sheet), authors_(sheet), old_(old, part, repair) {}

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
      return Root();
    }
    if (root_ >= 0 && item.depth == root_ + 1 && IsOld("authors")) return authors_seen_ ? old_.Skip() : Authors();
    if (root_ >= 0 && item.depth == root_ + 1 && IsOld("commentList")) return List();
    if (root_ >= 0 && IsEnd(item, root_) && !list_seen_) {
      // A part without a comment list gets one for the comments the model has.
      list_seen_ = true;
      BrmResult rc = NewAuthors();
      if (rc == NO_ERROR) rc = sb_add(b_, "<commentList>");
      if (rc == NO_ERROR) rc = WriteLeft();
      if (rc == NO_ERROR) rc = sb_add(b_, "</commentList>");
      return rc == NO_ERROR ? cel_xlx_write_item(&item, b_, nullptr) : rc;
    }
    return old_.Copy(w_, b_);
  }

  // Under a prefix for the spreadsheet vocabulary, what the save writes comes in the default namespace
  // the root is given. A root the vocabulary cannot be found on is written as read, and its elements
  // copied as they stand.
  BrmResult Root() {
    const BrmResult rc = cel_xlx_write_main_root(&old_.item, false, &prefix_, b_);
    if (rc != generalErrItemNotFound) return rc;
    prefix_ = cel_xlx_main_prefix{};
    return cel_xlx_write_item(&old_.item, b_, nullptr);
  }

  // Whether the item read is the tag of the spreadsheet vocabulary's element name.
  bool IsOld(const char* name) const { return cel_xlx_is_tag(old_.item) && cel_xlx_is_main(old_.item, prefix_, name); }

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
      if (!IsOld("author")) {
        rc = old_.Copy(w_, b_);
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
      rc = IsOld("comment") ? OldComment() : old_.Copy(w_, b_);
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
      const cel_far_comment_t* far =
          FarComment(sheet_, static_cast<uint32_t>(at.first_column), static_cast<uint32_t>(at.first_row));
      if (far != nullptr) {
        char moved[kXlxRefBuffer];
        cel_xlx_format_cell_ref(moved, far->column, far->row);
        cel_xlx_replacement at_far[] = {{"ref", moved}, {nullptr, nullptr}};
        return old_.Copy(w_, b_, at_far);
      }
      // Else deletions brought it inside, where the model holds it, or took it away.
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
    return old_.Copy(w_, b_, replacements);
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
  cel_sheet_cache_t* sheet_;
  Pending pending_;
  AuthorList authors_;
  OldPart old_;
  cel_xlx_main_prefix prefix_{};  // the one the old part gives the spreadsheet vocabulary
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
                 const char* part, bool repair)
      : w_(w), b_(&w->builder), sheet_(sheet), sheet_id_(sheet_id), pending_(sheet), old_(old, part, repair) {}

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
        rc = old_.Copy(w_, b_);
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
    if (rc != NO_ERROR || !note || !row.found || !column.found) return rc;
    // A note beyond the grid whose comment deletions brought inside is the model's, below.
    const cel_far_comment_t* far = BeyondGrid(column.value, row.value) ? FarComment(sheet_, column.value, row.value)
                                                                       : nullptr;
    if (far != nullptr) return MoveNote(start, row, column, anchor, far->column, far->row);
    const cel_comment_t* comment = pending_.Take(column.value, row.value);
    if (comment == nullptr) {
      b_->length = start;
      return NO_ERROR;
    }
    return MoveNote(start, row, column, anchor, comment->column, comment->row);
  }

  // The note's row and column become the comment's current cell, and its box moves with it.
  BrmResult MoveNote(uint32_t start, const ShapeField& row, const ShapeField& column, const ShapeField& anchor,
                     uint32_t to_column, uint32_t to_row) {
    struct Edit {
      uint32_t offset;
      uint32_t length;
      std::string text;
    };
    std::vector<Edit> edits{{row.offset, row.length, std::to_string(to_row)},
                            {column.offset, column.length, std::to_string(to_column)}};
    std::string moved;
    const int64_t rows = int64_t{to_row} - row.value;
    const int64_t columns = int64_t{to_column} - column.value;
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
      if (rc == NO_ERROR) rc = WriteNoteShape(b_, sheet_, sheet_id_, *comment, z++, shape++);
      if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w_, b_);
      if (rc != NO_ERROR) return rc;
    }
    return rc;
  }

  cel_xlx_writer_t* w_;
  string_builder_t* b_;
  cel_sheet_cache_t* sheet_;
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
  Readability readability = Readability::kUnreadable;
  BrmResult rc = ReadabilityOf(old, part, &readability);
  if (rc != NO_ERROR) return rc;
  if (readability != Readability::kUnreadable) {
    return CommentsRewrite(w, sheet, old, part, readability == Readability::kRepairable).Run();
  }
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
  // A drawing that reads only once repaired keeps its other shapes all the same.
  Readability readability = Readability::kUnreadable;
  BrmResult rc = ReadabilityOf(old, part, &readability);
  if (rc != NO_ERROR) return rc;
  if (readability != Readability::kUnreadable) {
    return DrawingRewrite(w, sheet, sheet_id, old, part, readability == Readability::kRepairable).Run();
  }
  // An old drawing nothing can walk may hold other shapes than notes: written anew from the comments
  // it would lose them, so the save fails instead and the document stays as it was.
  if (old != nullptr && cel_xlx_has_part(old, part)) return kXlxNotesDrawingUnreadable;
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
  const std::vector<cel_comment_t> far = FarAsComments(sheet);
  const std::vector<const cel_comment_t*> all = Everyone(sheet, far);
  for (uint32_t k = 0; rc == NO_ERROR && k < all.size(); ++k) {
    rc = WriteNoteShape(b, sheet, sheet_id, *all[k], k + 1, kFirstShape + k);
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, b);
  }
  return rc == NO_ERROR ? sb_add(b, "</xml>") : rc;
}

BrmResult cel_xlx_notes_editable(void* ident) {
  auto* sheet = static_cast<cel_sheet_ident_t*>(ident);
  if (sheet == nullptr) return generalErrNULLPointer;
  brm_str8_t* vml = nullptr;
  BrmResult rc = cel_xlx_legacy_drawing_part(sheet, sheet->package, &vml);
  Readability readability = Readability::kReadable;
  if (rc == NO_ERROR && vml != nullptr) rc = ReadabilityOf(sheet->package, str8_text(vml), &readability);
  str8_unuse(&vml);
  if (rc != NO_ERROR) return rc;
  return readability == Readability::kUnreadable ? kXlxNotesDrawingUnreadable : NO_ERROR;
}
