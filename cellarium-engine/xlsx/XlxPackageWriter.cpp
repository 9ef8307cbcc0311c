// The save driver: string table, plan, one zip entry per planned part, encryption, re-attaching.
#include "cellarium-engine/xlsx/XlxPackageWriter.h"

#include <cstdlib>
#include <cstring>

#include "cellarium-engine/io/EncIoXml.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/DeletedSheets.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxChartWriter.h"
#include "cellarium-engine/xlsx/XlxFingerprint.h"
#include "cellarium-engine/xlsx/XlxPlan.h"
#include "cellarium-engine/xlsx/XlxStringTable.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"

namespace {

// Saving runs through Write: it picks the target stream, with an encryption layer if the package
// has one, builds the string table and the plan, then writes one zip entry per plan entry that has
// a writer and is not omitted. The zip writer reaches the stream through the Out callbacks, which
// share an OutputStream holding the position and the last stream error. The zip must be closed
// before the layer is flushed, and both must succeed before the package is switched to the new
// stream. Only after that switch does the model take over the new names, strings and comparison
// values.
constexpr uint32_t kBuilderReserve = 10000;

// The zip writer's I/O over a brm_io from offset 0.
struct OutputStream {
  // Set only once OpenTarget has chosen the stream, because it is a copy of either the target or
  // the encryption layer's own I/O.
  brm_io io;
  uint32_t position;
  // Sticky: the callbacks set it on failure and do not clear it, so Write can still report the
  // stream's own code after the zip writer has returned a general one.
  BrmResult last_error;
};

OutputStream* Out(void* opaque) { return static_cast<OutputStream*>(opaque); }

// The stream is already open, so the path and mode are ignored and the handle returned is the
// OutputStream itself. Being non-null, it tells the zip writer that opening succeeded.
void* OutOpen(void* opaque, const char*, int) {
  Out(opaque)->position = 0;
  return opaque;
}

unsigned long OutRead(void* opaque, void*, void* buffer, unsigned long size) {
  OutputStream* out = Out(opaque);
  if (size > UINT32_MAX) return 0;
  BrmResult rc = NO_ERROR;
  const unsigned done = out->io.read(out->io.context, buffer, static_cast<unsigned>(size), out->position, &rc);
  // An error code counts only when bytes are missing; a full read with a code set is still a
  // success.
  if (rc != NO_ERROR && done < size) out->last_error = rc;
  out->position += done;
  return done;
}

unsigned long OutWrite(void* opaque, void*, const void* buffer, unsigned long size) {
  OutputStream* out = Out(opaque);
  // The end of the write must fit in 32 bits. With position 4294967290, a size of 5 ends exactly
  // at UINT32_MAX and passes, while a size of 6 is refused before the stream is touched.
  if (size > UINT32_MAX || out->position > UINT32_MAX - size) return 0;
  BrmResult rc = NO_ERROR;
  const unsigned done = out->io.write(out->io.context, buffer, static_cast<unsigned>(size), out->position, &rc);
  // A short write without a code of its own is recorded as lack of space, so that last_error is
  // never NO_ERROR after missing bytes.
  if (done < size) out->last_error = rc != NO_ERROR ? rc : vfileErrOutOfStorageSpace;
  out->position += done;
  return done;
}

long OutTell(void* opaque, void*) { return static_cast<long>(Out(opaque)->position); }

long OutSeek(void* opaque, void*, long offset, int origin) {
  OutputStream* out = Out(opaque);
  // Computed in 64 bits so that a negative or too large result can be seen before it is narrowed.
  // Origin 0 counts from the start, 1 from the position, 2 from the end: at position 100, offset
  // -30 with origin 1 gives 70. A refused seek leaves the position unchanged.
  int64_t target = offset;
  if (origin == 1) target += out->position;
  if (origin == 2) target += out->io.get_size(out->io.context);
  if (origin < 0 || origin > 2 || target < 0 || target > UINT32_MAX) return -1;
  out->position = static_cast<uint32_t>(target);
  return 0;
}

// Nothing is closed here, because the stream is still needed afterwards: the encryption layer is
// flushed and the package may be attached to it.
int OutClose(void*, void*) { return 0; }

int OutError(void* opaque, void*) { return Out(opaque)->last_error != NO_ERROR ? -1 : 0; }

int OutResize(void* opaque, void*, unsigned long size) {
  OutputStream* out = Out(opaque);
  if (out->io.change_size == nullptr || size > UINT32_MAX) return -1;
  const BrmResult rc = out->io.change_size(out->io.context, static_cast<unsigned>(size));
  if (rc != NO_ERROR) out->last_error = rc;
  return rc == NO_ERROR ? 0 : -1;
}

// Writes one entry. The part writers take their sheet, chart and owner sheet from the writer's
// current fields, so these are set before the call, and the builder is emptied so that no text of
// the previous part leaks into this one.
BrmResult WritePart(cel_xlx_writer_t* w, cel_zfile_ident_t* old, cel_xlx_plan_entry_t* entry, xls_file* wb) {
  w->current_sheet = entry->sheet;
  w->current_chart = entry->chart;
  w->current_owner_sheet = entry->owner_sheet;
  w->copying = entry->write == cel_xlx_copy_part;
  w->builder.length = 0;
  int z = BrmZip::zipOpenNewFileInZip(w->zip, entry->name, nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 1);
  if (z != BrmZip::kZipOk) return cel_xlx_map_error(z);
  // An entry planned as new gets no old package even when there is one, so its writer has only the
  // model to work from.
  BrmResult rc = entry->write(w, entry->action == cel_xlx_action_new ? nullptr : old, entry->name, wb);
  // Text still waiting in the builder belongs to this entry and has to go out before the entry is
  // closed.
  if (rc == NO_ERROR) rc = cel_xlx_flush_builder(w, &w->builder);
  // The entry is closed even after a failed write, but the first error is the one returned.
  z = BrmZip::zipCloseFileInZip(w->zip);
  if (rc == NO_ERROR) rc = cel_xlx_map_error(z);
  return rc;
}

BrmResult WriteAll(cel_xlx_writer_t* w, cel_zfile_ident_t* old, xls_file* wb) {
  for (uint32_t k = 0; k < w->plan.count; ++k) {
    cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(w, k);
    // Omitted parts, and entries without a writer, get no zip entry; they stay in the plan for
    // lookups.
    if (entry->write == nullptr || entry->action == cel_xlx_action_omit) continue;
    const BrmResult rc = WritePart(w, old, entry, wb);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// The model takes the names the saved package gave its new parts.
BrmResult AdoptPartNames(cel_xlx_writer_t* w, xls_file* wb) {
  for (uint32_t k = 0; k < w->plan.count; ++k) {
    cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(w, k);
    if (entry->action == cel_xlx_action_omit) continue;
    // A comments part belongs to its owner sheet, while other kinds carry the sheet directly. An
    // id of 0 means no sheet, so such entries are passed over.
    const uint32_t id = entry->kind == XLX_PART_COMMENTS ? entry->owner_sheet : entry->sheet;
    cel_sheet_cache_t* sheet = id == 0 ? nullptr : cel_xlx_sheet_by_id(wb, id);
    if (sheet == nullptr || sheet->ident == nullptr) continue;
    auto* ident = static_cast<cel_sheet_ident_t*>(sheet->ident);
    // Only a missing path is filled in; a sheet that already had a comments part keeps its path.
    if (entry->kind == XLX_PART_COMMENTS && ident->comments_path == nullptr) {
      ident->comments_path = str8_dup(entry->name);
      if (ident->comments_path == nullptr) return generalErrMemoryError;
    }
    if (entry->kind == XLX_PART_WORKSHEET || entry->kind == XLX_PART_CHARTSHEET) {
      // The id is copied into a fixed array, so one that would not fit together with its
      // terminator is left out.
      if (entry->relationship_id != nullptr && std::strlen(entry->relationship_id) < sizeof ident->relationship_id) {
        std::strcpy(ident->relationship_id, entry->relationship_id);
      }
      if (ident->part_path == nullptr) {
        ident->part_path = str8_dup(entry->name);
        if (ident->part_path == nullptr) return generalErrMemoryError;
      }
      // A copied part was not written from the model during this save, so the sheet's earlier
      // fingerprint is kept for it.
      if (entry->write != cel_xlx_copy_part) {
        ident->fingerprint = entry->fingerprint;
        ident->fingerprinted = (entry->flags & kXlxPlanFingerprinted) != 0;
      }
    }
  }
  BrmResult rc = cel_xlx_adopt_chart_parts(w, wb);
  if (rc != NO_ERROR) return rc;
  // Comments and the ranges carried in sheet parts now stand where the saved package has them.
  const uint32_t sheets = cel_wb_sheet_count(wb);
  // Resets the values that later changes are measured against: fingerprints, tab selection and
  // name for the sheet, and the read positions of its comments. Skipping this would make the next
  // save treat already saved changes as new ones.
  for (uint32_t s = 0; s < sheets; ++s) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, s);
    if (sheet != nullptr && sheet->ident != nullptr) {
      static_cast<cel_sheet_ident_t*>(sheet->ident)->comments_fingerprint = cel_xlx_comments_fingerprint(sheet);
      static_cast<cel_sheet_ident_t*>(sheet->ident)->tab_selected = cel_xlx_tab_selected(sheet);
      ucs2_cpy(static_cast<cel_sheet_ident_t*>(sheet->ident)->read_name, sheet->name);
    }
    for (uint32_t c = 0; sheet != nullptr && c < sheet->comments.count; ++c) {
      auto* comment = static_cast<cel_comment_t*>(xls_array_slot(&sheet->comments, c));
      comment->read_column = comment->column;
      comment->read_row = comment->row;
      comment->changed = 0;
    }
    for (uint32_t c = 0; sheet != nullptr && c < sheet->far_comments.count; ++c) {
      auto* far = static_cast<cel_far_comment_t*>(xls_array_slot(&sheet->far_comments, c));
      far->read_column = far->column;
      far->read_row = far->row;
    }
    // The saved part holds every range where the model has it.
    if (sheet != nullptr) xls_array_free(&sheet->moves);
  }
  // Nor does it name the sheets deleted since.
  cel_wb_forget_deleted_sheets(wb);
  return NO_ERROR;
}

// The package reads the stream just written; a package left unread would make the next save
// leave out every part it carries over, so a failure here is the save's.
BrmResult Reattach(cel_zfile_ident_t* ident, const brm_io& stream) {
  if (ident->zip != nullptr) {
    if (ident->open_entry != nullptr) BrmZip::unzCloseCurrentFile(ident->zip);
    BrmZip::unzClose(ident->zip);
    ident->zip = nullptr;
  }
  for (uint32_t k = 0; k < ident->entries.count; ++k) {
    std::free(static_cast<cel_zfile_entry_t*>(xls_array_slot(&ident->entries, k))->name);
  }
  xls_array_free(&ident->entries);
  ident->requested_entry = nullptr;
  ident->open_entry = nullptr;
  ident->open_offset = 0;
  ident->stream = stream;
  // The package keeps a read-only view: without write and resize functions, nothing can change the
  // saved file through it.
  ident->stream.write = nullptr;
  ident->stream.change_size = nullptr;
  ident->pool.document = ident->stream;
  // A new workbook's package had no zip, and so no I/O table, before its first save.
  const BrmResult rc = cel_zfile_open_zip(ident);
  return rc == NO_ERROR ? cel_xlx_read_substreams(ident) : rc;
}

// Owns all that a save allocates, so each early return in Write cleans up through the destructor.
// What has been finished or handed over must be set to null first, as Write does with the zip and
// the layer.
struct SaveState {
  cel_xlx_writer_t writer{};
  OutputStream output{};
  cel_io_enc_xml* layer = nullptr;  // the encrypted-package layer written through, or null
  brm_io stream{};                  // what the zip is written into

