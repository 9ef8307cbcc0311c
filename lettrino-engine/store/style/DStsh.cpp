/*
 * Reads a document's style sheet from the table stream, keeps a name-sorted list of its styles and
 * changes definitions in place. Load first writes a default sheet if there is none, then reads the
 * header, walks the definitions for their offsets, builds the list and loads the change file. The
 * offsets, the body length, the list and the cache of decoded definitions describe the same bytes,
 * so an edit that changes a definition's size has to keep them in step. A removed definition
 * leaves its 2-byte size word, so the other styles keep their istd.
 */
#include "lettrino-engine/store/style/DStsh.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/IFib.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/style/StyleTemplates.h"
#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace {

// A cstd of this value means the sheet has not been read: GetStyleCount then gives an error and
// GetCount 0.
constexpr uint32_t kNotRead = 0x7FFE7FFE;
// The header's fields, counted from cbStshi.
constexpr uint32_t kHeaderCstd = 2;
// Doubles as the smallest cbStshi accepted: the 4 bytes after the cbStshi word are cstd and the
// fixed-part size.
constexpr uint32_t kHeaderBaseSize = 4;
constexpr uint32_t kHeaderFonts = 14;
// The fixed slots that the style sheet writes into and takes out of.
constexpr uint16_t kLastFixedSlot = 10;
constexpr uint16_t kDefaultFontIstd = 10;
// The pair of the style sheet as first saved, kept equal to the style sheet's pair.
constexpr uint32_t kStshfOrig = 0;

// Each byte becomes one unit, with no multi-byte sequences joined; a null text gives an empty
// string.
std::u16string Utf8ToWide(const char* text) {
  std::u16string out;
  if (text == nullptr) return out;
  for (const char* p = text; *p != 0; ++p) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  return out;
}

const unsigned short* Units(const std::u16string& text) {
  return reinterpret_cast<const unsigned short*>(text.c_str());
}

