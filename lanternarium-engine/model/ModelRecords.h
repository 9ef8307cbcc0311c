// The small records the presentation models and the rest of the engine exchange: the document's
// signature, one paragraph of a slide outline, the recovery preference of a resume, and the kinds
// of the model's files.
#pragma once

#include <cstdint>

class VString;

namespace lanternarium {

// The number under which a document's working files are kept and the checksum of the document file
// when the signature was taken.
struct FileSignature {
  uint32_t id = 0;
  uint32_t checksum = 0;
};

// The engine's twin of lntr_file_format_type.
enum FileFormatType : uint32_t {
  kFormatBinary = 0,             // compound file with a "PowerPoint Document" stream
  kFormatPackage = 1,            // Office Open XML package
  kFormatEncryptedPackage = 2,   // compound file holding an encrypted package
  kFormatUnknown = 3,
};

// How a resume treats working files that do not match the document.
enum DataRecoveryPrefType : uint32_t {
  kRecoveryResume = 0,
  kRecoveryRecover = 1,
  kRecoveryAbandon = 2,
  kRecoveryAsk = 3,
};

// One paragraph of a slide's outline, in reading order. The model allocates the text and frees it
// with the array (IModel::ReleaseSlideOutline).
struct SlideOutlineData {
  VString* text = nullptr;
  int32_t level = 0;               // indent depth
  uint32_t textBlock = 0x7FFF7FFF;  // the text block the paragraph belongs to
};

// A marker for "none" in the engine's offsets, indexes and ids.
constexpr uint32_t kNone = 0x7FFF7FFF;

}  // namespace lanternarium
