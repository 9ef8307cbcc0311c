/*
 * Reads and writes drawing records, which nest inside the bodies of BIFF records in the workbook
 * stream. One header decoder serves both the stream reader and the in-memory reader, and the
 * recursive walks that count drawings and look for anchors are built on the stream reader. The
 * workbook's drawing group takes two calls in order: it is first gathered from its run of records
 * into one pool buffer and then parsed there. The parsed result points into that buffer, so the
 * buffer must outlive it.
 */
#include "cellarium-engine/model/Drawing.h"

#include <cstring>

#include "cellarium-engine/biff/BiffCursor.h"
#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/biff/PoolMemory.h"

namespace {

constexpr BrmResult kDamaged = generalErrUnknownError;
constexpr uint32_t kAnchorBytes = 18;

// Each unit of an anchor offset is 635 EMU.
uint32_t Emu(uint16_t stored) { return static_cast<uint32_t>(uint64_t{stored} * 914400 / 1440); }

// The first word packs two fields, the version in the low 4 bits and the instance in the upper 12,
// so 0x0CA2 gives instance 202. The version is dropped.
void DecodeHeader(const uint8_t* b, uint16_t* type, uint32_t* length, bool* container, uint16_t* instance) {
  BiffCursor c(b, kEscherHeaderSize);
  uint16_t word = c.U16();
  uint16_t t = c.U16();
  uint32_t l = c.U32();
  if (type) *type = t;
  if (length) *length = l;
  if (container) *container = escher_is_container(t);
  if (instance) *instance = static_cast<uint16_t>(word >> 4);
}

// Packs the first word the way DecodeHeader unpacks it: instance 202 with version 2 is stored as
// 0x0CA2. An instance above 4095 would lose its upper bits in the cast.
void Header(uint8_t out[kEscherHeaderSize], uint16_t type, uint16_t instance, uint8_t version, uint32_t length) {
  BiffWriter w(out, kEscherHeaderSize);
  w.U16(static_cast<uint16_t>((instance << 4) | (version & 0x0F)));
  w.U16(type);
  w.U32(length);
}

// Adds to *count, which the public caller has set to zero. Positions are kept in 64 bits so that
// adding a large data length cannot wrap, and each step moves at least the 8 header bytes, so
// records of length zero do not stall the loop. Beyond the depth limit nothing is counted and no
// error is raised.
BrmResult CountDrawings(brm_io* io, uint32_t position, uint32_t length, int depth, uint32_t* count) {
  if (depth > kEscherMaxDepth) return NO_ERROR;
  uint64_t at = position;
  const uint64_t end = uint64_t{position} + length;
  while (at + kEscherHeaderSize <= end) {
    uint16_t type = 0;
    uint32_t data = 0;
    bool container = false;
    BrmResult rc = cel_read_escher_header(io, static_cast<uint32_t>(at), &type, &data, &container);
    if (rc != NO_ERROR) return rc;
    if (type == ESCHER_DG) ++*count;
    uint64_t data_end = at + kEscherHeaderSize + data;
    if (container) {
      // A container's data may run on beyond this record: count what is here.
      uint64_t here = (data_end < end ? data_end : end) - (at + kEscherHeaderSize);
      // With 100 bytes left after the container's header and a stated length of 300, the child
      // walk gets 100.
      rc = CountDrawings(io, static_cast<uint32_t>(at + kEscherHeaderSize), static_cast<uint32_t>(here), depth + 1, count);
      if (rc != NO_ERROR) return rc;
    }
    // A data length that reaches past end makes the loop condition false, which ends the walk
    // without an error.
    at = data_end;
  }
  return NO_ERROR;
}

// The 18 bytes are nine 16-bit words: one that is read and dropped, then column, x, row and y of
// the first corner and the same four of the last. A stored offset of 240 becomes 152400.
BrmResult ReadAnchor(brm_io* io, uint32_t position, cel_shape_info_t* shape) {
  uint8_t b[kAnchorBytes];
  BrmResult rc = io_read_exact(io, b, kAnchorBytes, position);
  if (rc != NO_ERROR) return rc;
  BiffCursor c(b, kAnchorBytes);
  c.U16();
  shape->kind = 3;
  shape->first_column = c.U16();
  shape->first_x = Emu(c.U16());
  shape->first_row = c.U16();
  shape->first_y = Emu(c.U16());
  shape->last_column = c.U16();
  shape->last_x = Emu(c.U16());
  shape->last_row = c.U16();
  shape->last_y = Emu(c.U16());
  return NO_ERROR;
}

bool CarriesGroup(uint16_t opcode) {
  return opcode == BIFF_CONTINUE || opcode == BIFF_MSODRAWING || opcode == BIFF_MSODRAWINGGROUP;
}

}  // namespace

