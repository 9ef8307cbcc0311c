// The globals substream of a save: the tables the model holds are written from it at their places in
// the record order, the rest of the stream is copied record by record.
#include <memory>
#include <string>

#include "cellarium-engine/biff/BiffString.h"
#include "cellarium-engine/biff/WorkbookRefs.h"
#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/cells/Palette.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/save/SaveState.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

// The second word of an internal SUPBOOK; Externsheet writes it as the bytes 0x01, 0x04.
constexpr uint16_t kInternalSupbookMark = 0x0401;
constexpr uint16_t kBuiltInNameOption = 0x0020;
constexpr uint16_t kHiddenNameOption = 0x0001;
constexpr uint16_t kStyleBuiltInBit = 0x8000;
// Stands for a deleted or unknown sheet in EXTERNSHEET entries, while 0xFFFE below stands for the
// workbook itself.
constexpr uint16_t kNoSheet = 0xFFFF;
constexpr uint16_t kWorkbookSheet = 0xFFFE;
constexpr unsigned kPaletteColours = 56;
constexpr unsigned kFormulaBuffer = kBiffMaxBody;

// Where each globals record stands in the order the writer keeps; -1 for records outside it.
int GlobalsOrder(uint16_t opcode) {
  // A record's rank is its place in this array, and the Group values below are such places: 0x0022
  // is entry 18, which is kDatemode. Adding or removing an entry means renumbering them.
  static const uint16_t kOrder[] = {
      0x0809, 0x0086, 0x002F, 0x005C, 0x005B, 0x0042, 0x0161, 0x013D, 0x009C, 0x0019,
      0x0012, 0x0063, 0x0013, 0x01AF, 0x01BC, 0x003D, 0x0040, 0x008D, 0x0022, 0x000E,
      0x01B7, 0x00DA, 0x0031, 0x041E, 0x00E0, 0x0293, 0x0092, 0x0160, 0x0085, 0x008C,
      0x01AE, 0x0023, 0x0059, 0x005A, 0x0017, 0x0018, 0x00FC, 0x00FF, 0x000A};
  for (int k = 0; k < static_cast<int>(sizeof kOrder / sizeof kOrder[0]); ++k) {
    if (kOrder[k] == opcode) return k;
  }
  // Run writes no table for such a record, so it is handled wherever the input has it.
  return -1;
}

// Ranks of the tables written from the model, plus the rank of EOF, which Run uses to flush what
// is left.
enum Group : int {
  kDatemode = 18,
  kFonts = 22,
  kFormats = 23,
  kXfs = 24,
  kStyles = 25,
  kPalette = 26,
  kBoundsheets = 28,
  kCountry = 29,
  kExternsheet = 34,
  kNames = 35,
  kStrings = 36,
  kGlobalsEof = 38,
};

// Must stay in ascending order: EmitUpTo remembers just the last group written and skips those
// with a lower or equal rank.
const int kGroups[] = {kDatemode, kFonts,   kFormats,     kXfs,   kStyles, kPalette,
                       kBoundsheets, kCountry, kExternsheet, kNames, kStrings};

// Merges two sources into one output: the input's records set the pace, and before a ranked record
// is handled, the model's tables of the same or a lower rank are written. Positions that are
// needed after the globals are finished are noted in the xls_save_written structure.
class GlobalsWriter {
 public:
  GlobalsWriter(xls_file* wb, brm_io* source, save_output* out, xls_save_written* written)
      : wb_(wb), source_(source), out_(out), written_(written), record_(new uint8_t[kBiffRecordBufferSize]) {}

