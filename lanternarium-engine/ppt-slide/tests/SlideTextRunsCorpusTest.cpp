/*
 * Walks the record streams of the presentations in the shared corpus and checks that the paragraph
 * and character run parsers account for a style atom to its last byte. The walker descends into
 * containers while the callback remembers, by depth, the length of the latest text atom; a
 * StyleTextPropAtom met at the same depth must have runs that cover that length. ConsumeRuns
 * parses the atom's body, and the bytes it used are compared with the record's length. Without the
 * corpus the test is skipped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lanternarium-engine/ppt-slide/SlideShapeDecoders.h"
#include "lanternarium-engine/ppt-slide/SlideTextRuns.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/ppt/tests/support/PptCorpus.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {


// Walks the paragraph runs, then the character runs, of one StyleTextPropAtom of a block of length
// characters: each kind until its counts reach length + 1. Returns the bytes consumed, or -1 on a failure.
long ConsumeRuns(const DByteView& atom, uint32_t length, unsigned* paragraphs, unsigned* characters) {
  uint32_t offset = 0;
  // The sum is 64 bits wide so that large 32-bit counts cannot wrap round to the wanted total.
  uint64_t sum = 0;
  while (sum < uint64_t(length) + 1) {
    PowerPointParaFormat format = {};
    uint32_t count = 0, size = 0;
    uint16_t level = 0;
    if (ParseStyleTextPropAtomParaAtts(1, atom, offset, &count, &level, &format, &size) != NO_ERROR) return -1;
    offset += size;
    sum += count;
    ++*paragraphs;
  }
  // A last run that overshoots is a failure too: for length 4 the counts 3 and 2 pass, 3 and 3 do
  // not.
  if (sum != uint64_t(length) + 1) return -1;
  // The sum starts again but the offset runs on, since the character runs follow the paragraph
  // runs directly.
  sum = 0;
  while (sum < uint64_t(length) + 1) {
    PowerPointCharFormat format = {};
    uint32_t count = 0, size = 0;
    if (ParseStyleTextPropAtomCharAtts(atom, offset, &count, &format, &size) != NO_ERROR) return -1;
    offset += size;
    sum += count;
    ++*characters;
  }
  return sum == uint64_t(length) + 1 ? long(offset) : -1;
}

TEST(SlideTextRunsCorpus, EveryStyleTextPropAtomIsConsumedExactly) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  unsigned atoms = 0, paragraphRuns = 0, characterRuns = 0;
  std::string cutShort;
  for (const std::string& path : test::CorpusPresentations(corpus)) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    SCOPED_TRACE(name);
    test::OpenedPresentation presentation;
    if (presentation.Open(path) != NO_ERROR) continue;
    VFile* stream = presentation.stream;
    const uint32_t size = presentation.size;
    // The text length last met beside each record, by depth.
    std::vector<int64_t> lastText(kMostRecordDepth + 2, -1);
    const PptRecordWalker walker(stream, size, nullptr);
    bool stopped = false;
    const BrmResult walked = walker.WalkSequence(0, [&](const PptRecord& record, WalkStep* step) {
      *step = record.header.IsContainer() ? WalkStep::kDescend : WalkStep::kSkip;
      // Entering a container forgets the text of an earlier sibling container, so a style atom
      // inside cannot be paired with it. The write at depth + 1 needs the extra room in the
      // vector.
      if (record.header.IsContainer()) lastText[record.depth + 1] = -1;
      // A header starts a new block of length 0; if no text atom follows, its style runs must
      // still cover one character.
      if (record.header.type == kRecordTextHeaderAtom) lastText[record.depth] = 0;
      // Two bytes make a character here and one in the bytes atom: a length of 24 means 12
      // characters here, 24 there.
      if (record.header.type == kRecordTextCharsAtom) lastText[record.depth] = record.header.length / 2;
      if (record.header.type == kRecordTextBytesAtom) lastText[record.depth] = record.header.length;
      if (record.header.type != kRecordStyleTextPropAtom || lastText[record.depth] < 0) return NO_ERROR;
      AtomBody body;
      EXPECT_EQ(body.Read(stream, record.offset), NO_ERROR);
      unsigned paragraphs = 0, characters = 0;
      const long used = ConsumeRuns(body.View(), static_cast<uint32_t>(lastText[record.depth]), &paragraphs,
                                    &characters);
      EXPECT_EQ(used, long(record.header.length)) << "StyleTextPropAtom at " << record.offset;
      ++atoms;
      paragraphRuns += paragraphs;
      characterRuns += characters;
      return NO_ERROR;
    }, &stopped);
    // Records after the newest edit's (old edits, damaged tails) may not walk: what came before counts.
    if (walked != NO_ERROR) cutShort += " " + name;
  }
  std::printf("StyleTextPropAtoms: %u consumed exactly (%u paragraph runs, %u character runs); stream walks "
              "cut short by a damaged record:%s\n", atoms, paragraphRuns, characterRuns, cutShort.c_str());
  // Without this, a walk that met no style atom would pass with nothing checked.
  EXPECT_GT(atoms, 0u);
}

}  // namespace
}  // namespace lanternarium
