// Pictures of a .docx document: the story part finds the picture part the element names, and its
// bytes are read in place through a window of the package file (inflated on the fly when the entry
// is deflated); nothing is unpacked.
#include <cstdlib>

#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "package/zip/PackageEntryWindow.h"

namespace lettrino {

// No picture part to read (none in the element, an external one, an entry the package lacks or
// cannot give) is no picture: kind, size and stream cleared, result 0.
BrmResult DXmlWordModel::GetGraphic(DomainType story, unsigned cp, bool floating, GraphicType* graphic) {
  (void)floating;
  if (graphic == nullptr) return generalErrInvalidParameter;
  *graphic = GraphicType{};
  unsigned documentCp = 0;
  BrmResult rc = ToDocumentPosition(story, cp, &documentCp);
  DXmlDomainPart* part = rc == NO_ERROR ? GetDomainPart(story) : nullptr;
  if (rc == NO_ERROR && part == nullptr) rc = generalErrNotInitialized;
  char* path = nullptr;
  if (rc == NO_ERROR) rc = part->GetGraphic(documentCp, graphic, &path);
  IBrmStream* stream = nullptr;
  uint32_t offset = 0;
  if (rc == NO_ERROR && path != nullptr) rc = BrmZip::OpenPackageEntryWindow(document, path, extender, &stream, &offset);
  std::free(path);
  if (rc != NO_ERROR || stream == nullptr) {
    *graphic = GraphicType{};
    return rc;
  }
  graphic->location = offset;
  graphic->stream = stream;
  return NO_ERROR;
}

}  // namespace lettrino