  BrmResult Run() {
    // Sized by the model's tables, so that positions can be stored by index. Font and name
    // positions start at 0, and the sheets passed over in Boundsheets keep their initial entry.
    written_->sheets.resize(wb_->sheet_info.count);
    written_->font_names.assign(wb_->font_info.count, 0);
    written_->names.assign(wb_->name_info.count, 0);
    PutBof();
    uint32_t position = 0;
    const uint32_t size = source_->get_size(source_->context);
    bool dropped = false;
    while (position < size) {
      uint16_t opcode = 0, length = 0;
      BrmResult rc = cel_read_header(source_, position, &opcode, &length);
      if (rc != NO_ERROR) return rc;
      // Checked before the body is read into the fixed buffer record_.
      if (length > kBiffMaxBody) return kXlsErrBadSubstream;
      // The record at position 0 is passed over because PutBof has already written its
      // replacement. The loop ends at EOF or at the end of the stream.
      if (position == 0 || opcode == BIFF_EOF) {
        if (opcode == BIFF_EOF) break;
        position += kBiffHeaderSize + length;
        continue;
      }
      // Read before EmitUpTo runs, so the buffer must survive the writing of tables until Record
      // uses it.
      rc = cel_read_body(source_, position, opcode, length, record_.get());
      if (rc != NO_ERROR) return rc;
      const int order = GlobalsOrder(opcode);
      // A table comes out ahead of the first record of its rank or a higher one. If the input goes
      // from WINDOW1, rank 15, to BOUNDSHEET, rank 28, the tables from date mode to sheet list are
      // written there, even those the input lacks.
      if (order >= 0 && (rc = EmitUpTo(order)) != NO_ERROR) return rc;
      if (opcode == BIFF_CONTINUE) {
        // A CONTINUE shares the fate of the record it extends. Letting it through after a dropped
        // SST would attach it to an unrelated record.
        if (!dropped) out_->PutRecord(record_.get());
      } else {
        bool kept = true;
        rc = Record(opcode, &kept);
        if (rc != NO_ERROR) return rc;
        dropped = !kept;
      }
      position += kBiffHeaderSize + length;
    }
    // Writes the tables whose rank the input never reached, such as names in a file that had none.
    BrmResult rc = EmitUpTo(kGlobalsEof);
    if (rc != NO_ERROR) return rc;
    // The input's EOF ended the loop without being copied, so this is the one that closes the
    // substream.
    out_->Put(BIFF_EOF, nullptr, 0);
    return out_->status();
  }

 private:
  // Uses the BOF values kept in the workbook, with a body of 16 bytes.
  void PutBof() {
    uint8_t bof[kBiffHeaderSize + 16];
    BiffWriter w(bof, sizeof bof);
    biff_put_bof(&w, wb_->bof);
    out_->PutRecord(bof);
  }

  // Writes the groups up to the given rank that are still due. Calling it again with the same or a
  // lower rank writes nothing, so the second of several FONT records does not repeat the font
  // table.
  BrmResult EmitUpTo(int order) {
    for (int group : kGroups) {
      if (group > order || group <= emitted_) continue;
      BrmResult rc = Emit(group);
      if (rc != NO_ERROR) return rc;
      // Set only after success; a failed group ends the save.
      emitted_ = group;
    }
    return out_->status();
  }

  BrmResult Emit(int group) {
    switch (group) {
      case kDatemode: return Datemode();
      case kFonts: return Fonts();
      case kFormats: return Formats();
      case kXfs: return Xfs();
      case kStyles: return Styles();
      case kPalette: return Palette();
      case kBoundsheets: return Boundsheets();
      case kCountry: return Country();
      case kExternsheet: return Externsheet();
      case kNames: return Names();
      case kStrings: return xls_save_strings(wb_, source_, out_, written_);
      default: return NO_ERROR;
    }
  }

  // The input record itself: copied, rebuilt elsewhere (dropped) or changed.
  BrmResult Record(uint16_t opcode, bool* kept) {
    // Tables owned by the model are dropped here, as EmitUpTo has just written them: their opcodes
    // all have a rank at or above that of their group.
    switch (opcode) {
      // Written anew with an empty body, whatever length the input's record had.
      case BIFF_WRITEPROT: out_->Put(BIFF_WRITEPROT, nullptr, 0); return NO_ERROR;
      case BIFF_FILEPASS: return Filepass(kept);
      case BIFF_WINDOW1:
        // With several WINDOW1 records the position of the last one remains.
        written_->window1 = out_->position();
        out_->PutRecord(record_.get());
        return NO_ERROR;
      case BIFF_SUPBOOK: return Supbook(kept);
      case BIFF_DATEMODE:
      case BIFF_FONT:
      case BIFF_FORMAT:
      case BIFF_XF:
      case BIFF_STYLE:
      case BIFF_PALETTE:
      case BIFF_BOUNDSHEET:
      case BIFF_COUNTRY:
      case BIFF_EXTERNSHEET:
      case BIFF_NAME:
      case BIFF_SST:
      case BIFF_EXTSST: *kept = false; return NO_ERROR;
      case BIFF_MSODRAWINGGROUP:
        // Here the first record counts. Zero can mean "none yet" because the BOF occupies that
        // position.
        if (written_->drawing_group == 0) written_->drawing_group = out_->position();
        out_->PutRecord(record_.get());
        return NO_ERROR;
      default: out_->PutRecord(record_.get()); return NO_ERROR;
    }
  }