void PutWord(std::vector<uint8_t>* bytes, size_t at, uint16_t value) {
  (*bytes)[at] = static_cast<uint8_t>(value);
  (*bytes)[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A definition with its stored name replaced by name: the name area changes size by 2 (n - c) and
// cbStd and bchUpe follow.
bool RenameDefinition(const std::vector<uint8_t>& in, uint16_t baseSize, const std::u16string& name,
                      std::vector<uint8_t>* out) {
  StyleDefinition definition;
  if (!definition.Decode(in.data(), in.size(), baseSize) || !definition.nameInside) return false;
  const size_t at = std_layout::NameAt(baseSize) + 2;
  // delta is even, so the UPXs behind the name keep the even position GetUpx looks for; "Normal"
  // to "Standard" gives 2 * (8 - 6) = 4.
  const int64_t delta = 2 * (static_cast<int64_t>(name.size()) - static_cast<int64_t>(definition.name.size()));
  const int64_t cbStd = int64_t{definition.cbStd} + delta;
  // cbStd has to fit its 16-bit word and a name is limited to 255 characters; otherwise the caller
  // gets false and out is untouched.
  if (cbStd < 0 || cbStd > UINT16_MAX || name.size() > 0xFF) return false;
  const size_t keep = at + 2 * definition.name.size();
  out->assign(in.begin(), in.begin() + static_cast<long>(at));
  for (char16_t unit : name) {
    out->push_back(static_cast<uint8_t>(unit));
    out->push_back(static_cast<uint8_t>(unit >> 8));
  }
  out->insert(out->end(), in.begin() + static_cast<long>(keep), in.end());
  PutWord(out, 0, static_cast<uint16_t>(cbStd));
  PutWord(out, std_layout::kBchUpe, static_cast<uint16_t>(definition.bchUpe + delta));
  PutWord(out, std_layout::NameAt(baseSize), static_cast<uint16_t>(name.size()));
  return true;
}

}  // namespace

constexpr uint16_t DStsh::kDefaultStyles[4];

DStsh::DStsh() = default;

DStsh::~DStsh() = default;

// The one order for the list: InsertSorted and FindByName both use it, and the binary search fails
// if names are ever sorted another way. Zero means the same name.
int DStsh::CompareNames(const std::u16string& a, const std::u16string& b) {
  return VString::NativeCompareWide(Units(a), Units(b), kNameCompareLength, false);
}

std::u16string DStsh::LocaleName(uint16_t sti) const {
  const uint16_t* translated = locale != nullptr ? locale->GetStyleName(sti) : nullptr;
  if (translated == nullptr) return Utf8ToWide(LTNLocale::EnglishStyleName(sti));
  return std::u16string(reinterpret_cast<const char16_t*>(translated));
}

BrmResult DStsh::Load(const DataLoadParams* params) {
  if (params == nullptr || params->fib == nullptr || params->tableStream == nullptr) return generalErrNULLPointer;
  BrmResult result = DListObject::Load(params, kDataKind);
  if (result != NO_ERROR) return result;
  locale = params->locale;
  table = params->tableStream;
  definitions.Reset(0);
  DFib* fib = params->fib;
  // A recorded length of 0 means no style sheet. The default one is appended to the table's file
  // and recorded in fib, so fc and lcb have to be read after this step.
  if (fib->GetDataLength(IFib::kFcLcbStshf) == 0) {
    result = WriteDefaultStshfData(table->GetFile(), fib, nullptr);
    if (result != NO_ERROR) return result;
  }
  const uint32_t fc = fib->GetDataPos(IFib::kFcLcbStshf);
  const uint32_t lcb = fib->GetDataLength(IFib::kFcLcbStshf);
  unsigned tableSize = 0;
  result = table->GetSize(&tableSize);
  if (result == NO_ERROR) result = fib->CheckDataRange(IFib::kFcLcbStshf, tableSize);
  // header is opened over the whole sheet because its own length is not known yet; LoadHeader then
  // cuts it down and opens body behind it.
  if (result == NO_ERROR) result = header.Load(table, params->listenerManager, kDataKind, fc, lcb, 512, 100);
  if (result == NO_ERROR) result = LoadHeader(params->listenerManager, fc, lcb);
  if (result == NO_ERROR) result = LoadOffsets();
  if (result == NO_ERROR) result = BuildStyleList();
  if (result == NO_ERROR) result = LoadChangeFile(params->changeNumber);
  if (result != NO_ERROR) return result;
  cache.clear();
  cache.resize(StyleCount());
  return NO_ERROR;
}

BrmResult DStsh::LoadHeader(DListenerManager* listeners, uint32_t fc, uint32_t lcb) {
  uint16_t cbStshi = 0;
  unsigned got = 0;
  BrmResult result = header.ReadWord(&cbStshi, &got);
  if (result != NO_ERROR) return result;
  // The header must hold cstd and the fixed-part size, and lie inside the style sheet.
  if (got != 2 || cbStshi < kHeaderBaseSize || uint32_t{cbStshi} + 2 > lcb) return wdmErrUnknown;
  result = header.SetEndFileOffset(fc + cbStshi + 2);
  uint16_t count = 0;
  if (result == NO_ERROR) result = header.SetPosition(0, kHeaderCstd);
  if (result == NO_ERROR) result = header.ReadWord(&count, &got);
  if (result == NO_ERROR) result = header.ReadWord(&baseSize, &got);
  if (result != NO_ERROR) return result;
  cstd = count;
  // The standard fonts are kept when the header is long enough to hold them.
  for (uint32_t i = 0; i < 3; ++i) {
    fonts[i] = 0;
    // A font word is read only if it lies wholly inside the header: a cbStshi of 18 gives 20 bytes
    // and holds all three, at 14, 16 and 18. A missing one stays 0.
    if (kHeaderFonts + 2 * i + 2 > uint32_t{cbStshi} + 2) continue;
    result = header.SetPosition(0, kHeaderFonts + 2 * i);
    if (result == NO_ERROR) result = header.ReadWord(&fonts[i], &got);
    if (result != NO_ERROR) return result;
  }
  // Cannot wrap: the check above made sure that cbStshi + 2 is at most lcb. Offsets in body count
  // from the first definition, not from the stream's start.
  bodyLength = lcb - cbStshi - 2;
  return body.Load(table, listeners, kDataKind, fc + cbStshi + 2, bodyLength, DStreamBuffer::kDefaultBufferSize, 90);
}

// Definitions lie one after another, each a 2-byte cbStd and that many bytes, so sizes 40, 0 and
// 60 put them at 0, 42 and 44. An empty slot still takes its word. The position is 64-bit so that
// damaged sizes cannot wrap it.
BrmResult DStsh::LoadOffsets() {
  offsets.clear();
  uint64_t at = 0;
  for (uint32_t istd = 0; istd < cstd; ++istd) {
    uint16_t cbStd = 0;
    if (at + 2 > bodyLength) return wdmErrUnknown;
    BrmResult result = ReadBodyWord(static_cast<uint32_t>(at), &cbStd);
    if (result != NO_ERROR) return result;
    if (at + 2 + cbStd > bodyLength) {
      // Some writers cut the final definition short: the sheet keeps the whole ones before it and
      // that style reads as missing. Any earlier definition reaching past the end is damage.
      if (istd + 1 != cstd) return wdmErrUnknown;
      cstd = istd;
      break;
    }
    offsets.push_back(static_cast<uint32_t>(at));
    at += 2 + uint64_t{cbStd};
  }
  definitions.Reset(offsets.size());
  return NO_ERROR;
}

// The 64-bit sum keeps a large offset from wrapping past the check, and a short read is an error,
// so on NO_ERROR all count bytes are filled.
BrmResult DStsh::ReadBody(uint32_t offset, uint32_t count, void* data) {
  if (uint64_t{offset} + count > bodyLength) return wdmErrUnknown;
  BrmResult result = body.SetPosition(0, offset);
  unsigned got = count;
  if (result == NO_ERROR) result = body.ReadData(data, &got);
  if (result == NO_ERROR && got != count) result = wdmErrUnknown;
  return result;
}

// Overwrites bytes inside the body and cannot lengthen it; callers that grow a definition insert
// room and raise bodyLength first. Clearing the definitions ends the life of entry pointers from
// FindDefinition.
BrmResult DStsh::WriteBody(uint32_t offset, uint32_t count, const void* data) {
  definitions.Clear();
  if (uint64_t{offset} + count > bodyLength) return wdmErrUnknown;
  BrmResult result = body.SetPosition(0, offset);
  unsigned put = count;
  if (result == NO_ERROR) result = body.WriteData(data, &put);
  if (result == NO_ERROR && put != count) result = wdmErrUnknown;
  return result;
}

// value is written even when the read fails, so the result has to be checked before it is used.
BrmResult DStsh::ReadBodyWord(uint32_t offset, uint16_t* value) {
  uint8_t bytes[2] = {};
  BrmResult result = ReadBody(offset, 2, bytes);
  *value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return result;
}

BrmResult DStsh::WriteBodyWord(uint32_t offset, uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return WriteBody(offset, 2, bytes);
}

BrmResult DStsh::ReadStyleBytes(uint16_t istd, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (istd >= StyleCount()) return generalErrIndexOutOfRange;
  uint16_t cbStd = 0;
  BrmResult result = ReadBodyWord(offsets[istd], &cbStd);
  if (result != NO_ERROR) return result;
  bytes->resize(size_t{cbStd} + 2);
  return ReadBody(offsets[istd], cbStd + 2u, bytes->data());
}

// The entry belongs to the cache, which edits clear; use it before anything that writes to the
// body.
BrmResult DStsh::FindDefinition(uint16_t istd, const DStshDefinitionCache::Entry** entry) {
  *entry = definitions.Find(istd);
  if (*entry != nullptr) return NO_ERROR;
  std::vector<uint8_t> bytes;
  BrmResult result = ReadStyleBytes(istd, &bytes);
  if (result != NO_ERROR) return result;
  *entry = definitions.Keep(istd, std::move(bytes), baseSize);
  return *entry != nullptr ? NO_ERROR : wdmErrMemoryError;
}

// Hands out a copy, which ListStyle needs because RenameStyle clears the cache while the
// definition is still in use. A definition that fails to decode gives wdmErrUnknown.
BrmResult DStsh::GetStyleDefinition(uint16_t istd, StyleDefinition* definition) {
  *definition = StyleDefinition();
  const DStshDefinitionCache::Entry* entry = nullptr;
  BrmResult result = FindDefinition(istd, &entry);
  if (result != NO_ERROR) return result;
  *definition = entry->definition;
  return entry->decodes ? NO_ERROR : wdmErrUnknown;
}

// istd itself stays where it is, since it changes size behind its own start; delta is negative
// after a removal.
void DStsh::MoveOffsetsAfter(uint16_t istd, int64_t delta) {
  definitions.Clear();
  for (size_t i = size_t{istd} + 1; i < offsets.size(); ++i)
    offsets[i] = static_cast<uint32_t>(int64_t{offsets[i]} + delta);
}

// Only the exact start of a definition matches: with offsets 0, 42 and 44, offset 42 gives istd 1
// and 43 gives false.
bool DStsh::FindSlot(uint32_t offset, uint16_t* istd) const {
  const auto found = std::lower_bound(offsets.begin(), offsets.end(), offset);
  if (found == offsets.end() || *found != offset) return false;
  // Empty slots share no offset with a later one (each takes its 2-byte word).
  *istd = static_cast<uint16_t>(found - offsets.begin());
  return true;
}

bool DStsh::FindByName(const std::u16string& name, size_t* at) const {
  size_t low = 0;
  size_t high = styles.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const int order = CompareNames(styles[middle].name, name);
    if (order == 0) {
      *at = middle;
      return true;
    }
    if (order < 0)
      low = middle + 1;
    else
      high = middle;
  }
  *at = low;
  return false;
}

