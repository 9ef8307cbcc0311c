// Lists applied to paragraphs of a .docx document: a list override is a w:num's numId, and a list
// format the user picks becomes a new w:abstractNum and w:num of the numbering part.
#include "lettrino-engine/docx-parts/DXmlListFormat.h"
#include "lettrino-engine/docx-parts/DXmlNumbersPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/store/format/DParaFormat.h"

namespace lettrino {

// Override 0 takes paragraphs out of their list; another one must be a list of the numbering part.
BrmResult DXmlWordModel::PrepareAutoNumberFormat(unsigned short listOverride, bool markList, unsigned char level,
                                                 bool markLevel, DParaFormat* format) {
  if (format == nullptr) return generalErrNULLPointer;
  if (listOverride != 0) {
    if (numbersPart == nullptr) return generalErrNotInitialized;
    BrmResult rc = numbersPart->GetLstIDFromLfoID(listOverride, nullptr);
    if (rc != NO_ERROR) return rc;
  }
  format->list = listOverride;
  format->listLevel = static_cast<uint8_t>(level + 1);
  if (markList || listOverride != 0) format->SetAttributeChange(DParaFormat::kList, true);
  if (markLevel || listOverride != 0) format->SetAttributeChange(DParaFormat::kListLevel, true);
  return NO_ERROR;
}

BrmResult DXmlWordModel::CreateListDefinition(IListFormat* format, unsigned* listOverride) {
  if (format == nullptr) return wdmErrMemoryError;
  if (listOverride == nullptr) return generalErrNULLPointer;
  *listOverride = 0;
  const auto* xml = dynamic_cast<const DXmlListFormat*>(format);
  if (xml == nullptr) return generalErrInvalidParameter;
  if (numbersPart == nullptr) return generalErrNotInitialized;
  DXmlNumbersPart::ListDefinition definition;
  xml->GetListDefinition(&definition);
  unsigned short numId = 0;
  BrmResult rc = numbersPart->CreateListDefinition(&definition, &numId);
  if (rc == NO_ERROR) *listOverride = numId;
  return rc;
}

}  // namespace lettrino
