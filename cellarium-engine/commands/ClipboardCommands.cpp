// Cut and copy: they only mark the active sheet's selection as the clipboard source; the cells are
// read when the paste happens.
#include <cstring>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/SheetCommands.h"

namespace {

BrmResult Mark(xls_cmd* cmd, uint32_t kind) {
  if (!cmd) return generalErrNULLPointer;
  log_cmd command;
  xls_orange selection{};
  xls_sheet_t* sheet = xls_cmd_begin(cmd, kind, &command, &selection);
  if (!sheet) return generalErrUnknownError;
  command.clip.sheet = const_cast<uint16_t*>(xls_sheet_name(sheet));
  command.clip.range = xls_cmd_normalised(selection);
  return xls_cmd_record(cmd, &command, nullptr);
}

}  // namespace

BrmResult xls_do_cut(xls_cmd* cmd) { return Mark(cmd, lc_cut); }
BrmResult xls_do_copy(xls_cmd* cmd) { return Mark(cmd, lc_copy); }
