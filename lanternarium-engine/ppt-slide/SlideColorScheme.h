// A slide's eight-colour scheme and its master's, and the resolution of the colour words stored in
// text runs, bullets and shape properties into red, green and blue.
//
// A colour word (u32), as shapes store them and as the text readers make them of stored text colours
// (TextColourWord): high byte 0 a plain 0xBBGGRR; 1-7 with the low 24 bits 0 the scheme colour of
// that number; 0x08 with a low byte 0-7 the scheme colour of the low byte; 0xFE and 0xFF a plain colour
// reported with flag byte 0; any other high byte a plain colour reported with it as flag byte.
#pragma once

#include <cstdint>

#include "lanternarium-engine/model/PowerPointTextFormats.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lanternarium {

extern const PowerPointColorScheme kDefaultColorScheme;

// Where a slide's master scheme comes from: the master's own scheme, or hasMaster false when the
// slide has no master (master id 0).
class IMasterColorSchemeSource {
 public:
  virtual BrmResult GetMasterColorScheme(PowerPointColorScheme* scheme, bool* hasMaster) = 0;

 protected:
  ~IMasterColorSchemeSource() = default;
};

class DSlideColorScheme {
 public:
  DSlideColorScheme();

  // The container's own ColorSchemeAtom: its direct child of instance 1 (a master's children of
  // instance 6 are the schemes it offers); 0 when it has none.
  static BrmResult FindColorSchemeAtom(VFile* stream, uint32_t streamSize, uint32_t container, uint32_t* position);

  // The ColorSchemeAtom (0x07F0) whose header lies at position; its first 32 bytes are the colours.
  BrmResult ReadColorSchemeAtom(VFile* stream, uint32_t position);
  // Slide flags bit 1 of the SlideAtom: the slide takes its master's scheme.
  void SetUsesMasterScheme(bool uses) { usesMaster = uses; }
  bool UsesMasterSlideColorScheme() const { return usesMaster; }

  void GetColorScheme(PowerPointColorScheme* scheme) const;
  // The master's scheme, asked of the source once; a failure leaves the defaults in the output.
  BrmResult LoadMasterSlideColorScheme(IMasterColorSchemeSource* source, PowerPointColorScheme* scheme);
  // source may be null for a slide that has no master to ask.
  BrmResult GetRGB(IMasterColorSchemeSource* source, uint32_t colour, uint8_t* flag, uint8_t* red, uint8_t* green,
                   uint8_t* blue);

 private:
  PowerPointColorScheme own;
  PowerPointColorScheme master;
  bool masterLoaded = false;
  bool usesMaster = false;
};

}  // namespace lanternarium
