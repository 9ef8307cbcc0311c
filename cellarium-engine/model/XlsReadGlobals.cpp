/*
 * Reads the globals substream of a binary workbook, record by record from the BOF to the EOF, into
 * the tables of xls_file. A dispatcher hands each record to a small decoder, which reads the body
 * through a bounds-checked cursor and appends to a table; opcodes it does not know are passed
 * over. Later records lean on earlier ones: external references need the sheet list, and name
 * formulas need both. Names may also refer forward, so two passes over the name table follow the
 * EOF. The decoders share one record buffer, which holds a single record at a time.
 */
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/biff/BiffString.h"
#include "cellarium-engine/biff/PoolMemory.h"
#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/chart/FontMetrics.h"
#include "cellarium-engine/io/IoReadAhead.h"
#include "cellarium-engine/model/XlsExternalBooks.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/model/XlsSharedStrings.h"

namespace {

constexpr uint16_t kInternalSupbook = 0x0401;
constexpr uint16_t kAddInSupbook = 0x3A01;  // the add-in functions' SUPBOOK, no workbook
constexpr uint16_t kBuiltInNameOption = 0x0020;
constexpr uint16_t kStyleBuiltInBit = 0x8000;
// Records refer to sheets by 16-bit numbers, so a longer list could not be addressed.
constexpr uint32_t kMaxSheets = 0xFFFF;

// The engine's texts of the built-in names, by code.
const char* const kBuiltInNames[] = {"Consolidate_Area", "Auto_Open",     "Auto_Close",  "Extract",
                                     "Database",         "Criteria",      "Print_Area",  "Print_Titles",
                                     "Recorder",         "Data_Form",     "Auto_Activate", "Auto_Deactivate",
                                     "Sheet_Title",      "_FilterDatabase"};

// Widens each byte to one UTF-16 unit, the terminator included, so "" gives a block of one zero
// unit. The block comes from malloc and the table entry that takes it owns it.
uint16_t* AsciiDup(const char* text) {
  size_t n = std::strlen(text);
  auto* out = static_cast<uint16_t*>(std::malloc((n + 1) * 2));
  if (out == nullptr) return nullptr;
  for (size_t i = 0; i <= n; ++i) out[i] = static_cast<unsigned char>(text[i]);
  return out;
}

// Appends a copy of the element's bytes. Ownership of pointers inside it passes to the table only
// on success, so callers free them when this fails.
template <typename T>
BrmResult Push(xls_array_info* info, T** data, const T& element) {
  return xls_array_push(info, reinterpret_cast<void**>(data), &element);
}

// One pass over the globals. record_ is the workbook's own record1 buffer, so a cursor from Body()
// is good only until the next record is read; the view must outlive the reader, which keeps plain
// pointers into it.
class GlobalsReader {
 public:
  GlobalsReader(xls_file* wb, auto_readahead_t* view)
      : wb_(wb), view_(view->view()), io_(view->io()), record_(wb->record1) {}

  BrmResult Run() {
    BrmResult rc = ReadBof();
    if (rc != NO_ERROR) return rc;
    // The BOF takes 20 bytes: a 4-byte header and the 16-byte body that xls_read_bof insists on.
    uint32_t position = 20;
    for (;;) {
      uint16_t opcode = 0, length = 0;
      rc = cel_read_header(view_, position, &opcode, &length);
      if (rc != NO_ERROR) return rc;
      // Checked before the body is read, since record_ has a fixed size.
      if (length > kBiffMaxBody) return generalErrUnknownError;
      if (opcode == BIFF_EOF) {
        // The width is measured with the first font, so it has to wait until the font table is
        // complete.
        wb_->default_digit_width = xls_default_digit_width(wb_);
        // Decoding again comes before resolving: the formulas it adds hold name references too,
        // and ResolveNames sets those only in decoded names.
        rc = DecodeNamesAgain();
        if (rc != NO_ERROR) return rc;
        ResolveNames();
        return NO_ERROR;
      }
      rc = cel_read_body(view_, position, opcode, length, record_);
      if (rc != NO_ERROR) return rc;
      rc = Record(opcode, position);
      if (rc != NO_ERROR) return rc;
      position += kBiffHeaderSize + length;
    }
  }

