// What a field is, as the model reports it to the view: an external or internal hyperlink, a page
// reference or a table of contents, where its marks lie, and its address or target.
#pragma once

#include <cstdint>

#include "platform/core/VString.h"

namespace lettrino {

class DFieldInfo {
 public:
  enum FieldType : uint32_t {
    kExternalHyperlink = 0,
    kInternalHyperlink = 1,
    kPageReference = 2,
    kTableOfContents = 3,
    kNone = 4,
  };

  DFieldInfo() { Clear(); }
  DFieldInfo(const DFieldInfo&) = delete;
  DFieldInfo& operator=(const DFieldInfo&) = delete;

  // Kind none, positions and flag 0, no address, target 0.
  void Clear();
  FieldType GetType() const { return type; }

  // Kind external hyperlink once the address is copied.
  BrmResult SetExternalHyperlinkData(const VString& address);
  // The address for an external hyperlink; other kinds succeed without output.
  BrmResult GetExternalHyperlinkData(VString* address) const;
  void SetInternalHyperlinkData(int32_t bookmark);
  // The target only for kind internal hyperlink (page reference); otherwise out is left alone.
  void GetInternalHyperlinkData(int32_t* bookmark) const;
  void SetPageRefData(int32_t bookmark);
  void GetPageRefData(int32_t* bookmark) const;
  void SetTableOfContentsData() { type = kTableOfContents; }
  BrmResult Copy(const DFieldInfo& other);

  // Where the field's marks lie, as the model fills them (the first is the begin mark's position).
  uint32_t positions[4] = {};
  uint8_t flag = 0;

 private:
  FieldType type = kNone;
  VString address;
  int32_t target = 0;
};

}  // namespace lettrino
