/*
 * Tests the journal that records a part's inserted and deleted bytes per document change, and the
 * data object that edits a part's stream while writing that journal. Tracker tests record between
 * StartChange and EndChange, step with LoadPrevChange or LoadNextChange, and drain the diffs of
 * the change reached. Data object tests edit through InsertAndTrack and RemoveAndTrack and compare
 * the flushed bytes after undo and redo. Change numbers advance even for a part that a change
 * leaves alone, which keeps several parts in step. The last test edits a package's main part and
 * lets other readers open the result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/store/DataLoadParams.h"
#include "package/stream/DStreamBuffer.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "package/tests/PackageEntries.h"
#include "package/tests/PartFile.h"
#include "package/xml/DXMLGenerator.h"
#include "package/xml/StreamBufferXMLCallback.h"
#include "package/xmlpart/DXmlChangeTracker.h"
#include "package/xmlpart/DXmlDataObject.h"
#include "package/xmlpart/XmlDataLoadParams.h"
#include "package/zip/DPZFile.h"
#include "package/zip/ZipWriter.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"

namespace xml_part_test {

using lettrino::DataLoadParams;
using lettrino::DXmlChangeTracker;
using lettrino::DXmlDataObject;
using lettrino::DXmlDiff;
using lettrino::XmlDataLoadParams;

// The load context of one document: working files in the extender's folder.
struct Document {
  lettrino::test::FakeExtender extender{officina::test::MakeTempDir()};
  DataLoadParams load;
  XmlDataLoadParams params;
  // The parameters point at members of this same object, so a copied Document would still refer to
  // the original's load and extender.
  Document() {
    load.extender = &extender;
    load.workingFilePrefix = "7";
    params.dataLoadParams = &load;
  }
  // Reopening a suspended document at its saved change position.
  void Resume(uint32_t change) {
    // Affects only objects loaded afterwards. With create off, the next Load picks up the existing
    // change file and takes its position from changeNumber.
    load.create = false;
    load.changeNumber = change;
  }
  // The 7 has to match workingFilePrefix above. The kind is the same number that is passed to
  // Load, so parts of different kinds keep separate journals.
  std::string ChangeFile(unsigned kind) const {
    return extender.folder + "/7" + DXmlChangeTracker::ComputeChangeFileName(kind);
  }
};

struct Diff {
  char type;
  uint32_t position;
  std::string bytes;
  bool operator==(const Diff& o) const { return type == o.type && position == o.position && bytes == o.bytes; }
};

// Used by the test framework when a comparison fails. It prints the length in place of the bytes,
// as in I@500+1023, since a diff can hold a kilobyte.
std::ostream& operator<<(std::ostream& out, const Diff& d) {
  return out << d.type << "@" << d.position << "+" << d.bytes.size();
}

// Collects diffs until the tracker hands back null, copying the bytes so that the list does not
// depend on the tracker's buffers. The pointer is reset on each turn, so a call that fails without
// setting it ends the loop too.
std::vector<Diff> Drain(DXmlChangeTracker* tracker) {
  std::vector<Diff> diffs;
  for (;;) {
    DXmlDiff* diff = nullptr;
    EXPECT_EQ(tracker->GetNextDiff(&diff), NO_ERROR);
    if (diff == nullptr) return diffs;
    diffs.push_back({static_cast<char>(diff->kind), diff->position,
                     std::string(reinterpret_cast<const char*>(diff->data), diff->length)});
  }
}

TEST(XmlChangeTracker, TypingAndBackspacingMergeIntoDiffs) {
  Document doc;
  DXmlChangeTracker tracker;
  ASSERT_EQ(tracker.Load(&doc.params, 0), NO_ERROR);
  ASSERT_EQ(tracker.StartChange(), NO_ERROR);
  for (uint32_t i = 0; i < 3000; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    ASSERT_EQ(tracker.RecordInsertion(500 + i, 1, &c), NO_ERROR);
  }
  ASSERT_EQ(tracker.EndChange(), NO_ERROR);
  // Backspace over "0123456789" standing at 100..109: the last byte goes first.
  const std::string removed = "0123456789";
  ASSERT_EQ(tracker.StartChange(), NO_ERROR);
  // The positions fall from 109 to 100, so each byte belongs in front of the ones already merged;
  // the result is one diff at 100 with the bytes in document order.
  for (int i = 9; i >= 0; --i) ASSERT_EQ(tracker.RecordDeletion(100 + i, 1, &removed[i]), NO_ERROR);
  ASSERT_EQ(tracker.EndChange(), NO_ERROR);

  bool loaded = false;
  ASSERT_EQ(tracker.LoadPrevChange(&loaded), NO_ERROR);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Drain(&tracker), (std::vector<Diff>{{'D', 100, removed}}));
  ASSERT_EQ(tracker.LoadPrevChange(&loaded), NO_ERROR);
  ASSERT_TRUE(loaded);
  const auto typed = Drain(&tracker);
  // 3000 single bytes split into 1023 + 1023 + 954. The last diff therefore starts 2046 bytes
  // after 500.
  ASSERT_EQ(typed.size(), 3u);
  EXPECT_EQ(typed[0].position, 500u + 2046) << "undo delivers the last diff first";
  EXPECT_EQ(typed[0].bytes.size(), 954u);
  EXPECT_EQ(typed[1].bytes.size(), 1023u);
  EXPECT_EQ(typed[2].bytes.size(), 1023u);
  EXPECT_EQ(typed[2].position, 500u);
  EXPECT_EQ(tracker.GetChangeNumber(), 0u);
  // Stepping back from change 0 is not an error: the call succeeds and reports that nothing was
  // loaded.
  ASSERT_EQ(tracker.LoadPrevChange(&loaded), NO_ERROR);
  EXPECT_FALSE(loaded);
  // One byte over the largest single record. The data object cuts longer edits into pieces of 1024
  // for this reason.
  ASSERT_EQ(tracker.RecordInsertion(0, 1025, std::string(1025, 'x').data()), generalErrInvalidParameter);
}

TEST(XmlChangeTracker, ChangesThatMissThePartAndNewChangesAfterUndo) {
  Document doc;
  DXmlChangeTracker tracker;
  ASSERT_EQ(tracker.Load(&doc.params, 1), NO_ERROR);
  // Changes 1 and 2 touch other parts only; 3 touches this one.
  for (int change = 1; change <= 3; ++change) {
    ASSERT_EQ(tracker.StartChange(), NO_ERROR);
    if (change == 3) ASSERT_EQ(tracker.RecordInsertion(0, 3, "abc"), NO_ERROR);
    ASSERT_EQ(tracker.EndChange(), NO_ERROR);
  }
  bool loaded = false;
  // The position runs 3, 2, 1 and then back up to 3. It moves on the empty change 2 as well, with
  // loaded telling whether there is anything to apply.
  ASSERT_EQ(tracker.LoadPrevChange(&loaded), NO_ERROR);
  EXPECT_TRUE(loaded);
  Drain(&tracker);
  ASSERT_EQ(tracker.LoadPrevChange(&loaded), NO_ERROR);
  EXPECT_FALSE(loaded) << "change 2 did not touch the part";
  EXPECT_EQ(tracker.GetChangeNumber(), 1u);
  ASSERT_EQ(tracker.LoadNextChange(&loaded), NO_ERROR);
  EXPECT_FALSE(loaded);
  ASSERT_EQ(tracker.LoadNextChange(&loaded), NO_ERROR);
  EXPECT_TRUE(loaded) << "redo of change 3";
  EXPECT_EQ(Drain(&tracker), (std::vector<Diff>{{'I', 0, "abc"}}));

  // Undo change 3, then a new change 3 that misses the part: the undone record is gone.
  ASSERT_EQ(tracker.LoadPrevChange(&loaded), NO_ERROR);
  // The position is 2 here, so this opens a second change 3. It records nothing, and so must
  // itself get rid of the older record with that number.
  ASSERT_EQ(tracker.StartChange(), NO_ERROR);
  ASSERT_EQ(tracker.EndChange(), NO_ERROR);
  ASSERT_EQ(tracker.LoadPrevChange(&loaded), NO_ERROR);
  EXPECT_FALSE(loaded);
  // The position is 2 again after the step back. If the old record were still in the file, this
  // call would deliver "abc" to a document that no longer has that change.
  ASSERT_EQ(tracker.LoadNextChange(&loaded), NO_ERROR);
  EXPECT_FALSE(loaded) << "the next redo finds nothing";
}

TEST(XmlChangeTracker, ResumingFindsTheSavedChange) {
  Document doc;
  {
    DXmlChangeTracker tracker;
    ASSERT_EQ(tracker.Load(&doc.params, 0), NO_ERROR);
    for (uint32_t change = 1; change <= 5; ++change) {
      ASSERT_EQ(tracker.StartChange(), NO_ERROR);
      const std::string text = "change" + std::to_string(change);
      // Position and text both carry the change number, so a diff from the wrong change cannot
      // pass for the right one.
      ASSERT_EQ(tracker.RecordInsertion(change, static_cast<uint32_t>(text.size()), text.data()), NO_ERROR);
      ASSERT_EQ(tracker.EndChange(), NO_ERROR);
    }
    bool loaded = false;
    ASSERT_EQ(tracker.LoadPrevChange(&loaded), NO_ERROR);
    ASSERT_EQ(tracker.LoadPrevChange(&loaded), NO_ERROR);
    // Two undos have left the position at 3 with changes 4 and 5 still ahead. Unloading with false
    // keeps the file, so both can be redone later.
    ASSERT_EQ(tracker.UnLoad(false), NO_ERROR);
  }
  doc.Resume(3);
  DXmlChangeTracker tracker;
  ASSERT_EQ(tracker.Load(&doc.params, 0), NO_ERROR);
  bool loaded = false;
  ASSERT_EQ(tracker.LoadNextChange(&loaded), NO_ERROR);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Drain(&tracker), (std::vector<Diff>{{'I', 4, "change4"}}));
  // The first call steps back over change 4 without its diffs being read; the second one reaches
  // change 3.
  ASSERT_EQ(tracker.LoadPrevChange(&loaded), NO_ERROR);
  ASSERT_EQ(tracker.LoadPrevChange(&loaded), NO_ERROR);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Drain(&tracker), (std::vector<Diff>{{'I', 3, "change3"}}));
  ASSERT_EQ(tracker.UnLoad(true), NO_ERROR);
  // Starts as true so that a failing Exists call cannot make the check pass.
  bool exists = true;
  VFile gone;
  gone.Init(doc.ChangeFile(0).c_str());
  gone.Exists(&exists);
  EXPECT_FALSE(exists) << "a discarded change file is deleted";
}

TEST(XmlChangeTracker, RecordsWithGapsInTheirIds) {
  Document doc;
  DXmlChangeTracker tracker;
  ASSERT_EQ(tracker.Load(&doc.params, 9), NO_ERROR);
  for (int change = 1; change <= 7; ++change) {
    ASSERT_EQ(tracker.StartChange(), NO_ERROR);
    // Records 2 and 7 are neighbours in the journal. After 7 has been undone, the next step back
    // is change 6, and the tracker has to compare numbers instead of handing out record 2 early.
    if (change == 2 || change == 7) ASSERT_EQ(tracker.RecordDeletion(0, 1, "x"), NO_ERROR);
    ASSERT_EQ(tracker.EndChange(), NO_ERROR);
  }
  bool loaded = false;
  ASSERT_EQ(tracker.LoadPrevChange(&loaded), NO_ERROR);
  EXPECT_TRUE(loaded);
  ASSERT_EQ(tracker.LoadPrevChange(&loaded), NO_ERROR);
  EXPECT_FALSE(loaded);
}

// After a crash the change file is outside input: damaged files give a result code, never a crash or
// bytes that were not recorded.
TEST(XmlChangeTracker, DamagedChangeFilesStopTheWalk) {
  Document doc;
  {
    DXmlChangeTracker tracker;
    ASSERT_EQ(tracker.Load(&doc.params, 0), NO_ERROR);
    for (int change = 1; change <= 4; ++change) {
      ASSERT_EQ(tracker.StartChange(), NO_ERROR);
      ASSERT_EQ(tracker.RecordInsertion(change * 10, 5, "hello"), NO_ERROR);
      ASSERT_EQ(tracker.RecordDeletion(change, 2, "xy"), NO_ERROR);
      ASSERT_EQ(tracker.EndChange(), NO_ERROR);
    }
    ASSERT_EQ(tracker.UnLoad(false), NO_ERROR);
  }
  std::vector<uint8_t> sound;
  ASSERT_TRUE(officina::test::ReadFileBytes(doc.ChangeFile(0), &sound));
  doc.Resume(4);
  std::mt19937 random(62);
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> damaged = sound;
    const int flips = 1 + random() % 3;
    for (int f = 0; f < flips; ++f) damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
    if (round % 5 == 0) damaged.resize(random() % damaged.size());
    ASSERT_TRUE(officina::test::WriteFileBytes(doc.ChangeFile(0), damaged));
    DXmlChangeTracker tracker;
    BrmResult result = tracker.Load(&doc.params, 0);
    // Five steps back over four changes also cover the step at the beginning of the journal; five
    // steps forward then do the same at its end.
    for (int step = 0; step < 10 && result == NO_ERROR; ++step) {
      bool loaded = false;
      result = step < 5 ? tracker.LoadPrevChange(&loaded) : tracker.LoadNextChange(&loaded);
      DXmlDiff* diff = nullptr;
      // The assignment in the condition keeps the error in result, so a bad diff ends both this
      // loop and the outer one. A null diff with NO_ERROR ends only the draining.
      while (result == NO_ERROR && (result = tracker.GetNextDiff(&diff)) == NO_ERROR && diff != nullptr) {
        // A damaged length must be caught before it gets here, since a caller copies that many
        // bytes from data.
        EXPECT_LE(diff->length, DXmlChangeTracker::kDefaultDiffBufferSize);
      }
    }
    if (result != NO_ERROR) {
      EXPECT_EQ(result, generalErrUnknownError);
      ++refused;
    }
    // Discarding may remove the change file; the next round writes it whole from the sound bytes
    // before loading.
    tracker.UnLoad(true);
  }
  EXPECT_GT(refused, 10);
}

// --- the data object ---------------------------------------------------------------------------

class TestPart : public DXmlDataObject {
 public:
  // Without a stream buffer there is nothing to write, so the call succeeds.
  BrmResult Flush() override { return GetStreamBuffer() != nullptr ? GetStreamBuffer()->Flush() : NO_ERROR; }
};

using officina::test::PartFile;

// The parameters are shared by all parts of a document, so partStream is set only for the Load
// call and cleared afterwards, which keeps the next part from picking up this one's stream. The
// PartFile must outlive the returned object, which goes on writing to its stream.
std::unique_ptr<TestPart> LoadPart(Document* doc, PartFile* part, unsigned kind) {
  auto object = std::make_unique<TestPart>();
  doc->params.partStream = &part->stream;
  EXPECT_EQ(object->Load(&doc->params, kind), NO_ERROR);
  doc->params.partStream = nullptr;
  return object;
}

// Edits may still sit in the stream buffer, so they are flushed before the file's bytes are read.
std::string Contents(TestPart* object, PartFile* part) {
  EXPECT_EQ(object->Flush(), NO_ERROR);
  return part->Bytes();
}

// The same seed gives the same letters, so failures can be repeated.
std::string Letters(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>('a' + random() % 26);
  return out;
}

TEST(XmlDataObject, EditsAreRecordedInPiecesAndUndone) {
  Document doc;
  const std::string original = Letters(3000, 1);
  PartFile file(original);
  auto part = LoadPart(&doc, &file, 0);
  const std::string inserted = Letters(2500, 2);
  ASSERT_EQ(part->StartChange(), NO_ERROR);
  ASSERT_EQ(part->GetStreamBuffer()->SetPosition(0, 10), NO_ERROR);
  ASSERT_EQ(part->InsertAndTrack(inserted.data(), 2500), NO_ERROR);
  ASSERT_EQ(part->EndChange(), NO_ERROR);
  ASSERT_EQ(Contents(part.get(), &file), original.substr(0, 10) + inserted + original.substr(10));

  ASSERT_EQ(part->StartChange(), NO_ERROR);
  ASSERT_EQ(part->GetStreamBuffer()->SetPosition(0, 100), NO_ERROR);
  // Bytes 100 to 2599 are recorded from the back: 1576 with 1024 bytes, 552 with 1024, then 100
  // with the remaining 452. Undo takes the last record first and so puts the bytes back in rising
  // order, with each position valid by the time it is used.
  ASSERT_EQ(part->RemoveAndTrack(2500), NO_ERROR);
  ASSERT_EQ(part->EndChange(), NO_ERROR);
  const std::string afterInsert = original.substr(0, 10) + inserted + original.substr(10);
  ASSERT_EQ(Contents(part.get(), &file), afterInsert.substr(0, 100) + afterInsert.substr(2600));

  // The journal as a second reader of the change file sees it.
  DXmlChangeTracker reader;
  Document view;
  // The same folder and prefix make this second context name the same change file, while its
  // tracker keeps its own position.
  view.extender.folder = doc.extender.folder;
  view.Resume(2);
  // Records may still be held in memory; without this flush the reader could miss the latest ones.
  ASSERT_EQ(part->FlushChangeFile(), NO_ERROR);
  ASSERT_EQ(reader.Load(&view.params, 0), NO_ERROR);
  bool loaded = false;
  ASSERT_EQ(reader.LoadPrevChange(&loaded), NO_ERROR);
  auto removal = Drain(&reader);
  ASSERT_EQ(reader.LoadPrevChange(&loaded), NO_ERROR);
  auto insertion = Drain(&reader);
  ASSERT_EQ(removal.size(), 3u);
  EXPECT_EQ(removal[2], (Diff{'D', 1576, afterInsert.substr(1576, 1024)})) << "recorded first";
  EXPECT_EQ(removal[1], (Diff{'D', 552, afterInsert.substr(552, 1024)}));
  EXPECT_EQ(removal[0], (Diff{'D', 100, afterInsert.substr(100, 452)}));
  ASSERT_EQ(insertion.size(), 3u);
  EXPECT_EQ(insertion[2], (Diff{'I', 10, inserted.substr(0, 1024)}));
  EXPECT_EQ(insertion[1], (Diff{'I', 1034, inserted.substr(1024, 1024)}));
  EXPECT_EQ(insertion[0], (Diff{'I', 2058, inserted.substr(2048)}));

  bool changed = false;
  // The reader's walk back has not moved the part's own position, so this still undoes the
  // removal, change 2.
  ASSERT_EQ(part->Undo(&changed), NO_ERROR);
  EXPECT_TRUE(changed);
  EXPECT_EQ(Contents(part.get(), &file), afterInsert);
  ASSERT_EQ(part->Undo(&changed), NO_ERROR);
  EXPECT_EQ(Contents(part.get(), &file), original);
  ASSERT_EQ(part->Redo(&changed), NO_ERROR);
  EXPECT_EQ(Contents(part.get(), &file), afterInsert);
  ASSERT_EQ(part->UnLoad(true), NO_ERROR);
}

// A word typed key by key in one document change goes in one undo step; a part the change missed
// reports no change.
TEST(XmlDataObject, AWordTypedInOneChangeUndoesInOneStep) {
  Document doc;
  PartFile typedInto("<w:t>ab</w:t>"), untouched("<w:styles/>");
  auto part = LoadPart(&doc, &typedInto, 0);
  auto other = LoadPart(&doc, &untouched, 9);
  ASSERT_EQ(part->StartChange(), NO_ERROR);
  ASSERT_EQ(other->StartChange(), NO_ERROR);
  // Offset 6 is between a and b, as the start tag takes 5 bytes. The position is set only once:
  // InsertAndTrack leaves it behind the inserted byte, so the keys come out in order.
  ASSERT_EQ(part->GetStreamBuffer()->SetPosition(0, 6), NO_ERROR);
  for (char c : std::string("word ")) ASSERT_EQ(part->InsertAndTrack(&c, 1), NO_ERROR);
  ASSERT_EQ(part->EndChange(), NO_ERROR);
  ASSERT_EQ(other->EndChange(), NO_ERROR);
  ASSERT_EQ(Contents(part.get(), &typedInto), "<w:t>aword b</w:t>");
  // Starts as true, so the check below proves that Undo wrote false for the part the change had
  // missed.
  bool changed = true;
  ASSERT_EQ(other->Undo(&changed), NO_ERROR);
  EXPECT_FALSE(changed);
  EXPECT_EQ(Contents(other.get(), &untouched), "<w:styles/>");
  ASSERT_EQ(part->Undo(&changed), NO_ERROR);
  EXPECT_TRUE(changed);
  EXPECT_EQ(Contents(part.get(), &typedInto), "<w:t>ab</w:t>");
  ASSERT_EQ(part->UnLoad(true), NO_ERROR);
  ASSERT_EQ(other->UnLoad(true), NO_ERROR);
}

// Several parts share one change numbering; random changes touch some of them; undo, redo, new
// changes after undos and suspension are checked against the contents after every change.
TEST(XmlDataObject, SharedChangesAgainstSnapshots) {
  Document doc;
  const unsigned kinds[] = {0, 1, 9};
  std::vector<std::unique_ptr<PartFile>> files;
  std::vector<std::unique_ptr<TestPart>> parts;
  for (unsigned k = 0; k < 3; ++k) {
    files.push_back(std::make_unique<PartFile>(Letters(2000 + 700 * k, 10 + k)));
    parts.push_back(LoadPart(&doc, files[k].get(), kinds[k]));
  }
  auto snapshot = [&] {
    std::vector<std::string> s;
    for (unsigned k = 0; k < 3; ++k) s.push_back(Contents(parts[k].get(), files[k].get()));
    return s;
  };
  std::vector<std::vector<std::string>> snapshots = {snapshot()};
  uint32_t current = 0;
  std::mt19937 random(62);
  for (int step = 0; step < 120; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int what = random() % 10;
    if (what < 5) {
      // Parts that stay unedited must open and close the change as well, or their numbering would
      // fall behind and a later undo would pair different changes.
      for (auto& p : parts) ASSERT_EQ(p->StartChange(), NO_ERROR);
      std::vector<std::string> working = snapshots[current];
      for (unsigned k = 0; k < 3; ++k) {
        if (random() % 2 == 0) continue;  // this change leaves the part alone
        for (int edit = 0, n = 1 + random() % 4; edit < n; ++edit) {
          const uint32_t size = static_cast<uint32_t>(working[k].size());
          DStreamBuffer* buffer = parts[k]->GetStreamBuffer();
          // About a third of the edits may reach 2600 bytes and need several records; the others
          // are 1 to 5 bytes, the size of typing.
          const uint32_t length = random() % 3 == 0 ? random() % 2600 + 1 : random() % 5 + 1;
          // The end of the part is a valid position too. An insertion there appends, and a removal
          // there has length 0, which has to succeed.
          const uint32_t at = random() % (size + 1);
          ASSERT_EQ(buffer->SetPosition(0, at), NO_ERROR);
          if (random() % 2 == 0 || size == 0) {
            ASSERT_EQ(parts[k]->InsertAndTrack(Letters(length, random()).data(), length), NO_ERROR);
          } else {
            ASSERT_EQ(parts[k]->RemoveAndTrack(std::min(length, size - at)), NO_ERROR);
          }
          // The next edit needs the size the part has now, so the bytes are read back after each
          // one.
          working[k] = Contents(parts[k].get(), files[k].get());
        }
      }
      for (auto& p : parts) ASSERT_EQ(p->EndChange(), NO_ERROR);
      // Discards the states that could have been redone. This holds for parts the new change did
      // not touch as well.
      snapshots.resize(current + 1);
      snapshots.push_back(snapshot());
      ++current;
      continue;
    }
    // 5 and 6 undo, 7 and 8 redo. A draw that cannot be carried out falls through, so at the
    // newest change a redo becomes a suspension.
    if (what < 7 && current > 0) {
      for (auto& p : parts) ASSERT_EQ(p->Undo(), NO_ERROR);
      --current;
    } else if (what < 9 && current + 1 < snapshots.size()) {
      for (auto& p : parts) ASSERT_EQ(p->Redo(), NO_ERROR);
      ++current;
    } else {
      // Suspension: everything written out, the objects gone, the document reopened at its change.
      for (auto& p : parts) {
        // The part's bytes go out before the object is unloaded, and false keeps the journal. The
        // PartFile objects stay alive in files, so the reloaded parts continue on the same
        // streams.
        ASSERT_EQ(p->Flush(), NO_ERROR);
        ASSERT_EQ(p->UnLoad(false), NO_ERROR);
      }
      parts.clear();
      doc.Resume(current);
      for (unsigned k = 0; k < 3; ++k) parts.push_back(LoadPart(&doc, files[k].get(), kinds[k]));
    }
    ASSERT_EQ(snapshot(), snapshots[current]);
  }
  while (current > 0) {
    for (auto& p : parts) ASSERT_EQ(p->Undo(), NO_ERROR);
    --current;
    ASSERT_EQ(snapshot(), snapshots[current]);
  }
  for (auto& p : parts) ASSERT_EQ(p->UnLoad(true), NO_ERROR);
}

// Writes the entries in the order given. A failing ASSERT leaves only this function, so the
// calling test goes on and fails at its next check.
void WritePackage(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  BrmZip::zipFile z = BrmZip::zipOpen(path.c_str(), 0);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, data] : entries) {
    ASSERT_EQ(BrmZip::zipOpenNewFileInZip(z, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 6),
              BrmZip::kZipOk);
    ASSERT_EQ(BrmZip::zipWriteInFileInZip(z, data.data(), static_cast<unsigned>(data.size())), BrmZip::kZipOk);
    ASSERT_EQ(BrmZip::zipCloseFileInZip(z), BrmZip::kZipOk);
  }
  ASSERT_EQ(BrmZip::zipClose(z, nullptr), BrmZip::kZipOk);
}

// Leaves the stream position at the end of what was read. The result is cut to the count actually
// delivered, so a short read shows up as a length difference.
std::string StreamBytes(IBrmStream* stream) {
  unsigned size = 0;
  EXPECT_EQ(stream->GetSize(&size), NO_ERROR);
  EXPECT_EQ(stream->Seek(0, IBrmStream::kFromStart), NO_ERROR);
  std::string out(size, '\0');
  unsigned got = 0;
  EXPECT_EQ(stream->Read(size, &out[0], &got), NO_ERROR);
  out.resize(got);
  return out;
}

// The main document part of a real package kept in a partially zipped stream, edited in place at the
// tokenizer's offsets (a word typed into the first text, a tag's attribute changed with the generator),
// written into a copy of the package that other readers open; undo gives the original bytes back.
TEST(XmlDataObject, RealMainPartEditedInPlace) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus folder absent";
  auto entries = officina::test::PackageEntries(corpus + "/document/sample.docx");
  // This iterator is used again further down to swap in the edited part, so nothing may be added
  // to entries or removed from it until then.
  auto main =
      std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.first == "word/document.xml"; });
  ASSERT_NE(main, entries.end());
  const std::string original = main->second;

  Document doc;
  const std::string dir = officina::test::MakeTempDir();
  VFile zip;
  zip.Init((dir + "/XMLMainDocPart.zip").c_str());
  auto* stream = new DPZFile;
  ASSERT_EQ(stream->Open(&zip, 2000, nullptr, nullptr), NO_ERROR) << "small parts: the edits cross them";
  unsigned written = 0;
  ASSERT_EQ(stream->Write(static_cast<unsigned>(original.size()), original.data(), &written), NO_ERROR);
  ASSERT_EQ(stream->Seek(0, IBrmStream::kFromStart), NO_ERROR);
  // Makes sure the part really was split; in a single piece, the edits would cross no boundary.
  ASSERT_GT(stream->GetParts().GetCount(), 2u);
  doc.params.partStream = stream;
  TestPart part;
  ASSERT_EQ(part.Load(&doc.params, 0), NO_ERROR);
  doc.params.partStream = nullptr;

  // The first paragraph's start tag and the first text's start, found by the tokenizer.
  DStreamBuffer* buffer = part.GetStreamBuffer();
  ASSERT_EQ(buffer->SetPosition(0, 0), NO_ERROR);
  DXMLTokenizer tokenizer;
  ASSERT_EQ(tokenizer.Initialize(StreamBufferXMLCallback, buffer), 0u);
  DXMLTokenizerItem item;
  DXMLGenerator paragraph;
  uint32_t paragraphStart = 0, paragraphEnd = 0, textStart = 0;
  bool inText = false;
  // textStart doubles as the found flag. Zero can mean "not found" because text always comes after
  // its start tag, so its offset is never 0.
  while (textStart == 0 && tokenizer.ParseItem(&item) == 0) {
    const std::string name(item.text, item.length);
    if (item.type == xmlItemStartTag && name == "w:p" && paragraphEnd == 0) {
      // The generator takes its copy of the tag while item still describes it; the next ParseItem
      // call reuses item.
      ASSERT_EQ(paragraph.Initialize(&item), 0u);
      // Searching for the bracket from startOffset makes the removal begin exactly on the tag.
      paragraphStart = static_cast<uint32_t>(original.find('<', item.startOffset));
      paragraphEnd = item.endOffset;
    }
    if (item.type == xmlItemStartTag && name == "w:t") inText = true;
    if (item.type == xmlItemCharacterData && inText) textStart = item.startOffset;
  }
  ASSERT_GT(textStart, paragraphEnd);
  ASSERT_EQ(original.compare(textStart, 11, "Lorem ipsum"), 0);

  ASSERT_EQ(part.StartChange(), NO_ERROR);
  const std::string word = "Officina ";
  // The later position is edited first. The word goes in behind the paragraph tag, so
  // paragraphStart and paragraphEnd stay valid; replacing the tag first could change its length
  // and make textStart stale.
  ASSERT_EQ(buffer->SetPosition(0, textStart), NO_ERROR);
  ASSERT_EQ(part.InsertAndTrack(word.data(), static_cast<uint32_t>(word.size())), NO_ERROR);
  ASSERT_EQ(paragraph.AddOrUpdateAttribute("w:rsidR", 7, "00FF0062", 8), 0u);
  char* tag = nullptr;
  uint32_t tagSize = 0;
  ASSERT_EQ(paragraph.GenerateXML(&tag, &tagSize), 0u);
  ASSERT_EQ(buffer->SetPosition(0, paragraphStart), NO_ERROR);
  // The removal leaves the position where the old tag stood, so the new tag goes in without
  // another SetPosition.
  ASSERT_EQ(part.RemoveAndTrack(paragraphEnd - paragraphStart), NO_ERROR);
  ASSERT_EQ(part.InsertAndTrack(tag, tagSize), NO_ERROR);
  // The caller owns the generated text and has to release it with free.
  free(tag);
  ASSERT_EQ(part.EndChange(), NO_ERROR);
  ASSERT_EQ(part.Flush(), NO_ERROR);
  const std::string edited = StreamBytes(stream);
  ASSERT_NE(edited.find("<w:p w:rsidR=\"00FF0062\""), std::string::npos);
  ASSERT_NE(edited.find(">Officina Lorem ipsum"), std::string::npos);

  main->second = edited;
  const std::string copy = dir + "/edited.docx";
  WritePackage(copy, entries);
  std::string paragraphs;
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/package/tests/docx_text.py", {copy}, &paragraphs),
            0);
  // rfind with position 0 can match only at the very start, so this tests that the extracted text
  // begins with the new word.
  EXPECT_EQ(paragraphs.rfind("Officina Lorem ipsum dolor", 0), 0u) << paragraphs.substr(0, 80);
  if (officina::test::LibreOfficeAvailable()) {
    const std::string texts = officina::test::LibreOfficeStore({copy}, "Text", "txt");
    ASSERT_FALSE(texts.empty());
    std::vector<uint8_t> text;
    ASSERT_TRUE(officina::test::ReadFileBytes(texts + "/edited.txt", &text));
    EXPECT_NE(std::string(text.begin(), text.end()).find("Officina Lorem ipsum dolor"), std::string::npos);
  }

  bool changed = false;
  // One step takes back the word, the removed tag and the new tag together, since all three were
  // recorded in the same change.
  ASSERT_EQ(part.Undo(&changed), NO_ERROR);
  EXPECT_TRUE(changed);
  ASSERT_EQ(part.Flush(), NO_ERROR);
  EXPECT_EQ(StreamBytes(stream), original);
  // The part is unloaded before its stream is closed. The stream was created with new and is
  // reference counted, so it is given up through ReleaseStream and not with delete.
  ASSERT_EQ(part.UnLoad(true), NO_ERROR);
  ASSERT_EQ(stream->Close(), NO_ERROR);
  stream->ReleaseStream();
}

}  // namespace xml_part_test