  // The first FILEPASS stays; an encrypted save gives it the fresh salt and verifier.
  BrmResult Filepass(bool* kept) {
    if (filepass_seen_) {
      *kept = false;
      return NO_ERROR;
    }
    filepass_seen_ = true;
    // Without encryption the record is copied as it was read.
    if (!written_->encrypt) {
      out_->PutRecord(record_.get());
      return NO_ERROR;
    }
    std::vector<uint8_t> body;
    // The new body has 54 bytes: three words, then salt, verifier and verifier hash of 16 bytes
    // each.
    save_put16(&body, 1);  // RC4
    save_put16(&body, 1);
    save_put16(&body, written_->filepass.version);
    body.insert(body.end(), written_->filepass.salt, written_->filepass.salt + 16);
    body.insert(body.end(), written_->filepass.verifier, written_->filepass.verifier + 16);
    body.insert(body.end(), written_->filepass.verifier_hash, written_->filepass.verifier_hash + 16);
    out_->Put(BIFF_FILEPASS, body.data(), body.size());
    return NO_ERROR;
  }

  // Every SUPBOOK is copied but a second internal one; the internal one counts today's sheets.
  BrmResult Supbook(bool* kept) {
    BiffCursor c = biff_record_body(record_.get());
    c.U16();
    // The first word is the sheet count and is skipped; an internal SUPBOOK is recognised by its
    // length of 4 and the mark in the second word.
    const uint16_t mark = c.U16();
    const bool internal = c.ok() && biff_record_length(record_.get()) == 4 && mark == kInternalSupbookMark;
    if (internal && internal_written_) {
      // A dropped duplicate still gets its map entry, pointing at the internal record already
      // written. Input records internal, external, internal give the map 0, 1, 0 with two records
      // written.
      supbook_map_.push_back(internal_ordinal_);
      *kept = false;
      return NO_ERROR;
    }
    supbook_map_.push_back(supbooks_written_);
    if (internal) {
      internal_written_ = true;
      internal_ordinal_ = supbooks_written_;
      // Patches the count in the buffer, low byte first: 300 sheets give 0x2C, 0x01.
      record_[kBiffHeaderSize] = static_cast<uint8_t>(wb_->sheet_info.count);
      record_[kBiffHeaderSize + 1] = static_cast<uint8_t>(wb_->sheet_info.count >> 8);
    }
    ++supbooks_written_;
    out_->PutRecord(record_.get());
    return NO_ERROR;
  }

  BrmResult Datemode() {
    std::vector<uint8_t> body;
    save_put16(&body, wb_->date1904 ? 1 : 0);
    out_->Put(BIFF_DATEMODE, body.data(), body.size());
    return NO_ERROR;
  }

  // A name as stored in the input, else written in the 8-bit length form.
  BrmResult StoredName(uint32_t stored_length, uint32_t offset, const uint16_t* name, std::vector<uint8_t>* body) {
    // A nonzero stored length means that the name's bytes are read back from the source stream at
    // offset, unchanged. Otherwise the text is encoded afresh, and a null name becomes an empty
    // one.
    if (stored_length != 0) {
      if (stored_length > kBiffMaxBody) return kBiffErrDamaged;
      const size_t at = body->size();
      body->resize(at + stored_length);
      return io_read_exact(source_, body->data() + at, stored_length, offset);
    }
    // Room for a length byte, a flag byte and 255 two-byte characters; longer names are clipped to
    // 255 in the call below.
    uint8_t text[2 + 255 * 2];
    const uint32_t length = name != nullptr ? ucs2_len(name) : 0;
    const unsigned n = xls_STRING_write(text, sizeof text, true, name, length > 255 ? 255 : length);
    body->insert(body->end(), text, text + n);
    return NO_ERROR;
  }

