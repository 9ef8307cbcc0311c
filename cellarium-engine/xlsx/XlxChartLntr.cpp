// The chart reader for a chart part that its caller holds itself (a chart embedded in a slide):
// read through the caller's callback, without a package, workbook or sheet. Kept apart from the
// chart reader so that a program that builds the reader with its own entry point leaves this out.
#include "cellarium-engine/xlsx/XlxChartLntr.h"

#include <new>

#include "cellarium-engine/xlsx/XlxChartReader.h"

extern "C" BrmResult cel_xlx_get_chart_file_lntr(cel_chart_t* chart, DXMLReadCallback read, void* context,
                                                 const xls_pool* pool, const cel_chart_callbacks* callbacks) {
  if (chart == nullptr || read == nullptr || pool == nullptr) return generalErrNULLPointer;
  DXMLTokenizer* tokenizer = new (std::nothrow) DXMLTokenizer();
  if (tokenizer == nullptr) return generalErrMemoryError;
  cel_chart_init(chart, pool);
  BrmResult rc = tokenizer->Initialize(read, context) == 0 ? NO_ERROR : generalErrMemoryError;
  if (rc == NO_ERROR) {
    // Formulas are parsed without a sheet, and the style number only chooses the colours.
    cel_xlx_chart_reader_t reader{cel_xlx_walker{tokenizer, DXMLTokenizerItem{}, nullptr}, nullptr,
                                  xls_parser_workbook{}, callbacks};
    cel_cache_chart_t entry{};
    rc = cel_xlx_read_chart_part(&reader, chart, &entry);
    cel_cache_chart_free(&entry);
  }
  delete tokenizer;
  return rc;
}