  ~SaveState() {
    sb_free(&writer.builder);
    cel_xlx_free_plan(&writer);
    cel_xlx_release_string_table(&writer);
    BrmZip::zipDiscard(writer.zip);
    cel_encio_xml_discard(&layer);
  }
};

// Keeps the encryption state across a save. When the old stream sits on an encrypted-package
// layer, a new layer is opened over the target from that one and the zip goes through it;
// otherwise the zip goes straight to the target.
BrmResult OpenTarget(SaveState* s, cel_zfile_ident_t* package, brm_io* target) {
  s->stream = *target;
  brm_io* previous = package->stream.get_base != nullptr ? package->stream.get_base(&package->stream, kBrmIoKindEncXml)
                                                         : nullptr;
  if (previous == nullptr) return NO_ERROR;
  BrmResult rc = cel_encio_xml_open_from_encio(&package->pool, target,
                                               static_cast<cel_io_enc_xml*>(previous->context), &s->layer);
  if (rc == NO_ERROR) s->stream = s->layer->self;
  return rc;
}

BrmResult Write(cel_zfile_ident_t* package, xls_file* wb, brm_io* target, cel_xlx_save_stats* stats,
                bool reattach) {
  SaveState s;
  s.writer.pool = package->pool;
  BrmResult rc = OpenTarget(&s, package, target);
  if (rc != NO_ERROR) return rc;
  // A workbook that has not been saved yet has no zip, so there is no old package to plan from or
  // copy.
  cel_zfile_ident_t* old = package->zip != nullptr ? package : nullptr;
  rc = sb_reserve_min(&s.writer.builder, kBuilderReserve);
  if (rc == NO_ERROR) rc = cel_xlx_build_string_table(&s.writer, wb, &package->saved_strings);
  if (rc == NO_ERROR) rc = cel_xlx_plan_parts(&s.writer, wb, old);
  if (rc != NO_ERROR) return rc;
  s.output.io = s.stream;
  BrmZip::zlib_filefunc_def_s table{OutOpen, OutRead, OutWrite, OutTell, OutSeek, OutClose, OutError,
                                    s.stream.change_size != nullptr ? OutResize : nullptr, &s.output};
  s.writer.zip = BrmZip::zipOpen2("", 0, nullptr, &table);
  if (s.writer.zip == nullptr) return generalErrUnknownError;
  rc = WriteAll(&s.writer, old, wb);
  // The stream's own error says more than the zip writer's code, so it is preferred when there is
  // one.
  if (rc != NO_ERROR) return s.output.last_error != NO_ERROR ? s.output.last_error : rc;
  const int z = BrmZip::zipClose(s.writer.zip, nullptr);
  if (z != BrmZip::kZipOk) return s.output.last_error != NO_ERROR ? s.output.last_error : cel_xlx_map_error(z);
  // The zip is finished, so the destructor must not discard it again.
  s.writer.zip = nullptr;
  // Closing the zip writes its directory, so the layer can be flushed only after that.
  if (s.layer != nullptr) rc = cel_encio_xml_flush(s.layer);
  if (rc != NO_ERROR) return rc;
  if (stats != nullptr) *stats = s.writer.stats;
  if (!reattach) return NO_ERROR;
  // From here on the package reads the new stream, through the new layer when there is one. A new
  // package that can not be read back leaves the package reading the old stream, the workbook's
  // names and strings as they were: the next save still finds every part it carries over.
  brm_io previous = package->stream;
  rc = Reattach(package, s.stream);
  if (rc != NO_ERROR) {
    // The old stream opened before, so going back fails only where the document itself went bad;
    // the save's own code is the one to report either way.
    static_cast<void>(Reattach(package, previous));
    return rc;
  }
  // The package now reads through this layer and owns it; left set, the destructor would discard
  // it under the package.
  s.layer = nullptr;
  // The old stream's layer is released only here, since until the new package had been read back
  // it was the way to return.
  cel_encio_xml_discard_stream(&previous);
  rc = cel_xlx_keep_appended_strings(&s.writer, wb, &package->saved_strings);
  if (rc == NO_ERROR) rc = AdoptPartNames(&s.writer, wb);
  // Each new drawing has used up a number. Two new VML drawings and one new drawing part move the
  // counter on by 3; rewritten and carried-over ones do not count.
  for (uint32_t k = 0; rc == NO_ERROR && k < s.writer.plan.count; ++k) {
    const cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(&s.writer, k);
    const bool drawing = entry->kind == XLX_PART_VML_DRAWING || entry->kind == XLX_PART_DRAWING;
    if (drawing && entry->action == cel_xlx_action_new) ++package->next_drawing_number;
  }
  return rc;
}

}  // namespace

