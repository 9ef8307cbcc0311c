// Saving a binary workbook: the workbook stream is written anew, record by record, from the current
// stream and the model, into a compound file that starts as a copy of the document's file, so that
// its other streams survive. Afterwards the workbook can go on over the new file.
#pragma once

#include <cstdint>

#include "cellarium-engine/model/XlsModel.h"

// Writes the workbook to target. With switch_to_target the workbook then reads and edits the target
// (its document stream becomes target); without, it stays on its old stream. While the workbook has
// cells whose formulas it cannot compute, the saved file is an unchanged copy of the document. A
// failure leaves the workbook on its old stream, still editable.
BrmResult xls_save_binary(xls_file* wb, const brm_io* target, bool switch_to_target);

struct xls_save_written;

// The record re-emitter: rewrites source (the workbook's current top stream) into destination from
// offset 0, rebuilding what the model holds and copying the rest. written gets the new positions.
BrmResult xls_save_records(xls_file* wb, brm_io* source, brm_io* destination, xls_save_written* written);
