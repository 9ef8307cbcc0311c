// Cut, copy and paste of the word model in plain text. The clipboard is a set of files the caller
// names: Copy fills one file per requested representation, Paste reads one. Plain text travels as
// UTF-16LE code units without a byte-order mark or terminator.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/DisplayedPieces.h"
#include "lettrino-engine/model/IDataProvider.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "package/filereplace/FileReplace.h"
#include "package/workfile/PrivateFile.h"
#include "package/DVector.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace clipboard_model {

// Copied text is read from the document in pieces of this many characters.
constexpr unsigned kCopyPiece = 512;
// Pasted text is read from the file in chunks of this many UTF-16 units.
constexpr unsigned kPasteUnits = 511;

// Whether a character becomes a paragraph mark or an underscore whatever its position.
char16_t Filtered(char16_t c) {
  switch (c) {
    case 0x0009:
    case 0x000D:
    case 0x001E:
      return c;
    case 0x0007:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000E:
    case 0x2029:
      return 0x000D;
    default:
      return c < 0x0020 ? u'_' : c;
  }
}

// Writes the units as little-endian bytes at the file's position; a short write is a full disk.
BrmResult WriteUnits(VFile* file, const std::u16string& units) {
  BrmResult rc = file_replace_injected(kReplaceStepWrite);
  if (rc != NO_ERROR) return rc;
  std::vector<uint8_t> bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t c : units) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  unsigned written = 0;
  rc = file->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written);
  if (rc == NO_ERROR && written != bytes.size()) rc = vfileErrOutOfStorageSpace;
  return rc;
}

}  // namespace clipboard_model

BrmResult DWordModelBase::FilterClipboardBuffer(std::u16string* text, DomainType story, uint32_t position) {
  if (text == nullptr) return generalErrInvalidParameter;
  for (size_t i = 0; i < text->size(); ++i) {
    char16_t& c = (*text)[i];
    c = clipboard_model::Filtered(c);
    if (position == kPositionNotSet || c < 0x0021 || c > 0x0029) continue;
    DCharType type = kCharOrdinary;
    BrmResult rc = GetCharType(story, position + static_cast<uint32_t>(i), &type, nullptr);
    if (rc != NO_ERROR) return rc;
    if (type != kCharOrdinary) c = u'_';
  }
  return NO_ERROR;
}

BrmResult DWordModelBase::CopyPlainText(VFile* file, DSelectionManager::TraversalDirection direction) {
  if (file == nullptr) return generalErrInvalidParameter;
  const auto story = static_cast<DomainType>(selectionManager->GetStory());
  BrmResult rc = selectionManager->ResetTraversal(direction);
  const auto write = [&](unsigned position, std::u16string* piece) {
    BrmResult filtered = FilterClipboardBuffer(piece, story, position);
    return filtered != NO_ERROR ? filtered : clipboard_model::WriteUnits(file, *piece);
  };
  DSelection selection{0, 0};
  while (rc == NO_ERROR && (rc = selectionManager->TraverseNext(&selection)) == NO_ERROR)
    rc = ForEachDisplayedPiece(this, story, selection, clipboard_model::kCopyPiece, write);
  return rc == wdmErrSelectionTraversalFinished ? NO_ERROR : rc;
}

BrmResult DWordModelBase::Copy(DVector<CoreClipboard>* clipboard) {
  if (clipboard == nullptr) return generalErrInvalidParameter;
  if (selectionManager == nullptr || selectionManager->GetCount() == 0) return NO_ERROR;
  const unsigned count = selectionManager->GetCount();
  const DSelection* selections = selectionManager->GetAll();
  if (count == 1 && selections[0].IsInsertionPoint()) return NO_ERROR;
  BrmResult rc = SetDataDomain(static_cast<DomainType>(selectionManager->GetStory()));
  // Selections are written in document order: a set made upwards is walked backwards.
  const bool upwards = count > 1 && selections[count - 1].Ordered().start < selections[0].Ordered().start;
  const auto direction = upwards ? DSelectionManager::kBackward : DSelectionManager::kForward;
  for (unsigned i = 0; rc == NO_ERROR && i < clipboard->GetCount(); ++i) {
    CoreClipboard request{};
    rc = clipboard->GetItem(i, &request);
    if (rc == NO_ERROR && request.data == nullptr) rc = generalErrInvalidParameter;
    // The file is made anew, for this user alone, in a folder no one else may enter.
    if (rc == NO_ERROR) rc = CreatePrivateFile(request.data);
    if (rc == NO_ERROR) rc = request.data->Open(VFile::kReadWrite);
    if (rc != NO_ERROR) break;
    if (request.format == CoreClipboard::kPlainText) rc = CopyPlainText(request.data, direction);
    if (request.format == CoreClipboard::kRichText) rc = CopyRTF(request.data, direction);
    const BrmResult closed = request.data->Close();
    if (rc == NO_ERROR) rc = closed;
  }
  return rc == vfileErrOutOfStorageSpace ? wdmErrLowStorageCannotCopy : rc;
}

