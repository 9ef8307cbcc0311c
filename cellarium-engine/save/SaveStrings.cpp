// The new shared-string table: every text cell of every sheet, in cache order, one entry per distinct
// text. A text with formatting runs or phonetic data is copied from the stream's table with them.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "cellarium-engine/biff/BiffString.h"
#include "cellarium-engine/biff/SharedStrings.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/model/XlsSharedStrings.h"
#include "cellarium-engine/save/SaveState.h"

namespace {

// Marks a cell or table entry that has no index in the new table.
constexpr uint32_t kNotWritten = UINT32_MAX;

// A single character above 0xFF, such as 0x0416, makes the whole text 16-bit.
bool Wide(const uint16_t* characters, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    if (characters[k] > 0xFF) return true;
  }
  return false;
}

// Counts up to the terminating zero; a null text has length 0.
size_t Length(const uint16_t* text) {
  size_t n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  return n;
}

void PutString(save_output* out, const uint16_t* characters, size_t count, const biff_string* rich) {
  const bool wide = Wide(characters, count);
  const uint16_t runs = rich != nullptr ? rich->run_count : 0;
  const uint32_t phonetic = rich != nullptr ? rich->phonetic_size : 0;
  std::vector<uint8_t> header;
  save_put16(&header, static_cast<uint16_t>(count));
  header.push_back(static_cast<uint8_t>((wide ? kBiffStrWide : 0) | (runs ? kBiffStrRuns : 0) |
                                        (phonetic ? kBiffStrPhonetic : 0)));
  if (runs) save_put16(&header, runs);
  if (phonetic) save_put32(&header, phonetic);
  // The header and the first character stay together.
  out->Keep(header.size() + (count > 0 ? (wide ? 2 : 1) : 0));
  out->Fixed(header.data(), header.size());
  out->Chars(characters, count, wide);
  // Each formatting run is 4 bytes and goes out as a fixed field, so a CONTINUE can fall between
  // runs but not inside one.
  for (uint16_t r = 0; r < runs; ++r) out->Fixed(rich->runs + 4 * r, 4);
  if (phonetic) out->Raw(rich->phonetic, phonetic);
}

// Entries are numbered in the order they are written: each place that raises unique_ must also
// write exactly one string, or the later indexes point at the wrong text.
class StringTable {
 public:
  StringTable(xls_file* wb, brm_io* source, save_output* out, xls_save_written* written)
      : wb_(wb), source_(source), out_(out), written_(written) {}

  BrmResult Run() {
    written_->sst_written.assign(wb_->sst_count, kNotWritten);
    for (uint32_t i = 0; i < wb_->sst_count; ++i) {
      // The key is the text's address, not its content, so two entries with equal text but
      // different runs stay apart.
      if (wb_->sst_rich != nullptr && wb_->sst_rich[i] != 0 && wb_->sst[i] != nullptr) rich_[wb_->sst[i]] = i;
    }
    const uint32_t sst_at = out_->position();
    out_->Begin(BIFF_SST);
    // Both counts are known only after the last string, so zeros hold their place.
    const uint8_t counts[8] = {};
    out_->Fixed(counts, sizeof counts);
    written_->sheets.resize(wb_->sheet_info.count);
    for (uint32_t s = 0; s < wb_->sheet_info.count; ++s) {
      BrmResult rc = Sheet(wb_->sheets[s], &written_->sheets[s].string_index);
      if (rc != NO_ERROR) return rc;
    }
    for (uint32_t s = 0; s < wb_->sheet_info.count; ++s) {
      const xls_sheet_t* sheet = wb_->sheets[s];
      // Worksheet strings came from the cell cache; here only substreams that are copied whole are
      // searched, and slots without one are passed over.
      if (!save_sheet_has_substream(sheet) || save_sheet_is_worksheet(sheet)) continue;
      BrmResult rc = KeptSubstream(sheet->bof_offset);
      if (rc != NO_ERROR) return rc;
    }
    out_->End();
    // The counts and the EXTSST go straight to the stream, so the table must leave the buffer
    // first. End has closed the record, so nothing is held back.
    BrmResult rc = out_->Flush();
    if (rc == NO_ERROR) rc = io_write_le32(Destination(), sst_at + kBiffHeaderSize, total_);
    if (rc == NO_ERROR) rc = io_write_le32(Destination(), sst_at + kBiffHeaderSize + 4, unique_);
    if (rc != NO_ERROR) return rc;
    written_->sst = sst_at;
    written_->sst_unique = unique_;
    return WriteExtsst(sst_at);
  }

