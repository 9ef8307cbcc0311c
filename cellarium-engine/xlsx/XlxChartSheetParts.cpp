// The parts of a chart sheet made in the program: the sheet part, its drawing with one absolute
// anchor that holds the chart, and the two relationship parts that join sheet, drawing and chart.
#include <cstring>

#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxPlan.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"

namespace {

// The planned part of a kind that belongs to the context's sheet (kind 10: the context's chart).
const cel_xlx_plan_entry_t* Planned(cel_xlx_writer_t* w, uint32_t kind) {
  // The first fitting entry wins. Entries whose action is not new are skipped, and a null result
  // makes OnlyRelationship fail.
  for (uint32_t k = 0; k < w->plan.count; ++k) {
    const cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(w, k);
    if (entry->kind != kind || entry->action != cel_xlx_action_new) continue;
    const bool mine = kind == XLX_PART_CHART ? entry->chart == w->current_chart : entry->owner_sheet == w->current_owner_sheet;
    if (mine) return entry;
  }
  return nullptr;
}

// A relationship part of one relationship, to a planned part.
BrmResult OnlyRelationship(string_builder_t* b, const cel_xlx_plan_entry_t* target) {
  // Without a target the r:id in the part that needs this relationship would point nowhere, so
  // writing stops here.
  if (target == nullptr) return generalErrUnknownError;
  BrmResult rc = cel_xlx_start_relationships(b);
  // The id has to stay rId1: the drawing element of the chart sheet and the c:chart element of the
  // drawing are written with that r:id.
  if (rc == NO_ERROR) rc = cel_xlx_write_planned_relationship(b, "rId1", target);
  return rc == NO_ERROR ? sb_add(b, "</Relationships>") : rc;
}

}  // namespace

// The text gathers in w->builder. An error can leave it half written there, so the result has to
// be heeded. The part is made from nothing, which is why the old package's parameter has no name.
BrmResult cel_xlx_write_chartsheet_part(cel_xlx_writer_t* w, cel_zfile_ident_t*, const char* part, xls_file* wb) {
  if (w == nullptr || part == nullptr || wb == nullptr) return generalErrNULLPointer;
  cel_sheet_cache_t* sheet = cel_xlx_sheet_by_id(wb, w->current_sheet);
  if (sheet == nullptr) return generalErrUnknownError;
  string_builder_t* b = &w->builder;
  BrmResult rc = sb_add(b, kXlxDeclaration);
  if (rc == NO_ERROR) {
    rc = sb_add(b,
                "<chartsheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetPr/><sheetViews>");
  }
  // Just the workbook's active sheet gets tabSelected; setting it on further sheets would open
  // them as a selected group.
  const bool selected = cel_wb_active_sheet(wb) == sheet;
  if (rc == NO_ERROR) {
    rc = sb_add(b, selected ? "<sheetView tabSelected=\"1\" zoomToFit=\"1\" workbookViewId=\"0\"/>"
                            : "<sheetView zoomToFit=\"1\" workbookViewId=\"0\"/>");
  }
  if (rc == NO_ERROR) {
    // cel_xlx_write_chartsheet_rels resolves this rId1 to the planned drawing.
    rc = sb_add(b,
                "</sheetViews><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                "footer=\"0.3\"/><drawing r:id=\"rId1\"/></chartsheet>");
  }
  return rc;
}

// The text is constant, because the chart is reached through rId1 from cel_xlx_write_drawing_rels
// and not by a name written here. The anchor's extent is in EMU, 12700 to the point, so the frame
// measures 732.75 by 478.5 points.
BrmResult cel_xlx_write_chart_drawing_part(cel_xlx_writer_t* w, cel_zfile_ident_t*, const char* part, xls_file*) {
  if (w == nullptr || part == nullptr) return generalErrNULLPointer;
  string_builder_t* b = &w->builder;
  BrmResult rc = sb_add(b, kXlxDeclaration);
  if (rc != NO_ERROR) return rc;
  return sb_add(b,
                "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><xdr:absoluteAnchor>"
                "<xdr:pos x=\"0\" y=\"0\"/><xdr:ext cx=\"9305925\" cy=\"6076950\"/><xdr:graphicFrame macro=\"\">"
                "<xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr>"
                "<a:graphicFrameLocks noGrp=\"1\"/></xdr:cNvGraphicFramePr></xdr:nvGraphicFramePr><xdr:xfrm>"
                "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic>"
                "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
                "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:id=\"rId1\"/>"
                "</a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:absoluteAnchor></xdr:wsDr>");
}

// Planned finds the chart by current_chart, so the context must already hold that number when this
// part is written.
BrmResult cel_xlx_write_drawing_rels(cel_xlx_writer_t* w, cel_zfile_ident_t*, const char* part, xls_file*) {
  if (w == nullptr || part == nullptr) return generalErrNULLPointer;
  return OnlyRelationship(&w->builder, Planned(w, XLX_PART_CHART));
}

// Planned finds the drawing by current_owner_sheet, which must be the chart sheet these
// relationships belong to.
BrmResult cel_xlx_write_chartsheet_rels(cel_xlx_writer_t* w, cel_zfile_ident_t*, const char* part, xls_file*) {
  if (w == nullptr || part == nullptr) return generalErrNULLPointer;
  return OnlyRelationship(&w->builder, Planned(w, XLX_PART_DRAWING));
}