  BrmResult Fonts() {
    for (uint32_t i = 0; i < wb_->font_info.count; ++i) {
      const xls_font_t& font = wb_->fonts[i];
      std::vector<uint8_t> body;
      for (uint16_t word : {font.height, font.options, font.colour, font.weight, font.escapement}) {
        save_put16(&body, word);
      }
      body.insert(body.end(), {font.underline, font.family, font.charset, font.reserved});
      BrmResult rc = StoredName(font.stored_name_length, font.name_offset, font.name, &body);
      if (rc != NO_ERROR) return rc;
      // Noted before Put, while position() is still where the record will start. The name follows
      // 14 bytes: five words and four single bytes.
      written_->font_names[i] = out_->position() + kBiffHeaderSize + 14;
      out_->Put(BIFF_FONT, body.data(), body.size());
    }
    return NO_ERROR;
  }

  BrmResult Formats() {
    for (uint32_t i = 0; i < wb_->format_info.count; ++i) {
      const xls_number_format_t& format = wb_->formats[i];
      std::vector<uint8_t> body;
      save_put16(&body, format.index);
      const uint32_t length = format.format != nullptr ? ucs2_len(format.format) : 0;
      // Sized for the worst case: a 16-bit count, a flag byte and two bytes per character.
      std::vector<uint8_t> text(3 + 2 * size_t(length));
      const unsigned n = xls_STRING_write(text.data(), text.size(), false, format.format, length);
      // No output for a text that has characters means the encoding failed; for an empty text it
      // is not taken as an error.
      if (n == 0 && length != 0) return kBiffErrDamaged;
      body.insert(body.end(), text.begin(), text.begin() + n);
      out_->Put(BIFF_FORMAT, body.data(), body.size());
    }
    return NO_ERROR;
  }

  BrmResult Xfs() {
    for (uint32_t i = 0; i < wb_->xf_info.count; ++i) {
      const biff_xf& xf = wb_->xfs[i];
      std::vector<uint8_t> body;
      // The fields have to go out in this order and width; together they make a 20-byte body.
      save_put16(&body, xf.font);
      save_put16(&body, xf.format);
      save_put16(&body, xf.type_protection);
      body.insert(body.end(), {xf.alignment, xf.rotation, xf.indent, xf.used});
      save_put32(&body, xf.borders);
      save_put32(&body, xf.border_colours);
      save_put16(&body, xf.fill_colours);
      out_->Put(BIFF_XF, body.data(), body.size());
    }
    return NO_ERROR;
  }

  BrmResult Styles() {
    for (uint32_t i = 0; i < wb_->style_info.count; ++i) {
      const xls_style_t& style = wb_->styles[i];
      std::vector<uint8_t> body;
      // A built-in style has an identifier and a level in place of a name, and the top bit of its
      // first word says so: format 5 is written as 0x8005.
      if (style.flags & XLS_STYLE_BUILT_IN) {
        save_put16(&body, static_cast<uint16_t>(style.xf | kStyleBuiltInBit));
        body.push_back(style.built_in_id);
        body.push_back(style.level);
      } else {
        save_put16(&body, style.xf);
        const uint32_t length = style.name != nullptr ? ucs2_len(style.name) : 0;
        std::vector<uint8_t> text(3 + 2 * size_t(length));
        const unsigned n = xls_STRING_write(text.data(), text.size(), false, style.name, length);
        body.insert(body.end(), text.begin(), text.begin() + n);
      }
      out_->Put(BIFF_STYLE, body.data(), body.size());
    }
    return NO_ERROR;
  }

