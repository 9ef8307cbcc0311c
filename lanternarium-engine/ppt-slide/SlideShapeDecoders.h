// The decoders of a slide drawing's records, each filling a ShapeRenderData from a record body read
// whole into memory. Every field is read through a bounds-checked view of the body: a body shorter
// than its fields leaves the fields it lacks as they were.
#pragma once

#include <cstdint>

#include "lanternarium-engine/model/ShapeRenderData.h"
#include "lanternarium-engine/ppt/PptRecord.h"
#include "platform/core/DByteView.h"

namespace lanternarium {

// OfficeArt record types of a slide's drawing.
enum OfficeArtRecordType : uint16_t {
  kArtDggContainer = 0xF000,
  kArtBStoreContainer = 0xF001,
  kArtDgContainer = 0xF002,
  kArtSpgrContainer = 0xF003,
  kArtSpContainer = 0xF004,
  kArtSolverContainer = 0xF005,
  kArtFBSE = 0xF007,
  kArtFSPGR = 0xF009,
  kArtFSP = 0xF00A,
  kArtOPT = 0xF00B,
  kArtClientTextbox = 0xF00D,
  kArtChildAnchor = 0xF00F,
  kArtClientAnchor = 0xF010,
  kArtClientData = 0xF011,
  kArtConnectorRule = 0xF012,
  kArtArcRule = 0xF014,
  kArtCalloutRule = 0xF017,
};

// Clears the shape: no placeholder, no text block, the default property set.
void ClearShape(ShapeRenderData* shape);

void ParseShape(uint16_t instance, const DByteView& body, ShapeRenderData* shape);
void ParseShapeGroup(const DByteView& body, ShapeRenderData* shape);
void ParseClientAnchor(const DByteView& body, ShapeRenderData* shape);
void ParseChildAnchor(const DByteView& body, ShapeRenderData* shape);
void ParseClientTextBox(const DByteView& body, ShapeRenderData* shape);
void ParseClientData(const DByteView& body, ShapeRenderData* shape);

// Where ParseOpt finds the shape an hspMaster names: its stored data, or null when none with an OPT.
class IShapeLookup {
 public:
  virtual const ShapeRenderData* FindStoredShape(uint32_t shapeId) const = 0;

 protected:
  ~IShapeLookup() = default;
};

// An OPT of instance (entry count) entries; lookup may be null.
void ParseOpt(uint16_t instance, const DByteView& body, const IShapeLookup* lookup, ShapeRenderData* shape);

}  // namespace lanternarium
