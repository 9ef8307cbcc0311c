/*
 * Checks that the class factory is one reference-counted object, how it answers known and unknown
 * identifiers, and in what state its streams and canvases arrive. The fixture takes a factory
 * reference before each test and gives it back afterwards. The last test stands apart and covers a
 * timer manager that accepts start and stop calls but reports no timer as active.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/canvas/CanvasExports.h"
#include "platform/core/DTimerManagerOrla.h"
#include "platform/core/IBrmClassFactory.h"
#include "platform/core/IBrmStream.h"
#include "platform/fonts/IBrmFontManager.h"
#include "testsupport/TestSupport.h"

namespace {

// The shared font manager scans the fallback folder when it is made: a private, empty one.
class ClassFactoryTest : public ::testing::Test {
 protected:
  // Runs before the first test of the suite, since the variable has to be set before a test makes
  // the shared font manager.
  static void SetUpTestSuite() {
    static std::string folder = officina::test::MakeTempDir();
    setenv("OFFICINA_FALLBACK_FONT_DIR", folder.c_str(), 1);
  }
  void SetUp() override { factory = BrmLinuxClassFactory(); }
  void TearDown() override { factory->Release(); }
  ILinuxClassFactory* factory = nullptr;
};

TEST_F(ClassFactoryTest, FactoryIsOneCountedObject) {
  ILinuxClassFactory* again = BrmLinuxClassFactory();
  EXPECT_EQ(again, factory);
  const int count = again->AddRef();
  // AddRef and the second BrmLinuxClassFactory call are each paired with a Release here; the
  // fixture's own reference keeps the factory usable for the last check.
  EXPECT_EQ(again->Release(), count - 1);
  again->Release();
  EXPECT_EQ(factory->GetOffscreenCanvasBitDepth(), 32);
}

TEST_F(ClassFactoryTest, UnknownIdentifier) {
  // Starts as a non-null pointer, so the null seen below must have been written by the failing
  // call.
  void* object = &object;
  EXPECT_EQ(factory->GetInstance(0x61626364, &object), generalErrUnknownProc);  // 'abcd'
  EXPECT_EQ(object, nullptr);
}

TEST_F(ClassFactoryTest, OneSharedFontManager) {
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(factory->GetInstance(kClassIdFontManager, &first), NO_ERROR);
  ASSERT_EQ(factory->GetInstance(kClassIdFontManager, &second), NO_ERROR);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // One release for each successful GetInstance, although both gave the same object.
  static_cast<IBrmFontManager*>(first)->ReleaseFontManager();
  static_cast<IBrmFontManager*>(second)->ReleaseFontManager();
}

TEST_F(ClassFactoryTest, StreamsComeUninitialised) {
  void* object = nullptr;
  ASSERT_EQ(factory->GetInstance(kClassIdFileStream, &object), NO_ERROR);
  auto* fileStream = static_cast<IBrmStream*>(object);
  unsigned size = 0;
  EXPECT_EQ(fileStream->GetSize(&size), generalErrInvalidParameter);
  fileStream->ReleaseStream();
  ASSERT_EQ(factory->GetInstance(kClassIdOleStream, &object), NO_ERROR);
  ASSERT_NE(object, nullptr);
  static_cast<IBrmStream*>(object)->ReleaseStream();
  ASSERT_EQ(factory->GetInstance(kClassIdCreateOleFile, &object), NO_ERROR);
  EXPECT_NE(object, nullptr);
  ASSERT_EQ(factory->GetInstance(kClassIdOpenOleFile, &object), NO_ERROR);
  EXPECT_NE(object, nullptr);
}

TEST_F(ClassFactoryTest, CanvasesComeInitialisedWithTheSharedFontManager) {
  ICanvas* canvas = nullptr;
  ASSERT_EQ(factory->GetCanvasInstance(&canvas, kCanvasTypeImage, DRect{0, 0, 16, 8}, 32, nullptr,
                                       nullptr),
            NO_ERROR);
  ASSERT_NE(canvas, nullptr);
  DRect all{0, 0, 16, 8};
  EXPECT_EQ(canvas->FillRect(&all, 0), NO_ERROR);
  unsigned char* data = nullptr;
  unsigned stride = 0;
  ASSERT_EQ(BrmCanvasGetImageData(canvas, &data, &stride), NO_ERROR);
  // A fill with colour 0 still leaves 0xFF in the fourth byte of the first pixel.
  EXPECT_EQ(data[3], 0xFF);
  canvas->ReleaseCanvas();
  ICanvas* bad = nullptr;
  EXPECT_EQ(
      factory->GetCanvasInstance(&bad, kCanvasTypeImage, DRect{0, 0, 4, 4}, 24, nullptr, nullptr),
      generalErrUnknownError);
  ASSERT_NE(bad, nullptr);  // the caller releases a canvas whose initialisation failed
  bad->ReleaseCanvas();
  EXPECT_EQ(factory->GetCanvasInstance(nullptr, kCanvasTypeImage, DRect{0, 0, 4, 4}, 32, nullptr,
                                       nullptr),
            generalErrInvalidParameter);
  void* bare = nullptr;
  ASSERT_EQ(factory->GetInstance(kClassIdCanvas, &bare), NO_ERROR);
  auto* fresh = static_cast<ICanvas*>(bare);
  // A canvas from GetInstance, unlike one from GetCanvasInstance, has yet to be initialised by its
  // caller.
  EXPECT_EQ(fresh->Init(kCanvasTypeBuffer, DRect{0, 0, 4, 4}, nullptr), NO_ERROR);
  fresh->ReleaseCanvas();
}

TEST(TimerManager, NothingRuns) {
  DTimerManagerOrla timers("model");
  unsigned id = 77;
  // The casts pick one of the two StartTimer overloads; a bare nullptr would be ambiguous.
  EXPECT_EQ(timers.StartTimer(10, static_cast<ITimerManager::TimerFunction>(nullptr), nullptr, &id),
            NO_ERROR);
  // Success is reported without an identifier being written, so id keeps its starting value.
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(timers.StartTimer(10, static_cast<ITimerManagerCallback*>(nullptr), nullptr, &id),
            NO_ERROR);
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(timers.StopTimer(id), NO_ERROR);
  // Starts as true, so the false below has to come from IsActiveTimer.
  bool active = true;
  EXPECT_EQ(timers.IsActiveTimer(id, &active), NO_ERROR);
  EXPECT_FALSE(active);
  EXPECT_EQ(timers.IsActiveTimer(id, nullptr), timerErrInvalidParam);
}

}  // namespace
