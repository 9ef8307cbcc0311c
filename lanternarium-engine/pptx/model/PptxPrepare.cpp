// The rest of the open: the presentation part with its relationships, the content types, the
// presentation properties (slide show timings and range) and the core document properties.
#include <cstdlib>
#include <cstring>
#include <new>

#include "lanternarium-engine/pptx/files/RelationshipPartName.h"
#include "lanternarium-engine/pptx/files/XmlValueText.h"
#include "lanternarium-engine/pptx/model/DXmlPowerPointFile.h"
#include "lanternarium-engine/pptx/parts/DXmlContentTypesPart.h"
#include "lanternarium-engine/pptx/parts/DXmlDocPropsPart.h"
#include "lanternarium-engine/pptx/parts/DXmlPresentationPart.h"
#include "lanternarium-engine/pptx/parts/DXmlRelationshipPart.h"
#include "lanternarium-engine/pptx/parts/DXmlViewPropsPart.h"
#include "lanternarium-engine/pptx/parts/PartXmlReading.h"
#include "lanternarium-engine/pptx/parts/RelationshipPaths.h"
#include "lanternarium-engine/pptx/parts/XmlDataLoadParams.h"
#include "package/host/IPlatformModelExtender.h"
#include "package/xml/DXMLTokenizer.h"
#include "package/xml/BrmStreamXMLCallback.h"

