/*
 * Saves a workbook by building a second compound file beside the one in use and moving the
 * workbook over only on request. A save opens the target, writes the records through the target's
 * stream stack, encrypts or flushes them and flushes the compound file. Positions found while
 * writing gather in one xls_save_written, which belongs to the new stream and reaches the model
 * only on a switch. Result codes are passed up, and each step runs only if the one before it
 * succeeded.
 */
#include "cellarium-engine/save/XlsSave.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/io/EncIo.h"
#include "cellarium-engine/io/IoCache.h"
#include "cellarium-engine/io/IoDiff.h"
#include "cellarium-engine/io/IoReadAhead.h"
#include "cellarium-engine/io/IoStack.h"
#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/save/SaveState.h"

namespace {

constexpr uint16_t kWorkbookName[] = {'W', 'o', 'r', 'k', 'b', 'o', 'o', 'k', 0};
constexpr uint16_t kWorkbookUpper[] = {'W', 'O', 'R', 'K', 'B', 'O', 'O', 'K', 0};
constexpr uint16_t kWorkbookLower[] = {'w', 'o', 'r', 'k', 'b', 'o', 'o', 'k', 0};

// A compound file with its root storage and workbook stream, closed together.
struct Compound {
  ole_file* file = nullptr;
  ole_storage* root = nullptr;
  ole_stream* stream = nullptr;
  brm_io* top = nullptr;

  // Goes from the inside out: the stack lies on the stream, the stream in the storage, the storage
  // in the file. It also runs on a Compound that is empty or half filled, so each of these calls
  // has to accept null.
  void Close() {
    cel_io_stack_discard(&top);
    ole_close_stream(stream);
    ole_close_storage(root);
    ole_close(file);
    *this = Compound{};
  }
};

// The target starts as the document's file, or as an empty compound file.
BrmResult OpenTarget(xls_file* wb, brm_io* target, Compound* out) {
  const bool has_document = wb->pool.document.read != nullptr;
  BrmResult rc = NO_ERROR;
  // Emptied first so that the tail of a longer earlier file cannot remain behind the new content.
  // A target without change_size skips this.
  if (target->change_size != nullptr) rc = target->change_size(target->context, 0);
  if (rc == NO_ERROR && has_document) rc = copy_data(target, &wb->pool.document, &wb->pool.mem);
  if (rc != NO_ERROR) return rc;
  ole_open_params params{*target, wb->pool.mem, !has_document};
  if ((rc = ole_open(&params, &out->file, &out->root)) != NO_ERROR) return rc;
  // A copied document may hold its workbook stream under any of these spellings. All are removed
  // so that the stream created below is the only one, and a spelling that is absent is no error.
  for (const uint16_t* name : {kWorkbookName, kWorkbookUpper, kWorkbookLower}) {
    rc = ole_delete_stream(out->root, name);
    if (rc != NO_ERROR && rc != oleErrNotFound) return rc;
  }
  return ole_create_stream(out->root, kWorkbookName, &out->stream);
}

// The new stream's positions become the model's.
BrmResult Adopt(xls_file* wb, const xls_save_written& written) {
  wb->window1_offset = written.window1;
  // Zero stays zero here, whatever position was written.
  if (wb->drawing_group_offset != 0) wb->drawing_group_offset = written.drawing_group;
  wb->sst_offset = written.sst;
  wb->sst_unique = written.sst_unique;
  wb->sst_seek_used = 0;
  wb->sst_stride = 0;
  // With no strings the block is skipped, as malloc(0) may return null and would pass for a memory
  // failure. Otherwise sst_written must hold at least sst_count entries.
  if (wb->sst_count != 0) {
    if (wb->sst_stream_index == nullptr) {
      wb->sst_stream_index = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * wb->sst_count));
      if (wb->sst_stream_index == nullptr) return generalErrMemoryError;
    }
    std::memcpy(wb->sst_stream_index, written.sst_written.data(), sizeof(uint32_t) * wb->sst_count);
  }
  for (uint32_t i = 0; i < wb->font_info.count; ++i) wb->fonts[i].name_offset = written.font_names[i];
  for (uint32_t i = 0; i < wb->name_info.count; ++i) wb->names[i].record_offset = written.names[i];
  for (uint32_t s = 0; s < wb->sheet_info.count; ++s) {
    xls_sheet_t* sheet = wb->sheets[s];
    const xls_save_written::Sheet& w = written.sheets[s];
    if (!save_sheet_has_substream(sheet)) continue;
    // Kept because the next line overwrites it and the WINDOW2 shift needs it. With an old BOF at
    // 1000, WINDOW2 at 1300 and a new BOF at 5000, WINDOW2 moves to 5300.
    const uint32_t old_bof = sheet->bof_offset;
    sheet->bof_offset = w.bof;
    sheet->boundsheet_offset = w.boundsheet;
    sheet->name_offset = w.name;
    if (!save_sheet_is_worksheet(sheet)) {
      // Copied whole: its WINDOW2 (a chart sheet's) lies as far from its BOF as before.
      if (sheet->window2_offset > old_bof) sheet->window2_offset = w.bof + (sheet->window2_offset - old_bof);
      continue;
    }
    sheet->index_offset = w.index;
    sheet->window2_offset = w.window2;
    sheet->note_offset = w.note;
    // The list is rebuilt from empty, otherwise chart positions of the old stream would stay in
    // front of the new ones.
    sheet->chart_info.count = 0;
    for (uint32_t chart : w.charts) {
      BrmResult rc = xls_array_push(&sheet->chart_info, reinterpret_cast<void**>(&sheet->charts), &chart);
      if (rc != NO_ERROR) return rc;
    }
  }
  wb->drawing_flags = static_cast<uint8_t>(wb->drawing_flags & ~kDrawingCacheHoldsRow);
  return NO_ERROR;
}

