// Reading a whole binary workbook from the pool's document stream: the compound file, its
// "Workbook" stream, the globals and every sheet. Writing, decryption and the edit overlay belong
// to the opener; this is the reading path the tests, the fuzzer and the chart reader share.
#pragma once

#include "cellarium-engine/model/XlsModel.h"

// On success *out is a workbook whose stream reads the document's workbook stream directly. On
// failure *out is null and the result says why; a file that is no compound file or has no workbook
// stream gives the compound-file reader's code or sdmErrNoWorkbookStream.
BrmResult xls_read_document(const xls_pool* pool, xls_file** out);
