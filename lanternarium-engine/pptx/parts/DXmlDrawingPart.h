// A slide's legacy VML drawing part: the picture that stands for an embedded OLE object is named only
// there, by the "v:imagedata" of the "v:shape" whose id is the object's shape id.
#pragma once

#include "lanternarium-engine/pptx/parts/DXmlDataObject.h"

namespace lanternarium {

class DXmlRelationshipPart;

class DXmlDrawingPart : public DXmlDataObject {
 public:
  // Keeps the drawing's relationships (borrowed) and loads the part; nothing is read yet.
  BrmResult Load(XmlDataLoadParams* params, DXmlRelationshipPart* relationships);
  using DXmlDataObject::Load;
  // The picture part of the shape with that id, malloc'ed for the caller, from the last matching shape
  // that names one. *picturePath: null or an earlier answer, freed when replaced and left as it was when
  // no shape names a picture. A drawing that begins with an XML declaration is read from its root element.
  BrmResult FindShapeImage(const char* shapeId, char** picturePath);
  BrmResult Flush() override { return NO_ERROR; }

 private:
  BrmResult ReadShape(char** picturePath);

  DXmlRelationshipPart* relationships = nullptr;
};

}  // namespace lanternarium