 private:
  BiffCursor Body() const { return biff_record_body(record_); }
  uint32_t BodyLength() const { return biff_record_length(record_); }

  // Names refer to names by index. While the table grew, the addresses taken for earlier names
  // moved and later names were not there yet: every reference is set again from its index.
  void ResolveNames() {
    for (uint32_t i = 0; i < wb_->name_info.count; ++i) {
      xls_packed_expr_t& expr = wb_->names[i].named.expr;
      if (!wb_->names[i].decoded || !xls_is_parsed_expr(&expr)) continue;
      for (uint32_t k = 0; k < expr.count; ++k) {
        xls_expr_t& node = expr.nodes[k];
        if (node.op != EXPR_OP_NAME) continue;
        uint16_t index = node.name.index;
        // Indexes count from 1: index 3 gives names[2]. Index 0 or one past the table gives null
        // instead of a stray address.
        node.name.named = index >= 1 && index <= wb_->name_info.count ? &wb_->names[index - 1].named : nullptr;
      }
    }
  }

  BrmResult ReadBof() {
    BrmResult rc = xls_read_bof(io_, 0, record_, &wb_->bof);
    if (rc != NO_ERROR) return rc;
    if (wb_->bof.type != kBofGlobals) return kXlsErrBadSubstream;
    return NO_ERROR;
  }

  // Decoders that get the position keep it, as the record stays in the stream and is found there
  // again. An error from a decoder ends the whole read, so damage that can be tolerated must come
  // back as NO_ERROR.
  BrmResult Record(uint16_t opcode, uint32_t position) {
    switch (opcode) {
      case BIFF_WRITEPROT: wb_->write_protected = 1; return NO_ERROR;
      case BIFF_FILEPASS: return Filepass();
      case BIFF_WINDOW1: wb_->window1_offset = position; return NO_ERROR;
      case BIFF_DATEMODE: wb_->date1904 = Body().U16() != 0; return NO_ERROR;
      case BIFF_FONT: return Font(position);
      case BIFF_FORMAT: return Format();
      case BIFF_XF: return Xf();
      case BIFF_STYLE: return Style();
      case BIFF_PALETTE: return Palette();
      case BIFF_BOUNDSHEET: return Boundsheet(position);
      case BIFF_SUPBOOK: return Supbook();
      // An EXTERNNAME belongs to the last SUPBOOK before it, whose ordinal is one less than the
      // count so far.
      case BIFF_EXTERNNAME: return xls_external_name_add(wb_, static_cast<uint16_t>(wb_->supbook_count - 1u), record_);
      case BIFF_EXTERNSHEET: return Externsheet();
      case BIFF_NAME: return Name(position);
      case BIFF_SST: return Sst(position);
      case BIFF_MSODRAWINGGROUP: return DrawingGroup(position);
      default: return NO_ERROR;
    }
  }

  BrmResult Filepass() {
    BrmResult rc = cel_xls_read_FILEPASS(record_, &wb_->filepass);
    if (rc != NO_ERROR) return rc;
    if (wb_->filepass.version != 1) return sdmErrFileReadWritePasswordProtected;
    wb_->encrypted = 1;
    // Only a stream read through the decryption layer goes on.
    return cel_io_stack_io_enc(io_) != nullptr ? NO_ERROR : sdmErrFileReadWritePasswordProtected;
  }

