// The workbook-level parts of a package into the cached model: shared strings, theme colours,
// styles, the workbook part (date system, active tab, sheets), the sheets' parts and the defined
// names. Sheet contents are read by the worksheet reader.
#pragma once

#include "cellarium-engine/util/StringBuilder.h"
#include "cellarium-engine/xlsx-model/WbCache.h"
#include "cellarium-engine/xlsx/XlxPackage.h"
#include "cellarium-engine/xlsx/XlxWalk.h"

BrmResult cel_xlx_fragment_read_wb(cel_zfile_ident_t* package, xls_file* wb, cel_wb_cache_data_t* data);

BrmResult cel_xlx_read_shared_strings(cel_zfile_ident_t* package, xls_file* wb, cel_wb_cache_data_t* data);
BrmResult cel_xlx_read_theme_colours(cel_zfile_ident_t* package, cel_wb_cache_data_t* data);
// The UTF-8 text of the `si` or `is` element whose start tag item holds, up to its end tag; its
// elements carry prefix.
BrmResult cel_xlx_read_string_item(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const cel_xlx_main_prefix& prefix,
                                   string_builder_t* text);
BrmResult cel_xlx_read_defined_names(cel_zfile_ident_t* package, xls_file* wb, xls_array* names);
