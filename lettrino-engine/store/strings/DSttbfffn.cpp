#include "lettrino-engine/store/strings/DSttbfffn.h"

#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/strings/StringTableText.h"
#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace {

constexpr uint32_t kFontKind = IFib::kFcLcbSttbfffn;
constexpr uint16_t kDefaultWeight = 0x00BE;
constexpr uint16_t kNewWeight = 400;
constexpr uint32_t kPanoseAt = 6;
// The font signature's bytes are named by their offsets in the FFN.
constexpr uint32_t kSignatureAt = 16;
constexpr uint32_t kCharsetAt = 4;
const char16_t* const kDefaultFonts[] = {u"Times New Roman", u"Symbol", u"Arial", u"Courier"};
const char16_t kCourier[] = u"Courier";

// An FFN of the name with its terminator: cbFfnM1 = 2 * characters + 41.
std::vector<uint8_t> MakeFfn(const std::u16string& name) {
  // "Symbol" takes 40 + 2 * 7 = 54 bytes, so its size byte is 53. That byte can describe at most
  // 107 characters (2 * 107 + 41 = 255), so callers must keep names within that.
  std::vector<uint8_t> ffn(DSttbfffn::kNameOffset + 2 * (name.size() + 1), 0);
  ffn[0] = static_cast<uint8_t>(ffn.size() - 1);
  DByteWriter writer(ffn.data(), ffn.size());
  for (size_t i = 0; i < name.size(); ++i) writer.Put16(DSttbfffn::kNameOffset + 2 * i, name[i]);
  return ffn;
}

void PutBytes(std::vector<uint8_t>* ffn, uint32_t at, std::initializer_list<uint8_t> values) {
  for (uint8_t value : values) (*ffn)[at++] = value;
}

}  // namespace

BrmResult DSttbfffn::WriteDefaultSttbfffnData(VFile* file, IFib* fib, wdFIB* stored) {
  if (file == nullptr) return generalErrNULLPointer;
  // An 8-bit header: the count goes into its first byte and the extra size stays 0.
  std::vector<uint8_t> table(kNarrowHeader, 0);
  table[0] = kDefaultFontCount;
  for (const char16_t* name : kDefaultFonts) {
    std::vector<uint8_t> ffn = MakeFfn(name);
    DByteWriter(ffn.data(), ffn.size()).Put16(2, kDefaultWeight);
    table.insert(table.end(), ffn.begin(), ffn.end());
  }
  unsigned position = 0;
  unsigned written = 0;
  // Appending leaves the existing data in place, and the position is read before the write because
  // that is where the table starts.
  BrmResult result = file->Seek(VFile::kFromEnd, 0);
  if (result == NO_ERROR) result = file->Tell(&position);
  if (result == NO_ERROR) result = file->Write(static_cast<unsigned>(table.size()), table.data(), &written);
  if (result == NO_ERROR && written != table.size()) result = wdmErrFilePositionError;
  if (result != NO_ERROR) return result;
  // The new place is recorded only after a complete write; either receiver may be null.
  if (fib != nullptr) {
    fib->SetDataPos(kFontKind, position);
    fib->SetDataLength(kFontKind, static_cast<uint32_t>(table.size()));
  }
  if (stored != nullptr) stored->defined[kFontKind] = wdFIBPair{position, static_cast<uint32_t>(table.size())};
  return NO_ERROR;
}

// The default table has to be written and recorded before the base class loads, since that takes
// its position and length from the file information.
BrmResult DSttbfffn::Load(const DataLoadParams* params) {
  if (params == nullptr || params->fib == nullptr || params->tableStream == nullptr) return generalErrNULLPointer;
  if (params->fib->GetDataLength(kFontKind) == 0) {
    BrmResult result = WriteDefaultSttbfffnData(params->tableStream->GetFile(), params->fib, nullptr);
    if (result != NO_ERROR) return result;
  }
  return DSttbf::Load(params, kFontKind);
}