// The walks in Drawing.cpp descend only into these types. ESCHER_SOLVER_CONTAINER is not among
// them, so they step over it as one record.
bool escher_is_container(uint16_t type) {
  return type == ESCHER_DGG_CONTAINER || type == ESCHER_DG_CONTAINER || type == ESCHER_SPGR_CONTAINER ||
         type == ESCHER_SP_CONTAINER;
}

BrmResult cel_read_escher_header(brm_io* io, uint32_t position, uint16_t* type, uint32_t* length, bool* container) {
  if (io == nullptr) return generalErrNULLPointer;
  uint8_t b[kEscherHeaderSize];
  BrmResult rc = io_read_exact(io, b, kEscherHeaderSize, position);
  if (rc != NO_ERROR) return rc;
  DecodeHeader(b, type, length, container, nullptr);
  return NO_ERROR;
}

BrmResult read_escher_header_mem(const uint8_t* buffer, uint32_t size, uint32_t offset, uint16_t* type,
                                 uint32_t* length, bool* container, uint16_t* instance) {
  if (buffer == nullptr) return generalErrNULLPointer;
  // The offset is compared first because size - offset is unsigned and would wrap for an offset
  // past the end.
  if (offset > size || size - offset < kEscherHeaderSize) return kDamaged;
  DecodeHeader(buffer + offset, type, length, container, instance);
  return NO_ERROR;
}

// The header goes in first and moves the cursor, so the data lands right behind it. Null data is
// accepted only with a length of zero.
BrmResult write_escher_record(io_diff* diff, uint16_t type, uint16_t instance, uint8_t version, uint32_t length,
                              const void* data, uint32_t* cursor) {
  if (diff == nullptr || cursor == nullptr || (data == nullptr && length > 0)) return generalErrNULLPointer;
  BrmResult rc = write_escher_container(diff, type, instance, version, length, cursor);
  if (rc != NO_ERROR || length == 0) return rc;
  return insert_at_cursor(diff, data, length, cursor);
}

// Writes the header alone. The length is a promise about the bytes the caller inserts afterwards
// at the moved cursor.
BrmResult write_escher_container(io_diff* diff, uint16_t type, uint16_t instance, uint8_t version, uint32_t length,
                                 uint32_t* cursor) {
  if (diff == nullptr || cursor == nullptr) return generalErrNULLPointer;
  uint8_t header[kEscherHeaderSize];
  Header(header, type, instance, version, length);
  return insert_at_cursor(diff, header, kEscherHeaderSize, cursor);
}

BrmResult count_drawings_in_record(brm_io* io, uint32_t position, uint32_t length, uint32_t* count) {
  if (io == nullptr || count == nullptr) return generalErrNULLPointer;
  *count = 0;
  return CountDrawings(io, position, length, 0, count);
}

