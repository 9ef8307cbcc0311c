// A theme part (root a:theme) or theme override (root a:themeOverride): its twelve scheme colours, the
// ids of its major and minor Latin fonts, and the offsets of its four style lists, of which the line
// style list is read back for line references.
#pragma once

#include <cstdint>

#include "lanternarium-engine/pptx/drawingml/DXmlCommonPart.h"

namespace lanternarium {

class DXmlThemePart : public DXmlCommonPart {
 public:
  // dk1, lt1, dk2, lt2, accent1-6, hlink, folHlink.
  static constexpr unsigned kSchemeColorCount = 12;

  DXmlThemePart() = default;
  ~DXmlThemePart() override = default;

  using DXmlCommonPart::Load;
  BrmResult Load(XmlDataLoadParams* params, DXmlFontTable* fonts, DXmlPicTable* pictures) override;
  // 0, ssdmErrFileNotRecognized without a root element, or the reading's error.
  BrmResult Parse();
  // The colour word of a scheme index; 0xCCCCCC for an index the scheme does not hold.
  uint32_t GetSchemeColor(uint32_t index) const;
  // The n-th line (from 1) of the line style list into the record; nothing for 0 or past the list.
  BrmResult ProcessLineRef(uint32_t index, ShapeRenderData* render);

  uint32_t GetMajorFont() const { return majorFont; }
  uint32_t GetMinorFont() const { return minorFont; }
  uint32_t GetBackgroundFillStyles() const { return backgroundFillStyles; }
  uint32_t GetEffectStyles() const { return effectStyles; }
  uint32_t GetFillStyles() const { return fillStyles; }
  uint32_t GetLineStyles() const { return lineStyles; }

 private:
  BrmResult ParseElements(DXMLTokenizerItem* item, const char* end);
  BrmResult ParseColorScheme(DXMLTokenizerItem* item);
  BrmResult ParseFontScheme(DXMLTokenizerItem* item);
  BrmResult ParseFormatScheme(DXMLTokenizerItem* item);

  uint32_t majorFont = 0;
  uint32_t minorFont = 0;
  uint32_t backgroundFillStyles = kUnset;
  uint32_t effectStyles = kUnset;
  uint32_t fillStyles = kUnset;
  uint32_t lineStyles = kUnset;
  uint32_t colors[kSchemeColorCount] = {};
};

}  // namespace lanternarium
