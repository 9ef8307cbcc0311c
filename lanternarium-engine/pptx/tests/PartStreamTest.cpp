// Part streams: parts read in place equal python zipfile's bytes, working-file streams are edited and
// closed with or without their file, and a stream without an inner stream answers every call with a code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/pptx/files/DXmlEditStream.h"
#include "lanternarium-engine/pptx/files/DXmlReadOnlyStream.h"
#include "lanternarium-engine/pptx/files/PptxFileCodes.h"
#include "lanternarium-engine/pptx/tests/PptxFixtures.h"
#include "lanternarium-engine/pptx/tests/PptxPackageZip.h"
#include "lanternarium-engine/pptx/tests/PptxStreamText.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/ZipErrors.h"

namespace {

using lanternarium::DXmlEditStream;
using lanternarium::DXmlReadOnlyStream;
using lanternarium::DXmlStream;
using lanternarium::pptx_test::Fixture;
using lanternarium::pptx_test::OpenedPackage;
using lanternarium::pptx_test::PythonEntries;
using lanternarium::pptx_test::StreamText;

// A stream over fixed bytes, for Copy.
class TextStream final : public IBrmStream {
 public:
  // A fixed text with a read position; writes, resizing and copying are refused, which is enough
  // for a copy source.
  explicit TextStream(std::string text) : text(std::move(text)) {}
  // No references are counted: the tests keep this stream on the stack, so ReleaseStream must not
  // free it either.
  unsigned AddRefStream() override { return 0; }
  unsigned ReleaseStream() override { return 0; }
  BrmResult Read(unsigned n, void* data, unsigned* count) override {
    // Needs position at or below the text's size, because the subtraction is unsigned.
    const size_t left = text.size() - position;
    // Near the end the read is cut short and still succeeds: asking for 10 of "abc" gives 3, and
    // the next read gives NO_ERROR with a count of 0, which marks the end.
    const unsigned got = static_cast<unsigned>(n < left ? n : left);
    text.copy(static_cast<char*>(data), got, position);
    position += got;
    *count = got;
    return NO_ERROR;
  }
  BrmResult Write(unsigned, const void*, unsigned*) override { return streamErrReadOnly; }
  // The mode is ignored, so the offset is taken from the start whichever mode is passed.
  BrmResult Seek(unsigned offset, SeekMode) override {
    position = offset;
    return NO_ERROR;
  }
  BrmResult Tell(unsigned* at) override {
    *at = static_cast<unsigned>(position);
    return NO_ERROR;
  }
  BrmResult GetSize(unsigned* size) override {
    *size = static_cast<unsigned>(text.size());
    return NO_ERROR;
  }
  BrmResult SetSize(unsigned) override { return streamErrReadOnly; }
  BrmResult Copy(IBrmStream*) override { return streamErrReadOnly; }

 private:
  std::string text;
  size_t position = 0;
};

}  // namespace

// Every entry zipfile lists in a package is opened as its own stream and compared byte for byte,
// for both fixtures.
TEST(PartStream, PartsReadInPlaceEqualZipfilesBytes) {
  ASSERT_FALSE(lanternarium::pptx_test::FixtureFolder().empty());
  const std::vector<std::string> files{Fixture("plain.pptx"), Fixture("stored.pptx")};
  // One script run covers both packages; the result maps each path to its entries, name to bytes.
  const auto python = PythonEntries(files);
  officina::test::FakeExtender extender;
  for (const std::string& path : files) {
    // Lives for one round of the loop, so the zip and file outlast the streams made over them,
    // which are released inside it.
    OpenedPackage package(path);
    ASSERT_NE(package.zip, nullptr);
    const auto found = python.find(path);
    ASSERT_NE(found, python.end()) << path;
    for (const auto& entry : found->second) {
      DXmlReadOnlyStream* stream = new DXmlReadOnlyStream();
      ASSERT_EQ(stream->Init(&extender, package.zip, &package.file, entry.first.c_str()), NO_ERROR) << entry.first;
      EXPECT_EQ(StreamText(stream, false), entry.second) << path << " " << entry.first;
      EXPECT_EQ(stream->GetStreamType(), DXmlStream::kReadOnlyStream);
      EXPECT_FALSE(stream->GetIsEdited());
      stream->ReleaseStream();
    }
  }
  // Nothing was copied into the working folder.
  EXPECT_TRUE(officina::test::FilesIn(extender.folder).empty());
}