  // Always written, so that a file that had none keeps the colours it was shown with.
  BrmResult Palette() {
    std::vector<uint8_t> body;
    const uint32_t count = wb_->palette_count != 0 ? wb_->palette_count : kPaletteColours;
    save_put16(&body, static_cast<uint16_t>(count));
    for (uint32_t k = 0; k < count; ++k) {
      if (wb_->palette_count != 0) {
        // Red, green and blue lie in bits 8 to 31, lowest first: 0x33221100 gives the bytes 0x11,
        // 0x22, 0x33 and a zero.
        const uint32_t stored = wb_->palette[k];
        body.insert(body.end(), {static_cast<uint8_t>(stored >> 8), static_cast<uint8_t>(stored >> 16),
                                 static_cast<uint8_t>(stored >> 24), 0});
      } else {
        const DRGBValue colour = xls_default_palette_color(k);
        body.insert(body.end(), {colour.red, colour.green, colour.blue, 0});
      }
    }
    out_->Put(BIFF_PALETTE, body.data(), body.size());
    return NO_ERROR;
  }

  BrmResult Boundsheets() {
    for (uint32_t s = 0; s < wb_->sheet_info.count; ++s) {
      const xls_sheet_t* sheet = wb_->sheets[s];
      // A sheet that is passed over here keeps its place in the model, so written_->sheets is
      // indexed by s and not by the number of records written.
      if (!save_sheet_has_substream(sheet)) continue;
      std::vector<uint8_t> body;
      // Filler for the substream's position, which is not known yet; w.boundsheet keeps where the
      // record begins.
      save_put32(&body, 0xFFFFFFFF);
      body.push_back(sheet->visibility);
      body.push_back(sheet->type);
      BrmResult rc = StoredName(sheet->stored_name_length, sheet->name_offset, sheet->name, &body);
      if (rc != NO_ERROR) return rc;
      xls_save_written::Sheet& w = written_->sheets[s];
      w.boundsheet = out_->position();
      // The name comes after the four position bytes, the visibility and the type.
      w.name = w.boundsheet + kBiffHeaderSize + 6;
      out_->Put(BIFF_BOUNDSHEET, body.data(), body.size());
    }
    return NO_ERROR;
  }

  BrmResult Country() {
    // Two words of 1, written even when the input had no COUNTRY record; one that it had is
    // dropped.
    const uint8_t body[4] = {1, 0, 1, 0};
    out_->Put(BIFF_COUNTRY, body, sizeof body);
    return NO_ERROR;
  }

  // The special pointer values have to be sorted out before the lookup, since they do not refer to
  // real sheets. A sheet that is not in the table is written like a deleted one.
  uint16_t SheetWord(const xls_sheet_t* sheet) const {
    if (sheet == nullptr || sheet == XLS_SHEET_DELETED) return kNoSheet;
    if (sheet == XLS_SHEET_WORKBOOK) return kWorkbookSheet;
    const int32_t index = xls_sheet_index(wb_, sheet);
    return index < 0 ? kNoSheet : static_cast<uint16_t>(index);
  }

  BrmResult Externsheet() {
    const uint32_t count = wb_->extern_info.count;
    // Without references neither EXTERNSHEET nor the internal SUPBOOK added below is needed.
    if (count == 0) return NO_ERROR;
    if (count > 0xFFFF) return kBiffErrDamaged;
    // The input brought no internal SUPBOOK before this point, so one is written now, ahead of the
    // table that refers to it. It takes the next ordinal and gets no supbook_map_ entry, because
    // it has no counterpart in the input.
    if (!internal_written_) {
      const uint8_t body[4] = {static_cast<uint8_t>(wb_->sheet_info.count),
                               static_cast<uint8_t>(wb_->sheet_info.count >> 8), 0x01, 0x04};
      out_->Put(BIFF_SUPBOOK, body, sizeof body);
      internal_written_ = true;
      internal_ordinal_ = supbooks_written_++;
    }
    // Passed on in pieces, not as one body: 65535 entries of 6 bytes are 393210 bytes, more than a
    // 16-bit record length can state.
    out_->Begin(BIFF_EXTERNSHEET);
    std::vector<uint8_t> field;
    save_put16(&field, static_cast<uint16_t>(count));
    out_->Fixed(field.data(), field.size());
    for (uint32_t i = 0; i < count; ++i) {
      const xls_extern_sheet_t& entry = wb_->extern_sheets[i];
      field.clear();
      // Internal entries are worked out from sheet pointers, so they follow sheets that were moved
      // or deleted. Other entries keep the indices they hold, and only their SUPBOOK ordinal is
      // translated.
      if (entry.supbook == wb_->internal_supbook) {
        save_put16(&field, internal_ordinal_);
        save_put16(&field, SheetWord(entry.first));
        save_put16(&field, SheetWord(entry.last));
      } else {
        // With the map 0, 0, 1 an entry for SUPBOOK 2 is written with 1. An ordinal beyond the map
        // is kept as it is.
        save_put16(&field, entry.supbook < supbook_map_.size() ? supbook_map_[entry.supbook] : entry.supbook);
        save_put16(&field, entry.first_index);
        save_put16(&field, entry.last_index);
      }
      out_->Fixed(field.data(), field.size());
    }
    out_->End();
    return NO_ERROR;
  }

