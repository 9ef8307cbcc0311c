// The system's file object: one file named by a path, with a logical position and size, an optional
// write-back buffer window, typed reads and writes in either byte order, in-place insertion, removal
// and moving of bytes, whole-file copies and private temporary files.
//
// Positions and sizes are unsigned 32-bit values; an operation that would carry either past
// 0xFFFFFFFF is refused (never wrapped): seeks answer vfileErrEOF, growth answers
// vfileErrOutOfStorageSpace, and a file already larger cannot be opened (vfileErrUnknown).
#pragma once

#include <cstdio>
#include <ctime>

#include "platform/core/ResultCodes.h"

class VString;

class VFile {
 public:
  enum OpenMode { kNotOpen = 0, kReadOnly = 1, kReadWrite = 2 };
  enum SeekMode { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };
  enum Endianness { kLittleEndian = 0, kBigEndian = 1 };

  // Given to MoveData as the count: everything from the position to the end of the file.
  static constexpr unsigned kToEndOfFile = 0x7FFE7FFE;
  // Offsets and sizes are 32-bit: no file or stream on one grows past this offset.
  static constexpr unsigned long long kLargestOffset = 0xFFFFFFFFull;

  VFile();
  virtual ~VFile();
  VFile(const VFile&) = delete;
  VFile& operator=(const VFile&) = delete;

  // Naming. The file is not opened.
  BrmResult Init(const char* path);
  BrmResult Init(const VFile* other);
  // The path as UTF-8; a path holding a zero character is refused.
  BrmResult Init(const VString& path);
  // A fresh private temporary file (mode 0600) in $TMPDIR, or "/tmp" when that is not set.
  BrmResult Init();
  void UnInit();
  const char* GetName() const;
  BrmResult GetFileInfo(char* fullPath, char* name) const;
  BrmResult GetFileInfo(char* fullPath, char* name, unsigned* pathLength, unsigned* nameLength) const;
  // The name as UTF-8, then in the encoding the string had before, when it had one.
  BrmResult GetFileName(VString* name);
  // True when both objects name the same file on disk (same device and inode).
  BrmResult IsFileLocationEqual(VFile* other, bool* equal);
  int GetVFileType();
  void SetEndianness(Endianness order) { endianness = order; }
  Endianness GetEndianness() const { return endianness; }

  // Opening and closing.
  BrmResult Create();
  BrmResult Open(OpenMode mode);
  BrmResult OpenTemp();
  BrmResult Close();
  BrmResult Destroy();
  BrmResult Exists(bool* exists, bool unused = false);
  BrmResult IsOpen(bool* open);
  OpenMode GetOpenMode();

  // Position and size.
  BrmResult Tell(unsigned* pos);
  BrmResult GetFileSize(unsigned* size);
  BrmResult Seek(SeekMode mode, int offset);
  BrmResult Seek(unsigned pos);
  BrmResult SetFileSize(unsigned size);

  // Buffering.
  BrmResult SetBufferSize(unsigned size);
  BrmResult FlushBuffer();

  // Data.
  BrmResult Read(unsigned n, void* data, unsigned* count);
  // Up to n bytes at an absolute offset in one positional read of the file, leaving the position
  // where it was; fewer than n (vfileErrEOF) past the end. A dirty window is written first.
  BrmResult ReadAt(unsigned offset, unsigned n, void* data, unsigned* count);
  BrmResult Write(unsigned n, const void* data, unsigned* count);
  BrmResult FillN(unsigned n, char byte);
  BrmResult ReadUInt8(unsigned char* value);
  BrmResult ReadInt8(signed char* value);
  BrmResult ReadUInt16(unsigned short* value);
  BrmResult ReadInt16(short* value);
  BrmResult ReadUInt32(unsigned* value);
  BrmResult ReadInt32(int* value);
  BrmResult ReadUInt64(unsigned long long* value);
  BrmResult ReadInt64(long long* value);
  BrmResult ReadFloat64(double* value);
  BrmResult WriteUInt8(unsigned char value);
  BrmResult WriteInt8(signed char value);
  BrmResult WriteUInt16(unsigned short value);
  BrmResult WriteInt16(short value);
  BrmResult WriteUInt32(unsigned value);
  BrmResult WriteInt32(int value);
  BrmResult WriteUInt64(unsigned long long value);
  BrmResult WriteInt64(long long value);
  BrmResult WriteFloat64(double value);

  // Moving bytes inside the file.
  BrmResult MoveData(int delta, unsigned count);
  BrmResult Insert(const void* data, unsigned n);
  BrmResult Remove(unsigned n);
  BrmResult InsertOver(unsigned oldLength, const void* data, unsigned newLength);
  BrmResult CopyTo(VFile* target);

  // Dates (local time).
  BrmResult GetModificationDate(tm* date);
  BrmResult SetModificationDate(const tm& date);

  // Block size for copies: at most `wanted`, at most a quarter of the free memory, never 0.
  BrmResult GetIdealCopyBufferSize(unsigned* size, unsigned wanted);
  BrmResult MapError(unsigned code) const;
  bool IsFileSizeValid();
  bool IsFilePositionValid();

 private:
  BrmResult SetPath(const char* newPath, bool temporary);
  void DropTemporaryFile(const char* newPath);
  void ResetWindow(unsigned offset);
  void KeepWindowAtPosition();
  BrmResult SeekTo(unsigned long long target);
  BrmResult ChangeFileSize(unsigned size);
  BrmResult ReadBuffered(unsigned n, unsigned char* data, unsigned* count);
  BrmResult WriteBuffered(unsigned n, const unsigned char* data, unsigned* count);
  BrmResult WriteUnbuffered(unsigned n, const unsigned char* data, unsigned* count);
  BrmResult ReadExact(void* data, unsigned n);
  BrmResult MoveBytes(long long delta, unsigned count);
  BrmResult RemoveBytes(unsigned n);
  BrmResult CopyInto(VFile* target);
  void ReadBackState(bool withSize);
  BrmResult LocationKey(unsigned long long* device, unsigned long long* inode) const;

  BrmResult NativeOpen(OpenMode mode);
  BrmResult NativeCreate();
  BrmResult NativeClose();
  BrmResult NativeRead(unsigned n, void* data, unsigned* count);
  BrmResult NativeWrite(unsigned n, const void* data, unsigned* count);
  BrmResult NativeSeek(unsigned pos);
  BrmResult NativeTell(unsigned* pos);
  BrmResult NativeGetFileSize(unsigned* size);
  BrmResult NativeSetFileSize(unsigned size);
  BrmResult NativeDestroy();
  BrmResult NativeGetModificationDate(tm* date);
  BrmResult NativeSetModificationDate(const tm& date);

  char* path;
  FILE* stream;
  int fileType;
  bool isOpen;
  Endianness endianness;
  bool isTemporary;
  OpenMode openMode;
  unsigned fileSize;
  unsigned position;
  unsigned char* buffer;
  unsigned bufferOffset;
  unsigned bufferLength;
  unsigned bufferSize;
  bool bufferDirty;
};
