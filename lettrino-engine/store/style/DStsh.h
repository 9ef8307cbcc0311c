// The style sheet (STSH) of a word document, read and changed in place in the working copy of its
// table stream. It offers the user's style list (sorted by name, built-in styles under the names of
// the user's language, hidden styles left out), the fields of each style definition the property
// resolver needs, caches of each style's resolved properties, and writes the default built-in styles
// (Normal, Heading 1 to 3) a document lacks when the user applies one. Each such insertion is logged
// in the change file "stsh.brm" and undone and redone as a list object's entry.
//
// Every length and offset read from the document is checked against the style sheet's bytes: a
// header or definition reaching past lcbStshf makes Load fail with wdmErrUnknown, and a property
// exception (UPX) reaching past its definition or longer than kUpxBufferSize gives wdmErrUnknown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lettrino-engine/interface/LTNLocale.h"
#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino-engine/store/DListObject.h"
#include "lettrino-engine/store/style/DStshDefinitionCache.h"
#include "lettrino-engine/store/style/DStyleInfoBinary.h"
#include "lettrino-engine/store/style/StyleDefinition.h"
#include "package/stream/DStreamBuffer.h"

class DListenerManager;
class VFile;
class VString;

namespace lettrino {

class DFib;
class DStream;
struct wdFIB;
struct wdSmallPAP;
struct wdSmallCHP;
struct wdSmallTAP;

class DStsh : public DListObject {
 public:
  static constexpr uint32_t kDataKind = 1;
  // Style-list indices that always stand for Normal (istd 0) and Default Paragraph Font (istd 10).
  static constexpr uint32_t kNormalIndex = 0xFFFFFFFE;
  static constexpr uint32_t kDefaultFontIndex = 0xFFFFFFFD;
  // What a caller's UPX buffers hold; a longer UPX is refused.
  static constexpr uint32_t kUpxBufferSize = 512;
  static constexpr uint32_t kDefaultSheetSize = 932;
  // Names compare over at most this many characters.
  static constexpr unsigned kNameCompareLength = 255;

  DStsh();
  ~DStsh() override;

  using DListObject::Load;
  BrmResult Load(const DataLoadParams* params);
  BrmResult GetStyleCount(uint32_t* count);

  // The style list.
  uint32_t GetStyleListSize() const { return static_cast<uint32_t>(styles.size()); }
  BrmResult GetStyleInformation(uint32_t index, VString* name, ltn_style_type* type) const;
  const DStyleInfoBinary* GetStyleEntry(uint32_t index) const;
  bool GetStyleIndexFromIstd(uint16_t istd, uint32_t* index) const;
  bool GetStyleIndexFromSti(uint16_t sti, uint32_t* index) const;
  bool GetStyleIndexFromLocaleStyleId(LTNLocale::LTNStyleId id, uint32_t* index) const;
  uint16_t GetIstdFromStyleIndex(uint32_t index) const;
  bool DoesStyleExists(uint32_t index) const;

  // Style definitions.
  BrmResult GetBaseStyle(uint16_t istd, uint16_t* base);
  BrmResult GetFollowStyle(uint16_t istd, uint16_t* next);
  // The chain istd, its base, the base's base, ...: it stops at a style without base, an empty or
  // missing slot, or after as many steps as there are styles (a loop of bases).
  BrmResult GetBaseChain(uint16_t istd, std::vector<uint16_t>* chain);
  // The style's UPXs by its kind into the pairs given (a null pair skips that UPX); buffers hold
  // kUpxBufferSize bytes.
  BrmResult GetUpx(uint16_t istd, uint16_t* papxSize, uint8_t* papx, uint16_t* chpxSize, uint8_t* chpx,
                   uint16_t* tapxSize, uint8_t* tapx);
  // The decoded definition at istd (cbStd 0 for an empty slot), kept decoded until the sheet changes.
  BrmResult GetStyleDefinition(uint16_t istd, StyleDefinition* definition);
  // The definition's bytes from its cbStd word.
  BrmResult ReadStyleBytes(uint16_t istd, std::vector<uint8_t>* bytes);

