// The paragraph property pages (data kind 13): 13-byte descriptors (the grpprl offset in words, then
// 12 bytes); a stored PAPX is the 2-byte istd and the grpprl, its length L (istd included) stored
// as one byte (L + 1) / 2 when L is odd, or a zero byte and L / 2 when L is even. A stored PAPX
// longer than the caller's 488-byte buffer is refused with wdmErrUnknown (longer ones belong in
// "Data" behind sprmPHugePapx).
#pragma once

#include "lettrino-engine/store/fkp/DPx.h"

namespace lettrino {

class DPapx : public DPx {
 public:
  DPapx() : DPx(13) {}
  BrmResult Load(const DataLoadParams* params, DStream* mainStream, DStream* dataStream, uint32_t kind) override;
  void FilterGrpprl(uint8_t* grpprl, uint32_t* length, bool* changed) const override;
  // The paragraph run holding position gets newGrpprl (istd included), one step per call; done
  // stays false after a page split, and the caller calls again.
  BrmResult FormatParagraph(uint32_t position, const uint8_t* newGrpprl, uint32_t newLength, const uint8_t* oldGrpprl,
                            uint32_t oldLength, bool* done);
  // Typed paragraph marks never take only a character away.
  BrmResult AppendText(uint32_t start, uint32_t end) override;
  // Typed text's runs start where the text starts: a stretch between the last run and the text (the
  // stream's other data) gets a run of its own first, as readers match a paragraph's or a row's start
  // against the file position of its first character. A start past end (the continuation of a copy)
  // covers no stretch.
  //
  // Text appended without a paragraph mark, [start, end), is covered by an open run: a run without
  // properties reaching one character past it, so that a reader looking for the paragraph's end from
  // its piece goes on to the next piece (a run ending where a piece ends reads as a paragraph end).
  // The open run grows with the text typed after it; the run of the next appended mark takes its place
  // and covers what it covered.
  BrmResult CoverTextWithoutMark(uint32_t start, uint32_t end);
  BrmResult AddText(uint32_t start, uint32_t end, uint32_t reference) override;
  // Backspace over typed text: a run keeping text before the removed character ends one character
  // past that text (an open run); a run left without text goes, its removal logged in the change.
  BrmResult RemoveLastChar(uint32_t position) override;

 protected:
  bool LocateGrpprl(const uint8_t* page, uint32_t offset, uint32_t* at, uint32_t* length) const override;
  BrmResult CreateDefaultData(DStream* mainStream, DStream* tableStream) override;
  uint32_t StoredSize(uint32_t length) const override { return length % 2 != 0 ? length + 1 : length + 2; }
  void WriteStored(uint8_t* page, uint32_t offset, uint32_t length, const uint8_t* grpprl) const override;
  uint32_t GrpprlAreaEnd() const override { return kPageSize - 2; }
  bool HasRoomForRun(uint32_t available, bool newGrpprl, uint32_t length) const override;

 private:
  // Whether the last of count runs is the open run of text ending at start: no properties, and an end
  // one character past start. A run of a paragraph reaching further stays as it is.
  bool EndsInOpenRun(uint32_t count, uint32_t start) const;
  // The open run goes before a run starting at start is added.
  BrmResult CloseOpenRun(uint32_t start, bool* closed);
  // A run without properties ending at end, on the last page or a new one.
  BrmResult AddBareRun(uint32_t end);
  BrmResult CoverGapBefore(uint32_t start);
};

}  // namespace lettrino