 private:
  brm_io* Destination() { return out_->io(); }

  BrmResult WriteExtsst(uint32_t sst_at) {
    uint32_t at = out_->position();
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kBiffRecordBufferSize]);
    BrmResult rc = xls_write_EXTSST(&wb_->pool, Destination(), sst_at, buffer.get(), Destination(), &at);
    // The EXTSST did not pass through the buffer, so the writer is told where it ends.
    if (rc == NO_ERROR) out_->Skip(at);
    return rc;
  }

  // Fills one index per cache entry, so positions match the cache; cells without constant text
  // keep kNotWritten. Cells reading a, b, a add 3 to total_ but at most 2 to unique_.
  BrmResult Sheet(xls_sheet_t* sheet, std::vector<uint32_t>* indexes) {
    const uint32_t count = cel_cell_cache_count(&sheet->cells);
    indexes->assign(count, kNotWritten);
    for (uint32_t i = 0; i < count; ++i) {
      BrmResult rc = NO_ERROR;
      xls_cell_t* cell = cel_cell_cache_access(&sheet->cells, i, &rc);
      if (cell == nullptr) return rc != NO_ERROR ? rc : generalErrUnknownError;
      if (cell->value.kind == XLS_KIND_CONSTANT && cell->value.constant.type == XLS_VALUE_TEXT) {
        ++total_;
        rc = Cell(cell, &(*indexes)[i]);
      }
      // Released before the result is checked, so a failure does not leave the cell held.
      cel_cell_cache_release(cell);
      if (rc != NO_ERROR) return rc;
    }
    return out_->status();
  }

  // The strings a substream copied whole names (a macro sheet's LABELSST cells): each old entry is
  // copied into the new table once, with its runs, and the copy renumbers the records.
  BrmResult KeptSubstream(uint32_t position) {
    uint8_t record[kBiffHeaderSize + kBiffMaxBody];
    uint32_t depth = 0;
    for (;;) {
      uint16_t opcode = 0, length = 0;
      BrmResult rc = cel_read_header(source_, position, &opcode, &length);
      if (rc == NO_ERROR && length > kBiffMaxBody) rc = kXlsErrBadSubstream;
      if (rc != NO_ERROR) return rc;
      if (opcode == BIFF_BOF) ++depth;
      if (opcode == BIFF_EOF && --depth == 0) return NO_ERROR;
      // The same test as in save_copy_substream, so the strings collected here are those that the
      // copy renumbers.
      if (opcode == BIFF_LABELSST && length >= 10) {
        rc = cel_read_body(source_, position, opcode, length, record);
        if (rc != NO_ERROR) return rc;
        BiffCursor c = biff_record_body(record);
        c.Skip(6);
        ++total_;
        rc = KeptString(c.U32());
        if (rc != NO_ERROR) return rc;
      }
      position += kBiffHeaderSize + length;
    }
  }

  // Entries are matched by their old index alone, not by text, so a kept string may repeat one
  // already written for a cell.
  BrmResult KeptString(uint32_t stream_index) {
    if (written_->kept_strings.count(stream_index) != 0) return NO_ERROR;
    biff_string string{};
    BrmResult rc = stream_index < wb_->sst_unique ? ReadStored(stream_index, &string, kBiffKeepCharacters)
                                                   : kBiffErrDamaged;
    // Running out of memory ends the save; other read errors still use up an index, so the copied
    // record has an entry to point to.
    if (rc == generalErrMemoryError) return rc;
    written_->kept_strings[stream_index] = unique_++;
    if (rc != NO_ERROR) {
      PutString(out_, nullptr, 0, nullptr);  // an entry the old table lacks stays empty
      return NO_ERROR;
    }
    PutString(out_, string.characters, Length(string.characters), &string);
    biff_string_free(&wb_->pool, &string);
    return NO_ERROR;
  }

  BrmResult Cell(const xls_cell_t* cell, uint32_t* index) {
    const uint16_t* text = cell->value.constant.text;
    // True only with the rich flag set and the own-value flag clear; a cell with its own value is
    // written as plain text.
    if ((cell->flags & (XLS_CELL_SST_RICH | XLS_CELL_OWN_VALUE)) == XLS_CELL_SST_RICH) {
      auto found = rich_.find(text);
      if (found != rich_.end()) return Rich(found->second, text, index);
    }
    return Plain(text, index);
  }

  BrmResult Plain(const uint16_t* text, uint32_t* index) {
    static const uint16_t kEmpty[] = {0};
    std::u16string key(reinterpret_cast<const char16_t*>(text != nullptr ? text : kEmpty), Length(text));
    // unique_ is only a proposal: with unique_ at 5 a new text gets 5, and when it comes again
    // emplace keeps the stored 5 and nothing is written.
    auto [it, added] = plain_.emplace(std::move(key), unique_);
    *index = it->second;
    if (!added) return NO_ERROR;
    ++unique_;
    PutString(out_, text, Length(text), nullptr);
    return NO_ERROR;
  }

  // A text whose runs or phonetic data stay with it; each stored entry is written once.
  BrmResult Rich(uint32_t table_index, const uint16_t* text, uint32_t* index) {
    uint32_t& done = written_->sst_written[table_index];
    if (done != kNotWritten) {
      *index = done;
      return NO_ERROR;
    }
    // The table's order can differ from the stream's; without a map the two indexes are the same.
    const uint32_t in_stream = wb_->sst_stream_index != nullptr ? wb_->sst_stream_index[table_index] : table_index;
    biff_string string{};
    BrmResult rc = in_stream == kNotWritten ? kBiffErrDamaged : ReadStored(in_stream, &string);
    if (rc == generalErrMemoryError) return rc;
    // done stays unset, so later cells with this entry come here again and Plain gives them the
    // same index.
    if (rc != NO_ERROR) return Plain(text, index);  // the runs are lost, the text is kept
    done = unique_++;
    *index = done;
    PutString(out_, text, Length(text), &string);
    biff_string_free(&wb_->pool, &string);
    return NO_ERROR;
  }

  // The reader is set up on first use and kept for later calls. The characters are asked for only
  // by KeptString, as Rich already has the text from the model. After a success the caller frees
  // the string.
  BrmResult ReadStored(uint32_t n, biff_string* string, unsigned characters = 0) {
    if (!stored_) {
      stored_.reset(new xls_sst{});
      stored_->offset = wb_->sst_offset;
      stored_->unique_count = wb_->sst_unique;
    }
    return xls_sst_get_string(stored_.get(), &wb_->pool, source_, n, string,
                              kBiffKeepRuns | kBiffKeepPhonetic | characters);
  }

  xls_file* wb_;
  brm_io* source_;
  save_output* out_;
  xls_save_written* written_;
  std::unordered_map<const uint16_t*, uint32_t> rich_;  // table text -> table index, rich strings only
  // Text to new index, for strings written without runs or phonetic data.
  std::unordered_map<std::u16string, uint32_t> plain_;
  std::unique_ptr<xls_sst> stored_;
  uint32_t total_ = 0;
  // Entries written so far, which is also the next free index.
  uint32_t unique_ = 0;
};

}  // namespace

// On success the table and its EXTSST are in the stream, out's buffer is empty and its position is
// just after the EXTSST.
BrmResult xls_save_strings(xls_file* wb, brm_io* source, save_output* out, xls_save_written* written) {
  return StringTable(wb, source, out, written).Run();
}