BrmResult DWordModelBase::Cut(DVector<CoreClipboard>* clipboard) {
  if (clipboard == nullptr) return generalErrInvalidParameter;
  if (selectionManager == nullptr || selectionManager->GetCount() == 0) return NO_ERROR;
  const unsigned count = selectionManager->GetCount();
  if (count == 1 && selectionManager->GetAll()[0].IsInsertionPoint()) return NO_ERROR;
  BrmResult rc = Copy(clipboard);
  if (rc != NO_ERROR) return rc;
  const auto story = static_cast<DomainType>(selectionManager->GetStory());
  rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  // Removed from the last in the story to the first, so that the ones still to go keep their places;
  // the story's own last paragraph mark stays.
  std::vector<DSelection> ranges(selectionManager->GetAll(), selectionManager->GetAll() + count);
  for (DSelection& range : ranges) range = range.Ordered();
  std::sort(ranges.begin(), ranges.end(), [](const DSelection& a, const DSelection& b) { return a.start > b.start; });
  const uint32_t size = domainManager->GetDomainSize();
  const uint32_t storyStart = domainManager->StoryStart(story);
  rc = StartLinkedChange(kChangeText, true);
  for (size_t i = 0; rc == NO_ERROR && i < ranges.size(); ++i) {
    DSelection range{std::min(ranges[i].start, size), std::min(ranges[i].end, size > 0 ? size - 1 : 0)};
    if (range.end <= range.start) continue;
    DSelection document{range.start + storyStart, range.end + storyStart};
    rc = EditText(&document, &range, nullptr, dataChangeMessage, 0);
  }
  const DSelection caret{std::min(ranges.back().start, size), std::min(ranges.back().start, size)};
  if (rc == NO_ERROR) rc = SetSelectionInternal(1, &caret, false);
  BrmResult broadcast = NO_ERROR;
  if (rc == NO_ERROR) {
    dataChangeMessage->SetKind(kChangeText);
    broadcast = BroadcastDataChange();
  }
  const BrmResult ended = ConditionallyEndLinkedChange();
  if (rc != NO_ERROR) return rc;
  return ended != NO_ERROR ? ended : broadcast;
}

// What a paste replaces: the selection that comes first in the story, kept inside the story and
// short of its last paragraph mark.
DSelection DWordModelBase::PasteTarget() const {
  DSelection target = selectionManager->GetAll()[0].Ordered();
  for (unsigned i = 1; i < selectionManager->GetCount(); ++i) {
    const DSelection s = selectionManager->GetAll()[i].Ordered();
    if (s.start < target.start) target = s;
  }
  const uint32_t storySize = domainManager->GetDomainSize();
  target.start = std::min(target.start, storySize);
  target.end = std::max(target.start, std::min(target.end, storySize > 0 ? storySize - 1 : 0));
  return target;
}

BrmResult DWordModelBase::PastePlainText(VFile* file) {
  if (file == nullptr) return generalErrInvalidParameter;
  unsigned size = 0;
  BrmResult rc = file->GetFileSize(&size);
  if (rc != NO_ERROR) return rc;
  const auto story = static_cast<DomainType>(selectionManager->GetStory());
  DSelection target = PasteTarget();
  const uint32_t storyStart = domainManager->StoryStart(story);
  std::vector<uint8_t> bytes(clipboard_model::kPasteUnits * 2);
  bool started = false;
  for (unsigned offset = 0; rc == NO_ERROR && offset + 1 < size;) {
    const unsigned wanted = std::min<unsigned>(size - offset, clipboard_model::kPasteUnits * 2) & ~1u;
    unsigned got = 0;
    rc = file->ReadAt(offset, wanted, bytes.data(), &got);
    if (rc == NO_ERROR && got != wanted) rc = vfileErrEOF;
    if (rc != NO_ERROR) break;
    offset += wanted;
    // A zero unit ends the chunk's text.
    std::u16string units;
    for (unsigned i = 0; i + 1 < wanted; i += 2) {
      const char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
      if (c == 0) break;
      units.push_back(c);
    }
    if (units.empty()) continue;
    rc = FilterClipboardBuffer(&units, story, kPositionNotSet);
    VString text;
    if (rc == NO_ERROR)
      rc = text.SetString(reinterpret_cast<const unsigned short*>(units.data()), static_cast<unsigned>(units.size()),
                          VString::kEncodingUTF16LE);
    if (rc == NO_ERROR && !started) rc = StartLinkedChange(kChangeText, true);
    started = true;
    DSelection document{target.start + storyStart, target.end + storyStart};
    if (rc == NO_ERROR) rc = EditText(&document, &target, &text, dataChangeMessage, 0);
    // The next chunk lands right after the text already pasted.
    target.start += static_cast<uint32_t>(units.size());
    target.end = target.start;
  }
  if (!started) return rc;
  if (rc == NO_ERROR) rc = SetSelectionInternal(1, &target, false);
  BrmResult broadcast = NO_ERROR;
  if (rc == NO_ERROR) {
    dataChangeMessage->SetKind(kChangeText);
    broadcast = BroadcastDataChange();
  }
  const BrmResult ended = ConditionallyEndLinkedChange();
  if (rc != NO_ERROR) return rc;
  return ended != NO_ERROR ? ended : broadcast;
}

BrmResult DWordModelBase::Paste(const CoreClipboard* clipboard) {
  if (clipboard == nullptr || clipboard->data == nullptr) return generalErrInvalidParameter;
  if (selectionManager == nullptr) return NO_ERROR;
  BrmResult rc = SetDataDomain(static_cast<DomainType>(selectionManager->GetStory()));
  if (rc == NO_ERROR) rc = clipboard->data->Open(VFile::kReadOnly);
  if (rc != NO_ERROR) return rc;
  unsigned size = 0;
  rc = clipboard->data->GetFileSize(&size);
  const bool paste = rc == NO_ERROR && size > 0 && selectionManager->GetCount() > 0;
  if (paste && clipboard->format == CoreClipboard::kPlainText) rc = PastePlainText(clipboard->data);
  if (paste && clipboard->format == CoreClipboard::kRichText) rc = PasteRTF(clipboard->data);
  const BrmResult closed = clipboard->data->Close();
  return rc != NO_ERROR ? rc : closed;
}

}  // namespace lettrino
