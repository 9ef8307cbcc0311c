// Pictures of the binary word model: every picture character and drawn picture of pictures.doc (made
// by fixtures/make_picture_doc.py) and of corpus documents holding pictures, against LibreOffice's
// reading of the same file (lo_doc_pictures.py): the same format and size, and bytes that decode as
// that format at LibreOffice's pixel size (picture_bytes_check.py: ImageMagick, libwmf). The edge
// cases over damaged copies of pictures.doc (picture_variants.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "platform/core/IBrmStream.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"

namespace lettrino::test {
namespace {

std::string TestsDir() { return officina::test::SourceDir() + "/lettrino-engine/doc/tests"; }
std::string PicturesDoc() { return TestsDir() + "/fixtures/pictures.doc"; }

// The file formats LibreOffice names its pictures by, as picture kinds. A bitmap stored as a BMP
// file by LibreOffice is a device-independent bitmap here; a GIF is stored as a PNG record.
uint32_t KindOfFormat(const std::string& format) {
  static const std::map<std::string, uint32_t> kinds = {
      {"png", GraphicType::kPng}, {"gif", GraphicType::kPng}, {"jpg", GraphicType::kJpeg},
      {"bmp", GraphicType::kDib}, {"wmf", GraphicType::kWmf}, {"emf", GraphicType::kEmf},
      {"pct", GraphicType::kPict}};
  const auto found = kinds.find(format);
  return found == kinds.end() ? GraphicType::kNone : found->second;
}

const char* FormatOfKind(uint32_t kind) {
  switch (kind) {
    case GraphicType::kPng: return "png";
    case GraphicType::kJpeg: return "jpg";
    case GraphicType::kDib: return "dib";
    case GraphicType::kWmf: return "wmf";
    case GraphicType::kEmf: return "emf";
    case GraphicType::kPict: return "pct";
    default: return "other";
  }
}

// Where LibreOffice's reading differs from the document's records: the model's answer and why.
struct Differing {
  const char* file;
  unsigned cp;
  uint32_t kind;
  int32_t width;
  int32_t height;
  const char* reason;
};
const Differing kDiffering[] = {
    {"two_images.doc", 16, GraphicType::kPng, 400, 400,
     "its second picture record is a PNG one, its bytes a PNG; LibreOffice's copy names both pictures .jpg"},
    {"stored_pictures.doc", 30, GraphicType::kDib, 2160, 1080, "a DIB record: LibreOffice's copy stores it as a PNG"},
};

// Pictures LibreOffice shows no frame for: the model's answer (its bytes still decoded) and why.
const Differing kNotShown[] = {
    {"stored_pictures.doc", 11, GraphicType::kWmf, 1440, 1080,
     "a WMF record whose metafile is stored, not compressed: LibreOffice drops the picture"},
    {"stored_pictures.doc", 48, GraphicType::kPict, 720, 360, "a PICT record: LibreOffice drops the picture"},
};

const Differing* DifferingAt(const Differing* begin, const Differing* end, const std::string& file, unsigned cp) {
  for (const Differing* d = begin; d != end; ++d)
    if (file == d->file && cp == d->cp) return d;
  return nullptr;
}

const Differing* DifferingAt(const std::string& file, unsigned cp) {
  return DifferingAt(std::begin(kDiffering), std::end(kDiffering), file, cp);
}

struct Picture {
  bool floating = false;
  unsigned cp = 0;
  GraphicType graphic{};
  std::vector<uint8_t> bytes;
  BrmResult read = NO_ERROR;
};

std::vector<uint8_t> ReadAll(IBrmStream* stream, BrmResult* result) {
  std::vector<uint8_t> all, buffer(4096);
  unsigned got = static_cast<unsigned>(buffer.size());
  *result = NO_ERROR;
  while (*result == NO_ERROR && got == buffer.size()) {
    *result = stream->Read(static_cast<unsigned>(buffer.size()), buffer.data(), &got);
    all.insert(all.end(), buffer.begin(), buffer.begin() + got);
  }
  return all;
}

// The pictures of the main story in text order: each picture character asked inline, each drawn
// object floating (those that are not pictures, text boxes and shapes, give none and are left out).
std::vector<Picture> MainPictures(DWordModel& model) {
  std::vector<Picture> pictures;
  unsigned start = 0, end = 0;
  EXPECT_EQ(model.GetDomainRange(kDomainMain, &start, &end), NO_ERROR);
  VString text;
  EXPECT_EQ(model.GetText(kDomainMain, start, end - start, &text), NO_ERROR);
  for (unsigned i = 0; i < text.GetNumChars(); ++i) {
    const unsigned c = text.GetUCharAt(i);
    if (c != 1 && c != 8) continue;
    IDataProvider::DCharType type = IDataProvider::kCharNothing;
    if (model.GetCharType(kDomainMain, start + i, &type, nullptr) != NO_ERROR) continue;
    if (type != IDataProvider::kCharPicture && type != IDataProvider::kCharDrawnObject) continue;
    Picture picture;
    picture.floating = type == IDataProvider::kCharDrawnObject;
    picture.cp = start + i;
    EXPECT_EQ(model.GetGraphic(kDomainMain, picture.cp, picture.floating, &picture.graphic), NO_ERROR);
    if (picture.graphic.stream != nullptr) {
      picture.bytes = ReadAll(picture.graphic.stream, &picture.read);
      picture.graphic.stream->ReleaseStream();
      picture.graphic.stream = nullptr;
    }
    if (picture.floating && picture.graphic.kind == GraphicType::kNone) continue;
    pictures.push_back(picture);
  }
  return pictures;
}

// The oracle's "G" lines of each file.
std::map<std::string, std::vector<std::vector<std::string>>> OraclePictures(const std::vector<std::string>& files) {
  std::string out;
  EXPECT_EQ(0, officina::test::RunPythonCached(TestsDir() + "/lo_doc_pictures.py", files, &out));
  std::map<std::string, std::vector<std::vector<std::string>>> found;
  std::istringstream lines(out);
  std::string line, current;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.size() == 2 && fields[0] == "F") current = fields[1];
    if (fields.size() == 7 && fields[0] == "G") found[current].push_back(fields);
  }
  return found;
}