  BrmResult Names() {
    xls_formula_links links = xls_file_formula_links(wb_);
    for (uint32_t i = 0; i < wb_->name_info.count; ++i) {
      const xls_defined_name_t& name = wb_->names[i];
      written_->names[i] = out_->position();
      BrmResult rc = name.named.sheet == XLS_SHEET_DELETED ? WriteDeletedName(i)
                     : name.decoded                        ? WriteName(links, name)
                                                           : kExprErrUnsupportedFormula;
      if (rc == generalErrMemoryError) return rc;
      // Apart from lack of memory, a failure falls back to the input's record. This works because
      // the two writers put their record out as their last step, so a failed one leaves nothing
      // behind.
      if (rc != NO_ERROR && (rc = CopyRecords(name.record_offset)) != NO_ERROR) return rc;
    }
    return NO_ERROR;
  }

  // A name of a deleted sheet keeps its place in the table, by which formulas count names: it is
  // written as a hidden workbook-level name that stands for #REF!, under a text no name has.
  BrmResult WriteDeletedName(uint32_t index) {
    // The number is the place in the table counted from 1, so index 4 gives _Deleted5; underscores
    // are added until the text is free.
    std::string text = "_Deleted" + std::to_string(index + 1);
    while (NameTaken(text)) text += "_";
    if (text.size() > 255) return kBiffErrDamaged;
    std::vector<uint8_t> body;
    save_put16(&body, kHiddenNameOption);
    body.push_back(0);
    body.push_back(static_cast<uint8_t>(text.size()));
    save_put16(&body, 2);  // the formula: ptgErr #REF!
    save_put16(&body, 0);
    save_put16(&body, 0);
    // Four zero length bytes and the flag for one-byte characters, which suits the plain ASCII
    // text.
    body.insert(body.end(), 5, 0);
    body.insert(body.end(), text.begin(), text.end());
    // The two formula bytes announced above: the error token and its code.
    body.push_back(0x1C);
    body.push_back(static_cast<uint8_t>(BIFF_ERR_REF));
    out_->Put(BIFF_NAME, body.data(), body.size());
    return NO_ERROR;
  }

  bool NameTaken(const std::string& text) const {
    const std::vector<uint16_t> wide(text.begin(), text.end() + 1);
    // Looks through the whole table, including names local to a sheet and those of deleted sheets.
    for (uint32_t i = 0; i < wb_->name_info.count; ++i) {
      const uint16_t* other = wb_->names[i].named.text;
      if (other != nullptr && ucs2_cmpi(other, wide.data()) == 0) return true;
    }
    return false;
  }

