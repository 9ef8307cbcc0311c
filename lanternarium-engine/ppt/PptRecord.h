// The record header every record of a presentation's streams starts with, and the helpers the whole
// presentation engine reads and writes headers and bodies with. Multi-byte values are little-endian.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

struct DHandleStruct;
class VFile;

namespace lanternarium {

constexpr uint32_t kRecordHeaderSize = 8;
// The version of a container record (low 4 bits of the first word).
constexpr uint16_t kContainerVersion = 0xF;

enum PptRecordType : uint16_t {
  kRecordDocument = 0x03E8,
  kRecordDocumentAtom = 0x03E9,
  kRecordSlide = 0x03EE,
  kRecordNotes = 0x03F0,
  kRecordNotesAtom = 0x03F1,
  kRecordEnvironment = 0x03F2,
  kRecordSlidePersistAtom = 0x03F3,
  kRecordMainMaster = 0x03F8,
  kRecordSSDocInfoAtom = 0x0401,
  kRecordDrawing = 0x040C,
  kRecordColorSchemeAtom = 0x07F0,
  kRecordExObjRefAtom = 0x0BC1,
  kRecordPlaceholderAtom = 0x0BC3,
  kRecordOutlineTextRefAtom = 0x0F9E,
  kRecordTextHeaderAtom = 0x0F9F,
  kRecordTextCharsAtom = 0x0FA0,
  kRecordStyleTextPropAtom = 0x0FA1,
  kRecordTextRulerAtom = 0x0FA6,
  kRecordTextBytesAtom = 0x0FA8,
  kRecordTextSpecialInfoAtom = 0x0FAA,
  kRecordList = 0x07D0,
  kRecordFontCollection = 0x07D5,
  kRecordTextMasterStyleAtom = 0x0FA3,
  kRecordStyleTextProp9Atom = 0x0FAC,
  kRecordTextMasterStyle9Atom = 0x0FAD,
  kRecordOutlineTextProps9 = 0x0FAE,
  kRecordOutlineTextPropsHeader9Atom = 0x0FAF,
  kRecordFontEntityAtom = 0x0FB7,
  kRecordSlideListWithText = 0x0FF0,
  kRecordUserEditAtom = 0x0FF5,
  kRecordCurrentUserAtom = 0x0FF6,
  kRecordProgTags = 0x1388,
  kRecordProgBinaryTag = 0x138A,
  kRecordBinaryTagDataBlob = 0x138B,
  kRecordPersistDirectoryAtom = 0x1772,
};

struct PptRecordHeader {
  uint16_t versionInstance;
  uint16_t type;
  uint32_t length;

  uint16_t Instance() const { return static_cast<uint16_t>(versionInstance >> 4); }
  bool IsContainer() const { return (versionInstance & 0xF) == kContainerVersion; }
};

// Reads the fields whose pointers are given from the header at offset: one read of its 8 bytes. The
// file then stands at the record's body. A header cut by the end of the file gives vfileErrEOF and
// fills nothing.
BrmResult ReadRecordFlagsIdLen(VFile* file, uint32_t offset, uint16_t* versionInstance, uint16_t* type,
                               uint32_t* length);
// The same for an open compound-file stream.
BrmResult ReadRecordFlagsIdLen(DHandleStruct* stream, uint32_t offset, uint16_t* versionInstance, uint16_t* type,
                               uint32_t* length);
BrmResult ReadRecordHeader(VFile* file, uint32_t offset, PptRecordHeader* header);

// Writes the given fields at offset, offset + 2 and offset + 4; stops at the first failure.
BrmResult WriteRecordFlagsIdLen(VFile* file, uint32_t offset, const uint16_t* versionInstance, const uint16_t* type,
                                const uint32_t* length);

// Reads the header at offset and, when body is given and the length is not 0, the body into a buffer
// allocated with malloc (the caller frees it). A body running past the end of the file gives
// oleErrCorruptFile before anything is allocated; no memory ssdmErrMemoryError. Length 0 leaves *body.
BrmResult ReadRecordData(VFile* file, uint32_t offset, void** body, uint32_t* length);

// Reads exactly size bytes at offset; bytes past the end of the file give vfileErrEOF before the file
// is touched (a writable file is never grown by a read).
BrmResult ReadBytesAt(VFile* file, uint32_t offset, void* bytes, uint32_t size);

}  // namespace lanternarium