  BrmResult Font(uint32_t position) {
    BiffCursor c = Body();
    xls_font_t font{};
    font.height = c.U16();
    font.options = c.U16();
    font.colour = c.U16();
    font.weight = c.U16();
    font.escapement = c.U16();
    font.underline = c.U8();
    font.family = c.U8();
    font.charset = c.U8();
    font.reserved = c.U8();
    if (!c.ok()) return generalErrUnknownError;
    // The name follows the 4-byte header and 14 bytes of fields: five words and four single bytes.
    font.name_offset = position + 18;
    uint32_t stored = xls_STRING_len(c.data() + c.pos(), c.left(), true);
    if (stored != 0) {
      BrmResult rc = xls_STRING_dup(&wb_->pool, c.data() + c.pos(), c.left(), true, &font.name);
      if (rc != NO_ERROR) return rc;
      font.stored_name_length = stored;
    }
    // An empty name becomes an owned empty text, so a font in the table has a name that is not
    // null. stored_name_length stays 0 in that case.
    if (font.name == nullptr) font.name = AsciiDup("");
    if (font.name == nullptr) return generalErrMemoryError;
    BrmResult rc = Push(&wb_->font_info, &wb_->fonts, font);
    if (rc != NO_ERROR) std::free(font.name);
    return rc;
  }

  BrmResult Format() {
    BiffCursor c = Body();
    xls_number_format_t format{};
    format.index = c.U16();
    if (!c.ok()) return generalErrUnknownError;
    BrmResult rc = xls_STRING_dup(&wb_->pool, c.data() + c.pos(), c.left(), false, &format.format);
    if (rc != NO_ERROR) return rc;
    if (format.format == nullptr) format.format = AsciiDup("");
    rc = Push(&wb_->format_info, &wb_->formats, format);
    if (rc != NO_ERROR) std::free(format.format);
    return rc;
  }

  // The fields add up to 20 bytes and a shorter record is refused. Entries are kept in file order,
  // since cells and styles name an XF by its place in the table.
  BrmResult Xf() {
    BiffCursor c = Body();
    biff_xf xf{};
    xf.font = c.U16();
    xf.format = c.U16();
    xf.type_protection = c.U16();
    xf.alignment = c.U8();
    xf.rotation = c.U8();
    xf.indent = c.U8();
    xf.used = c.U8();
    xf.borders = c.U32();
    xf.border_colours = c.U32();
    xf.fill_colours = c.U16();
    if (!c.ok()) return generalErrUnknownError;
    return Push(&wb_->xf_info, &wb_->xfs, xf);
  }

  BrmResult Style() {
    BiffCursor c = Body();
    xls_style_t style{};
    // The top bit tells the two layouts apart and the rest is the XF index: 0x8003 is a built-in
    // style on XF 3, followed by an id and a level, while 0x0003 is a user style on XF 3, followed
    // by its name.
    uint16_t word = c.U16();
    style.xf = static_cast<uint16_t>(word & ~kStyleBuiltInBit);
    if (word & kStyleBuiltInBit) {
      style.flags = XLS_STYLE_BUILT_IN;
      style.built_in_id = c.U8();
      style.level = c.U8();
      if (!c.ok()) return generalErrUnknownError;
    } else {
      if (!c.ok()) return generalErrUnknownError;
      BrmResult rc = xls_STRING_dup(&wb_->pool, c.data() + c.pos(), c.left(), false, &style.name);
      if (rc != NO_ERROR) return rc;
    }
    BrmResult rc = Push(&wb_->style_info, &wb_->styles, style);
    if (rc != NO_ERROR) std::free(style.name);
    return rc;
  }

  BrmResult Palette() {
    BiffCursor c = Body();
    uint16_t count = c.U16();
    // The count is held against both the 56 entries of the palette and the bytes present, four per
    // colour, before anything is written.
    if (!c.ok() || count > 56 || c.left() < size_t(count) * 4) return generalErrUnknownError;
    for (uint16_t i = 0; i < count; ++i) {
      uint8_t red = c.U8(), green = c.U8(), blue = c.U8();
      c.U8();
      // The low byte is a constant 0xFF with red, green and blue above it: red 0x11, green 0x22,
      // blue 0x33 gives 0x332211FF. The fourth byte of the stored colour is read and dropped.
      wb_->palette[i] = 0xFFu | (uint32_t(red) << 8) | (uint32_t(green) << 16) | (uint32_t(blue) << 24);
    }
    wb_->palette_count = count;
    return NO_ERROR;
  }

