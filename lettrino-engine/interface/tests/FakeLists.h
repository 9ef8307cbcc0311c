// A list manager and a reference-counted list format for the interface's list handles: the format
// counts its references and the manager counts how many of it live, so a test sees what a handle
// released.
#pragma once

#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/lists/IListManager.h"
#include "platform/core/VString.h"

namespace lettrino::test {

// Stands in for a list format of one kind with levels 0 to 8, the size of its two arrays; a higher
// level is refused with generalErrInvalidParameter.
class FakeListFormat : public IListFormat {
 public:
  explicit FakeListFormat(ltn_list_format_type kind = kListFormatNumbered) : kind(kind) {}
  uint32_t AddRef() override { return ++references; }
  // The new count is kept in a local because the object, and its counter with it, is gone after
  // the delete.
  uint32_t Release() override {
    const uint32_t left = --references;
    if (left == 0) delete this;
    return left;
  }
  BrmResult GetNumberFormatType(uint32_t level, uint8_t* numberFormat) const override {
    if (level > 8) return generalErrInvalidParameter;
    *numberFormat = static_cast<uint8_t>(kind == kListFormatBulleted ? 23 : 0);
    return NO_ERROR;
  }
  // Two formats are equal when their kinds are, whatever their levels hold.
  bool operator==(const IListFormat& other) const override { return other.GetListFormatType() == kind; }
  BrmResult GetPreviewString(uint32_t level, uint32_t count, VString* text) const override {
    if (level > 8) return generalErrInvalidParameter;
    const std::string number = std::to_string(count) + ".";
    return text->SetString(number.c_str(), static_cast<unsigned>(number.size()), VString::kEncodingWindows1252);
  }
  // The pointer leads into this object's own array and adds no reference, so it is valid only
  // while the format lives.
  BrmResult GetParaFormat(uint32_t level, DParaFormat** format) const override {
    if (level > 8) return generalErrInvalidParameter;
    *format = const_cast<DParaFormat*>(&paras[level]);
    return NO_ERROR;
  }
  BrmResult GetCharFormat(uint32_t level, DCharFormat** format) const override {
    if (level > 8) return generalErrInvalidParameter;
    *format = const_cast<DCharFormat*>(&chars[level]);
    return NO_ERROR;
  }
  ltn_list_format_type GetListFormatType() const override { return kind; }

  // Starts at 1, the reference of whoever created the object; one Release without an AddRef
  // therefore destroys it.
  uint32_t references = 1;

 private:
  // Private, so outside code cannot delete a format or put one on the stack: it has to go through
  // Release.
  ~FakeListFormat() override = default;
  ltn_list_format_type kind;
  DCharFormat chars[9];
  DParaFormat paras[9];
};

class FakeListManager : public IListManager {
 public:
  FakeListManager() { ++alive; }
  ~FakeListManager() override { --alive; }
  BrmResult GetUniqueListCount(ltn_list_format_type, uint32_t* count) override {
    *count = 1;
    return NO_ERROR;
  }
  // Index 0 gives a new format whose one reference belongs to the caller. Another index succeeds
  // with a null format, so that a test can see what the interface makes of success without an
  // object.
  BrmResult GetUniqueListFormat(ltn_list_format_type type, uint32_t index, IListFormat** format) override {
    *format = index == 0 ? new FakeListFormat(type) : nullptr;
    return NO_ERROR;
  }
  BrmResult GetDefaultListFormat(ltn_list_format_type type, IListFormat** format) override {
    *format = new FakeListFormat(type);
    return NO_ERROR;
  }
  // Shared by all fake managers in the process, so tests compare it with its value before they
  // started.
  static inline int alive = 0;
};

}  // namespace lettrino::test