void DStsh::InsertSorted(DStyleInfoBinary entry) {
  // upper_bound puts an entry behind those with an equal name, so such entries keep the order in
  // which they were added.
  const auto at = std::upper_bound(styles.begin(), styles.end(), entry,
                                   [](const DStyleInfoBinary& a, const DStyleInfoBinary& b) {
                                     return CompareNames(a.name, b.name) < 0;
                                   });
  styles.insert(at, std::move(entry));
}

BrmResult DStsh::BuildStyleList() {
  styles.clear();
  // The default styles are listed even if the file lacks them, marked as not in the file;
  // ListStyle then updates, removes or keeps these entries.
  for (uint16_t sti : kDefaultStyles) {
    DStyleInfoBinary entry;
    entry.name = LocaleName(sti);
    entry.sti = sti;
    entry.istd = sti;
    entry.inFile = 0;
    entry.type = DStyleInfoBinary::kParagraph;
    InsertSorted(std::move(entry));
  }
  for (uint16_t istd = 0; istd < StyleCount(); ++istd) {
    BrmResult result = ListStyle(istd);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DStsh::ListStyle(uint16_t istd) {
  StyleDefinition definition;
  BrmResult result = GetStyleDefinition(istd, &definition);
  if (result != NO_ERROR || definition.cbStd == 0) return result;
  const bool builtIn = definition.IsBuiltIn();
  const std::u16string localeName = builtIn ? LocaleName(definition.sti) : std::u16string();
  // A built-in style stored under a name other than the locale's is rewritten in the body, so
  // loading alone can change the sheet.
  if (builtIn && definition.nameInside && CompareNames(definition.name, localeName) != 0) {
    result = RenameStyle(istd, definition, localeName);
    if (result != NO_ERROR) return result;
  }
  if (definition.stk != StyleDefinition::kParagraph && definition.stk != StyleDefinition::kCharacter) return NO_ERROR;
  // A linked pair is listed once, through its paragraph half, which gets the type
  // kLinkedParagraph.
  if (definition.stk == StyleDefinition::kCharacter && definition.istdLink != 0) return NO_ERROR;
  DStyleInfoBinary entry;
  entry.sti = definition.sti;
  entry.inFile = 1;
  entry.istd = istd;
  entry.type = definition.istdLink != 0                          ? DStyleInfoBinary::kLinkedParagraph
               : definition.stk == StyleDefinition::kParagraph ? DStyleInfoBinary::kParagraph
                                                                 : DStyleInfoBinary::kCharacter;
  const bool hidden = definition.IsHidden();
  if (!builtIn) {
    if (hidden) return NO_ERROR;
    // Slots 0 to 3 are where AddStyle writes built-in styles, so a user style found there is taken
    // out and ReplaceUserStyle tries to put the built-in one in its place.
    if (istd <= 3) return ReplaceUserStyle(istd);
    entry.name = definition.name;
    InsertSorted(std::move(entry));
    return NO_ERROR;
  }
  entry.name = localeName;
  size_t at = 0;
  const bool found = FindByName(entry.name, &at);
  // If the name is already listed, a visible definition marks that entry as in the file and sets
  // its slot; a hidden one takes the entry off the list.
  if (found && !hidden) {
    styles[at].inFile = 1;
    styles[at].istd = istd;
  } else if (found) {
    styles.erase(styles.begin() + static_cast<long>(at));
  } else if (!hidden) {
    InsertSorted(std::move(entry));
  }
  return NO_ERROR;
}

// definition must not point into the cache, which is cleared first. The order below matters:
// resize the body at the name, update bodyLength and the offsets, then write the whole renamed
// definition.
BrmResult DStsh::RenameStyle(uint16_t istd, const StyleDefinition& definition, const std::u16string& name) {
  definitions.Clear();
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> renamed;
  BrmResult result = ReadStyleBytes(istd, &bytes);
  if (result != NO_ERROR) return result;
  // A definition that cannot be renamed keeps its stored name, and loading goes on.
  if (!RenameDefinition(bytes, baseSize, name, &renamed)) return NO_ERROR;
  const int64_t delta = int64_t(renamed.size()) - int64_t(bytes.size());
  if (delta != 2 * (int64_t(name.size()) - int64_t(definition.name.size()))) return wdmErrUnknown;
  // The name's characters begin after the count word; bytes are inserted or removed there.
  const uint32_t nameAt = offsets[istd] + static_cast<uint32_t>(std_layout::NameAt(baseSize)) + 2;
  result = body.SetPosition(0, nameAt);
  if (result == NO_ERROR && delta > 0) {
    const std::vector<uint8_t> room(static_cast<size_t>(delta), 0);
    result = body.InsertData(static_cast<uint32_t>(delta), room.data());
  } else if (result == NO_ERROR && delta < 0) {
    result = body.RemoveData(static_cast<uint32_t>(-delta));
  }
  if (result != NO_ERROR) return result;
  // WriteBody checks against bodyLength, so a longer last definition would be refused if this came
  // later.
  bodyLength = static_cast<uint32_t>(int64_t{bodyLength} + delta);
  MoveOffsetsAfter(istd, delta);
  return WriteBody(offsets[istd], static_cast<uint32_t>(renamed.size()), renamed.data());
}

BrmResult DStsh::ReplaceUserStyle(uint16_t istd) {
  // The index is looked up before the removal, because RemoveEntryAtOffset sets the entry's istd
  // to kNotInFile. If no entry has this istd, the slot stays empty.
  uint32_t index = 0;
  const bool listed = GetStyleIndexFromIstd(istd, &index);
  uint16_t cbStd = 0;
  BrmResult result = ReadBodyWord(offsets[istd], &cbStd);
  if (result == NO_ERROR) result = RemoveEntryAtOffset(offsets[istd], static_cast<uint16_t>(cbStd + 2u));
  if (result != NO_ERROR || !listed) return result;
  return AddStyle(index);
}

BrmResult DStsh::GetStyleCount(uint32_t* count) {
  if (count == nullptr) return generalErrNULLPointer;
  if (cstd == kNotRead) return generalErrNotInitialized;
  *count = cstd;
  return NO_ERROR;
}

uint32_t DStsh::GetCount() { return cstd == kNotRead ? 0 : cstd; }

const DStyleInfoBinary* DStsh::GetStyleEntry(uint32_t index) const {
  return index < styles.size() ? &styles[index] : nullptr;
}

BrmResult DStsh::GetStyleInformation(uint32_t index, VString* name, ltn_style_type* type) const {
  const DStyleInfoBinary* entry = GetStyleEntry(index);
  if (entry == nullptr) return generalErrIndexOutOfRange;
  if (type != nullptr) *type = static_cast<ltn_style_type>(entry->type);
  if (name == nullptr) return NO_ERROR;
  return name->SetString(Units(entry->name), static_cast<unsigned>(entry->name.size()), VString::kEncodingUTF16LE);
}

bool DStsh::GetStyleIndexFromIstd(uint16_t istd, uint32_t* index) const {
  for (size_t i = 0; i < styles.size(); ++i) {
    if (styles[i].istd != istd) continue;
    *index = static_cast<uint32_t>(i);
    return true;
  }
  return false;
}

bool DStsh::GetStyleIndexFromSti(uint16_t sti, uint32_t* index) const {
  for (size_t i = 0; i < styles.size(); ++i) {
    if (styles[i].sti != sti) continue;
    *index = static_cast<uint32_t>(i);
    return true;
  }
  return false;
}

bool DStsh::GetStyleIndexFromLocaleStyleId(LTNLocale::LTNStyleId id, uint32_t* index) const {
  return id < LTNLocale::kStyleCount && GetStyleIndexFromSti(static_cast<uint16_t>(id), index);
}

uint16_t DStsh::GetIstdFromStyleIndex(uint32_t index) const {
  // These two indexes stand for fixed slots 0 and 10 and are answered without looking at the list.
  if (index == kNormalIndex) return 0;
  if (index == kDefaultFontIndex) return kDefaultFontIstd;
  const DStyleInfoBinary* entry = GetStyleEntry(index);
  return entry != nullptr ? entry->istd : DStyleInfoBinary::kNotInFile;
}

bool DStsh::DoesStyleExists(uint32_t index) const {
  if (index == kNormalIndex || index == kDefaultFontIndex) return true;
  const DStyleInfoBinary* entry = GetStyleEntry(index);
  return entry != nullptr && entry->inFile != 0;
}

BrmResult DStsh::GetBaseStyle(uint16_t istd, uint16_t* base) {
  if (base == nullptr) return generalErrNULLPointer;
  *base = StyleDefinition::kNoStyle;
  if (istd >= StyleCount()) return NO_ERROR;
  StyleDefinition definition;
  BrmResult result = GetStyleDefinition(istd, &definition);
  if (result == NO_ERROR && definition.cbStd != 0) *base = definition.istdBase;
  return result;
}

BrmResult DStsh::GetFollowStyle(uint16_t istd, uint16_t* next) {
  if (next == nullptr) return generalErrNULLPointer;
  *next = istd;
  if (istd >= StyleCount()) return NO_ERROR;
  StyleDefinition definition;
  BrmResult result = GetStyleDefinition(istd, &definition);
  if (result == NO_ERROR && definition.cbStd != 0) *next = definition.istdNext;
  return result;
}

BrmResult DStsh::GetBaseChain(uint16_t istd, std::vector<uint16_t>* chain) {
  if (chain == nullptr) return generalErrNULLPointer;
  chain->clear();
  // The chain starts with istd itself and ends at a base outside the sheet or at an empty slot.
  // The step count stops a loop: if 4 is based on 7 and 7 on 4 in a sheet of 12, the chain has 12
  // entries.
  for (size_t steps = 0; istd < StyleCount() && steps < StyleCount(); ++steps) {
    const DStshDefinitionCache::Entry* entry = nullptr;
    BrmResult result = FindDefinition(istd, &entry);
    if (result != NO_ERROR) return result;
    if (!entry->decodes) return wdmErrUnknown;
    if (entry->definition.cbStd == 0) break;
    chain->push_back(istd);
    istd = entry->definition.istdBase;
  }
  return NO_ERROR;
}

// Copies a style's raw property data into the caller's buffers, which must hold kUpxBufferSize
// bytes each. A pair with a null size or buffer is skipped, and sizes stay 0 for data the style
// does not have.
BrmResult DStsh::GetUpx(uint16_t istd, uint16_t* papxSize, uint8_t* papx, uint16_t* chpxSize, uint8_t* chpx,
                        uint16_t* tapxSize, uint8_t* tapx) {
  uint16_t* sizes[3] = {papxSize, chpxSize, tapxSize};
  uint8_t* buffers[3] = {papx, chpx, tapx};
  for (uint16_t* size : sizes)
    if (size != nullptr) *size = 0;
  if (istd >= StyleCount()) return NO_ERROR;
  const DStshDefinitionCache::Entry* entry = nullptr;
  BrmResult result = FindDefinition(istd, &entry);
  if (result != NO_ERROR) return result;
  const std::vector<uint8_t>& bytes = entry->bytes;
  if (bytes.size() <= 2) return NO_ERROR;
  const DByteView view(bytes.data(), bytes.size());
  const uint16_t cbStd = view.U16(0);
  if (cbStd < baseSize || baseSize < 10) return wdmErrUnknown;
  const uint16_t stk = view.U16(std_layout::kStkBase) & 0x000F;
  const uint16_t cupx = view.U16(std_layout::kCupxNext) & 0x000F;
  size_t at = std_layout::NameAt(baseSize);
  const uint16_t count = view.U16(at);
  // The name may be wide or 8-bit. Read as a word, an 8-bit "Normal" begins 06 4E, or 19974, more
  // than an ordinary definition has left, so the 8-bit branch steps over 1 + 6 + 1 bytes; a wide
  // one reads 6 and steps over 2 + 2 * 7 = 16.
  if (cbStd - baseSize < count)
    at += 1 + size_t{view.U8(at)} + 1;  // the 8-bit form: count byte, characters, 0 byte
  else
    at += 2 + 2 * (size_t{count} + 1);
  // UPXs start at an even position counted from the start of the style definitions.
  if ((offsets[istd] + at) % 2 != 0) ++at;
  // The UPX order of each kind, as pair numbers (0 PAPX, 1 CHPX, 2 TAPX).
  static const std::vector<int> kOrders[5] = {{}, {0, 1}, {1}, {2, 0, 1}, {0}};
  const std::vector<int>& order = stk <= 4 ? kOrders[stk] : kOrders[0];
  for (size_t i = 0; i < order.size() && i < cupx; ++i) {
    uint32_t cbUpx = 0;
    // One bad UPX voids the whole answer: sizes already set go back to 0, though their buffers may
    // have been written.
    if (!view.U16(at, &cbUpx) || !view.Has(at + 2, cbUpx) || cbUpx > kUpxBufferSize) {
      for (uint16_t* size : sizes)
        if (size != nullptr) *size = 0;
      return wdmErrUnknown;
    }
    const int pair = order[i];
    if (sizes[pair] != nullptr && buffers[pair] != nullptr) {
      std::memcpy(buffers[pair], view.At(at + 2, cbUpx), cbUpx);
      *sizes[pair] = static_cast<uint16_t>(cbUpx);
    }
    // An odd UPX is followed by a pad byte: 5 bytes of data move the position by 2 + 5 + 1 = 8.
    at += 2 + cbUpx + (cbUpx % 2);
  }
  return NO_ERROR;
}

bool DStsh::CheckCacheForStyle(uint16_t istd, wdSmallPAP* pap) const {
  if (istd >= cache.size() || !cache[istd].pap) return false;
  if (pap != nullptr) *pap = *cache[istd].pap;
  return true;
}

bool DStsh::CheckCacheForStyle(uint16_t istd, wdSmallCHP* chp) const {
  if (istd >= cache.size() || !cache[istd].chp) return false;
  if (chp != nullptr) *chp = *cache[istd].chp;
  return true;
}

bool DStsh::CheckCacheForStyle(uint16_t istd, wdSmallTAP* tap) const {
  if (istd >= cache.size() || !cache[istd].tap) return false;
  if (tap != nullptr) *tap = *cache[istd].tap;
  return true;
}

BrmResult DStsh::CacheStyle(uint16_t istd, const wdSmallPAP& pap) {
  // A style outside the cache is not kept and gives no error, so a later CheckCacheForStyle still
  // returns false.
  if (istd >= cache.size()) return NO_ERROR;
  cache[istd].pap.reset(new (std::nothrow) wdSmallPAP(pap));
  return cache[istd].pap ? NO_ERROR : wdmErrMemoryError;
}

BrmResult DStsh::CacheStyle(uint16_t istd, const wdSmallCHP& chp) {
  if (istd >= cache.size()) return NO_ERROR;
  cache[istd].chp.reset(new (std::nothrow) wdSmallCHP(chp));
  return cache[istd].chp ? NO_ERROR : wdmErrMemoryError;
}

BrmResult DStsh::CacheStyle(uint16_t istd, const wdSmallTAP& tap) {
  if (istd >= cache.size()) return NO_ERROR;
  cache[istd].tap.reset(new (std::nothrow) wdSmallTAP(tap));
  return cache[istd].tap ? NO_ERROR : wdmErrMemoryError;
}

// Takes the template for sti and this sheet's fixed-part size and gives it the locale's name.
// generalErrNotImplemented means there is no such template, which AddStyle treats as nothing to
// do.
BrmResult DStsh::MakeBuiltInDefinition(uint16_t sti, std::vector<uint8_t>* definition) const {
  std::vector<uint8_t> stored;
  if (!GetStyleTemplate(sti, baseSize, &stored)) return generalErrNotImplemented;
  StyleDefinition decoded;
  if (!decoded.Decode(stored.data(), stored.size(), baseSize)) return wdmErrUnknown;
  const std::u16string name = LocaleName(sti);
  if (CompareNames(decoded.name, name) == 0) {
    *definition = std::move(stored);
    return NO_ERROR;
  }
  return RenameDefinition(stored, baseSize, name, definition) ? NO_ERROR : wdmErrUnknown;
}

BrmResult DStsh::AddStyle(uint32_t index) {
  const DStyleInfoBinary* entry = GetStyleEntry(index);
  if (entry == nullptr) return generalErrIndexOutOfRange;
  const uint16_t sti = entry->sti;
  // Only the four default styles are written, into istd = sti of a sheet that has that slot empty
  // and a fixed part the templates know.
  if (sti > 3 || sti >= StyleCount()) return NO_ERROR;
  std::vector<uint8_t> definition;
  BrmResult result = MakeBuiltInDefinition(sti, &definition);
  if (result == generalErrNotImplemented) return NO_ERROR;
  if (result != NO_ERROR) return result;
  uint16_t cbStd = 0;
  result = ReadBodyWord(offsets[sti], &cbStd);
  if (result != NO_ERROR || cbStd != 0) return result;
  return WriteStyleToFile(sti, definition);
}

BrmResult DStsh::WriteStyleToFile(uint16_t istd, const std::vector<uint8_t>& definition) {
  if (definition.size() > UINT16_MAX - 4) return generalErrInvalidParameter;
  const auto size = static_cast<uint16_t>(definition.size());
  const char* data = reinterpret_cast<const char*>(definition.data());
  // The change is recorded before the body is touched, so a failed record leaves the sheet as it
  // was.
  if (IsTracking()) {
    BrmResult result = UpdateActiveChange(kInserted, offsets[istd], size, data);
    if (result != NO_ERROR) return result;
  }
  return InsertEntryAtOffset(offsets[istd], size, data);
}

BrmResult DStsh::InsertEntryAtOffset(uint32_t offset, uint16_t length, const char* data) {
  uint16_t istd = 0;
  if (data == nullptr || length < 2 || !FindSlot(offset, &istd)) return NO_ERROR;
  definitions.Clear();
  uint16_t cbStd = 0;
  BrmResult result = ReadBodyWord(offset, &cbStd);
  // Only an empty fixed slot takes a definition.
  if (result != NO_ERROR || istd > kLastFixedSlot || cbStd != 0) return result;
  const DByteView view(reinterpret_cast<const uint8_t*>(data), length);
  if (view.U16(0) + 2u != length) return wdmErrUnknown;
  // The slot already has its 2-byte cbStd word, so a 42-byte definition needs 40 more bytes, put
  // in behind that word. Later offsets move by 40, and WriteBody then fills all 42.
  const uint32_t grow = length - 2u;
  const std::vector<uint8_t> room(grow, 0);
  result = body.SetPosition(0, offset + 2);
  if (result == NO_ERROR && grow > 0) result = body.InsertData(grow, room.data());
  if (result != NO_ERROR) return result;
  bodyLength += grow;
  MoveOffsetsAfter(istd, grow);
  result = WriteBody(offset, length, data);
  if (result != NO_ERROR) return result;
  const uint16_t sti = view.U16(std_layout::kSti) & 0x0FFF;
  uint32_t index = 0;
  if (GetStyleIndexFromSti(sti, &index)) {
    styles[index].inFile = 1;
    styles[index].istd = istd;
  }
  return NO_ERROR;
}

BrmResult DStsh::RemoveEntryAtOffset(uint32_t offset, uint16_t length) {
  uint16_t istd = 0;
  if (length < 2 || !FindSlot(offset, &istd)) return NO_ERROR;
  definitions.Clear();
  uint16_t cbStd = 0;
  BrmResult result = ReadBodyWord(offset, &cbStd);
  if (result != NO_ERROR || istd > kLastFixedSlot) return result;
  if (cbStd + 2u != length) return wdmErrUnknown;
  // The slot keeps a size word of 0, so styles behind it keep their istd. A length of 42 takes 40
  // bytes out and moves later offsets by -40.
  result = WriteBodyWord(offset, 0);
  if (result == NO_ERROR) result = body.SetPosition(0, offset + 2);
  if (result == NO_ERROR && length > 2) result = body.RemoveData(length - 2u);
  if (result != NO_ERROR) return result;
  bodyLength -= length - 2u;
  MoveOffsetsAfter(istd, -int64_t{length - 2u});
  // The entry stays in the list, marked as not in the file, so AddStyle can still find it by
  // index.
  for (DStyleInfoBinary& entry : styles) {
    if (entry.istd != istd) continue;
    entry.inFile = 0;
    entry.istd = DStyleInfoBinary::kNotInFile;
  }
  if (istd < cache.size()) cache[istd] = CacheRecord();
  return NO_ERROR;
}

BrmResult DStsh::Flush() {
  BrmResult result = header.Flush();
  return result == NO_ERROR ? body.Flush() : result;
}

BrmResult DStsh::ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) {
  // Both buffers lie in the table stream, so a shift in another stream leaves them where they are.
  if (stream != table) return NO_ERROR;
  definitions.Clear();
  BrmResult result = header.UpdateLocation(position, delta);
  return result == NO_ERROR ? body.UpdateLocation(position, delta) : result;
}

BrmResult DStsh::WriteDefaultStshfData(VFile* file, DFib* fib, wdFIB* block) {
  if (file == nullptr) return generalErrNULLPointer;
  BrmResult result = file->Seek(VFile::kFromEnd, 0);
  unsigned fc = 0;
  if (result == NO_ERROR) result = file->Tell(&fc);
  const std::vector<uint8_t> bytes = DefaultStyleSheet();
  unsigned written = 0;
  if (result == NO_ERROR) result = file->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written);
  // A partial write ends here, before any position is recorded, so fib and block still hold their
  // old values.
  if (result == NO_ERROR && written != bytes.size()) result = wdmErrFilePositionError;
  if (result != NO_ERROR) return result;
  // Both pairs record the same bytes. The length is kDefaultSheetSize, so that constant must equal
  // the size of what DefaultStyleSheet returns.
  for (uint32_t kind : {kStshfOrig, uint32_t{IFib::kFcLcbStshf}}) {
    if (fib != nullptr) {
      fib->SetDataPos(kind, fc);
      fib->SetDataLength(kind, kDefaultSheetSize);
    }
    if (block != nullptr) block->defined[kind] = {fc, kDefaultSheetSize};
  }
  return NO_ERROR;
}

}  // namespace lettrino