  // Adds default sheets until index n exists: n = 2 on an empty list adds three. Both BOUNDSHEET
  // and the internal SUPBOOK come through here, so whichever is read first makes the slot and the
  // other finds it. The list holds pointers, so a sheet stays where it is when the list grows.
  BrmResult SheetSlot(uint32_t n, xls_sheet_t** out) {
    while (wb_->sheet_info.count <= n) {
      if (wb_->sheet_info.count >= kMaxSheets) return generalErrUnknownError;
      BrmResult rc = xls_file_add_sheet(wb_, out);
      if (rc != NO_ERROR) return rc;
    }
    *out = wb_->sheets[n];
    return NO_ERROR;
  }

  BrmResult Boundsheet(uint32_t position) {
    BiffCursor c = Body();
    uint32_t bof = c.U32();
    uint8_t visibility = c.U8();
    uint8_t type = c.U8();
    if (!c.ok()) return generalErrUnknownError;
    xls_sheet_t* sheet = nullptr;
    // The slot is chosen by how many BOUNDSHEET records came before, not by the list's length,
    // which a SUPBOOK may already have extended.
    BrmResult rc = SheetSlot(boundsheets_++, &sheet);
    if (rc != NO_ERROR) return rc;
    sheet->boundsheet_offset = position;
    sheet->bof_offset = bof;
    sheet->visibility = visibility;
    sheet->type = type;
    // The name follows the 4-byte header, the 4-byte BOF offset and the visibility and type bytes.
    sheet->name_offset = position + 10;
    // The slot's present name is released first, because the new one is written over the pointer.
    std::free(sheet->name);
    sheet->name = nullptr;
    sheet->stored_name_length = xls_STRING_len(c.data() + c.pos(), c.left(), true);
    rc = xls_STRING_dup(&wb_->pool, c.data() + c.pos(), c.left(), true, &sheet->name);
    if (rc == NO_ERROR && sheet->name == nullptr) sheet->name = AsciiDup("");
    return rc != NO_ERROR ? rc : (sheet->name == nullptr ? generalErrMemoryError : NO_ERROR);
  }

  BrmResult Supbook() {
    BiffCursor c = Body();
    uint16_t sheets = c.U16();
    uint16_t word = c.U16();
    // A SUPBOOK for this workbook or for the add-in functions is just two words, the second a
    // marker. A body of another length is taken as another workbook's.
    const bool marked = c.ok() && BodyLength() == 4;
    BrmResult rc = NO_ERROR;
    if (marked && word == kInternalSupbook && wb_->internal_supbook == 0xFFFF) {
      wb_->internal_supbook = wb_->supbook_count;
      if (sheets > 0) {
        xls_sheet_t* sheet = nullptr;
        // Makes every sheet the record counts, so that EXTERNSHEET entries have sheets to point
        // at: a count of 3 asks for slot 2.
        rc = SheetSlot(sheets - 1u, &sheet);
      }
    } else if (!marked || (word != kInternalSupbook && word != kAddInSupbook)) {
      rc = xls_external_book_add(wb_, wb_->supbook_count, record_);
    }
    // Every SUPBOOK counts, also the add-in one and a repeated internal one that are otherwise
    // ignored, because EXTERNSHEET names them by ordinal.
    ++wb_->supbook_count;
    return rc;
  }

  xls_sheet_t* SheetOrDeleted(uint16_t index) const {
    return index < wb_->sheet_info.count ? wb_->sheets[index] : XLS_SHEET_DELETED;
  }

