// How the revisions a document carries, and its comments, are drawn: a display type for each kind
// of revision (insertions, deletions, formatting), whether each kind takes its author's colour, the
// four colours used when it does not, and two constant tables of eight author colours.
#pragma once

#include <cstdint>

#include "platform/core/RGBValue.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

class DTrackChangeOptions {
 public:
  // Insertions display type 4, deletions 6, formatting 0; insertions, deletions and comments in their
  // author's colour; insertion and deletion colour red, the comment and formatting colours black;
  // formatting not tracked.
  DTrackChangeOptions();
  DTrackChangeOptions(const DRGBValue& insertion, const DRGBValue& deletion, const DRGBValue& comment,
                      const DRGBValue& formatting, uint32_t options);

  void Copy(const DTrackChangeOptions& other);

  // The option bits as one word.
  uint32_t GetOptions() const { return mOptions; }

  // Display types (0-15); a setter replaces only its kind's field, keeping the low 4 bits given.
  void SetInsertionType(uint32_t type);
  uint32_t GetInsertionType() const;
  void SetDeletionType(uint32_t type);
  uint32_t GetDeletionType() const;
  void SetFormattingType(uint32_t type);
  uint32_t GetFormattingType() const;

  void SetInsertionColorByAuthor(bool on);
  bool IsInsertionColorByAuthor() const;
  void SetDeletionColorByAuthor(bool on);
  bool IsDeletionColorByAuthor() const;
  void SetFormattingColorByAuthor(bool on);
  bool IsFormattingColorByAuthor() const;
  void SetCommentColorByAuthor(bool on);
  bool IsCommentColorByAuthor() const;
  void SetTrackFormatting(bool on);
  bool IsTrackFormatting() const;

  // Copy the colour out: generalErrInvalidParameter for a null pointer.
  BrmResult GetInsertionColor(DRGBValue* out) const;
  BrmResult GetDeletionColor(DRGBValue* out) const;
  BrmResult GetCommentColor(DRGBValue* out) const;
  BrmResult GetFormattingColor(DRGBValue* out) const;
  void SetInsertionColor(const DRGBValue& color);
  void SetDeletionColor(const DRGBValue& color);
  void SetCommentColor(const DRGBValue& color);
  void SetFormattingColor(const DRGBValue& color);

  // The revision (or comment) colour of an author, by the author's number modulo 8 (a negative number
  // takes the non-negative remainder). A null pointer does nothing.
  static void GetAuthorColor(int32_t author, DRGBValue* out);
  static void GetCommentAuthorColor(int32_t author, DRGBValue* out);

  // The colour a revision of a kind (1 deletion, 2 insertion, 3 and 4 formatting, 5 comment) is drawn
  // in: its author's when the kind is coloured by author, else the kind's colour; other kinds leave
  // the colour as it is. generalErrInvalidParameter for a null pointer.
  BrmResult GetRevisionColor(int32_t author, uint32_t kind, DRGBValue* out) const;

 private:
  void SetField(uint32_t shift, uint32_t value);
  uint32_t GetField(uint32_t shift) const;
  void SetBit(uint32_t bit, bool on);
  bool GetBit(uint32_t bit) const;

  uint32_t mOptions;
  DRGBValue mInsertionColor;
  DRGBValue mDeletionColor;
  DRGBValue mCommentColor;
  DRGBValue mFormattingColor;
};

}  // namespace lettrino
