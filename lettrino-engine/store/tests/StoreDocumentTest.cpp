// The test loader as later suites use it: a corpus document opened into the store, a structure's
// window grown and flushed, and the shift reaching the other loaded objects and the block.
#include <gtest/gtest.h>

#include "lettrino-engine/store/DDop.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "package/stream/DStreamBuffer.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

// A loaded structure: a window over its bytes of the table stream.
class TableWindow : public DDataObject {
 public:
  BrmResult Flush() override { return buffer.Flush(); }
  BrmResult ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) override {
    // A position means something only within its own stream, so a shift in any other stream is
    // answered with success and moves nothing.
    return stream == table ? buffer.UpdateLocation(position, delta) : NO_ERROR;
  }
  DStreamBuffer buffer;
  // Has to be set before the window is registered for use; while null it matches no real stream,
  // and the window would stay where it was.
  const IBrmShiftStream* table = nullptr;
};

TEST(StoreDocument, AGrownStructureMovesTheOthersAndTheBlock) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  test::StoreDocument doc;
  ASSERT_EQ(doc.Open(corpus + "/document/HeaderFooterUnicode.doc", officina::test::MakeTempDir()), NO_ERROR);
  DFib* fib = doc.Fib();
  const uint32_t styles = fib->GetDataPos(IFib::kFcLcbStshf);
  const uint32_t stylesLength = fib->GetDataLength(IFib::kFcLcbStshf);
  const uint32_t dopAt = fib->GetDataPos(IFib::kFcLcbDop);
  // The test depends on this order: only data behind the insertion point moves, so the block must
  // come after the styles.
  ASSERT_LT(styles, dopAt);
  DDop before;
  ASSERT_EQ(before.Load(doc.Params()), NO_ERROR);

  TableWindow stsh, dop;
  // Both windows are registered with the document before anything grows, so that the shift can
  // reach them.
  for (TableWindow* w : {&stsh, &dop}) {
    w->table = doc.TableStream();
    doc.AddObject(w);
  }
  ASSERT_EQ(stsh.buffer.Load(doc.TableStream(), doc.Listeners(), IFib::kFcLcbStshf, styles, stylesLength, 512, 90),
            NO_ERROR);
  ASSERT_EQ(dop.buffer.Load(doc.TableStream(), doc.Listeners(), IFib::kFcLcbDop, dopAt,
                            fib->GetDataLength(IFib::kFcLcbDop), 512, 90),
            NO_ERROR);
  const char added[100] = {};
  // Places the insertion at the very end of the styles, so the 100 bytes extend them.
  ASSERT_EQ(stsh.buffer.SetPosition(0, stylesLength), NO_ERROR);
  ASSERT_EQ(stsh.buffer.InsertData(sizeof added, added), NO_ERROR);
  ASSERT_EQ(doc.Flush(), NO_ERROR);

  // The grown structure gets longer but keeps its origin; the block moves by 100, both in the
  // recorded position and in its open window.
  EXPECT_EQ(fib->GetDataLength(IFib::kFcLcbStshf), stylesLength + 100);
  EXPECT_EQ(fib->GetDataPos(IFib::kFcLcbDop), dopAt + 100);
  EXPECT_EQ(dop.buffer.GetOrigin(), dopAt + 100);
  EXPECT_EQ(stsh.buffer.GetOrigin(), styles);
  // Read afresh through the moved position; had that not followed the data, other bytes would be
  // taken for the block.
  DDop after;
  ASSERT_EQ(after.Load(doc.Params()), NO_ERROR);
  EXPECT_EQ(after.GetFootnoteNumberFormat(), before.GetFootnoteNumberFormat());
  EXPECT_EQ(after.GetEndnoteStart(), before.GetEndnoteStart());
  EXPECT_EQ(after.GetRevisionMarking(), before.GetRevisionMarking());
  // The windows are locals destroyed before doc, so they are removed first and it is not left with
  // pointers to dead objects.
  doc.RemoveObject(&stsh);
  doc.RemoveObject(&dop);
}

}  // namespace
}  // namespace lettrino
