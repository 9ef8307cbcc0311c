/*
 * Turns the attributes marked changed in a paragraph or character format into sprms appended to
 * the caller's grpprl. Both ComputeGrpprl overloads go through the attributes in a fixed order,
 * clamp what has a range and hand opcode and operand to an SprmSink, which writes into the
 * caller's buffer and length. The sink keeps the first failure, so the routines run to their end
 * and report once. Beside the bytes, a short list names opcodes to be removed from older grpprls.
 */
#include "lettrino-engine/store/sprm/ComputeGrpprl.h"

#include <algorithm>

#include "lettrino-engine/store/format/WdColors.h"
#include "lettrino-engine/store/sprm/GrpprlBuffer.h"

namespace lettrino {

namespace {

// 22 inches at 1440 twips each. The value also fits a signed 16-bit operand, so a clamped measure
// survives the cast in Word.
constexpr int32_t kMaxTwips = 31680;

// Collects sprms and remove-list entries; the first failure sticks.
class SprmSink {
 public:
  SprmSink(uint8_t* out, unsigned* length, unsigned capacity, uint16_t* removeList, unsigned* removeCount)
      : mBuffer(out, length, capacity), mRemoveList(removeList), mRemoveCount(removeCount) {}

  void Byte(unsigned opcode, unsigned value) {
    const uint8_t b = uint8_t(value);
    Put(opcode, &b, 1);
  }
  void Word(unsigned opcode, unsigned value) {
    uint8_t w[2];
    DByteWriter(w, 2).Put16(0, uint16_t(value));
    Put(opcode, w, 2);
  }
  void Long(unsigned opcode, uint32_t value) {
    uint8_t l[4];
    DByteWriter(l, 4).Put32(0, value);
    Put(opcode, l, 4);
  }
  // After a failure nothing more is written, even if a shorter sprm would still fit, so what was
  // appended is an unbroken run of whole sprms from the start of the sequence.
  void Put(unsigned opcode, const uint8_t* operand, unsigned length) {
    if (mResult == NO_ERROR) mResult = mBuffer.AppendSprm(opcode, operand, length);
  }
  // A full or absent list drops the request without an error; neither routine asks for more than
  // two removals a call.
  void Remove(unsigned opcode) {
    if (mRemoveList == nullptr || mRemoveCount == nullptr) return;
    if (*mRemoveCount >= kComputeRemoveListSize) return;
    mRemoveList[(*mRemoveCount)++] = uint16_t(opcode);
  }
  BrmResult Result() const { return mResult; }

 private:
  GrpprlBuffer mBuffer;
  uint16_t* mRemoveList;
  unsigned* mRemoveCount;
  BrmResult mResult = NO_ERROR;
};

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return std::min(std::max(value, low), high); }

}  // namespace

