/*
 * Holds the drawing options for revisions and comments as one packed 32-bit word plus four plain
 * colours. The named option setters and getters go through SetField, GetField, SetBit and GetBit,
 * which touch one part of the word and leave the rest alone. To choose a colour, GetRevisionColor
 * checks the by-author bit of the kind, then takes either the author's entry from a constant table
 * or the stored colour.
 */
#include "lettrino-engine/model/DTrackChangeOptions.h"

namespace lettrino {

namespace track_change_options {

// Each kind of revision has a byte of its own, with the type in the low four bits and the
// by-author flag in the top bit; comments have only a flag, in the fourth byte. Callers see the
// word whole through GetOptions and the second constructor, so moving a field changes the meaning
// of words they already hold.
constexpr uint32_t kInsertionTypeShift = 0;
constexpr uint32_t kInsertionByAuthorBit = 7;
constexpr uint32_t kDeletionTypeShift = 8;
constexpr uint32_t kDeletionByAuthorBit = 15;
constexpr uint32_t kFormattingTypeShift = 16;
constexpr uint32_t kFormattingByAuthorBit = 23;
constexpr uint32_t kCommentByAuthorBit = 30;
constexpr uint32_t kTrackFormattingBit = 31;
constexpr uint32_t kTypeMask = 0xF;

// Works out to 0x40008684: 0x84 for insertions, 0x86 for deletions, 0 for formatting and 0x40 for
// the comment flag.
constexpr uint32_t kDefaultOptions = (4u << kInsertionTypeShift) | (1u << kInsertionByAuthorBit) |
                                     (6u << kDeletionTypeShift) | (1u << kDeletionByAuthorBit) |
                                     (1u << kCommentByAuthorBit);

constexpr DRGBValue kRed{0, 255, 0, 0};
constexpr DRGBValue kBlack{0, 0, 0, 0};

constexpr DRGBValue kRevisionAuthorColors[8] = {
    {0, 128, 128, 128}, {0, 255, 1, 1}, {0, 1, 1, 255},   {0, 128, 0, 128},
    {0, 200, 81, 0},    {0, 0, 131, 128}, {0, 128, 0, 0}, {0, 164, 160, 0},
};

constexpr DRGBValue kCommentAuthorColors[8] = {
    {0, 233, 233, 233}, {0, 255, 213, 213}, {0, 213, 213, 255}, {0, 255, 213, 255},
    {0, 255, 230, 213}, {0, 213, 255, 254}, {0, 255, 213, 213}, {0, 255, 254, 213},
};

// The remainder keeps the sign of the author number, so -3 % 8 is -3 and becomes slot 5; without
// the correction a negative number would index before the table. Authors 2 and 10 share slot 2.
uint32_t AuthorSlot(int32_t author) {
  int32_t slot = author % 8;
  return static_cast<uint32_t>(slot < 0 ? slot + 8 : slot);
}

BrmResult CopyOut(const DRGBValue& color, DRGBValue* out) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = color;
  return NO_ERROR;
}

}  // namespace track_change_options

using namespace track_change_options;

DTrackChangeOptions::DTrackChangeOptions()
    : mOptions(kDefaultOptions),
      mInsertionColor(kRed),
      mDeletionColor(kRed),
      mCommentColor(kBlack),
      mFormattingColor(kBlack) {}

// The options word is stored as given, including bits that no constant here names.
DTrackChangeOptions::DTrackChangeOptions(const DRGBValue& insertion, const DRGBValue& deletion,
                                         const DRGBValue& comment, const DRGBValue& formatting,
                                         uint32_t options)
    : mOptions(options),
      mInsertionColor(insertion),
      mDeletionColor(deletion),
      mCommentColor(comment),
      mFormattingColor(formatting) {}

void DTrackChangeOptions::Copy(const DTrackChangeOptions& other) { *this = other; }

void DTrackChangeOptions::SetField(uint32_t shift, uint32_t value) {
  // Clearing the field first keeps old bits from mixing in, and masking the value keeps it out of
  // the neighbouring bits. Setting deletion type 0x13 on the default word stores 3 and gives
  // 0x40008384.
  mOptions = (mOptions & ~(kTypeMask << shift)) | ((value & kTypeMask) << shift);
}

uint32_t DTrackChangeOptions::GetField(uint32_t shift) const { return (mOptions >> shift) & kTypeMask; }

void DTrackChangeOptions::SetBit(uint32_t bit, bool on) {
  if (on) {
    // The shifted 1 has to be unsigned: for kTrackFormattingBit the result is 0x80000000, beyond a
    // signed 32-bit int.
    mOptions |= 1u << bit;
  } else {
    mOptions &= ~(1u << bit);
  }
}