// The result is one more than the drawings counted: two in the range give 3. The start must be at
// a record header, since the loop steps from header to header, and *id is written only once the
// range has been read without error.
BrmResult cel_xls_get_drawing_group_id_from_offset(brm_io* io, uint32_t start, uint32_t end, uint32_t* id) {
  if (io == nullptr || id == nullptr) return generalErrNULLPointer;
  uint32_t drawings = 0;
  uint32_t position = start;
  do {
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(io, position, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    if (opcode == BIFF_MSODRAWING) {
      uint32_t here = 0;
      rc = count_drawings_in_record(io, position + kBiffHeaderSize, length, &here);
      if (rc != NO_ERROR) return rc;
      drawings += here;
    }
    position += kBiffHeaderSize + length;
  } while (position < end);
  *id = drawings + 1;
  return NO_ERROR;
}

// The byte budget is shared through its pointer by all levels of the recursion. The shape is left
// untouched when no anchor is found, so the caller must give it a known content first.
BrmResult cel_xls_parse_drawing_layer(const xls_pool* pool, brm_io* io, int depth, uint32_t position, uint32_t length,
                                      uint32_t* budget, cel_shape_info_t* shape) {
  if (io == nullptr || budget == nullptr || shape == nullptr) return generalErrNULLPointer;
  if (depth > kEscherMaxDepth) return NO_ERROR;
  uint64_t at = position;
  uint64_t left = length;
  while (left >= kEscherHeaderSize && *budget > 0) {
    uint16_t type = 0;
    uint32_t data = 0;
    bool container = false;
    BrmResult rc = cel_read_escher_header(io, static_cast<uint32_t>(at), &type, &data, &container);
    if (rc != NO_ERROR) return rc;
    if (data > *budget) return NO_ERROR;
    uint64_t data_at = at + kEscherHeaderSize;
    if (container) {
      rc = cel_xls_parse_drawing_layer(pool, io, depth + 1, static_cast<uint32_t>(data_at), data, budget, shape);
      if (rc != NO_ERROR) return rc;
    } else if (type == ESCHER_CLIENT_ANCHOR && data >= kAnchorBytes && left - kEscherHeaderSize >= kAnchorBytes) {
      // Both size checks are needed: data is what the record states, left is what remains at this
      // level, and ReadAnchor reads a fixed 18 bytes.
      rc = ReadAnchor(io, static_cast<uint32_t>(data_at), shape);
      if (rc != NO_ERROR) return rc;
    }
    *budget = data <= *budget ? *budget - data : 0;
    // A record that runs past the data ends the walk here, before the unsigned subtraction below
    // could wrap.
    if (uint64_t{data} + kEscherHeaderSize > left) return NO_ERROR;
    left -= uint64_t{data} + kEscherHeaderSize;
    at = data_at + data;
  }
  return NO_ERROR;
}

// Goes over the run of records twice: the first pass adds up the body lengths, the second copies.
// The results are set only at the end, so a failure in either pass leaves a null buffer and size
// zero. On success the caller owns the buffer and frees it through the pool.
BrmResult cel_xls_read_drawing_group(const xls_pool* pool, brm_io* io, uint32_t position, uint8_t** buffer,
                                     uint32_t* size) {
  if (pool == nullptr || io == nullptr || buffer == nullptr || size == nullptr) return generalErrNULLPointer;
  *buffer = nullptr;
  *size = 0;
  uint16_t opcode = 0, length = 0;
  BrmResult rc = cel_read_header(io, position, &opcode, &length);
  if (rc != NO_ERROR) return rc;
  if (opcode != BIFF_MSODRAWINGGROUP) return kDamaged;
  uint16_t type = 0;
  uint32_t data = 0;
  bool container = false;
  if (length < kEscherHeaderSize) return kDamaged;
  rc = cel_read_escher_header(io, position + kBiffHeaderSize, &type, &data, &container);
  if (rc != NO_ERROR) return rc;
  if (!container) return kDamaged;
  const uint64_t total = uint64_t{data} + kEscherHeaderSize;
  // The length field alone can state up to 0xFFFFFFFF, so with the header added the total may no
  // longer fit the 32-bit size.
  if (total > UINT32_MAX) return kDamaged;
  // The bytes must all be there before anything is allocated.
  uint64_t present = 0;
  uint32_t at = position;
  bool first = true;
  while (present < total) {
    rc = cel_read_header(io, at, &opcode, &length);
    // Running out of stream means the group states more bytes than exist, which counts as damage;
    // other read errors keep their own code.
    if (rc != NO_ERROR) return rc == vfileErrEOF ? kDamaged : rc;
    if (!first && !CarriesGroup(opcode)) return kDamaged;
    first = false;
    present += length;
    at += kBiffHeaderSize + length;
  }
  auto* out = static_cast<uint8_t*>(xls_pool_alloc(pool, static_cast<size_t>(total)));
  if (out == nullptr) return generalErrMemoryError;
  uint32_t filled = 0;
  at = position;
  while (filled < total) {
    rc = cel_read_header(io, at, &opcode, &length);
    // The last record may carry more than the group needs: with a total of 100 and bodies of 60
    // and 70 bytes, the pieces are 60 and 40.
    uint32_t piece = static_cast<uint32_t>(total - filled < length ? total - filled : length);
    if (rc == NO_ERROR) rc = io_read_exact(io, out + filled, piece, at + kBiffHeaderSize);
    if (rc != NO_ERROR) {
      xls_pool_free(pool, out);
      return rc;
    }
    filled += piece;
    at += kBiffHeaderSize + length;
  }
  *buffer = out;
  *size = static_cast<uint32_t>(total);
  return NO_ERROR;
}

// Looks only at the direct children of the outer container and returns at the first ESCHER_DGG; a
// container without one is damaged. The result is zeroed first, so a failure before that record
// leaves no clusters to read.
BrmResult cel_xls_parse_drawing_group(const uint8_t* buffer, uint32_t size, cel_drawing_group_t* out) {
  if (buffer == nullptr || out == nullptr) return generalErrNULLPointer;
  std::memset(out, 0, sizeof(*out));
  uint16_t type = 0;
  uint32_t length = 0;
  bool container = false;
  BrmResult rc = read_escher_header_mem(buffer, size, 0, &type, &length, &container, nullptr);
  if (rc != NO_ERROR) return rc;
  if (!container) return kDamaged;
  uint64_t end = uint64_t{kEscherHeaderSize} + length;
  if (end > size) end = size;
  uint64_t at = kEscherHeaderSize;
  while (at + kEscherHeaderSize <= end) {
    rc = read_escher_header_mem(buffer, size, static_cast<uint32_t>(at), &type, &length, nullptr, nullptr);
    if (rc != NO_ERROR) return rc;
    uint64_t data_at = at + kEscherHeaderSize;
    if (type == ESCHER_DGG) {
      if (length < 16 || data_at + length > size) return kDamaged;
      BiffCursor c(buffer + data_at, length);
      out->largest_shape_id = c.U32();
      out->cluster_count_plus_one = c.U32();
      out->shapes_saved = c.U32();
      out->drawings_saved = c.U32();
      // The stored count is one more than the number of clusters, and the record's length limits
      // it again: with a length of 24 there is room for one cluster, so a stored 2 gives 1 and a
      // stored 50 gives 1 as well.
      uint32_t stated = out->cluster_count_plus_one > 0 ? out->cluster_count_plus_one - 1 : 0;
      uint32_t room = (length - 16) / 8;
      out->cluster_count = stated < room ? stated : room;
      if (out->cluster_count > kEscherMaxClusters) out->cluster_count = kEscherMaxClusters;
      out->clusters = buffer + data_at + 16;
      return NO_ERROR;
    }
    at = data_at + length;
  }
  return kDamaged;
}

// An index out of range gives a cluster of zeros. In range, the 8 bytes lie inside the buffer
// because cluster_count was limited by the record's length.
cel_drawing_cluster_t cel_drawing_group_cluster(const cel_drawing_group_t* group, uint32_t n) {
  cel_drawing_cluster_t cluster{};
  if (group == nullptr || n >= group->cluster_count) return cluster;
  BiffCursor c(group->clusters + size_t{n} * 8, 8);
  cluster.drawing_id = c.U32();
  cluster.last_shape_id = c.U32();
  return cluster;
}
