// The OfficeArt drawing of one slide, notes page or master, read record by record from where it lies
// in the working copy of the document stream: the reader visits every record in file order, stepping
// into containers, and the walks decode each shape into a ShapeRenderData for the renderer. Each shape
// drawn is also kept, one entry per shape id, for the hspMaster of later shapes and for FindShape.
#pragma once

#include <cstdint>

#include "lanternarium-engine/model/ShapeRenderData.h"
#include "lanternarium-engine/ppt-slide/ISlideTextboxSink.h"
#include "lanternarium-engine/ppt-slide/SlideShapeDecoders.h"
#include "package/DVector.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lanternarium {

class ISlide;
class IPowerPointModelDrawCallback;

// One record the reader read: its header and, for an atom, an owned copy of its body.
struct PowerPointSlideDrawingAtom {
  uint16_t type;
  uint16_t versionInstance;
  uint32_t length;
  uint8_t* body;  // null for a container or an empty atom
};

class DSlideDrawing final : private IShapeLookup {
 public:
  DSlideDrawing() = default;
  DSlideDrawing(const DSlideDrawing&) = delete;
  DSlideDrawing& operator=(const DSlideDrawing&) = delete;

  // The Drawing record whose header lies at position (0: the slide has none) in a stream of that size.
  // A record that does not lie inside the stream gives oleErrCorruptFile and leaves no drawing.
  BrmResult Bind(VFile* stream, uint32_t streamSize, uint32_t position);
  bool HasDrawing() const { return drawingEnd != 0; }
  // The Drawing record directly inside the slide, notes or master container at container (0: none).
  static BrmResult FindDrawingRecord(VFile* stream, uint32_t streamSize, uint32_t container, uint32_t* position);
  uint32_t DrawingPosition() const { return drawingPosition; }

  // The next record; with restart the first inside the drawing. The end of the drawing gives
  // vfileErrEOF; a record reaching past it oleErrCorruptFile.
  BrmResult GetDrawingRecord(bool restart, PowerPointSlideDrawingAtom* record, uint32_t* position);
  // Steps back to the last record read, once.
  BrmResult BackupDrawingRecord();
  static void FreeDrawingRecord(PowerPointSlideDrawingAtom* record);

  // Every shape after the DgContainer, in file order. Parse only calls neither the callback nor the
  // sink, but keeps every shape. sink may be null: text boxes then yield no block.
  BrmResult RenderSlideObjects(ISlide* slide, IPowerPointModelDrawCallback* callback, ISlideTextboxSink* sink,
                               bool parseOnly);
  // Every background shape (FSP flag 0x400), each with its whole SpContainer.
  BrmResult RenderSlideBackground(ISlide* slide, IPowerPointModelDrawCallback* callback, ISlideTextboxSink* sink);

  // A copy of the kept shape with that id; none: generalErrItemNotFound.
  BrmResult FindShape(uint32_t shapeId, ShapeRenderData* shape) const;
  const DVector<ShapeRenderData>& Shapes() const { return shapes; }

 private:
  struct Walk {
    ISlide* slide;
    IPowerPointModelDrawCallback* callback;
    ISlideTextboxSink* sink;
    bool parseOnly;
  };

  const ShapeRenderData* FindStoredShape(uint32_t shapeId) const override;
  BrmResult RenderSpgrContainer(const Walk& walk, uint32_t end, const ShapeRenderData* parent, unsigned depth);
  BrmResult RenderSpContainer(const Walk& walk, uint32_t end, const ShapeRenderData* parent, ShapeRenderData* out,
                              unsigned depth);
  BrmResult DecodeRecord(const Walk& walk, const PowerPointSlideDrawingAtom& record, uint32_t position,
                         ShapeRenderData* out);
  void Draw(const Walk& walk, const ShapeRenderData* parent, ShapeRenderData* shape);
  BrmResult SaveShape(const ShapeRenderData& shape);

  VFile* stream = nullptr;
  uint32_t drawingPosition = 0;
  uint32_t drawingEnd = 0;
  uint32_t cursor = 0;
  uint32_t lastRecord = 0;
  DVector<ShapeRenderData> shapes;
};

}  // namespace lanternarium
