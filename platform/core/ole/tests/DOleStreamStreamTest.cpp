/*
 * Checks how an object laid as a window over part of an open compound-file stream turns its own
 * positions into the stream's, and which calls on it and on the storage and stream frames answer
 * that they are not implemented. Object and stream share one position, so the tests move one and
 * look at it through the other. Init has to set the window before seeks and reads mean anything.
 */
#include "platform/core/ole/DOleStreamStream.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/VFile.h"
#include "platform/core/ole/DOleStorage.h"
#include "platform/core/ole/DOleStream.h"
#include "platform/core/ole/OleCompoundFile.h"
#include "platform/core/ole/OleFileFactory.h"
#include "platform/core/ole/tests/OleSampleFile.h"
#include "testsupport/TestSupport.h"

namespace {

using oletest::SampleFile;

class OleStreamObject : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(file.Init(SampleFile().Save(officina::test::MakeTempDir(), "s.doc").c_str()), 0u);
    ASSERT_EQ(OleOpenDocFile(&file, 0, &root), 0u);
    ASSERT_EQ(OleOpenStream(root, 0, "Small", &stream), 0u);
    object = new DOleStreamStream();
  }
  void TearDown() override {
    // The object goes before the stream it was laid over, and the stream before its root storage.
    // It is given up through its reference count, not with delete.
    object->ReleaseStream();
    OleCloseStream(&stream);
    OleCloseStorage(root);
  }

  VFile file;
  DHandleStruct* root = nullptr;
  DHandleStruct* stream = nullptr;
  DOleStreamStream* object = nullptr;
};

TEST_F(OleStreamObject, WholeStreamWindowAndEmptyWindow) {
  // An end of 0xFFFFFFFF stands for the stream's own end, so the window size equals the stream
  // size.
  ASSERT_EQ(object->Init(stream, 0, 0xFFFFFFFF), 0u);
  unsigned size = 0;
  EXPECT_EQ(object->GetSize(&size), 0u);
  EXPECT_EQ(size, SampleFile::kSmallSize);
  EXPECT_EQ(OleTellStream(stream), 0u);
  DOleStreamStream* other = new DOleStreamStream();
  // A start at the stream's end leaves no bytes, just as 20 to 20 does, and an empty window is
  // refused.
  EXPECT_EQ(other->Init(stream, SampleFile::kSmallSize, 0xFFFFFFFF), oleErrSeekBounds);
  EXPECT_EQ(other->Init(stream, 20, 20), oleErrSeekBounds);
  other->ReleaseStream();
}

TEST_F(OleStreamObject, SeeksStayInsideTheWindow) {
  // The end is exclusive: 10 to 50 gives 40 bytes, and window position p is stream position 10 +
  // p. A seek from the start therefore accepts 39, which is stream position 49, but not 40.
  ASSERT_EQ(object->Init(stream, 10, 50), 0u);
  EXPECT_EQ(OleTellStream(stream), 10u);
  EXPECT_EQ(object->Seek(40, IBrmStream::kFromStart), oleErrSeekBounds);
  EXPECT_EQ(object->Seek(39, IBrmStream::kFromStart), 0u);
  EXPECT_EQ(OleTellStream(stream), 49u);
  // Seeking from the end does reach position 40, just past the last byte. The offset counts
  // backwards, so 40 lands on the window's start and 41 falls before it.
  EXPECT_EQ(object->Seek(0, IBrmStream::kFromEnd), 0u);
  EXPECT_EQ(OleTellStream(stream), 50u);
  unsigned position = 0;
  EXPECT_EQ(object->Tell(&position), 0u);
  EXPECT_EQ(position, 40u);
  EXPECT_EQ(object->Seek(41, IBrmStream::kFromEnd), oleErrSeekBounds);
  EXPECT_EQ(object->Seek(40, IBrmStream::kFromEnd), 0u);
  EXPECT_EQ(OleTellStream(stream), 10u);
  EXPECT_EQ(object->Seek(5, IBrmStream::kFromCurrent), 0u);
  // A negative step travels as a wrapped unsigned value: 5 - 3 gives position 2, stream position
  // 12. Repeating it would give -1, and 2 + 38 would give 40, so both are refused and the position
  // stays.
  EXPECT_EQ(object->Seek(static_cast<unsigned>(-3), IBrmStream::kFromCurrent), 0u);
  EXPECT_EQ(OleTellStream(stream), 12u);
  EXPECT_EQ(object->Seek(static_cast<unsigned>(-3), IBrmStream::kFromCurrent), oleErrSeekBounds);
  EXPECT_EQ(object->Seek(38, IBrmStream::kFromCurrent), oleErrSeekBounds);
  // An unknown seek mode answers success and moves nothing.
  EXPECT_EQ(object->Seek(1, static_cast<IBrmStream::SeekMode>(3)), 0u);
  EXPECT_EQ(OleTellStream(stream), 12u);
}