  // Turns sheet indexes into sheet pointers for entries of the internal SUPBOOK, which must
  // therefore have been read before. Entries of other books keep null pointers and just the file's
  // indexes.
  BrmResult Externsheet() {
    BiffCursor c = Body();
    uint16_t count = c.U16();
    if (!c.ok() || c.left() < size_t(count) * 6) return generalErrUnknownError;
    for (uint16_t i = 0; i < count; ++i) {
      xls_extern_sheet_t entry{};
      entry.supbook = c.U16();
      entry.first_index = c.U16();
      entry.last_index = c.U16();
      if (entry.supbook == wb_->internal_supbook) {
        if (entry.first_index == 0xFFFF) {
          entry.first = entry.last = XLS_SHEET_DELETED;
        } else if (entry.first_index == 0xFFFE) {
          entry.first = entry.last = XLS_SHEET_WORKBOOK;
        } else {
          entry.first = SheetOrDeleted(entry.first_index);
          entry.last = SheetOrDeleted(entry.last_index);
          // A range with one end missing counts as deleted whole: with three sheets, first 1 and
          // last 5 gives the deleted marker for both ends.
          if (entry.first == XLS_SHEET_DELETED || entry.last == XLS_SHEET_DELETED) {
            entry.first = entry.last = XLS_SHEET_DELETED;
          }
        }
      }
      BrmResult rc = Push(&wb_->extern_info, &wb_->extern_sheets, entry);
      if (rc != NO_ERROR) return rc;
    }
    return NO_ERROR;
  }

  // The NAME record in record_ read into name; a formula that cannot be decoded leaves it undecoded.
  BrmResult ReadName(uint32_t position, xls_defined_name_t* name) {
    BiffCursor c = Body();
    uint16_t options = c.U16();
    c.U8();
    uint8_t name_length = c.U8();
    uint16_t formula_length = c.U16();
    c.U16();
    uint16_t itab = c.U16();
    c.Skip(4);
    if (!c.ok()) return generalErrUnknownError;
    name->record_offset = position;
    name->named.options = options;
    // The entry stays undecoded but carries its record offset, by which the record can be found
    // again.
    if (name_length == 0 || formula_length == 0) return NO_ERROR;
    const BrmResult rc = DecodeName(&c, options, name_length, formula_length, itab, name);
    // An unsupported formula is no failure of the read; other errors, such as short memory, are
    // passed on.
    return rc == kExprErrUnsupportedFormula ? NO_ERROR : rc;
  }

  void FreeName(xls_defined_name_t* name) {
    std::free(name->named.text);
    expr_free(&name->named.expr, 1);
  }

  // Undecoded names are pushed as well: formulas refer to names by position, and a gap would shift
  // the names after it.
  BrmResult Name(uint32_t position) {
    xls_defined_name_t name{};
    BrmResult rc = ReadName(position, &name);
    if (rc == NO_ERROR) rc = Push(&wb_->name_info, &wb_->names, name);
    if (rc != NO_ERROR) FreeName(&name);
    return rc;
  }

  // A name may use a name defined after it, which was not there yet when it was read: the names
  // left undecoded are read again once every NAME record is in the table.
  BrmResult DecodeNamesAgain() {
    for (uint32_t i = 0; i < wb_->name_info.count; ++i) {
      if (wb_->names[i].decoded) continue;
      const uint32_t position = wb_->names[i].record_offset;
      uint16_t opcode = 0, length = 0;
      BrmResult rc = cel_read_header(view_, position, &opcode, &length);
      if (rc == NO_ERROR) rc = cel_read_body(view_, position, opcode, length, record_);
      if (rc != NO_ERROR) return rc;
      xls_defined_name_t name{};
      rc = ReadName(position, &name);
      // If the second attempt decodes nothing either, the new copy is dropped and the entry from
      // the first pass stays.
      if (rc != NO_ERROR || !name.decoded) {
        FreeName(&name);
        if (rc != NO_ERROR) return rc;
        continue;
      }
      FreeName(&wb_->names[i]);
      // The entry takes over the text and formula of the local copy, which is therefore not freed
      // here.
      wb_->names[i] = name;
    }
    return NO_ERROR;
  }