cel_xlx_plan_entry_t* cel_xlx_plan_at(cel_xlx_writer_t* writer, uint32_t index) {
  return static_cast<cel_xlx_plan_entry_t*>(xls_array_access(&writer->plan, index));
}

// Linear search by exact, case-sensitive name, without a leading slash as in the plan. A null
// argument or an unknown name gives null.
cel_xlx_plan_entry_t* cel_xlx_plan_find(cel_xlx_writer_t* writer, const char* name) {
  if (writer == nullptr || name == nullptr) return nullptr;
  for (uint32_t k = 0; k < writer->plan.count; ++k) {
    cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(writer, k);
    if (entry->name != nullptr && std::strcmp(entry->name, name) == 0) return entry;
  }
  return nullptr;
}

cel_sheet_cache_t* cel_xlx_sheet_by_id(xls_file* wb, uint32_t id) {
  const uint32_t count = cel_wb_sheet_count(wb);
  for (uint32_t k = 0; k < count; ++k) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, k);
    // Sheets without an ident have no id to compare and are passed over.
    if (sheet != nullptr && sheet->ident != nullptr && static_cast<cel_sheet_ident_t*>(sheet->ident)->id == id) {
      return sheet;
    }
  }
  return nullptr;
}

BrmResult cel_xlx_write_package(cel_zfile_ident_t* package, xls_file* wb, brm_io* target, cel_xlx_save_stats* stats) {
  if (package == nullptr || wb == nullptr || target == nullptr) return generalErrNULLPointer;
  // The zip callbacks call read and write without checking them, so both must be present. The
  // resize function may be missing; the zip writer is then given no resize callback.
  if (target->write == nullptr || target->read == nullptr) return generalErrInvalidParameter;
  // Without re-attaching, the save ends after the flush and the statistics: the package keeps
  // reading its old stream, and the model does not adopt the new part names.
  return Write(package, wb, target, stats, false);
}

BrmResult cel_xlx_fragment_write_wb(cel_zfile_ident_t* package, xls_file* wb, brm_io* target) {
  if (package == nullptr || wb == nullptr || target == nullptr) return generalErrNULLPointer;
  if (target->write == nullptr || target->read == nullptr) return generalErrInvalidParameter;
  return Write(package, wb, target, nullptr, true);
}