TEST(WordModelPictures, KindsSizesAndBytesAsLibreOfficeReadsThem) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::vector<std::string> files = {PicturesDoc(), TestsDir() + "/fixtures/stored_pictures.doc"};
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) std::fprintf(stderr, "the shared corpus is absent: pictures.doc alone\n");
  for (const char* name : {"testPictures.doc", "two_images.doc", "picture.doc", "pictures_escher.doc",
                           "testCroppedPictures.doc"}) {
    const std::string path = corpus.empty() ? "" : corpus + "/document/" + name;
    if (!path.empty() && std::ifstream(path).good()) files.push_back(path);
  }
  const auto oracle = OraclePictures(files);
  const std::string folder = officina::test::MakeTempDir();
  std::vector<std::string> written;
  std::map<std::string, std::string> pixelsOf;  // written file name: LibreOffice's pixel size
  unsigned compared = 0;
  // The picture's bytes written for the decoding check, which expects LibreOffice's pixel size or "metafile".
  const auto keep = [&](const std::string& name, const Picture& p, const std::string& pixels) {
    const std::string file = name + "_" + std::to_string(p.cp) + "." + FormatOfKind(p.graphic.kind);
    std::FILE* out = std::fopen((folder + "/" + file).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(p.bytes.data(), 1, p.bytes.size(), out);
    std::fclose(out);
    written.push_back(folder + "/" + file);
    pixelsOf[file] = pixels;
  };
  for (const std::string& path : files) {
    const std::string name = path.substr(path.rfind('/') + 1);
    SCOPED_TRACE(name);
    OpenedDocument doc(path);
    ASSERT_EQ(doc.Open(), NO_ERROR);
    const std::vector<Picture> pictures = MainPictures(doc.model);
    const auto expected = oracle.find(name);
    ASSERT_NE(expected, oracle.end());
    for (const bool floating : {false, true}) {
      std::vector<const Picture*> ours;
      std::vector<const std::vector<std::string>*> theirs;
      for (const Picture& p : pictures) {
        if (p.floating != floating) continue;
        const Differing* absent = DifferingAt(std::begin(kNotShown), std::end(kNotShown), name, p.cp);
        if (absent == nullptr) {
          ours.push_back(&p);
          continue;
        }
        EXPECT_EQ(p.graphic.kind, absent->kind) << p.cp;
        EXPECT_EQ(p.graphic.width, absent->width) << p.cp;
        EXPECT_EQ(p.graphic.height, absent->height) << p.cp;
        EXPECT_EQ(p.read, NO_ERROR);
        std::printf("%s at %u not shown by LibreOffice: %s\n", name.c_str(), p.cp, absent->reason);
        keep(name, p, "metafile");
      }
      for (const auto& g : expected->second)
        if ((g[1] == "floating") == floating) theirs.push_back(&g);
      ASSERT_EQ(ours.size(), theirs.size()) << (floating ? "floating" : "inline");
      for (size_t i = 0; i < ours.size(); ++i) {
        const Picture& p = *ours[i];
        const std::vector<std::string>& g = *theirs[i];
        SCOPED_TRACE(std::to_string(p.cp));
        const Differing* differing = DifferingAt(name, p.cp);
        EXPECT_EQ(p.graphic.kind, differing != nullptr ? differing->kind : KindOfFormat(g[2])) << g[2];
        EXPECT_NEAR(p.graphic.width, differing != nullptr ? differing->width : std::stoi(g[3]), 2);
        EXPECT_NEAR(p.graphic.height, differing != nullptr ? differing->height : std::stoi(g[4]), 2);
        if (differing != nullptr) std::printf("%s at %u differs from LibreOffice: %s\n", name.c_str(), p.cp,
                                              differing->reason);
        EXPECT_EQ((p.graphic.location & 0x80000000u) != 0, floating);
        EXPECT_EQ(p.read, NO_ERROR);
        keep(name, p, g[5] == "-" ? "metafile" : g[5] + " " + g[6]);
        ++compared;
      }
    }
  }
  std::string checked;
  ASSERT_EQ(0, officina::test::RunPython(TestsDir() + "/picture_bytes_check.py", written, &checked));
  std::istringstream lines(checked);
  std::string line;
  unsigned decoded = 0;
  while (std::getline(lines, line)) {
    const size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    EXPECT_EQ(line.substr(space + 1), pixelsOf[line.substr(0, space)]) << line;
    ++decoded;
  }
  EXPECT_EQ(decoded, written.size());
  EXPECT_GE(compared, 10u);
  std::printf("pictures: %u compared with LibreOffice over %zu files, %u decoded\n", compared, files.size(), decoded);
}

