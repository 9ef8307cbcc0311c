// The word document's tiles over the engine's library: a document laid out by the engine is drawn
// tile by tile exactly as one render of the whole area draws it, and its colours arrive as the
// document has them (byte order and premultiplication agree between the engine and the view).
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/app/PrivateFolder.h"
#include "framework/bridge/EngineCheckout.h"
#include "framework/bridge/EngineText.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNTile.h"
#include "lettrino/EngineEntries.h"
#include "lettrino/LtnResults.h"
#include "platform/fonts/FontFolders.h"
#include "testsupport/TestSupport.h"

namespace {

constexpr int kTileWidth = 800;
constexpr int kTileHeight = 320;
constexpr int kTiles = 3;
constexpr int32_t kLayoutWidth = 786;
constexpr int32_t kVisibleHeight = 480;

// A tile whose image the test reads.
class ShownTile : public DLTNTile {
 public:
  explicit ShownTile(int y) : DLTNTile(0, y, LTN_VIEW_MODE_MAIN) { EXPECT_EQ(0, Init(kTileWidth, kTileHeight)); }
  const QImage& picture() const { return *image; }
};

class EngineTileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    officina::test::FrameworkApplication();
    scratch = officina::test::FrameworkScratchDir() + "/EngineTileTest";
    QDir(scratch).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(scratch + "/working"));
    QFile::setPermissions(scratch + "/working", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString folder;
    ASSERT_EQ(0, privateWorkingFolder(scratch + "/working", "Lettrino", &folder));
    ltn_file* instance = nullptr;
    ASSERT_EQ(0u, ltn_get_file_instance(engineUnits(QFile::decodeName(BrmFontFolder())), engineUnits(folder),
                                        &instance));
    bridge = std::make_unique<DLTNFile>(instance);
  }

  void TearDown() override {
    if (record.handle != nullptr) {
      EngineCheckout checkout(bridge.get());
      engineCall(ltn_release_pagination, &record.handle);
    }
    bridge.reset();
    QDir(scratch).removeRecursively();
  }

  // Opens the document and lays its main text out completely, as the window does at zoom 100.
  void layOut(const QString& path) {
    ASSERT_EQ(0u, bridge->openFile(path, QString())) << path.toStdString();
    EngineCheckout checkout(bridge.get());
    ltn_pagination_settings settings{0, kLayoutWidth, 31, kVisibleHeight, kLayoutWidth, 1, 144, 0};
    ASSERT_EQ(0u, ltn_file_initialize_word_wrap_pagination(checkout.engine(), &settings, -1, &record.handle));
    uint32_t progress = 0;
    uint32_t result = ltnOk;
    for (int chunk = 0; chunk < 10000 && result == ltnOk; ++chunk) result = ltn_pagination_process_chunk(record.handle, &progress);
    ASSERT_EQ(ltnPaginationComplete, result);
    bridge->setPagination(&record);
    bridge->setPaginationState(2);
  }

  // The tiles of the first rows, each drawn whole.
  std::unique_ptr<ShownTile> tileAt(int y) {
    auto tile = std::make_unique<ShownTile>(y);
    EXPECT_EQ(0, tile->render(bridge.get()));
    return tile;
  }

  QString scratch;
  std::unique_ptr<DLTNFile> bridge;
  ViewModePagination record;
};

TEST_F(EngineTileTest, TilesDrawWhatOneRenderOfTheWholeAreaDraws) {
  layOut(QString(OFFICINA_SOURCE_DIR) + "/lettrino-engine/layout/tests/fixtures/lines_a.doc");
  QImage whole(kTileWidth, kTileHeight * kTiles, QImage::Format_ARGB32);
  whole.fill(Qt::white);
  ofc_rect all{0, 0, kTileWidth, kTileHeight * kTiles};
  ASSERT_EQ(0u, ltn_pagination_render(record.handle, LTN_VIEW_MODE_MAIN, 0, 0, whole.bits(), whole.width(),
                                      whole.height(), &all));
  int inkRows = 0;
  for (int t = 0; t < kTiles; ++t) {
    std::unique_ptr<ShownTile> tile = tileAt(t * kTileHeight);
    for (int row = 0; row < kTileHeight; ++row) {
      const QRgb* drawn = reinterpret_cast<const QRgb*>(tile->picture().constScanLine(row));
      const QRgb* expected = reinterpret_cast<const QRgb*>(whole.constScanLine(t * kTileHeight + row));
      bool ink = false;
      for (int col = 0; col < kTileWidth; ++col) {
        ASSERT_EQ(expected[col], drawn[col]) << "tile " << t << " row " << row << " column " << col;
        ink = ink || qGray(drawn[col]) < 96;
      }
      inkRows += ink;
    }
  }
  // Every tile row band holds text: the document fills the three tiles.
  EXPECT_GT(inkRows, kTileHeight * kTiles / 3);
}

// test2.doc has a red word among black text on white paper.
TEST_F(EngineTileTest, RedTextIsRedAndBlackTextBlackOnWhite) {
  std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the corpus is absent";
  layOut(QString::fromStdString(corpus) + "/document/test2.doc");
  int red = 0, black = 0, white = 0, other = 0;
  for (int t = 0; t < 2; ++t) {
    std::unique_ptr<ShownTile> tile = tileAt(t * kTileHeight);
    for (int row = 0; row < kTileHeight; ++row) {
      const QRgb* line = reinterpret_cast<const QRgb*>(tile->picture().constScanLine(row));
      for (int col = 0; col < kTileWidth; ++col) {
        const QRgb pixel = line[col];
        ASSERT_EQ(255, qAlpha(pixel)) << "row " << t * kTileHeight + row << " column " << col;
        if (qRed(pixel) > 180 && qGreen(pixel) < 80 && qBlue(pixel) < 80) {
          ++red;
        } else if (qRed(pixel) < 60 && qGreen(pixel) < 60 && qBlue(pixel) < 60) {
          ++black;
        } else if (pixel == qRgb(255, 255, 255)) {
          ++white;
        } else {
          ++other;
        }
      }
    }
  }
  // The red word's strokes, the black lines' many more, and mostly paper.
  EXPECT_GT(red, 50);
  EXPECT_GT(black, 10 * red);
  EXPECT_GT(white, kTileWidth * kTileHeight);
  // No stroke of the wrong colour: a swapped byte order would make the red word blue.
  int blue = 0;
  for (int t = 0; t < 2; ++t) {
    std::unique_ptr<ShownTile> tile = tileAt(t * kTileHeight);
    for (int row = 0; row < kTileHeight; ++row) {
      const QRgb* line = reinterpret_cast<const QRgb*>(tile->picture().constScanLine(row));
      for (int col = 0; col < kTileWidth; ++col) blue += qBlue(line[col]) > 180 && qRed(line[col]) < 80;
    }
  }
  EXPECT_EQ(0, blue);
}

}  // namespace