  // Resolved properties per style.
  bool CheckCacheForStyle(uint16_t istd, wdSmallPAP* pap) const;
  bool CheckCacheForStyle(uint16_t istd, wdSmallCHP* chp) const;
  bool CheckCacheForStyle(uint16_t istd, wdSmallTAP* tap) const;
  BrmResult CacheStyle(uint16_t istd, const wdSmallPAP& pap);
  BrmResult CacheStyle(uint16_t istd, const wdSmallCHP& chp);
  BrmResult CacheStyle(uint16_t istd, const wdSmallTAP& tap);

  // Writes the built-in style of list entry index (Normal, Heading 1, 2 or 3) into the document at
  // istd = sti; any other style does nothing.
  BrmResult AddStyle(uint32_t index);

  // Appends a new document's style sheet to file and sets the pairs 0 and 1 of whichever of fib and
  // block are given.
  static BrmResult WriteDefaultStshfData(VFile* file, DFib* fib, wdFIB* block);
  // Case-insensitive order of names over at most kNameCompareLength characters.
  static int CompareNames(const std::u16string& a, const std::u16string& b);

  // The standard fonts of the header: 0 ASCII, 1 Far East, 2 other text (font table indices; 0 when the
  // header is too short to hold them or `which` is past them).
  uint16_t StandardFont(unsigned which) const { return which < 3 ? fonts[which] : 0; }

  // The list object's operations.
  uint32_t GetCount() override;
  BrmResult Clear() override { return NO_ERROR; }
  BrmResult UnClear(ChangeType) override { return NO_ERROR; }
  BrmResult InsertEntryAtOffset(uint32_t offset, uint16_t length, const char* data) override;
  BrmResult RemoveEntryAtOffset(uint32_t offset, uint16_t length) override;
  BrmResult Flush() override;
  BrmResult ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) override;

 private:
  struct CacheRecord {
    std::unique_ptr<wdSmallPAP> pap;
    std::unique_ptr<wdSmallCHP> chp;
    std::unique_ptr<wdSmallTAP> tap;
  };

  BrmResult LoadHeader(DListenerManager* listeners, uint32_t fc, uint32_t lcb);
  BrmResult LoadOffsets();
  BrmResult BuildStyleList();
  BrmResult ListStyle(uint16_t istd);
  BrmResult RenameStyle(uint16_t istd, const StyleDefinition& definition, const std::u16string& name);
  BrmResult ReplaceUserStyle(uint16_t istd);
  BrmResult WriteStyleToFile(uint16_t istd, const std::vector<uint8_t>& definition);
  BrmResult MakeBuiltInDefinition(uint16_t sti, std::vector<uint8_t>* definition) const;
  // The definition at istd from the cache, read and kept there first when missing.
  BrmResult FindDefinition(uint16_t istd, const DStshDefinitionCache::Entry** entry);
  BrmResult ReadBody(uint32_t offset, uint32_t count, void* data);
  BrmResult WriteBody(uint32_t offset, uint32_t count, const void* data);
  BrmResult ReadBodyWord(uint32_t offset, uint16_t* value);
  BrmResult WriteBodyWord(uint32_t offset, uint16_t value);
  // Moves the offsets of the definitions after istd by delta.
  void MoveOffsetsAfter(uint16_t istd, int64_t delta);
  bool FindSlot(uint32_t offset, uint16_t* istd) const;
  void InsertSorted(DStyleInfoBinary entry);
  // Binary search by name: true and the position of an equal name, else false and where it goes.
  bool FindByName(const std::u16string& name, size_t* at) const;
  std::u16string LocaleName(uint16_t sti) const;
  uint16_t StyleCount() const { return static_cast<uint16_t>(offsets.size()); }

  const LTNLocale* locale = nullptr;
  DStream* table = nullptr;
  DStreamBuffer header;
  DStreamBuffer body;
  uint32_t cstd = 0x7FFE7FFE;
  uint16_t baseSize = 0;
  uint16_t fonts[3] = {};
  std::vector<uint32_t> offsets;
  uint32_t bodyLength = 0;
  std::vector<DStyleInfoBinary> styles;
  std::vector<CacheRecord> cache;
  // Emptied by every change of the body's bytes or of the definitions' offsets.
  DStshDefinitionCache definitions;
  static constexpr uint16_t kDefaultStyles[4] = {1, 2, 3, 0};
};

}  // namespace lettrino