  // Builds the record completely before handing it over. A name without text, with more than 255
  // characters or with an unknown built-in text gives an error, upon which Names copies the
  // input's record.
  BrmResult WriteName(const xls_formula_links& links, const xls_defined_name_t& name) {
    const xls_expr_named_t& named = name.named;
    const bool built_in = (named.options & kBuiltInNameOption) != 0;
    uint16_t characters[256];
    uint32_t length = 0;
    if (built_in) {
      uint8_t code[2];
      if (named.text == nullptr || get_built_in_name_string(named.text, code) != NO_ERROR) return kBiffErrDamaged;
      // A built-in name is stored as a single code character in place of its text.
      characters[0] = code[0];
      length = 1;
    } else {
      length = named.text != nullptr ? ucs2_len(named.text) : 0;
      if (length == 0 || length > 255) return kBiffErrDamaged;
      for (uint32_t k = 0; k < length; ++k) characters[k] = named.text[k];
    }
    std::unique_ptr<uint8_t[]> tokens(new uint8_t[kFormulaBuffer]);
    uint32_t token_length = 0, total_length = 0;
    // Encoded as seen from row 0, column 0, since a name has no cell of its own.
    BrmResult rc = expr_write_formula(&links, tokens.get(), kFormulaBuffer, &token_length, &total_length,
                                      named.sheet, 0, 0, &named.expr, XLS_WRITE_NAME_OR_CHART, 0);
    if (rc != NO_ERROR) return rc;
    // Written plus one, so that 0 can mean the whole workbook: a name without a sheet gives -1 and
    // thus 0, the sheet at index 2 gives 3.
    const int32_t local = named.sheet != nullptr ? xls_sheet_index(wb_, named.sheet) : -1;
    std::vector<uint8_t> body;
    save_put16(&body, named.options);
    body.push_back(0);
    body.push_back(static_cast<uint8_t>(length));
    // The record states the length of the tokens alone, while the copy at the end takes
    // total_length bytes, including data that follows them.
    save_put16(&body, static_cast<uint16_t>(token_length));
    save_put16(&body, 0);
    save_put16(&body, static_cast<uint16_t>(local + 1));
    body.insert(body.end(), 4, 0);
    bool wide = false;
    for (uint32_t k = 0; k < length; ++k) wide = wide || characters[k] > 0xFF;
    body.push_back(wide ? 1 : 0);
    for (uint32_t k = 0; k < length; ++k) {
      body.push_back(static_cast<uint8_t>(characters[k]));
      if (wide) body.push_back(static_cast<uint8_t>(characters[k] >> 8));
    }
    body.insert(body.end(), tokens.get(), tokens.get() + total_length);
    // No CONTINUE is written for a name, so the body has to fit one record.
    if (body.size() > kBiffMaxBody) return kBiffErrDamaged;
    out_->Put(BIFF_NAME, body.data(), body.size());
    return NO_ERROR;
  }

  // The record at position and the CONTINUE records after it, byte for byte.
  BrmResult CopyRecords(uint32_t position) {
    // A buffer of its own is needed: this runs from EmitUpTo, while record_ still holds the input
    // record that Run has yet to pass to Record.
    std::unique_ptr<uint8_t[]> record(new uint8_t[kBiffRecordBufferSize]);
    for (bool first = true;; first = false) {
      uint16_t opcode = 0, length = 0;
      BrmResult rc = cel_read_header(source_, position, &opcode, &length);
      if (rc != NO_ERROR) return rc;
      // The first record is copied whatever its opcode; after it, the first record that is not a
      // CONTINUE ends the copy.
      if (!first && opcode != BIFF_CONTINUE) return NO_ERROR;
      if ((rc = cel_read_body(source_, position, opcode, length, record.get())) != NO_ERROR) return rc;
      out_->PutRecord(record.get());
      position += kBiffHeaderSize + length;
    }
  }

  xls_file* wb_;
  brm_io* source_;
  save_output* out_;
  xls_save_written* written_;
  std::unique_ptr<uint8_t[]> record_;
  // Rank of the last group written; -1 lies below all ranks, so nothing counts as written at the
  // start.
  int emitted_ = -1;
  bool filepass_seen_ = false;
  bool internal_written_ = false;
  // Ordinal of the internal SUPBOOK in the output, meaningful once internal_written_ is set.
  uint16_t internal_ordinal_ = 0;
  uint16_t supbooks_written_ = 0;
  std::vector<uint16_t> supbook_map_;  // input SUPBOOK ordinal -> written ordinal
};

}  // namespace

// The caller sets the encrypt flag and the FILEPASS values in written beforehand; the positions in
// it are filled in here.
BrmResult xls_save_globals(xls_file* wb, brm_io* source, save_output* out, xls_save_written* written) {
  return GlobalsWriter(wb, source, out, written).Run();
}
