/*
 * Works out a paragraph's automatic number or bullet by walking back through the text.
 * ReadParagraph supplies bounds, level and extended format, and GetTextBlockAutoNumber counts the
 * paragraphs of the same level until a shallower one, another list or the start of the text ends
 * the walk. Nothing is kept between calls, so each call counts afresh.
 */
#include "lanternarium-engine/ppt-slide/SlideAutoNumber.h"

#include "lanternarium-engine/model/DAutoNumberUtils.h"
#include "platform/core/VString.h"

namespace lanternarium {
namespace {

constexpr uint32_t kNoScheme = 0xFFFFFFFFu;

struct Paragraph {
  uint32_t start;
  uint32_t end;
  uint16_t level;
  PowerPointExtendedParaFormat extended;
};

BrmResult ReadParagraph(const TextBlockRuns& block, IMasterTextStyles* masters, IParagraphBounds* bounds,
                        uint32_t character, Paragraph* paragraph) {
  BrmResult rc = bounds->GetParagraphBounds(character, &paragraph->start, &paragraph->end);
  if (rc != NO_ERROR) return rc;
  uint16_t run = 0;
  uint32_t count = 0;
  PowerPointParaFormat format;
  rc = GetParaFmtRunAt(block, masters, paragraph->start, &run, &count, &paragraph->level, &format);
  // A paragraph starting behind the runs is taken as level 0 instead of failing the walk.
  if (rc == ssdmErrInvalidTextLength) paragraph->level = 0, rc = NO_ERROR;
  if (rc != NO_ERROR) return rc;
  // The extended format is looked up at the paragraph's last character: bounds [10, 25) ask at 24,
  // empty bounds at their start.
  const uint32_t last = paragraph->end > paragraph->start ? paragraph->end - 1 : paragraph->start;
  return GetExtendedParaFmtAt(block, masters, paragraph->level, last, &paragraph->extended);
}

bool OwnStart(const PowerPointExtendedParaFormat& format) {
  return (format.flags & kExtStartNumber) != 0 && format.startNumber != 0;
}

// Whether an earlier paragraph of the same level starts a list of its own.
bool StartsOtherList(const PowerPointExtendedParaFormat& earlier, const PowerPointExtendedParaFormat& current) {
  // With own start 5, an earlier paragraph ends the count if the current one starts at 1, but not
  // if it also starts at 5.
  if (!OwnStart(earlier)) return false;
  if ((current.flags & kExtStartNumber) != 0 && earlier.startNumber != current.startNumber) return true;
  return (current.flags & kExtNumbering) != 0 && earlier.numbering != current.numbering;
}

}  // namespace

BrmResult GetTextBlockAutoNumber(const TextBlockRuns& block, IMasterTextStyles* masters, IParagraphBounds* bounds,
                                 uint32_t character, VString* text, bool* isBullet) {
  if (text == nullptr || isBullet == nullptr) return ssdmErrMemoryError;
  text->Clear();
  *isBullet = false;
  if (bounds == nullptr) return generalErrInvalidParameter;
  uint16_t run = 0, level = 0;
  uint32_t count = 0;
  PowerPointParaFormat format;
  BrmResult rc = GetParaFmtRunAt(block, masters, character, &run, &count, &level, &format);
  if (rc == ssdmErrInvalidTextLength) return NO_ERROR;
  if (rc != NO_ERROR) return rc;
  // Both the flag and a character are needed, for numbers as well as for bullets.
  if ((format.bulletFlags & 1) == 0 || format.bulletChar == 0) return NO_ERROR;
  Paragraph current;
  rc = ReadParagraph(block, masters, bounds, character, &current);
  if (rc != NO_ERROR) return rc;
  const PowerPointExtendedParaFormat& own = current.extended;
  if (own.pictureBullet != -1) {
    *isBullet = true;
    return (format.flags & kParaBulletChar) != 0 ? text->Concat(format.bulletChar, VString::kEncodingUTF16LE)
                                                  : NO_ERROR;
  }
  const uint32_t start = (own.flags & kExtStartNumber) != 0 ? own.startNumber : 1;
  // The scheme is the upper half of numbering and counts only when the lowest bit is set:
  // 0x00030001 gives scheme 3.
  const bool schemed = own.startNumber != 0 && (own.flags & kExtNumbering) != 0 &&
                       (own.flags & kExtStartNumber) != 0 && (own.numbering & 1) != 0;
  const uint32_t scheme = schemed ? own.numbering >> 16 : kNoScheme;
  uint32_t numbered = 0;
  // The walk begins with the paragraph itself, which never differs from its own list, so numbered
  // is at least 1.
  Paragraph earlier = current;
  // Bounded by the text length, so it ends even if the bounds fail to move back.
  for (unsigned step = 0; step <= block.characters; ++step) {
    // Deeper paragraphs are passed over uncounted, so a nested list does not break the outer
    // numbering.
    if (earlier.level < current.level) break;
    if (earlier.level == current.level) {
      if (StartsOtherList(earlier.extended, own)) break;
      ++numbered;
    }
    if (earlier.start == 0) break;
    rc = ReadParagraph(block, masters, bounds, earlier.start - 1, &earlier);
    if (rc != NO_ERROR) return rc;
  }
  // With start 3 and two earlier paragraphs of the list, numbered is 3 and the number is 5.
  return DAutoNumberUtils::ConcatOneAutoNumber(start + numbered - 1, scheme, text);
}

}  // namespace lanternarium
