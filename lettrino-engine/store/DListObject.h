// The base of every stored structure that is a list of variable-length entries (style sheet, string
// tables, list tables). Every entry inserted or removed while a change is active is logged in the
// object's change file, a working file named after its data kind; undo and redo replay the records
// of the change the save state names.
//
// Change file: one record per change that touched the object, {u32 change number, u32 entry count},
// the entries, {u32 entry count, u32 change number}; an entry is {i8 type, u16 L, u32 offset, L - 4
// data bytes, u16 L, i8 type}. All little-endian; the leading pair is 0x7FFE7FFE until the change ends.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DChangeFile.h"
#include "lettrino-engine/store/DDataObject.h"

namespace lettrino {

class DGenericChange;
struct DataLoadParams;

class DListObject : public DDataObject {
 public:
  enum ChangeType : int8_t {
    kInserted = 0,
    kRemoved = 1,
    kInsertedExtended = 2,
    kRemovedExtended = 3,
  };
  static constexpr uint32_t kPlaceholder = DChangeFile::kPlaceholder;

  DListObject() = default;
  ~DListObject() override = default;
  DListObject(const DListObject&) = delete;
  DListObject& operator=(const DListObject&) = delete;

  virtual BrmResult Load(const DataLoadParams* params, uint32_t dataKind);
  // Positions the change file at the first record numbered changeNumber or more (or its end).
  BrmResult LoadChangeFile(uint32_t changeNumber);
  BrmResult UpdateActiveChange(ChangeType type, uint32_t offset, uint16_t length, const char* data);
  // The change file's name for a data kind, or null when the kind keeps none.
  static const char* GetChangeFileName(uint32_t dataKind);

  virtual uint32_t GetCount() = 0;
  virtual BrmResult Clear() = 0;
  virtual BrmResult UnClear(ChangeType type) = 0;
  virtual BrmResult InsertEntryAtOffset(uint32_t offset, uint16_t length, const char* data) = 0;
  virtual BrmResult RemoveEntryAtOffset(uint32_t offset, uint16_t length) = 0;

  BrmResult UnLoad(bool remove) override;
  BrmResult StartChange() override;
  BrmResult EndChange() override;
  BrmResult Undo() override;
  BrmResult Redo() override;
  BrmResult FlushChangeFile() override;
  BrmResult ResetChangeFile() override;
  BrmResult TruncateChangeFile() override;

  uint32_t GetDataKind() const { return dataKind; }
  bool IsTracking() const { return tracking; }

 protected:
  // The save state's current change number and change count.
  BrmResult GetChangeNumbers(uint32_t* current, uint32_t* count) const;

 private:
  BrmResult SkipEntry();
  BrmResult ReadEntryBackward(ChangeType* type, uint32_t* offset, uint16_t* length, char** data);
  BrmResult ReadEntryForward(ChangeType* type, uint32_t* offset, uint16_t* length, char** data);
  BrmResult Revert(ChangeType type, uint32_t offset, uint16_t length, const char* data);
  BrmResult Reapply(ChangeType type, uint32_t offset, uint16_t length, const char* data);

  DChangeFile changes;
  DGenericChange* genericChange = nullptr;
  uint32_t dataKind = 0;
  bool tracking = false;
};

}  // namespace lettrino
