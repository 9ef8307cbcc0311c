// Telling what kind of document a file holds: its container (compound file, zip package), its
// name, its first bytes and its text encoding. A file that is simply not recognised is no failure:
// the result is 0 with format 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lettrino-engine/interface/LtnInterface.h"
#include "package/host/LineEndingType.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lettrino {

// Bytes read from the start of a file for the byte tests.
constexpr unsigned kRecognitionSampleSize = 128;
// Bytes read at a time by the text tests.
constexpr unsigned kRecognitionBlockSize = 10240;

// The whole recognition. A null file or format gives 0x07370A02; lineEnding may be null, and is
// written only when a text test finds a line break. A file closed at entry is closed at exit.
BrmResult RecognizeFile(VFile* file, ltn_file_format_type* format, LineEndingType* lineEnding);

// Container tests.
BrmResult RecognizeWordBinaryFile(VFile* file, ltn_file_format_type* format);
BrmResult RecognizeWordXMLEncryptedFile(VFile* file, ltn_file_format_type* format);
BrmResult RecognizeWordXMLZipFile(VFile* file, ltn_file_format_type* format);

// Byte tests on the first n bytes of a file (n at most the sample's size).
void RecognizeRTFFile(const unsigned char* sample, size_t n, ltn_file_format_type* format);
void RecognizeWordXMLFile(const unsigned char* sample, size_t n, ltn_file_format_type* format);
void RecognizeHTMLFile(const unsigned char* sample, size_t n, ltn_file_format_type* format);
void RecognizePDFFile(const unsigned char* sample, size_t n, ltn_file_format_type* format);

// Text tests on the open file. Only the last can fail.
void RecognizeUnicodeTextFile(VFile* file, ltn_file_format_type* format, LineEndingType* lineEnding);
void RecognizeUTF8TextFile(VFile* file, ltn_file_format_type* format, LineEndingType* lineEnding);
void RecognizeUnicodeTextFileWithoutBOM(VFile* file, ltn_file_format_type* format);
BrmResult RecognizeTextFile(VFile* file, bool controlsAllowed, ltn_file_format_type* format,
                            LineEndingType* lineEnding);

// Whether the name's last four bytes are ".txt" exactly (case-sensitive).
bool NameEndsInTxt(const char* name);

}  // namespace lettrino
