/*
 * Reads and writes record headers and loads record bodies, from the working file or from an OLE
 * stream. A header is a version and instance word at 0, the type at 2 and the length at 4, all
 * little-endian. File reads go through ReadBytesAt, which checks the range against the file's end
 * before it seeks; the OLE variant relies on the count of bytes read instead.
 */
#include "lanternarium-engine/ppt/PptRecord.h"

#include <cstdlib>

#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace lanternarium {

namespace {

// Each output may be null, which lets ReadRecordData ask for the length alone.
void Decode(const uint8_t bytes[kRecordHeaderSize], uint16_t* versionInstance, uint16_t* type, uint32_t* length) {
  const DByteView view(bytes, kRecordHeaderSize);
  if (versionInstance != nullptr) *versionInstance = view.U16(0);
  if (type != nullptr) *type = view.U16(2);
  if (length != nullptr) *length = view.U32(4);
}

}  // namespace

BrmResult ReadBytesAt(VFile* file, uint32_t offset, void* bytes, uint32_t size) {
  if (file == nullptr || (bytes == nullptr && size != 0)) return generalErrInvalidParameter;
  // A seek past the end of a file open for writing grows it: an offset read from the document is
  // checked against the end first.
  unsigned fileSize = 0;
  BrmResult rc = file->GetFileSize(&fileSize);
  if (rc != NO_ERROR) return rc;
  // Compared by subtraction because offset + size can wrap: 0xFFFFFFFA + 8 is 2 in 32 bits. With a
  // file of 100 bytes, offset 96 and size 8, 8 > 4 gives vfileErrEOF.
  if (offset > fileSize || size > fileSize - offset) return vfileErrEOF;
  unsigned got = 0;
  rc = file->Seek(offset);
  if (rc == NO_ERROR && size != 0) rc = file->Read(size, bytes, &got);
  // A short read counts as an error, so success means the buffer is full.
  if (rc == NO_ERROR && got != size) rc = vfileErrEOF;
  return rc;
}

BrmResult ReadRecordFlagsIdLen(VFile* file, uint32_t offset, uint16_t* versionInstance, uint16_t* type,
                               uint32_t* length) {
  uint8_t bytes[kRecordHeaderSize];
  const BrmResult rc = ReadBytesAt(file, offset, bytes, sizeof bytes);
  if (rc == NO_ERROR) Decode(bytes, versionInstance, type, length);
  return rc;
}

BrmResult ReadRecordFlagsIdLen(DHandleStruct* stream, uint32_t offset, uint16_t* versionInstance, uint16_t* type,
                               uint32_t* length) {
  if (stream == nullptr) return generalErrInvalidParameter;
  // The seek takes a signed long; where that has 32 bits, a larger offset would turn negative.
  if (offset > 0x7FFFFFFFu) return oleErrCorruptFile;
  char bytes[kRecordHeaderSize];
  unsigned long got = 0;
  BrmResult rc = OleSeekStream(stream, 0, static_cast<long>(offset));
  if (rc == NO_ERROR) rc = OleReadStream(stream, sizeof bytes, bytes, &got);
  if (rc == NO_ERROR && got != sizeof bytes) rc = vfileErrEOF;
  if (rc == NO_ERROR) Decode(reinterpret_cast<const uint8_t*>(bytes), versionInstance, type, length);
  return rc;
}

BrmResult ReadRecordHeader(VFile* file, uint32_t offset, PptRecordHeader* header) {
  if (header == nullptr) return generalErrInvalidParameter;
  return ReadRecordFlagsIdLen(file, offset, &header->versionInstance, &header->type, &header->length);
}

// Writes only the fields given and leaves the others in the file as they are. With just a length
// at offset 1000, 4 bytes go to 1004. The fields are separate writes, so after an error the
// earlier ones may already be changed.
BrmResult WriteRecordFlagsIdLen(VFile* file, uint32_t offset, const uint16_t* versionInstance, const uint16_t* type,
                                const uint32_t* length) {
  if (file == nullptr) return generalErrInvalidParameter;
  // Keeps offset + field.at below from wrapping to the start of the file.
  if (offset > UINT32_MAX - kRecordHeaderSize) return oleErrCorruptFile;
  uint8_t bytes[kRecordHeaderSize];
  DByteWriter writer(bytes, sizeof bytes);
  struct Field {
    bool given;
    uint32_t at;
    unsigned size;
  };
  if (versionInstance != nullptr) writer.Put16(0, *versionInstance);
  if (type != nullptr) writer.Put16(2, *type);
  if (length != nullptr) writer.Put32(4, *length);
  const Field fields[] = {{versionInstance != nullptr, 0, 2}, {type != nullptr, 2, 2}, {length != nullptr, 4, 4}};
  for (const Field& field : fields) {
    if (!field.given) continue;
    unsigned written = 0;
    BrmResult rc = file->Seek(offset + field.at);
    if (rc == NO_ERROR) rc = file->Write(field.size, bytes + field.at, &written);
    if (rc == NO_ERROR && written != field.size) rc = vfileErrOutOfStorageSpace;
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// On success with a non-empty body the caller owns the buffer and releases it with free. A null
// body asks for the length only. For an empty record *body is not written, so callers set it to
// null beforehand.
BrmResult ReadRecordData(VFile* file, uint32_t offset, void** body, uint32_t* length) {
  if (file == nullptr || length == nullptr) return generalErrInvalidParameter;
  BrmResult rc = ReadRecordFlagsIdLen(file, offset, nullptr, nullptr, length);
  if (rc != NO_ERROR || body == nullptr || *length == 0) return rc;
  unsigned size = 0;
  rc = file->GetFileSize(&size);
  if (rc != NO_ERROR) return rc;
  // Summed in 64 bits: offset 16 with length 0xFFFFFFFF gives 4294967319, where 32 bits would wrap
  // to 23 and pass. Checking before malloc also keeps a corrupt length from causing a huge
  // allocation.
  const uint64_t bodyStart = static_cast<uint64_t>(offset) + kRecordHeaderSize;
  if (bodyStart + *length > size) return oleErrCorruptFile;
  void* buffer = std::malloc(*length);
  if (buffer == nullptr) return ssdmErrMemoryError;
  rc = ReadBytesAt(file, static_cast<uint32_t>(bodyStart), buffer, *length);
  if (rc != NO_ERROR) {
    std::free(buffer);
    return rc;
  }
  *body = buffer;
  return NO_ERROR;
}

}  // namespace lanternarium