namespace lanternarium {


// Fills both parameter blocks afresh for one part, so a caller can reuse the same pair for part
// after part. xml keeps a pointer to data, so data has to outlive every Load made with xml.
// partName may be null when LoadRelationshipPart comes next, since that puts in the relationship
// part's own name.
void DXmlPowerPointFile::InitializeDataLoadParams(DataLoadParams* data, XmlDataLoadParams* xml, DXmlStream* stream,
                                                  const char* partName) {
  data->listenerManager = extender != nullptr ? extender->GetListenerManager() : nullptr;
  data->extender = extender;
  data->uniqueId = uniqueId;
  data->stream = stream;
  // No journal yet: the open's parts are read, not edited, so nothing is tracked.
  data->activeChangeId = 0;
  data->flag = 1;
  xml->dataLoadParams = data;
  xml->journal = nullptr;
  xml->changeFiles = workingFiles;
  xml->partName = partName;
  xml->trackChanges = false;
}

// Loads the relationships belonging to partName from the stream already set in params. *out holds
// the new part even when a later step fails, so whoever holds it has to free it and must not take
// a non-null pointer for a loaded part.
BrmResult DXmlPowerPointFile::LoadRelationshipPart(XmlDataLoadParams* params, const char* partName,
                                                   DXmlRelationshipPart** out) {
  *out = new (std::nothrow) DXmlRelationshipPart();
  if (*out == nullptr) return ssdmErrMemoryError;
  char* relationshipName = GetRelationshipPartName(partName);
  if (relationshipName == nullptr) return ssdmErrMemoryError;
  char* basePath = nullptr;
  BrmResult result = GetRelationshipPartBasePath(relationshipName, &basePath);
  // The name is lent to params for the Load alone and taken back before it is freed, so params is
  // not left pointing at released memory.
  params->partName = relationshipName;
  if (result == NO_ERROR) result = (*out)->Load(params, basePath);
  params->partName = nullptr;
  std::free(basePath);
  std::free(relationshipName);
  return result;
}

// Builds the parts in order of dependence: the relationships first, because the presentation
// part's Load takes them, then the presentation part, because it supplies the paths of the view
// and presentation properties. The first failure ends the work, and what was built until then
// stays in the members.
BrmResult DXmlPowerPointFile::PreparePresentation() {
  DataLoadParams data;
  XmlDataLoadParams xml;
  InitializeDataLoadParams(&data, &xml, presentationRelationships, nullptr);
  BrmResult result = LoadRelationshipPart(&xml, presentationPartName, &presentationRels);
  if (result != NO_ERROR) return result;
  presentationPart = new (std::nothrow) DXmlPresentationPart();
  if (presentationPart == nullptr) return ssdmErrMemoryError;
  InitializeDataLoadParams(&data, &xml, presentationStream, presentationPartName);
  result = presentationPart->Load(&xml, presentationRels, savedState);
  if (result != NO_ERROR) return result;
  contentTypes = new (std::nothrow) DXmlContentTypesPart();
  if (contentTypes == nullptr) return ssdmErrMemoryError;
  InitializeDataLoadParams(&data, &xml, contentTypesStream, kContentTypesName);
  result = contentTypes->Load(&xml);
  if (result != NO_ERROR) return result;
  char* path = nullptr;
  // A failed path lookup counts as a presentation without view properties: result keeps its
  // NO_ERROR and the open goes on. Only a failure inside PrepareViewProperties ends it.
  if (presentationPart->GetViewPropsPath(&path) == NO_ERROR && path != nullptr) result = PrepareViewProperties(path);
  std::free(path);
  // The same variable serves the second lookup; cleared, it cannot be freed twice if that lookup
  // fails without setting it.
  path = nullptr;
  if (result != NO_ERROR) return result;
  // The parse writes only what it finds, so the defaults have to be in place before it, also for a
  // package without this part.
  presentationProperties = XmlPresProps{};
  if (presentationPart->GetPresPropsPath(&path) == NO_ERROR && path != nullptr)
    result = ParsePresentationProperties(path, &presentationProperties);
  std::free(path);
  if (result != NO_ERROR) return result;
  return GetDocPropsPart(kCorePropertiesName, &docProps);
}

BrmResult DXmlPowerPointFile::PrepareViewProperties(const char* partName) {
  BrmResult result = GetTempFiles(partName, true, DXmlTempFileManager::kEditableCopy, &viewPropsStream,
                                  &viewPropsRelationships);
  // Without its relationships the part is left alone; a part named but not held, too.
  if (result == ssdmErrXmlRelationshipNotFound || result == ssdmErrFileNotRecognized) {
    ReleaseTempFiles(&viewPropsStream, &viewPropsRelationships);
    return NO_ERROR;
  }
  if (result != NO_ERROR) return result;
  DataLoadParams data;
  XmlDataLoadParams xml;
  InitializeDataLoadParams(&data, &xml, viewPropsRelationships, nullptr);
  // The relationships come first because the view part's Load takes them. The second set of
  // parameters then replaces the relationship stream by that of the part itself.
  result = LoadRelationshipPart(&xml, partName, &viewPropsRels);
  if (result != NO_ERROR) return result;
  viewProps = new (std::nothrow) DXmlViewPropsPart();
  if (viewProps == nullptr) return ssdmErrMemoryError;
  InitializeDataLoadParams(&data, &xml, viewPropsStream, partName);
  return viewProps->Load(&xml, viewPropsRels, presentationPart);
}

// Picks two elements out of the part in one pass. What an element leaves out keeps the value props
// had on entry: a p:sldRg with st "2" and end "5" gives firstSlide 2 and lastSlide 5, while one
// without end leaves lastSlide as it was.
BrmResult DXmlPowerPointFile::ParsePresentationProperties(const char* partName, XmlPresProps* props) {
  DXmlStream* stream = nullptr;
  BrmResult result = GetTempFiles(partName, false, kReadInPlace, &stream, nullptr);
  // A package naming a part it does not hold shows as one without presentation properties.
  if (result == ssdmErrFileNotRecognized) return NO_ERROR;
  if (result != NO_ERROR) return result;
  DXMLTokenizer tokenizer;
  result = TokenizerResult(tokenizer.Reset(BrmStreamXMLCallback, static_cast<IBrmStream*>(stream)));
  DXMLTokenizerItem item{};
  BrmResult read = NO_ERROR;
  while (result == NO_ERROR && NextItem(&tokenizer, &item, &read)) {
    if (item.type != xmlItemStartTag && item.type != xmlItemEmptyElementTag) continue;
    if (std::strcmp(item.text, "p:showPr") == 0) {
      const char* timings = AttributeValue(item, "useTimings");
      if (timings == nullptr) continue;
      // xsd:boolean: "0" and "false" turn the timings off.
      if (std::strcmp(timings, "0") == 0 || std::strcmp(timings, "false") == 0) {
        props->flags &= ~kUseTimings;
      } else {
        // Any other value counts as on, such as "1" or "true".
        props->flags |= kUseTimings;
      }
    } else if (std::strcmp(item.text, "p:sldRg") == 0) {
      // Set for the element itself, even when neither bound is given.
      props->flags |= kSlideRangeGiven;
      const char* first = AttributeValue(item, "st");
      const char* last = AttributeValue(item, "end");
      if (first != nullptr) props->firstSlide = atoui(first);
      if (last != nullptr) props->lastSlide = atoui(last);
    }
  }
  ReleaseTempFiles(&stream, nullptr);
  return result;
}

BrmResult DXmlPowerPointFile::GetDocPropsPart(const char* partName, DXmlDocPropsPart** out) {
  DXmlStream* stream = nullptr;
  BrmResult result = GetTempFiles(partName, false, kReadInPlace, &stream, nullptr);
  // A package without core properties opens with none.
  if (result == ssdmErrFileNotRecognized) return NO_ERROR;
  if (result != NO_ERROR) return result;
  *out = new (std::nothrow) DXmlDocPropsPart();
  // No early return here: the stream taken above still has to go back, so the failure is carried
  // in result and the Load is skipped.
  if (*out == nullptr) result = ssdmErrMemoryError;
  DataLoadParams data;
  XmlDataLoadParams xml;
  InitializeDataLoadParams(&data, &xml, stream, partName);
  if (result == NO_ERROR) result = (*out)->Load(&xml);
  // Read once: the properties stay, the stream goes back.
  ReleaseTempFiles(&stream, nullptr);
  return result;
}

}  // namespace lanternarium