BrmResult ComputeGrpprl(DParaFormat* format, uint8_t* out, unsigned* length, unsigned capacity,
                        uint16_t* removeList, unsigned* removeCount) {
  if (format == nullptr || out == nullptr || length == nullptr) return generalErrNULLPointer;
  if (removeCount) *removeCount = 0;
  SprmSink sink(out, length, capacity, removeList, removeCount);
  DParaFormat& f = *format;
  if (f.GetAttributeChange(DParaFormat::kAlignment) && f.alignment >= 0 && f.alignment < 5) {
    sink.Byte(0x2403, unsigned(f.alignment));
    sink.Byte(0x2461, unsigned(f.alignment));
  }
  if (f.GetAttributeChange(DParaFormat::kRightIndent)) {
    f.rightIndent = Clamp(f.rightIndent, -kMaxTwips, kMaxTwips);
    // Word keeps the low 16 bits, so a negative indent is stored in two's complement: -720 becomes
    // 0xFD30.
    sink.Word(0x840E, unsigned(f.rightIndent));
    sink.Word(0x845D, unsigned(f.rightIndent));
  }
  if (f.GetAttributeChange(DParaFormat::kLeftIndent) || f.GetAttributeChange(DParaFormat::kHangingIndent)) {
    // With a hanging indent, leftIndent is where the first line starts, while this sprm takes the
    // edge of the other lines: 720 with a hanging indent of 360 gives 1080 here and -360 below, so
    // the first line begins at 720 again.
    const int32_t left = Clamp(f.leftIndent + f.hangingIndent, -kMaxTwips, kMaxTwips);
    sink.Word(0x840F, unsigned(left));
    sink.Word(0x845E, unsigned(left));
  }
  if (f.GetAttributeChange(DParaFormat::kHangingIndent) || f.GetAttributeChange(DParaFormat::kFirstLineIndent)) {
    // A nonzero hanging indent wins over firstLineIndent.
    const int32_t first = Clamp(f.hangingIndent != 0 ? -f.hangingIndent : f.firstLineIndent, -kMaxTwips, kMaxTwips);
    sink.Word(0x8411, unsigned(first));
    sink.Word(0x8460, unsigned(first));
  }
  if (f.GetAttributeChange(DParaFormat::kSpaceBefore)) {
    f.spaceBefore = Clamp(f.spaceBefore, 0, kMaxTwips);
    sink.Word(0xA413, unsigned(f.spaceBefore));
    // A given space is not automatic, also where the paragraph's style asks for automatic space.
    sink.Byte(0x245B, 0);
    // The list is meant for sprms that stood before: MergeGrpprl applies one to its base only, so
    // the zero just appended stays.
    sink.Remove(0x245B);
  }
  if (f.GetAttributeChange(DParaFormat::kSpaceAfter)) {
    f.spaceAfter = Clamp(f.spaceAfter, 0, kMaxTwips);
    sink.Word(0xA414, unsigned(f.spaceAfter));
    sink.Byte(0x245C, 0);
    sink.Remove(0x245C);
  }
  if (f.GetAttributeChange(DParaFormat::kLineSpacing)) {
    // The upper bound is taken while the value is still unsigned; cast first, 0xFFFFFFFF would
    // become -1 and end as 2 instead of 31680.
    f.lineSpacing = uint32_t(Clamp(int32_t(std::min<uint32_t>(f.lineSpacing, kMaxTwips)), 2, kMaxTwips));
    const int32_t value = int32_t(f.lineSpacing);
    uint8_t operand[4];
    DByteWriter w(operand, sizeof(operand));
    // The sign and the second word carry the rule: exactly 240 gives -240 and 0, at least 240
    // gives 240 and 0, otherwise 240 and 1.
    w.Put16(0, uint16_t(f.lineSpacingExactly ? -value : value));
    w.Put16(2, (f.lineSpacingExactly || f.lineSpacingAtLeast) ? 0 : 1);
    sink.Put(0x6412, operand, 4);
  }
  if (f.GetAttributeChange(DParaFormat::kListLevel)) {
    // Levels run from 1 to 9 in the format and from 0 to 8 in the operand; raising 0 to 1 first
    // keeps the subtraction from wrapping.
    if (f.listLevel == 0) f.listLevel = 1;
    if (f.listLevel > 9) f.listLevel = 9;
    sink.Byte(0x260A, f.listLevel - 1u);
  }
  if (f.GetAttributeChange(DParaFormat::kList)) sink.Word(0x460B, f.list);
  return sink.Result();
}