bool DTrackChangeOptions::GetBit(uint32_t bit) const { return ((mOptions >> bit) & 1u) != 0; }

void DTrackChangeOptions::SetInsertionType(uint32_t type) { SetField(kInsertionTypeShift, type); }
uint32_t DTrackChangeOptions::GetInsertionType() const { return GetField(kInsertionTypeShift); }
void DTrackChangeOptions::SetDeletionType(uint32_t type) { SetField(kDeletionTypeShift, type); }
uint32_t DTrackChangeOptions::GetDeletionType() const { return GetField(kDeletionTypeShift); }
void DTrackChangeOptions::SetFormattingType(uint32_t type) { SetField(kFormattingTypeShift, type); }
uint32_t DTrackChangeOptions::GetFormattingType() const { return GetField(kFormattingTypeShift); }

void DTrackChangeOptions::SetInsertionColorByAuthor(bool on) { SetBit(kInsertionByAuthorBit, on); }
bool DTrackChangeOptions::IsInsertionColorByAuthor() const { return GetBit(kInsertionByAuthorBit); }
void DTrackChangeOptions::SetDeletionColorByAuthor(bool on) { SetBit(kDeletionByAuthorBit, on); }
bool DTrackChangeOptions::IsDeletionColorByAuthor() const { return GetBit(kDeletionByAuthorBit); }
void DTrackChangeOptions::SetFormattingColorByAuthor(bool on) { SetBit(kFormattingByAuthorBit, on); }
bool DTrackChangeOptions::IsFormattingColorByAuthor() const { return GetBit(kFormattingByAuthorBit); }
void DTrackChangeOptions::SetCommentColorByAuthor(bool on) { SetBit(kCommentByAuthorBit, on); }
bool DTrackChangeOptions::IsCommentColorByAuthor() const { return GetBit(kCommentByAuthorBit); }
void DTrackChangeOptions::SetTrackFormatting(bool on) { SetBit(kTrackFormattingBit, on); }
bool DTrackChangeOptions::IsTrackFormatting() const { return GetBit(kTrackFormattingBit); }

BrmResult DTrackChangeOptions::GetInsertionColor(DRGBValue* out) const { return CopyOut(mInsertionColor, out); }
BrmResult DTrackChangeOptions::GetDeletionColor(DRGBValue* out) const { return CopyOut(mDeletionColor, out); }
BrmResult DTrackChangeOptions::GetCommentColor(DRGBValue* out) const { return CopyOut(mCommentColor, out); }
BrmResult DTrackChangeOptions::GetFormattingColor(DRGBValue* out) const {
  return CopyOut(mFormattingColor, out);
}

void DTrackChangeOptions::SetInsertionColor(const DRGBValue& color) { mInsertionColor = color; }
void DTrackChangeOptions::SetDeletionColor(const DRGBValue& color) { mDeletionColor = color; }
void DTrackChangeOptions::SetCommentColor(const DRGBValue& color) { mCommentColor = color; }
void DTrackChangeOptions::SetFormattingColor(const DRGBValue& color) { mFormattingColor = color; }

void DTrackChangeOptions::GetAuthorColor(int32_t author, DRGBValue* out) {
  if (out == nullptr) return;
  *out = kRevisionAuthorColors[AuthorSlot(author)];
}

BrmResult DTrackChangeOptions::GetRevisionColor(int32_t author, uint32_t kind, DRGBValue* out) const {
  if (out == nullptr) return generalErrInvalidParameter;
  switch (kind) {
    case 1:
      if (IsDeletionColorByAuthor()) GetAuthorColor(author, out);
      else *out = mDeletionColor;
      break;
    case 2:
      if (IsInsertionColorByAuthor()) GetAuthorColor(author, out);
      else *out = mInsertionColor;
      break;
    case 3:
    case 4:
      if (IsFormattingColorByAuthor()) GetAuthorColor(author, out);
      else *out = mFormattingColor;
      break;
    case 5:
      // Comments have a table of their own: author 9 gets entry 1, which is 255, 213, 213 here and
      // 255, 1, 1 for a revision.
      if (IsCommentColorByAuthor()) GetCommentAuthorColor(author, out);
      else *out = mCommentColor;
      break;
    // An unlisted kind still returns NO_ERROR, so a caller that uses the result must put a colour
    // in it beforehand.
    default:
      break;
  }
  return NO_ERROR;
}

void DTrackChangeOptions::GetCommentAuthorColor(int32_t author, DRGBValue* out) {
  if (out == nullptr) return;
  *out = kCommentAuthorColors[AuthorSlot(author)];
}

}  // namespace lettrino
