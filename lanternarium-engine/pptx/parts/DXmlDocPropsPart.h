// The core document properties of a package ("docProps/core.xml"): title, author, description and the
// two times, read once at load. A part the reader rejects still loads: the reader's code is kept and
// given to whoever asks for the properties.
#pragma once

#include "lanternarium-engine/pptx/parts/DXmlDataObject.h"
#include "package/docprops/DocProps.h"

namespace lanternarium {

class DXmlDocPropsPart : public DXmlDataObject {
 public:
  DXmlDocPropsPart() = default;
  ~DXmlDocPropsPart() override = default;

  // The base's load; on success the properties are read and the reader's result kept.
  BrmResult Load(XmlDataLoadParams* params) override;
  BrmResult LoadProperties();
  // The kept reader's code, out untouched; or the properties copied into out.
  BrmResult GetProperties(doc_props_t* out) const;
  BrmResult GetLoadResult() const { return loadResult; }
  BrmResult Flush() override { return NO_ERROR; }

 private:
  doc_props_t properties{};
  BrmResult loadResult = NO_ERROR;
};

}  // namespace lanternarium