  BrmResult DecodeName(BiffCursor* c, uint16_t options, uint8_t name_length, uint16_t formula_length, uint16_t itab,
                       xls_defined_name_t* name) {
    // Room for the longest name, 255 characters by its one-byte length, and the terminator that is
    // copied with it below.
    uint16_t characters[256];
    uint32_t total = 0;
    BrmResult rc = xls_read_string_without_len(c->data() + c->pos(), c->left(), name_length, characters, &total);
    if (rc != NO_ERROR) return rc;
    if (options & kBuiltInNameOption) {
      if (name_length != 1) return kXlsErrBadSubstream;
      // The single character is the code: 6 gives "Print_Area". A code of 14 or more lies past the
      // table and gives a null text.
      name->named.text = characters[0] < 14 ? AsciiDup(kBuiltInNames[characters[0]]) : nullptr;
    } else {
      name->named.text = static_cast<uint16_t*>(std::malloc((size_t(name_length) + 1) * 2));
      if (name->named.text != nullptr) std::memcpy(name->named.text, characters, (size_t(name_length) + 1) * 2);
    }
    // total is the size of the stored name in bytes, which differs from its character count; the
    // formula's tokens start right after it.
    if (!c->Skip(total)) return kExprErrUnsupportedFormula;
    // itab counts from 1, so 2 means sheets[1]. Zero means the name belongs to the workbook, and
    // an index past the list is treated the same way.
    name->named.sheet = itab != 0 && itab - 1u < wb_->sheet_info.count ? wb_->sheets[itab - 1] : nullptr;
    xls_formula_links links = xls_file_formula_links(wb_);
    int unsupported = 0;
    // The bytes left in the record are passed beside the token length because the data of array
    // constants follows the tokens.
    rc = expr_read_formula(&links, name->named.sheet, c->data() + c->pos(), formula_length,
                           static_cast<uint32_t>(c->left()), nullptr, &wb_->formula_scratch, nullptr, &name->named.expr,
                           &wb_->token_scratch, &unsupported);
    if (rc == NO_ERROR && !unsupported) {
      name->decoded = 1;
      return NO_ERROR;
    }
    // Kept as a reference to its record: the save copies it.
    expr_free(&name->named.expr, 1);
    // Cleared after freeing, since FreeName may free this expression again.
    std::memset(&name->named.expr, 0, sizeof(name->named.expr));
    return rc == NO_ERROR || rc == generalErrUnknownError ? kExprErrUnsupportedFormula : rc;
  }

  // The counts of the workbook's drawing group. A damaged group leaves them 0: the cells do not
  // depend on it.
  BrmResult DrawingGroup(uint32_t position) {
    // The first group wins. Zero can mark "none yet" because offset 0 holds the BOF.
    if (wb_->drawing_group_offset != 0) return NO_ERROR;
    wb_->drawing_group_offset = position;
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    BrmResult rc = cel_xls_read_drawing_group(&wb_->pool, io_, position, &buffer, &size);
    // Short memory is the one error that stops the read here; after another error the offset stays
    // set and the counts stay 0.
    if (rc == generalErrMemoryError) return rc;
    if (rc != NO_ERROR) return NO_ERROR;
    if (cel_xls_parse_drawing_group(buffer, size, &wb_->drawing_group) != NO_ERROR) {
      std::memset(&wb_->drawing_group, 0, sizeof(wb_->drawing_group));
    }
    // The pointer is dropped before the buffer is freed, so that only the counts outlive it.
    wb_->drawing_group.clusters = nullptr;
    xls_pool_free(&wb_->pool, buffer);
    return NO_ERROR;
  }