TEST(PartStream, AReadOnlyStreamRefusesWritingAndFollowsThePackage) {
  ASSERT_FALSE(lanternarium::pptx_test::FixtureFolder().empty());
  officina::test::FakeExtender extender;
  OpenedPackage package(Fixture("plain.pptx"));
  ASSERT_NE(package.zip, nullptr);
  DXmlReadOnlyStream* stream = new DXmlReadOnlyStream();
  // A name that is not in the package fails with the zip reader's own code, and the same object
  // can be initialised again afterwards.
  EXPECT_EQ(stream->Init(&extender, package.zip, &package.file, "ppt/missing.xml"), zipErrEndOfListOfFile);
  ASSERT_EQ(stream->Init(&extender, package.zip, &package.file, "ppt/presentation.xml"), NO_ERROR);
  // Kept so that the text read after the source was taken away and given back can be compared with
  // it.
  const std::string whole = StreamText(stream, false);
  ASSERT_FALSE(whole.empty());
  // Starts at 7 so that the 0 checked below must have been stored by the refused Write.
  unsigned written = 7;
  EXPECT_NE(stream->Write(1, "x", &written), NO_ERROR);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(stream->Insert(1, "x"), streamErrReadOnly);
  EXPECT_EQ(stream->Delete(1), streamErrReadOnly);
  TextStream source("abc");
  // Copy answers with a different code from Insert and Delete, so the three cannot share one
  // check.
  EXPECT_EQ(stream->Copy(&source), generalErrNotImplemented);
  // The package closed: the stream has no source and says so; reopened: it reads the part again.
  EXPECT_EQ(stream->UpdateSource(&extender, nullptr, &package.file, "ppt/presentation.xml"), NO_ERROR);
  char byte = 0;
  unsigned got = 9;
  EXPECT_EQ(stream->Read(1, &byte, &got), lanternarium::kPptxErrStreamClosed);
  EXPECT_EQ(got, 0u);
  // A zip without its file is no source either: both must be given before the stream answers reads
  // and seeks again.
  EXPECT_EQ(stream->UpdateSource(&extender, package.zip, nullptr, "ppt/presentation.xml"), NO_ERROR);
  EXPECT_EQ(stream->Seek(0, IBrmStream::kFromStart), lanternarium::kPptxErrStreamClosed);
  EXPECT_EQ(stream->UpdateSource(&extender, package.zip, &package.file, "ppt/presentation.xml"), NO_ERROR);
  EXPECT_EQ(StreamText(stream, false), whole);
  stream->ReleaseStream();
}

