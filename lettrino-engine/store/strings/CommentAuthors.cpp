/*
 * Loads the names of comment authors from the table stream into a vector. The read function finds
 * the block through the file information, copies it whole into memory and passes it to the
 * decoder, which steps from one counted string to the next until the bytes are used up.
 */
#include "lettrino-engine/store/strings/CommentAuthors.h"

#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/IFib.h"
#include "platform/core/DByteView.h"

namespace lettrino {

BrmResult DecodeCommentAuthors(const uint8_t* bytes, size_t size, std::vector<std::u16string>* names) {
  if (names == nullptr || (bytes == nullptr && size > 0)) return generalErrInvalidParameter;
  names->clear();
  const DByteView view(bytes, size);
  for (size_t at = 0; at < size;) {
    uint32_t count = 0;
    // A single leftover byte fails here too, as it cannot hold a count.
    if (!view.U16(at, &count) || !view.Has(at + 2, 2 * size_t{count})) return wdmErrUnknown;
    std::u16string name;
    for (uint32_t i = 0; i < count; ++i) name.push_back(static_cast<char16_t>(view.U16(at + 2 + 2 * size_t{i})));
    names->push_back(std::move(name));
    // Two one-letter names fill 8 bytes, so the offset runs 0, 4, 8. An empty name still moves it
    // by 2, so the loop ends.
    at += 2 + 2 * size_t{count};
  }
  return NO_ERROR;
}

BrmResult ReadCommentAuthors(const DataLoadParams* params, std::vector<std::u16string>* names) {
  if (params == nullptr || names == nullptr || params->tableStream == nullptr || params->FileInformation() == nullptr)
    return generalErrInvalidParameter;
  names->clear();
  const IFib* fib = params->FileInformation();
  const uint32_t position = fib->GetDataPos(kCommentAuthorsKind);
  const uint32_t length = fib->GetDataLength(kCommentAuthorsKind);
  if (length == 0) return NO_ERROR;
  unsigned streamSize = 0;
  BrmResult result = params->tableStream->GetSize(&streamSize);
  if (result != NO_ERROR) return result;
  // The sum is taken in 64 bits because a position near the 32-bit limit would wrap and pass the
  // check.
  if (uint64_t{position} + length > streamSize) return wdmErrUnknown;
  std::vector<uint8_t> bytes(length);
  unsigned got = 0;
  result = params->tableStream->Seek(position, IBrmStream::kFromStart);
  if (result == NO_ERROR) result = params->tableStream->Read(length, bytes.data(), &got);
  if (result != NO_ERROR) return result;
  if (got != length) return wdmErrUnknown;
  return DecodeCommentAuthors(bytes.data(), bytes.size(), names);
}

}  // namespace lettrino