// Tell is not a pure query: it moves a stream found outside the window to the nearer edge, 60 to
// 50 and 3 to 10, and then reports the position relative to the window.
TEST_F(OleStreamObject, TellPullsAStreamThatLeftTheWindowBack) {
  ASSERT_EQ(object->Init(stream, 10, 50), 0u);
  ASSERT_EQ(OleSeekStream(stream, 0, 60), 0u);
  unsigned position = 0;
  EXPECT_EQ(object->Tell(&position), 0u);
  EXPECT_EQ(position, 40u);
  EXPECT_EQ(OleTellStream(stream), 50u);
  ASSERT_EQ(OleSeekStream(stream, 0, 3), 0u);
  EXPECT_EQ(object->Tell(&position), 0u);
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(OleTellStream(stream), 10u);
}

// The window's end limits seeks but not reads: starting at stream position 40, the read passes 50
// and stops where the stream itself ends.
TEST_F(OleStreamObject, ReadsRunOnToTheStreamsEnd) {
  ASSERT_EQ(object->Init(stream, 10, 50), 0u);
  ASSERT_EQ(object->Seek(30, IBrmStream::kFromStart), 0u);
  std::vector<uint8_t> buffer(2000);
  unsigned count = 0;
  EXPECT_EQ(object->Read(2000, buffer.data(), &count), 0u);
  EXPECT_EQ(count, SampleFile::kSmallSize - 40);
  EXPECT_EQ(buffer[0], SampleFile::SmallByte(40));
  // At the stream's end a read still succeeds, and the count pointer may be null.
  EXPECT_EQ(object->Read(1, buffer.data(), nullptr), 0u);
}

TEST_F(OleStreamObject, WritingAndResizingAreNotImplemented) {
  ASSERT_EQ(object->Init(stream, 0, 0xFFFFFFFF), 0u);
  const char byte = 1;
  EXPECT_EQ(object->Write(1, &byte, nullptr), generalErrNotImplemented);
  EXPECT_EQ(object->SetSize(3), generalErrNotImplemented);
  EXPECT_EQ(object->Copy(object), generalErrNotImplemented);
  // These two answer a result code, not the new count. The pair is balanced, leaving the first
  // reference for TearDown.
  EXPECT_EQ(object->AddRefStream(), 0u);
  EXPECT_EQ(object->ReleaseStream(), 0u);
}

TEST(OleObjectFrame, StorageAndStreamFramesOnlyCountReferences) {
  // The marker address is never dereferenced; it shows that a refused open leaves the caller's
  // pointer untouched.
  IBrmStorage* storage = reinterpret_cast<IBrmStorage*>(0x1);
  EXPECT_EQ(OpenOleFile(nullptr, &storage), generalErrNotImplemented);
  EXPECT_EQ(storage, reinterpret_cast<IBrmStorage*>(0x1));
  EXPECT_EQ(CreateOleFile(nullptr, &storage), generalErrNotImplemented);
  DOleStorage* frame = new DOleStorage();
  // The count starts at 1. AddRef and Release answer the new count while the Storage variants
  // answer 0, so the count runs 2, 3, 2, 1, 0 through these calls.
  EXPECT_EQ(frame->AddRef(), 2u);
  EXPECT_EQ(frame->AddRefStorage(), 0u);
  unsigned count = 0;
  EXPECT_EQ(frame->GetChildCount(&count), generalErrNotImplemented);
  EXPECT_EQ(frame->Init(nullptr), generalErrNotImplemented);
  EXPECT_EQ(frame->Release(), 2u);
  EXPECT_EQ(frame->ReleaseStorage(), 0u);
  EXPECT_EQ(frame->Release(), 0u);
  DOleStream* stream = new DOleStream();
  EXPECT_EQ(stream->Read(1, &count, nullptr), generalErrNotImplemented);
  EXPECT_EQ(stream->Init(nullptr, nullptr), generalErrNotImplemented);
  EXPECT_EQ(stream->AddRef(), 2u);
  EXPECT_EQ(stream->ReleaseStream(), 0u);
  EXPECT_EQ(stream->Release(), 0u);
}

}  // namespace