// Streams refused as on a platform without them.
class NoStreamsExtender : public FakeExtender {
 public:
  using FakeExtender::FakeExtender;
  BrmResult CreateVFileStream(VFileStream**) override { return wpPlatformExtenderErrNotImplemented; }
  BrmResult CreateVZLibStream(VZlibStream**) override { return wpPlatformExtenderErrNotImplemented; }
};

// The first byte of the identifier of pictures.doc's PNG record.
constexpr uint8_t kPicturesPngId = 0x79;

// The first inline picture (a PNG of goal size 600 x 450 at 2400 per mille) and the WMF (the fourth)
// of damaged copies: damage gives no picture and success, never an error or a stream.
TEST(WordModelPictures, EdgeCasesOfDamagedCopies) {
  const std::string folder = officina::test::RunPythonCachedFolder(
      TestsDir() + "/picture_variants.py", {officina::test::kOracleOutputFolder, PicturesDoc()});
  ASSERT_FALSE(folder.empty());
  struct Case {
    const char* variant;
    unsigned picture;
    uint32_t kind;
    int32_t width;
    int32_t height;
    uint8_t firstByte;  // of the stream, when there is one
  } cases[] = {
      {nullptr, 0, GraphicType::kPng, 1440, 1080, 0x89},  // the PNG signature
      {"scaled", 0, GraphicType::kPng, 1440, 1440, 0x89},
      {"past_data", 0, GraphicType::kNone, 0, 0, 0},
      {"tiff", 0, GraphicType::kNone, 1440, 1080, 0},
      // The record's data from its identifier on.
      {"tiff_uncompressed", 0, GraphicType::kUncompressed, 1440, 1080, kPicturesPngId},
      {"short_header", 0, GraphicType::kNone, 1440, 1080, 0},
      {"short_blip", 0, GraphicType::kNone, 1440, 1080, 0},
      {"long_blip", 0, GraphicType::kNone, 1440, 1080, 0},
      {nullptr, 3, GraphicType::kWmf, 1440, 720, 0x01},  // a WMF in memory (type 1)
      {"huge_metafile", 3, GraphicType::kNone, 1440, 720, 0},
      // Stored bytes are read as they are: here the zlib data, its header byte.
      {"stored_metafile", 3, GraphicType::kWmf, 1440, 720, 0x78},
  };
  unsigned firstCp = 0, wmfCp = 0;
  {
    OpenedDocument doc(PicturesDoc());
    ASSERT_EQ(doc.Open(), NO_ERROR);
    const std::vector<Picture> pictures = MainPictures(doc.model);
    ASSERT_EQ(pictures.size(), 10u);
    firstCp = pictures[0].cp;
    wmfCp = pictures[3].cp;
    // The first floating picture, the PNG again: its location is its blip's offset in the main stream
    // with bit 31 set.
    const Picture& floating = pictures[5];
    EXPECT_TRUE(floating.floating);
    EXPECT_EQ(floating.graphic.kind, GraphicType::kPng);
    EXPECT_NE(floating.graphic.location & 0x80000000u, 0u);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant == nullptr ? "pictures.doc" : c.variant);
    OpenedDocument doc(c.variant == nullptr ? PicturesDoc() : folder + "/" + c.variant + ".doc");
    ASSERT_EQ(doc.Open(), NO_ERROR);
    GraphicType graphic{};
    ASSERT_EQ(doc.model.GetGraphic(kDomainMain, c.picture == 0 ? firstCp : wmfCp, false, &graphic), NO_ERROR);
    EXPECT_EQ(graphic.kind, c.kind);
    EXPECT_EQ(graphic.width, c.width);
    EXPECT_EQ(graphic.height, c.height);
    EXPECT_EQ(graphic.stream != nullptr, c.kind != GraphicType::kNone);
    EXPECT_EQ(graphic.location & 0x80000000u, 0u);
    if (graphic.stream == nullptr) continue;
    uint8_t first = 0;
    unsigned got = 0;
    EXPECT_EQ(graphic.stream->Read(1, &first, &got), NO_ERROR);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(first, c.firstByte);
    graphic.stream->ReleaseStream();
  }

  // A platform without streams: no picture, and success.
  const std::string work = officina::test::MakeTempDir();
  NoStreamsExtender extender(work);
  VFile file;
  ASSERT_EQ(file.Init(PicturesDoc().c_str()), NO_ERROR);
  DWordModel model;
  unsigned flags = 0;
  ASSERT_EQ(model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags), NO_ERROR);
  GraphicType graphic{};
  EXPECT_EQ(model.GetGraphic(kDomainMain, firstCp, false, &graphic), NO_ERROR);
  EXPECT_EQ(graphic.kind, GraphicType::kNone);
  EXPECT_EQ(graphic.stream, nullptr);
  EXPECT_EQ(model.GetGraphic(kDomainMain, firstCp, false, nullptr), generalErrInvalidParameter);
  model.CloseFile();
}

}  // namespace
}  // namespace lettrino::test