  // The shared strings, decoded whole into one block; a table cut short keeps the strings before
  // the damage.
  BrmResult Sst(uint32_t position) {
    BiffCursor c = Body();
    c.U32();
    uint32_t unique = c.U32();
    if (!c.ok()) return generalErrUnknownError;
    // A workbook has one shared-string table; a second one is damage.
    if (wb_->sst != nullptr) return generalErrUnknownError;
    wb_->sst_offset = position;
    wb_->sst_unique = unique;
    uint32_t stream_size = io_->get_size(io_->context);
    // Every string takes at least three bytes of the stream.
    uint32_t room = unique < stream_size / 3 ? unique : stream_size / 3;
    xls_sst_builder table(&wb_->pool);
    BrmResult rc = table.Reserve(room);
    // The strings start after the record header and the two 4-byte counts. They are read from the
    // stream and not from record_, since a long table runs on into CONTINUE records. Reading moves
    // at and left forward.
    uint32_t at = position + kBiffHeaderSize + 8;
    uint32_t left = BodyLength() - 8;
    for (uint32_t i = 0; i < room && rc == NO_ERROR; ++i) {
      biff_string string{};
      // record2 serves as the working buffer here, which leaves the SST record in record_ alone.
      if (xls_read_string(&wb_->pool, io_, &at, &left, nullptr, wb_->record2, &string, kBiffKeepCharacters) !=
          NO_ERROR) {
        // rc is still NO_ERROR here, so Finish runs and keeps the strings read so far.
        break;
      }
      size_t length = 0;
      if (string.characters != nullptr) {
        while (string.characters[length] != 0) ++length;
      }
      rc = table.Append(string.characters, length, string.run_count != 0 || string.phonetic_size != 0);
      biff_string_free(&wb_->pool, &string);
    }
    if (rc == NO_ERROR) rc = table.Finish(wb_);
    return rc;
  }

  xls_file* wb_;
  io_readahead* view_;
  brm_io* io_;
  uint8_t* record_;
  uint32_t boundsheets_ = 0;
};

}  // namespace

uint32_t xls_default_digit_width(const xls_file* wb) {
  // Without a font table the width is that of the fallback font at ten points.
  if (wb->font_info.count == 0) return fe_digit_width(nullptr, kFeTenPoints);
  const xls_font_t& first = wb->fonts[0];
  const biff_font font{first.name, first.weight, first.options, first.family};
  return fe_digit_width(&font, first.height);
}

// Accepts only a BIFF8 BOF: version 0x0600 with a body of exactly 16 bytes. The substream type is
// left to the caller, who knows which one it expects. The record buffer is overwritten, and bof
// may be filled in even when the result is an error.
BrmResult xls_read_bof(brm_io* io, uint32_t offset, uint8_t* record, biff_bof_v8* bof) {
  if (io == nullptr || record == nullptr || bof == nullptr) return generalErrNULLPointer;
  BrmResult rc = cel_read_record(io, offset, record, kBiffWholeBody);
  if (rc != NO_ERROR) return rc;
  if (biff_record_opcode(record) != BIFF_BOF) return generalErrUnknownError;
  BiffCursor c = biff_record_body(record);
  bof->version = c.U16();
  bof->type = c.U16();
  bof->build = c.U16();
  bof->year = c.U16();
  bof->history = c.U32();
  bof->lowest_version = c.U32();
  if (!c.ok() || bof->version != 0x0600 || biff_record_length(record) != 16) return generalErrUnknownError;
  return NO_ERROR;
}

BrmResult xls_read_globals(xls_file* wb) {
  if (wb == nullptr || wb->stream == nullptr) return generalErrNULLPointer;
  // The scratch expression is set up once and belongs to the workbook, so one that already has its
  // storage is used again.
  if (wb->formula_scratch.info.data == nullptr) {
    BrmResult rc = expr_d_init(&wb->formula_scratch, kExprScratchNodes);
    if (rc != NO_ERROR) return rc;
  }
  // The formula and value layers read g_current_wb while names are decoded; the scope puts the old
  // value back on every return.
  current_wb_scope scope(wb);
  auto_readahead_t view;
  BrmResult rc = view.Open(wb->stream, &wb->pool.mem);
  if (rc != NO_ERROR) return rc;
  return GlobalsReader(wb, &view).Run();
}