BrmResult SaveInto(xls_file* wb, Compound* target, xls_save_written* written) {
  const unsigned old_size = wb->stream->get_size(wb->stream->context);
  // Passes the old stream's size plus a fifth, so 1000 bytes give 1200. The product is taken in 64
  // bits because times 12 would overflow 32 bits from about 358 million bytes on.
  BrmResult rc = cel_io_stack_open(&wb->pool, target->stream, static_cast<unsigned>(uint64_t(old_size) * 12 / 10),
                                   wb->stream, &target->top);
  if (rc != NO_ERROR) return rc;
  brm_io* enc = cel_io_stack_io_enc(target->top);
  if (enc == nullptr) return generalErrUnknownError;
  // The password is set on the encryption layer before any record is written, and the same
  // filepass travels to xls_save_records in written.
  if (wb->encrypted) {
    written->encrypt = true;
    if ((rc = cel_encio_new_filepass(wb->password, &written->filepass)) != NO_ERROR) return rc;
    rc = cel_encio_set_passwd(static_cast<cel_io_enc*>(enc->context), wb->password, &written->filepass);
    if (rc != NO_ERROR) return rc;
  }
  // Records go in at the encryption layer, below the top of the stack. Switch later makes that
  // layer the base of the top's io_diff.
  if ((rc = xls_save_records(wb, wb->stream, enc, written)) != NO_ERROR) return rc;
  // Encrypting before anything else changes: no file keeps plain records behind FILEPASS.
  if (wb->encrypted) {
    rc = cel_io_do_encryption(&wb->pool, target->top);
  } else {
    brm_io* cache = cel_io_stack_io_cache(target->top);
    rc = cache != nullptr ? ioc_flush(static_cast<io_cache*>(cache->context)) : generalErrUnknownError;
  }
  // Comes last, once the layers above have passed their data down to the compound file.
  return rc != NO_ERROR ? rc : ole_flush(target->file);
}

BrmResult Switch(xls_file* wb, const brm_io* target_io, Compound* target, const xls_save_written& written) {
  brm_io* enc = cel_io_stack_io_enc(target->top);
  // This can fail, so it comes before the old handles are closed and the workbook is changed.
  BrmResult rc = iod_reset_to_new_base(static_cast<io_diff*>(target->top->context), enc);
  if (rc != NO_ERROR) return rc;
  Compound old;
  old.file = static_cast<ole_file*>(wb->compound_file);
  old.root = static_cast<ole_storage*>(wb->root_storage);
  old.stream = static_cast<ole_stream*>(wb->workbook_stream);
  // A stack the workbook does not own is left out, so Close does not discard it.
  old.top = wb->owns_stack ? wb->stream : nullptr;
  old.Close();
  wb->pool.document = *target_io;
  wb->compound_file = target->file;
  wb->root_storage = target->root;
  wb->workbook_stream = target->stream;
  wb->stream = target->top;
  // Marks the new stack as the workbook's, so the next switch discards it. The target is then
  // emptied, or the caller's Close would close handles the workbook now uses.
  wb->owns_stack = 1;
  *target = Compound{};
  return Adopt(wb, written);
}

}  // namespace

