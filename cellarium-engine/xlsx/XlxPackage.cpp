/*
 * Gives random access by name to the parts of a zip package and feeds them to one XML tokenizer.
 * The unzip library does its I/O through callbacks that work on a block cache over the document
 * stream, with the position kept in the package ident. Listing the directory once fills an array
 * sorted by name, which lookups search by halving. Reads go through a single open entry whose
 * offset is remembered, so reading forward is cheap and going back reopens the entry. Readers
 * share the tokenizer and the open entry, so a part must be parsed to its end before the tokenizer
 * is reset on another.
 */
#include "cellarium-engine/xlsx/XlxPackage.h"
#include "cellarium-engine/xlsx/XlxDrawings.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "package/docprops/DocProps.h"

namespace {

// Bytes inflated and thrown away per step while skipping; the buffer for them sits on the stack.
constexpr uint32_t kSkipPiece = 4095;

// --- zip I/O over the package's stream, through one 32 KB block ---------------------------------

cel_zfile_ident_t* Ident(void* opaque) { return static_cast<cel_zfile_ident_t*>(opaque); }

// The name and mode are ignored because the stream already sits in the ident. A null return makes
// unzOpen2 fail, and the cause stays in last_error.
void* IoOpen(void* opaque, const char*, int) {
  cel_zfile_ident_t* ident = Ident(opaque);
  ioc_open_params params{ident->stream, ident->pool.mem, 1};
  const BrmResult rc = ioc_open(&params, &ident->cache);
  if (rc != NO_ERROR) {
    ident->last_error = rc;
    return nullptr;
  }
  // Writing needs both callbacks, since saving may change the size. IoClose skips the flush for a
  // read-only stream.
  ident->read_only = ident->stream.write == nullptr || ident->stream.change_size == nullptr;
  ident->position = 0;
  ident->last_error = NO_ERROR;
  return ident->cache;
}

// Reads or writes at the position; the position moves by what was done unless the cache failed.
template <typename Buffer, typename Transfer>
unsigned long Move(void* opaque, Buffer buffer, unsigned long size, Transfer transfer) {
  cel_zfile_ident_t* ident = Ident(opaque);
  // The cache counts in 32 bits; a larger request moves nothing rather than being cut to its low
  // bits.
  if (size > UINT32_MAX) return 0;
  BrmResult rc = NO_ERROR;
  const unsigned done = transfer(ident->cache, buffer, static_cast<unsigned>(size), ident->position, &rc);
  // A short transfer without an error is a plain end of data and still moves the position. After
  // an error the position stays, although the count done is returned.
  if (done < size && rc != NO_ERROR) {
    ident->last_error = rc;
    return done;
  }
  ident->last_error = NO_ERROR;
  ident->position += done;
  return done;
}

unsigned long IoRead(void* opaque, void*, void* buffer, unsigned long size) { return Move(opaque, buffer, size, ioc_read); }

unsigned long IoWrite(void* opaque, void*, const void* buffer, unsigned long size) {
  return Move(opaque, buffer, size, ioc_write);
}

long IoTell(void* opaque, void*) { return static_cast<long>(Ident(opaque)->position); }

long IoSeek(void* opaque, void*, long offset, int origin) {
  cel_zfile_ident_t* ident = Ident(opaque);
  // The sum is made in signed 64 bits so that it can neither wrap nor lose its sign: position 100
  // with offset -150 gives -50, which is refused and leaves the position at 100.
  int64_t target = 0;
  switch (origin) {
    case 0:
      target = offset;
      break;
    case 1:
      target = int64_t{ident->position} + offset;
      break;
    case 2:
      target = int64_t{ioc_get_size(ident->cache)} + offset;
      break;
    default:
      return -1;
  }
  if (target < 0 || target > UINT32_MAX) return -1;
  ident->position = static_cast<uint32_t>(target);
  return 0;
}

int IoClose(void* opaque, void*) {
  cel_zfile_ident_t* ident = Ident(opaque);
  int result = 0;
  if (!ident->read_only) {
    const BrmResult rc = ioc_flush(ident->cache);
    if (rc != NO_ERROR) {
      ident->last_error = rc;
      result = -1;
    }
  }
  // The cache is released even when the flush failed; the failure still reaches the caller through
  // the result.
  ioc_discard(&ident->cache);
  return result;
}

int IoError(void* opaque, void*) { return static_cast<int>(Ident(opaque)->last_error); }

int IoResize(void* opaque, void*, unsigned long size) {
  cel_zfile_ident_t* ident = Ident(opaque);
  const BrmResult rc = size > UINT32_MAX ? generalErrInvalidParameter
                                         : ioc_change_size(ident->cache, static_cast<unsigned>(size));
  if (rc != NO_ERROR) {
    ident->last_error = rc;
    return -1;
  }
  return 0;
}

// --- the entry list ---------------------------------------------------------------------------

cel_zfile_entry_t* Entry(cel_zfile_ident_t* ident, uint32_t n) {
  // The pointer is good until the next insert, which shifts later entries. The name it points to
  // is a separate heap block and stays where it is.
  return static_cast<cel_zfile_entry_t*>(xls_array_slot(&ident->entries, n));
}

// The first position whose name is not below name.
uint32_t LowerBound(cel_zfile_ident_t* ident, const char* name) {
  // Names before low are below the one sought, and names from high on are not. For "d" in "a",
  // "c", "e": middle 1 is "c", so low becomes 2; middle 2 is "e", so high becomes 2, and 2 is
  // returned.
  uint32_t low = 0;
  uint32_t high = ident->entries.count;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (std::strcmp(Entry(ident, middle)->name, name) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

cel_zfile_entry_t* FindEntry(cel_zfile_ident_t* ident, const char* name) {
  // The position may be the count or that of a greater name, so both are checked. The comparison
  // is by bytes and tells upper from lower case.
  const uint32_t at = LowerBound(ident, name);
  if (at >= ident->entries.count) return nullptr;
  cel_zfile_entry_t* entry = Entry(ident, at);
  return std::strcmp(entry->name, name) == 0 ? entry : nullptr;
}

// The current entry's whole name, however long, in a heap copy.
BrmResult CurrentName(cel_zfile_ident_t* ident, char** out) {
  BrmZip::unz_file_info info{};
  // The first call passes no buffer and just learns the name's length, the second fetches the
  // name.
  int z = BrmZip::unzGetCurrentFileInfo(ident->zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
  if (z != BrmZip::kZipOk) return cel_xlx_map_error(z);
  if (info.size_filename > 0xFFFF) return zlibErrUnknownError;
  const auto size = static_cast<unsigned long>(info.size_filename);
  char* name = static_cast<char*>(std::malloc(size + 1));
  if (name == nullptr) return generalErrMemoryError;
  z = BrmZip::unzGetCurrentFileInfo(ident->zip, &info, name, size + 1, nullptr, 0, nullptr, 0);
  if (z != BrmZip::kZipOk) {
    std::free(name);
    return cel_xlx_map_error(z);
  }
  // The terminator is set here so that the name can be compared as a C string.
  name[size] = 0;
  *out = name;
  return NO_ERROR;
}

BrmResult AddCurrentEntry(cel_zfile_ident_t* ident) {
  char* name = nullptr;
  BrmResult rc = CurrentName(ident, &name);
  if (rc != NO_ERROR) return rc;
  // This part marks a workbook stored in the binary form, which the XML readers cannot parse, so
  // listing stops with an error at once.
  if (std::strcmp(name, "xl/workbook.bin") == 0) {
    std::free(name);
    return sdmFileFormatNotSupported;
  }
  cel_zfile_entry_t entry{name, {}};
  const int z = BrmZip::unzGetFilePos(ident->zip, &entry.position);
  // Inserting at the lower bound keeps the list sorted. Of two entries with the same name the
  // later one lands in front, and FindEntry returns that one.
  rc = z != BrmZip::kZipOk ? cel_xlx_map_error(z) : xls_array_insert(&ident->entries, LowerBound(ident, name), &entry);
  // Once inserted, the name belongs to the list and FreeEntries releases it; until then it is
  // freed here.
  if (rc != NO_ERROR) std::free(name);
  return rc;
}

void FreeEntries(cel_zfile_ident_t* ident) {
  for (uint32_t k = 0; k < ident->entries.count; ++k) std::free(Entry(ident, k)->name);
  xls_array_free(&ident->entries);
}

// Makes the entry open at an offset no later than asked: reopens when it is another entry or the
// read already went past the offset.
BrmResult OpenAt(cel_zfile_ident_t* ident, cel_zfile_entry_t* entry, uint32_t offset) {
  // Comparing name pointers is enough, as each entry has its own heap copy. With the entry open at
  // 4096, a request for 8192 keeps it and leaves 4096 bytes to SkipTo, while a request for 1000
  // reopens it at 0.
  if (ident->open_entry == entry->name && ident->open_offset <= offset) return NO_ERROR;
  if (ident->open_entry != nullptr) {
    BrmZip::unzCloseCurrentFile(ident->zip);
    // Cleared before the move, so that a failure below leaves no entry marked as open.
    ident->open_entry = nullptr;
  }
  int z = BrmZip::unzGoToFilePos(ident->zip, &entry->position);
  if (z == BrmZip::kZipOk) z = BrmZip::unzOpenCurrentFile(ident->zip);
  if (z != BrmZip::kZipOk) return cel_xlx_map_error(z);
  ident->open_entry = entry->name;
  ident->open_offset = 0;
  return NO_ERROR;
}

BrmResult SkipTo(cel_zfile_ident_t* ident, uint32_t offset) {
  char scratch[kSkipPiece + 1];
  // Compressed data cannot be entered in the middle, so the bytes before the offset are inflated
  // and dropped.
  while (ident->open_offset < offset) {
    const uint32_t want = offset - ident->open_offset < kSkipPiece ? offset - ident->open_offset : kSkipPiece;
    const int got = BrmZip::unzReadCurrentFile(ident->zip, scratch, want);
    if (got < 0) return cel_xlx_map_error(got);
    // An offset past the part's end is no error here; the caller's own read then gets nothing and
    // reports vfileErrEOF.
    if (got == 0) break;
    ident->open_offset += static_cast<uint32_t>(got);
  }
  return NO_ERROR;
}

}  // namespace

BrmResult cel_xlx_map_error(int zip_result) {
  if (zip_result == 0) return NO_ERROR;
  return zip_result == BrmZip::kZipEndOfList ? generalErrItemNotFound : zlibErrUnknownError;
}

BrmResult cel_zfile_attach(const xls_pool* pool, cel_zfile_ident_t** out) {
  if (pool == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  auto* ident = static_cast<cel_zfile_ident_t*>(pool->mem.alloc(pool->mem.context, sizeof(cel_zfile_ident_t)));
  if (ident == nullptr) return generalErrMemoryError;
  std::memset(static_cast<void*>(ident), 0, sizeof *ident);
  ident->pool = *pool;
  ident->stream = pool->document;
  // The arrays point at the ident's own copy of the pool, so the ident must not be moved in
  // memory.
  ident->entries.memory = &ident->pool.mem;
  ident->entries.element_size = sizeof(cel_zfile_entry_t);
  ident->entries.step = 10;
  ident->saved_strings.memory = &ident->pool.mem;
  ident->saved_strings.element_size = sizeof(uint16_t*);
  ident->next_chart_number = 1;
  ident->next_ident_id = 1;
  *out = ident;
  // The ident is already in out, so after a failure of the tokenizer or a text builder the caller
  // must destroy it, as ReadPackage does. When opening the zip fails, it is destroyed here and out
  // is null again.
  ident->tokenizer = new (std::nothrow) DXMLTokenizer();
  if (ident->tokenizer == nullptr) return generalErrMemoryError;
  for (ucs2_str_builder& builder : ident->text) {
    const BrmResult rc = ucs2_str_builder_init(&builder);
    if (rc != NO_ERROR) return rc;
  }
  if (pool->document.read == nullptr) return NO_ERROR;
  const BrmResult rc = cel_zfile_open_zip(ident);
  if (rc != NO_ERROR) cel_zfile_destroy(out);
  return rc;
}

BrmResult cel_zfile_open_zip(cel_zfile_ident_t* ident) {
  if (ident == nullptr) return generalErrNULLPointer;
  // The ident is the callbacks' context, so it must outlive the zip handle. IoOpen takes the
  // stream from it and does not look at the path.
  ident->zip_io = BrmZip::zlib_filefunc_def_s{IoOpen, IoRead, IoWrite, IoTell, IoSeek, IoClose, IoError, IoResize, ident};
  ident->zip = BrmZip::unzOpen2("", &ident->zip_io);
  return ident->zip == nullptr ? generalErrUnknownError : NO_ERROR;
}

BrmResult cel_xlx_read_substreams(cel_zfile_ident_t* ident) {
  if (ident == nullptr || ident->zip == nullptr) return generalErrNULLPointer;
  int z = BrmZip::unzGoToFirstFile(ident->zip);
  if (z != BrmZip::kZipOk) return cel_xlx_map_error(z);
  for (;;) {
    const BrmResult rc = AddCurrentEntry(ident);
    // Names listed so far stay in the array after a failure and are freed by cel_zfile_destroy.
    if (rc != NO_ERROR) return rc;
    z = BrmZip::unzGoToNextFile(ident->zip);
    if (z == BrmZip::kZipEndOfList) return NO_ERROR;
    // A damaged directory is no end of the list: parts behind it would silently be missing.
    if (z != BrmZip::kZipOk) return cel_xlx_map_error(z);
  }
}

void cel_zfile_destroy(cel_zfile_ident_t** ident) {
  if (ident == nullptr || *ident == nullptr) return;
  cel_zfile_ident_t* p = *ident;
  for (char*& name : p->part_names) {
    std::free(name);
    name = nullptr;
  }
  // The zip is closed while the ident is intact, because closing it calls IoClose, which uses the
  // ident's cache.
  if (p->zip != nullptr) {
    if (p->open_entry != nullptr) BrmZip::unzCloseCurrentFile(p->zip);
    BrmZip::unzClose(p->zip);
  }
  FreeEntries(p);
  cel_xlx_free_saved_strings(&p->saved_strings);
  sb_free(&p->scratch);
  delete p->tokenizer;
  for (ucs2_str_builder& builder : p->text) ucs2_str_builder_destroy(&builder);
  // Copied out first, since the allocator lives in the block being freed.
  const brm_mem mem = p->pool.mem;
  mem.free(mem.context, p);
  *ident = nullptr;
}

void cel_xlx_free_saved_strings(xls_array* saved) {
  for (uint32_t k = 0; k < saved->count; ++k) std::free(*static_cast<uint16_t**>(xls_array_slot(saved, k)));
  xls_array_free(saved);
}

bool cel_xlx_has_part(cel_zfile_ident_t* ident, const char* part) {
  return ident != nullptr && part != nullptr && FindEntry(ident, part) != nullptr;
}

uint32_t cel_xlx_read_part_bytes(cel_zfile_ident_t* ident, const char* part, void* buffer, uint32_t count,
                                 uint32_t offset, BrmResult* error) {
  if (error == nullptr) return 0;
  *error = NO_ERROR;
  if (ident == nullptr || part == nullptr || buffer == nullptr) {
    *error = generalErrNULLPointer;
    return 0;
  }
  // A new workbook has no zip, so its parts read as empty without an error, just like a part the
  // list does not hold.
  if (ident->zip == nullptr) return 0;
  cel_zfile_entry_t* entry = FindEntry(ident, part);
  if (entry == nullptr) return 0;
  ident->requested_entry = entry->name;
  BrmResult rc = OpenAt(ident, entry, offset);
  if (rc == NO_ERROR) rc = SkipTo(ident, offset);
  if (rc != NO_ERROR) {
    *error = rc;
    return 0;
  }
  uint32_t done = 0;
  // The library may return fewer bytes than asked before the end, so reading goes on until the
  // count is met, the data ends or an error comes.
  while (done < count) {
    const int got = BrmZip::unzReadCurrentFile(ident->zip, static_cast<char*>(buffer) + done, count - done);
    if (got < 0) {
      *error = cel_xlx_map_error(got);
      break;
    }
    if (got == 0) break;
    done += static_cast<uint32_t>(got);
  }
  // For a part of 5000 bytes read in steps of 4096, the first call ends with open_offset 4096. The
  // second gets 904 bytes, sets vfileErrEOF and closes the entry.
  if (done < count) {
    // The next read reopens the entry.
    BrmZip::unzCloseCurrentFile(ident->zip);
    ident->open_entry = nullptr;
    if (*error == NO_ERROR) *error = vfileErrEOF;
    return done;
  }
  ident->open_offset += done;
  return done;
}

unsigned cel_xlx_part_read_callback(void* context, unsigned count, char* buffer, unsigned* size) {
  auto* c = static_cast<cel_xlx_part_context*>(context);
  BrmResult rc = NO_ERROR;
  const uint32_t done = cel_xlx_read_part_bytes(c->package, c->part, buffer, count, c->offset, &rc);
  // The end of the part is no failure for the tokenizer; it sees a smaller size, or 0.
  if (rc != NO_ERROR && rc != vfileErrEOF) return rc;
  // The offset is kept in the context, not taken from the open entry, so a read of another part in
  // between costs a reopen but does not disturb this one.
  c->offset += done;
  *size = done;
  return 0;
}

BrmResult cel_xlx_reset_on_part(cel_zfile_ident_t* ident, cel_xlx_part_context* context, const char* part) {
  if (ident == nullptr || context == nullptr || part == nullptr) return generalErrNULLPointer;
  *context = cel_xlx_part_context{ident, part, 0};
  // The tokenizer keeps the address of the context, and the context keeps the part pointer, so
  // both must outlive the parsing.
  return ident->tokenizer->Reset(cel_xlx_part_read_callback, context) == 0 ? NO_ERROR : generalErrMemoryError;
}

BrmResult cel_xlx_fragment_create_new_ident(cel_zfile_ident_t* ident, void** out, bool chart_sheet) {
  if (ident == nullptr || out == nullptr) return generalErrNULLPointer;
  auto* sheet = static_cast<cel_sheet_ident_t*>(std::calloc(1, sizeof(cel_sheet_ident_t)));
  *out = sheet;
  if (sheet == nullptr) return generalErrMemoryError;
  // Ids are handed out per package and not used again, so they tell apart sheet contexts of one
  // package but not of two.
  sheet->id = ident->next_ident_id++;
  sheet->kind = chart_sheet ? 2 : 0;
  sheet->package = ident;
  return NO_ERROR;
}

void cel_xlx_fragment_free_ident(void** ident) {
  if (ident == nullptr || *ident == nullptr) return;
  auto* sheet = static_cast<cel_sheet_ident_t*>(*ident);
  // The ident owns its paths and drawing lists. The sheet and the package it points to are
  // borrowed and left alone.
  str8_unuse(&sheet->part_path);
  str8_unuse(&sheet->comments_path);
  cel_xlx_free_drawings_array(sheet);
  std::free(sheet);
  *ident = nullptr;
}

void cel_xlx_fragment_assoc_sheet_with_ident(void* ident, xls_sheet_t* sheet) {
  if (ident != nullptr) static_cast<cel_sheet_ident_t*>(ident)->sheet = sheet;
}

bool cel_xlx_fragment_sheet_ident_equal(const void* a, const void* b) {
  // A missing ident equals nothing, not even another missing one.
  if (a == nullptr || b == nullptr) return false;
  return static_cast<const cel_sheet_ident_t*>(a)->id == static_cast<const cel_sheet_ident_t*>(b)->id;
}

BrmResult cel_xlx_fragment_read_doc_props(cel_zfile_ident_t* ident, void* properties) {
  if (ident == nullptr || properties == nullptr) return generalErrNULLPointer;
  // The fixed name, not the package relationships: the properties are only shown, never written.
  cel_xlx_part_context context{};
  const BrmResult rc = cel_xlx_reset_on_part(ident, &context, "docProps/core.xml");
  if (rc != NO_ERROR) return rc;
  return static_cast<BrmResult>(doc_prop_xml(*ident->tokenizer, static_cast<doc_props_t*>(properties)));
}