BrmResult ComputeGrpprl(DCharFormat* format, ISprmInfoProvider* provider, uint8_t* out, unsigned* length,
                        unsigned capacity, uint16_t* removeList, unsigned* removeCount) {
  if (format == nullptr || out == nullptr || length == nullptr) return generalErrNULLPointer;
  if (removeList && removeCount) *removeCount = 0;
  SprmSink sink(out, length, capacity, removeList, removeCount);
  DCharFormat& f = *format;
  BrmResult result = NO_ERROR;
  // Sprms apply in order, so the style goes first and the attributes after it are laid over it.
  if (f.GetAttributeChange(DCharFormat::kStyle) && provider)
    sink.Word(0x4A30, provider->GetIstdFromStyleIndex(unsigned(f.styleIndex)));
  if (f.GetAttributeChange(DCharFormat::kFontName)) {
    unsigned index = 0;
    // A found font marks its index changed, which makes the kFontIndex step below emit it. A
    // failed lookup is kept for the return value while the other attributes still go out.
    result = provider ? provider->FindFont(&f.fontName, &index) : generalErrNULLPointer;
    if (result == NO_ERROR) {
      f.fontIndex = uint16_t(index);
      f.SetAttributeChange(DCharFormat::kFontIndex, true);
    }
  }
  if (f.GetAttributeChange(DCharFormat::kSize)) {
    f.size = uint32_t(Clamp(int32_t(std::min<uint32_t>(f.size, 3276)), 2, 3276));
    sink.Word(0x4A43, f.size);
  }
  if (f.GetAttributeChange(DCharFormat::kFontIndex)) {
    sink.Word(0x4A4F, f.fontIndex);
    if (f.allScripts) {
      sink.Word(0x4A51, f.fontIndex);
      sink.Byte(0x286F, 0);
    }
  }
  const struct {
    unsigned attribute;
    uint8_t value;
    unsigned opcode;
  } flags[] = {{DCharFormat::kBold, f.bold, 0x0835},           {DCharFormat::kItalic, f.italic, 0x0836},
               {DCharFormat::kStrike, f.strike, 0x0837},       {DCharFormat::kSmallCaps, f.smallCaps, 0x083A},
               {DCharFormat::kAllCaps, f.allCaps, 0x083B},     {DCharFormat::kDoubleStrike, f.doubleStrike, 0x2A53}};
  for (const auto& flag : flags)
    if (f.GetAttributeChange(flag.attribute)) sink.Byte(flag.opcode, flag.value);
  if (f.GetAttributeChange(DCharFormat::kSuperscript))
    sink.Byte(0x2A48, f.verticalPosition == 1 ? 1 : f.verticalPosition == 2 ? 2 : 0);
  if (f.GetAttributeChange(DCharFormat::kUnderline)) sink.Byte(0x2A3E, f.underline);
  if (f.GetAttributeChange(DCharFormat::kColour)) {
    sink.Byte(0x2A42, RGB2WdColorIdx(f.colour));
    sink.Long(0x6870, SwapColourBytes(f.colour));
  }
  if (f.GetAttributeChange(DCharFormat::kBackground)) {
    // No highlight is expressed by taking the old sprm away, not by writing a value.
    if (f.highlight == DCharFormat::kNoColour) sink.Remove(0x2A0C);
    else sink.Byte(0x2A0C, RGB2WdColorIdx(f.highlight));
    // The foreground index starts at bit 0, the background at bit 5 and the pattern at bit 10:
    // indexes 1 and 7 with pattern 0 give 1 + 224 = 0x00E1.
    const unsigned shd80 = RGB2WdColorIdx(f.shadeForeground) | (RGB2WdColorIdx(f.shadeBackground) << 5) |
                           (unsigned(f.shadePattern & 0x3F) << 10);
    sink.Word(0x4866, shd80);
    // The first byte counts the 10 that follow: two colours of 4 bytes and a 2-byte pattern.
    uint8_t shd[11] = {10};
    DByteWriter w(shd, sizeof(shd));
    w.Put32(1, SwapColourBytes(f.shadeForeground));
    w.Put32(5, SwapColourBytes(f.shadeBackground));
    w.Put16(9, f.shadePattern);
    sink.Put(0xCA71, shd, 11);
  }
  // A failed append outranks a failed font lookup.
  return sink.Result() != NO_ERROR ? sink.Result() : result;
}

}  // namespace lettrino