BrmResult xls_save_records(xls_file* wb, brm_io* source, brm_io* destination, xls_save_written* written) {
  if (wb == nullptr || source == nullptr || destination == nullptr || written == nullptr) return generalErrNULLPointer;
  try {
    save_output out(destination, 0);
    // The copying passes read the document's records front to back and never write to it: they
    // read through a read-ahead view, so a record costs a copy from its window instead of a trip
    // down the stream stack. The cells are rewritten in between, so each side has a view of its own.
    BrmResult rc = NO_ERROR;
    {
      auto_readahead_t globals;
      rc = globals.Open(source, &wb->pool.mem);
      if (rc == NO_ERROR) rc = xls_save_globals(wb, globals.io(), &out, written);
    }
    // Runs after the globals because it takes each sheet's string_index from written, whose sheets
    // must by then have an entry for every sheet of the workbook.
    for (uint32_t s = 0; rc == NO_ERROR && s < wb->sheet_info.count; ++s) {
      if (save_sheet_is_worksheet(wb->sheets[s])) rc = xls_write_cells(wb, wb->sheets[s], written->sheets[s].string_index);
    }
    auto_readahead_t sheets;
    if (rc == NO_ERROR) rc = sheets.Open(source, &wb->pool.mem);
    for (uint32_t s = 0; rc == NO_ERROR && s < wb->sheet_info.count; ++s) {
      xls_sheet_t* sheet = wb->sheets[s];
      xls_save_written::Sheet& w = written->sheets[s];
      if (!save_sheet_has_substream(sheet)) continue;
      w.bof = out.position();
      if (save_sheet_is_worksheet(sheet)) {
        rc = xls_save_worksheet(sheet, sheets.view(), &out, &w);
      } else {
        uint8_t* buffer = wb->record2;
        // A local copy, since the copying call receives a pointer to it and Adopt still needs the
        // old bof_offset.
        uint32_t position = sheet->bof_offset;
        rc = save_copy_substream(sheets.view(), &position, buffer, &out, nullptr, &written->kept_strings);
      }
      // BOUNDSHEET is written with the globals, before its sheet's position is known, so the
      // position is filled in here. It is the first field after the record header: for a record at
      // 500 with a 4-byte header, the patch goes to 504.
      out.Patch(w.boundsheet + kBiffHeaderSize, w.bof);
    }
    if (rc == NO_ERROR) rc = out.Flush(true);
    return rc;
  } catch (const std::bad_alloc&) {
    return generalErrMemoryError;
  }
}

BrmResult xls_save_binary(xls_file* wb, const brm_io* target, bool switch_to_target) {
  if (wb == nullptr || target == nullptr || target->write == nullptr || target->read == nullptr ||
      wb->stream == nullptr) {
    return generalErrNULLPointer;
  }
  current_wb_scope scope(wb);
  brm_io target_io = *target;
  // Both conditions are needed: with no document there is nothing to copy, and the workbook is
  // written the normal way.
  if (xls_has_unsupported_cells(wb) && wb->pool.document.read != nullptr) {
    // Cells the engine cannot write keep their records only in an unchanged copy of the document.
    BrmResult rc = target_io.change_size != nullptr ? target_io.change_size(target_io.context, 0) : NO_ERROR;
    if (rc == NO_ERROR) rc = copy_data(&target_io, &wb->pool.document, &wb->pool.mem);
    if (rc == NO_ERROR && switch_to_target) wb->pool.document = target_io;
    return rc;
  }
  Compound compound;
  xls_save_written written;
  BrmResult rc = OpenTarget(wb, &target_io, &compound);
  if (rc == NO_ERROR) rc = SaveInto(wb, &compound, &written);
  // Without a switch the new positions are dropped, as they hold only for the new stream.
  if (rc == NO_ERROR && switch_to_target) rc = Switch(wb, &target_io, &compound, written);
  // Reached on success and failure alike. After a switch the Compound is already empty, otherwise
  // this closes the new file and the workbook keeps its old one.
  compound.Close();
  return rc;
}
