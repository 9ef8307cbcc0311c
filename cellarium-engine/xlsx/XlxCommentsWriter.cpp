// Comments added in the program: the comments part with their texts and the legacy VML drawing
// with one hidden note shape per comment.
#include <cstdio>

#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxPlan.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"

namespace {

constexpr uint32_t kFirstShape = 1024;
constexpr uint32_t kLastAnchorRow = 1048575;
constexpr uint32_t kLastAnchorColumn = 16383;

const cel_comment_t* Comment(cel_sheet_cache_t* sheet, uint32_t k) {
  return static_cast<const cel_comment_t*>(xls_array_slot(&sheet->comments, k));
}

BrmResult WriteComment(string_builder_t* b, const cel_comment_t& comment) {
  cel_xlx_attr_ref ref{"ref", comment.column, comment.row, comment.column, comment.row};
  cel_xlx_attr_int author{"authorId", 0, 0};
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
  const uint32_t last_row = comment.row >= kLastAnchorRow - 3 ? kLastAnchorRow : comment.row + 4;
  const uint32_t last_column = comment.column >= kLastAnchorColumn - 3 ? kLastAnchorColumn : comment.column + 4;
  std::snprintf(anchor, sizeof anchor, "%u, 10, %u, 10, %u, 4, %u, 4", comment.row, comment.column, last_row,
                last_column);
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

}  // namespace

BrmResult cel_xlx_write_comments_part(cel_xlx_writer_t* w, cel_zfile_ident_t*, const char* part, xls_file* wb) {
  if (w == nullptr || part == nullptr || wb == nullptr) return generalErrNULLPointer;
  cel_sheet_cache_t* sheet = cel_xlx_sheet_by_id(wb, w->current_owner_sheet);
  if (sheet == nullptr) return generalErrUnknownError;
  string_builder_t* b = &w->builder;
  BrmResult rc = sb_add(b, kXlxDeclaration);
  if (rc == NO_ERROR) {
    rc = sb_add(b,
                "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors><author>"
                "</author></authors><commentList>");
  }
  for (uint32_t k = 0; rc == NO_ERROR && k < sheet->comments.count; ++k) {
    rc = WriteComment(b, *Comment(sheet, k));
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, b);
  }
  return rc == NO_ERROR ? sb_add(b, "</commentList></comments>") : rc;
}

BrmResult cel_xlx_write_drawing_part(cel_xlx_writer_t* w, cel_zfile_ident_t*, const char* part, xls_file* wb) {
  if (w == nullptr || part == nullptr || wb == nullptr) return generalErrNULLPointer;
  cel_sheet_cache_t* sheet = cel_xlx_sheet_by_id(wb, w->current_owner_sheet);
  if (sheet == nullptr) return NO_ERROR;
  const uint32_t sheet_id = w->current_owner_sheet;
  string_builder_t* b = &w->builder;
  BrmResult rc = sb_add(b, kXlxDeclaration);
  if (rc == NO_ERROR) {
    rc = sb_add(b,
                "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\">");
  }
  cel_xlx_attr_text ext{"v:ext", "edit", nullptr};
  cel_xlx_attr_int data{"data", static_cast<int32_t>(sheet_id), 0};
  if (rc == NO_ERROR) rc = cel_xlx_write_tag(b, true, "o:idmap", "%s%d", &ext, &data);
  if (rc == NO_ERROR) {
    rc = sb_add(b,
                "</o:shapelayout><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
                "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" "
                "o:connecttype=\"rect\"/></v:shapetype>");
  }
  for (uint32_t k = 0; rc == NO_ERROR && k < sheet->comments.count; ++k) {
    rc = WriteNoteShape(b, sheet_id, *Comment(sheet, k), k + 1, kFirstShape + k);
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, b);
  }
  return rc == NO_ERROR ? sb_add(b, "</xml>") : rc;
}