BrmResult DSttbfffn::GetFont(uint32_t i, wdSmallFFN* font) const {
  if (font == nullptr) return generalErrInvalidParameter;
  std::vector<uint8_t> ffn;
  BrmResult result = GetEntry(i, &ffn, nullptr);
  if (result != NO_ERROR) return result;
  // The entry's characters are the FFN after its size byte.
  ffn.insert(ffn.begin(), static_cast<uint8_t>(ffn.size()));
  // With the size byte put back in front, offsets count from the start of the FFN; a record that
  // ends before its name is refused.
  if (ffn.size() < kNameOffset) return wdmErrUnknown;
  // Takes bits 4 to 6: 0x35 gives 3 and 0x16 gives 1.
  font->ff = static_cast<uint8_t>((ffn[1] >> 4) & 0x07);
  std::u16string name;
  const DByteView view(ffn.data(), ffn.size());
  // Ends at the zero terminator or at the end of the record, so a name without a terminator is
  // still read within bounds.
  for (size_t at = kNameOffset; view.Has(at, 2) && view.U16(at) != 0; at += 2) name.push_back(view.U16(at));
  return StringTableSetUnits(name, &font->name);
}

// Names are compared in their 8-bit encoding. The name is also an output: it becomes Courier when
// that font is added in place of the wanted one.
BrmResult DSttbfffn::FindFont(VString* name, uint32_t* index) {
  if (name == nullptr || index == nullptr) return generalErrInvalidParameter;
  std::u16string wanted;
  BrmResult result = StringTableUnits(*name, &wanted);
  if (result != NO_ERROR) return result;
  const std::vector<uint8_t> wantedNarrow = StringTableEncode(wanted, false);
  const std::vector<uint8_t> courierNarrow = StringTableEncode(kCourier, false);
  uint32_t courier = kPlaceholder;
  for (uint32_t i = 0; i < EntryCount(); ++i) {
    wdSmallFFN font;
    std::u16string units;
    result = GetFont(i, &font);
    if (result == NO_ERROR) result = StringTableUnits(font.name, &units);
    if (result != NO_ERROR) return result;
    const std::vector<uint8_t> narrow = StringTableEncode(units, false);
    // Noted during the same pass, so that no second search is needed if the wanted font is
    // missing.
    if (narrow == courierNarrow) courier = i;
    if (narrow == wantedNarrow) {
      *index = i;
      return NO_ERROR;
    }
  }
  const bool symbol = wanted == u"Symbol";
  const bool wingdings = wanted == u"Wingdings";
  // Symbol and Wingdings never fall back to Courier; they get records of their own below.
  if (!symbol && !wingdings && courier != kPlaceholder) {
    *index = courier;
    return NO_ERROR;
  }
  if (wanted.size() > kMaxNewNameLength) return generalErrInvalidParameter;
  // The size byte can serve as the entry's count only in an 8-bit table without extra data.
  if (!HasTable() || IsExtended() || GetExtraSize() != 0) return wdmErrUnknown;
  std::vector<uint8_t> ffn;
  if (symbol || wingdings) {
    ffn = MakeFfn(wanted);
    ffn[1] = symbol ? 0x16 : 0x06;
    ffn[kCharsetAt] = 2;
    if (symbol) PutBytes(&ffn, kPanoseAt, {0x05, 0x05, 0x01, 0x02, 0x01, 0x07, 0x06, 0x02, 0x05, 0x07});
    else PutBytes(&ffn, kPanoseAt, {0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ffn[23] = 0x10;
    ffn[35] = 0x80;
  } else {
    result = StringTableSetUnits(kCourier, name);
    if (result != NO_ERROR) return result;
    ffn = MakeFfn(kCourier);
    ffn[1] = 0x35;
    PutBytes(&ffn, kPanoseAt, {0x02, 0x07, 0x03, 0x09, 0x02, 0x02, 0x05, 0x02, 0x04, 0x04});
    PutBytes(&ffn, kSignatureAt, {0x87, 0x7A, 0x00, 0x20});
    ffn[23] = 0x80;
    ffn[24] = 0x08;
    PutBytes(&ffn, 32, {0xFF, 0x01});
  }
  DByteWriter(ffn.data(), ffn.size()).Put16(2, kNewWeight);
  const uint32_t at = EntryCount();
  // InsertEntry writes the count byte itself, so the record is passed without its first byte. For
  // Courier that is 55 of 56 bytes, and the count written is again 55.
  result = InsertEntry(at, static_cast<uint32_t>(ffn.size() - 1), ffn.data() + 1, true);
  if (result == NO_ERROR) *index = at;
  return result;
}

}  // namespace lettrino
