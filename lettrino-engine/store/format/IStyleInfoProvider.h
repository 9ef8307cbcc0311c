// What the format converters ask of the style sheet: the style index behind an istd and back.
#pragma once

namespace lettrino {

class IStyleInfoProvider {
 public:
  // Non-zero when the istd names a style, with its index.
  virtual int GetStyleIndexFromIstd(unsigned istd, unsigned* index) = 0;
  virtual unsigned GetIstdFromStyleIndex(unsigned index) = 0;

 protected:
  ~IStyleInfoProvider() = default;
};

}  // namespace lettrino