// One stream is taken through write, insert, delete, copy, close and reopen; each step starts from
// the text the one before it left, so their order matters.
TEST(PartStream, AnEditStreamHoldsItsPartInAPrivateWorkingFile) {
  officina::test::FakeExtender extender;
  DXmlEditStream* stream = new DXmlEditStream();
  ASSERT_EQ(stream->Init(&extender, "123", "xmltmp200.brm"), NO_ERROR);
  // The working file's name is the two Init strings joined: "123" and "xmltmp200.brm" give
  // "123xmltmp200.brm" in the extender's folder.
  const std::string path = extender.folder + "/123xmltmp200.brm";
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits; what is left must be read and write for the owner and
  // nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(stream->GetStreamType(), DXmlStream::kEditStream);
  EXPECT_FALSE(stream->GetIsEdited());
  // The count pointer may be null when the caller does not need it.
  ASSERT_EQ(stream->Write(10, "0123456789", nullptr), NO_ERROR);
  EXPECT_TRUE(stream->GetIsEdited());
  // Cleared before each edit, so that the next check proves that this edit set the flag and not an
  // earlier one.
  stream->SetIsEdited(false);
  ASSERT_EQ(stream->Seek(2, IBrmStream::kFromStart), NO_ERROR);
  // Insert moves the rest back instead of overwriting it: at offset 2 of "0123456789" it gives
  // "01", "ab", "23456789".
  ASSERT_EQ(stream->Insert(2, "ab"), NO_ERROR);
  EXPECT_TRUE(stream->GetIsEdited());
  EXPECT_EQ(StreamText(stream), "01ab23456789");
  stream->SetIsEdited(false);
  ASSERT_EQ(stream->Seek(0, IBrmStream::kFromStart), NO_ERROR);
  // Delete works from the current position: at 0 it takes "01ab" and the remaining eight
  // characters close up.
  ASSERT_EQ(stream->Delete(4), NO_ERROR);
  EXPECT_TRUE(stream->GetIsEdited());
  EXPECT_EQ(StreamText(stream), "23456789");
  // Copy: a null source changes nothing; a shorter source leaves the old tail in place.
  stream->SetIsEdited(false);
  EXPECT_EQ(stream->Copy(nullptr), generalErrNULLPointer);
  EXPECT_FALSE(stream->GetIsEdited());
  EXPECT_EQ(StreamText(stream), "23456789");
  TextStream shorter("xyz");
  // The copy starts at offset 0 and does not shorten the file: "xyz" replaces "234" and "56789"
  // stays.
  EXPECT_EQ(stream->Copy(&shorter), NO_ERROR);
  EXPECT_TRUE(stream->GetIsEdited());
  EXPECT_EQ(StreamText(stream), "xyz56789");
  // A source longer than one copy step.
  std::string longer;
  // At least 3 * kCopyStep + 17 characters, so more than three steps are needed. The running
  // numbers differ from block to block, which shows a block lost, repeated or swapped. It is also
  // longer than the eight characters already held, so no old tail is left.
  for (int i = 0; longer.size() < 3 * DXmlEditStream::kCopyStep + 17; ++i) longer += std::to_string(i) + ",";
  TextStream big(longer);
  EXPECT_EQ(stream->Copy(&big), NO_ERROR);
  EXPECT_EQ(StreamText(stream), longer);
  // Closed without deleting, the file stays and opens again as it was; closed with delete it goes.
  EXPECT_EQ(stream->Close(&extender, false), NO_ERROR);
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  // A second close has no inner stream to close and says so.
  EXPECT_EQ(stream->Close(&extender, false), lanternarium::kPptxErrStreamClosed);
  // InitExisting takes the joined file name, where Init took it in two pieces.
  ASSERT_EQ(stream->InitExisting(&extender, "123xmltmp200.brm"), NO_ERROR);
  EXPECT_EQ(StreamText(stream), longer);
  EXPECT_EQ(stream->Close(&extender, true), NO_ERROR);
  EXPECT_NE(::stat(path.c_str(), &info), 0);
  EXPECT_TRUE(officina::test::FilesIn(extender.folder).empty());
  // Close ends only the inner stream; the object itself still has to be released.
  stream->ReleaseStream();
}

// Before Init and after Close every call is answered with a code, never passed to a missing stream.
TEST(PartStream, AStreamWithoutAnInnerStreamAnswersEveryCallWithACode) {
  officina::test::FakeExtender extender;
  DXmlEditStream* edit = new DXmlEditStream();
  DXmlReadOnlyStream* readOnly = new DXmlReadOnlyStream();
  // Opened and closed again to reach the state after Close; the other two streams in the loop were
  // never initialised.
  ASSERT_EQ(edit->Init(&extender, "9", "closed.brm"), NO_ERROR);
  ASSERT_EQ(edit->Close(&extender, true), NO_ERROR);
  TextStream source("abc");
  // The vector holds plain pointers, so each stream is released at the end of its round.
  for (DXmlStream* stream : std::vector<DXmlStream*>{edit, readOnly, new DXmlEditStream()}) {
    char buffer[4];
    // Starts at 5 so that the 0 checked after Read must have been stored by it.
    unsigned count = 5, position = 0, size = 0;
    const BrmResult closed = lanternarium::kPptxErrStreamClosed;
    EXPECT_EQ(stream->Read(4, buffer, &count), closed);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(stream->Write(4, "abcd", &count), closed);
    EXPECT_EQ(stream->Seek(1, IBrmStream::kFromStart), closed);
    EXPECT_EQ(stream->Tell(&position), closed);
    EXPECT_EQ(stream->GetSize(&size), closed);
    EXPECT_EQ(stream->SetSize(1), closed);
    EXPECT_EQ(stream->Insert(1, "a"), closed);
    EXPECT_EQ(stream->Delete(1), closed);
    // Only the edit stream is asked, since a read-only stream answers Copy with
    // generalErrNotImplemented.
    if (stream->GetStreamType() == DXmlStream::kEditStream) EXPECT_EQ(stream->Copy(&source), closed);
    stream->ReleaseStream();
  }
  EXPECT_TRUE(officina::test::FilesIn(extender.folder).empty());
}
