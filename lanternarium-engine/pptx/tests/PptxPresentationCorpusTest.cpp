// Every package of the shared corpus opened: its slide, master and notes-master lists, slide size and core
// properties against python's zipfile and ElementTree, and its slide count through the engine's entry
// against LibreOffice's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/action/tests/ActionFixture.h"
#include "lanternarium-engine/pptx/model/DXmlPowerPointFile.h"
#include "lanternarium-engine/pptx/parts/DXmlPresentationPart.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/VFile.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

// Holds either side of the comparison: ParseOracle fills it from the script's output and Read from
// the model, so the lists can be compared row by row as text.
struct Expected {
  // Stays true unless the oracle writes an 'R' line for the file.
  bool readable = true;
  std::vector<std::string> slides, masters, notes;  // "id rid part", "id-or-- rid part", "rid part"
  std::string size;                                 // "cx cy"
  std::map<char, std::string> properties;           // 'T', 'A', 'D'
};

// Each line is a key letter, a space and a value. An 'F' line names a file and the lines after it
// belong to that file: "S 256 rId2 ppt/slides/slide1.xml" adds "256 rId2 ppt/slides/slide1.xml" to
// its slides.
std::map<std::string, Expected> ParseOracle(const std::string& output) {
  std::map<std::string, Expected> files;
  std::istringstream lines(output);
  // Points into the map, which is fine while more files are added, as a std::map does not move its
  // elements.
  Expected* current = nullptr;
  for (std::string line; std::getline(lines, line);) {
    // Keeps substr(2) within the line. A line of exactly two characters passes and stands for an
    // empty value.
    if (line.size() < 2) continue;
    const char key = line[0];
    const std::string rest = line.substr(2);
    if (key == 'F') current = &files[rest];
    // Lines before the first 'F' line belong to no file and are dropped.
    if (current == nullptr) continue;
    if (key == 'R') current->readable = false;
    if (key == 'S') current->slides.push_back(rest);
    if (key == 'M') current->masters.push_back(rest);
    if (key == 'N') current->notes.push_back(rest);
    if (key == 'Z') current->size = rest;
    if (key == 'T' || key == 'A' || key == 'D') current->properties[key] = rest;
  }
  return files;
}

std::vector<std::string> CorpusPackages(const std::string& corpus) {
  std::vector<std::string> files;
  for (const char* folder : {"/slideshow", "/integration", "/xmldsign"})
    for (const std::string& name : officina::test::FilesIn(corpus + folder))
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".pptx") == 0) files.push_back(corpus + folder + "/" + name);
  return files;
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string Name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The path getter is passed as a member pointer, so slides and masters share this code. A failed
// lookup becomes "?", which the test then searches for in the rows.
std::string Part(const DXmlPresentationPart& part, BrmResult (DXmlPresentationPart::*path)(uint32_t, char**) const,
                 uint32_t id) {
  char* name = nullptr;
  if ((part.*path)(id, &name) != NO_ERROR || name == nullptr) return "?";
  std::string text = name;
  // The getter hands over a C string that the caller must free; it is copied first.
  std::free(name);
  return text;
}

// The lists the model read, written as the oracle writes them.
Expected Read(const DXmlPresentationPart& part) {
  Expected read;
  for (uint32_t k = 0; k < part.GetSlideCount(); ++k) {
    const XmlSldLstEntry& entry = part.GetSlideEntry(k);
    // Looked up by the entry's id, not by its index k.
    read.slides.push_back(std::to_string(entry.id) + " " + entry.relationshipId + " " +
                          Part(part, &DXmlPresentationPart::GetSlidePath, entry.id));
  }
  for (uint32_t k = 0; k < part.GetMasterCount(); ++k) {
    const XmlSldLstEntry& entry = part.GetMasterEntry(k);
    read.masters.push_back(std::to_string(entry.id) + " " + entry.relationshipId + " " +
                           Part(part, &DXmlPresentationPart::GetMasterPath, entry.id));
  }
  char* notes = nullptr;
  // The model gives at most one notes master, and its row has no id, only the relationship id and
  // the part.
  if (part.HasNotesMaster() && part.GetNotesMasterPath(&notes) == NO_ERROR) {
    read.notes.push_back(std::string(part.GetNotesMasterRelationshipId()) + " " + notes);
    std::free(notes);
  }
  return read;
}

// The oracle's master ids, those without one numbered as the model numbers them.
std::vector<std::string> NumberedMasters(const std::vector<std::string>& masters) {
  std::vector<std::string> numbered;
  // Advances only for masters without an id, so generated numbers run on without gaps past masters
  // that have their own.
  uint32_t next = DXmlPresentationPart::kFirstGeneratedMasterId;
  for (const std::string& master : masters) {
    // Tests for a leading "- ". substr(1) drops the dash and keeps the space, so "- rId1 part"
    // becomes the number followed by " rId1 part".
    if (master.rfind("- ", 0) == 0) {
      numbered.push_back(std::to_string(next++) + master.substr(1));
    } else {
      numbered.push_back(master);
    }
  }
  return numbered;
}

// Brings a property to the oracle's one-line form. Doubling the backslash keeps a real line break
// apart from a backslash followed by an n in the text.
std::u16string Escaped(const std::u16string& text) {
  std::u16string escaped;
  for (char16_t c : text) {
    if (c == u'\\') escaped += u"\\\\";
    else if (c == u'\n') escaped += u"\\n";
    else escaped += c;
  }
  return escaped;
}

using PropertyReader = lntr_result (*)(lntr_file_instance, uint16_t*, int32_t, int32_t*);

std::u16string Property(lntr_file_instance file, PropertyReader read) {
  // Zero-filled, because the result is read up to the first zero unit.
  std::vector<uint16_t> buffer(4096, 0);
  int32_t needed = 0;
  // A failed call turns into a text that shows up in the comparison as a mismatch.
  if (read(file, buffer.data(), static_cast<int32_t>(buffer.size()), &needed) != NO_ERROR) return u"<failed>";
  return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()));
}

// lo_slides.py's reading: the slide count, the page size in 1/100 mm and the properties.
struct Office {
  // Stays -1 when the script gives no count, which no real count can equal.
  int slides = -1;
  // A width of 0 means no size was read, and the test then skips the size comparison.
  uint32_t width = 0, height = 0;
  std::map<char, std::string> properties;
};

// An entry is made only when a value line arrives, not by the 'F' line. A file LibreOffice gave
// nothing for is therefore absent, and the test leaves out its comparisons.
std::map<std::string, Office> ParseOffice(const std::string& output) {
  std::map<std::string, Office> files;
  std::istringstream lines(output);
  std::string file;
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 2) continue;
    const std::string rest = line.substr(2);
    if (line[0] == 'F') file = rest;
    if (line[0] == 'S') files[file].slides = std::stoi(rest);
    // The value holds two numbers, width then height, as in "25400 19050".
    if (line[0] == 'Z') std::istringstream(rest) >> files[file].width >> files[file].height;
    if (line[0] == 'T' || line[0] == 'A' || line[0] == 'D') files[file].properties[line[0]] = rest;
  }
  return files;
}

// lo_slide_texts.py's first title text of each slide, by file and slide index.
std::map<std::string, std::map<int, std::string>> ParseTitles(const std::string& output) {
  std::map<std::string, std::map<int, std::string>> titles;
  std::istringstream lines(output);
  std::string file;
  int slide = -1;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("F ", 0) == 0) file = line.substr(2);
    if (line.rfind("S ", 0) == 0) slide = std::stoi(line.substr(2));
    // Only the first title of a slide is kept. A slide without one gets no entry, and neither does
    // a file in which no slide has one.
    if (line.rfind("T title", 0) == 0 && titles[file].count(slide) == 0)
      titles[file][slide] = line.size() > 8 ? line.substr(8) : "";
  }
  return titles;
}

// A title as lo_slide_texts.py writes it: paragraph and line breaks as "\n", backslashes doubled.
std::u16string EscapedTitle(const std::u16string& text) {
  // Carriage return, vertical tab and line feed all become "\n", as the script does not tell
  // paragraph breaks from line breaks.
  std::u16string escaped;
  for (char16_t c : text) {
    if (c == u'\\') escaped += u"\\\\";
    else if (c == u'\r' || c == u'\v' || c == u'\n') escaped += u"\\n";
    else escaped += c;
  }
  return escaped;
}

// Takes the slide's zero-based index, and marks a failure in the same way as Property.
std::u16string Title(lntr_file_instance file, int32_t slide) {
  std::vector<uint16_t> buffer(4096, 0);
  int32_t needed = 0;
  if (lntr_get_slide_title(file, slide, buffer.data(), static_cast<int32_t>(buffer.size()), &needed) != NO_ERROR)
    return u"<failed>";
  return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()));
}

// 1/100 mm in master units (1/576 inch), as the model converts EMU (360 to the 1/100 mm).
uint32_t MasterUnits(uint32_t hundredths) { return static_cast<uint32_t>(uint64_t{hundredths} * 360 * 10 / 15875); }

// Each package is opened twice: through the model for its lists and slide size, then through the
// engine's entry for slide count, titles and core properties. The scripts run once for all files
// before the loop.
TEST(PptxPresentationCorpus, EveryPackageReadsItsListsSizeAndPropertiesAsTheOraclesDo) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::vector<std::string> files = CorpusPackages(corpus);
  ASSERT_FALSE(files.empty());
  std::string output;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lanternarium-engine/pptx/tests/pptx_presentation.py", files, &output),
            0);
  const std::map<std::string, Expected> oracle = ParseOracle(output);
  // Both maps stay empty when LibreOffice is absent, and every comparison with it is then skipped
  // by looking up the path.
  std::map<std::string, Office> office;
  std::map<std::string, std::map<int, std::string>> titles;
  if (officina::test::LibreOfficeAvailable()) {
    std::string read;
    ASSERT_EQ(officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/lo_slides.py", files, &read),
              0);
    office = ParseOffice(read);
    // Titles only: the other texts of the corpus slides are not needed here.
    std::vector<std::string> titleArgs{"--titles"};
    titleArgs.insert(titleArgs.end(), files.begin(), files.end());
    ASSERT_EQ(officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/lo_slide_texts.py",
                                              titleArgs, &read),
              0);
    titles = ParseTitles(read);
  }

  const std::string scratch = officina::test::MakeTempDir();
  // One instance serves the whole corpus, so each package must be closed before the next is
  // opened.
  lntr_file_instance entry = nullptr;
  ASSERT_EQ(NO_ERROR, lntr_get_file_instance(nullptr, action_test::P16(action_test::Wide(scratch)), &entry));
  unsigned opened = 0, slides = 0, againstOffice = 0, properties = 0, titled = 0, masters = 0, notesMasters = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(Name(path));
    ASSERT_EQ(oracle.count(path), 1u);
    const Expected& expected = oracle.at(path);
    officina::test::FakeExtender extender;
    DXmlPowerPointFile* model = new DXmlPowerPointFile();
    VFile file;
    ASSERT_EQ(NO_ERROR, file.Init(path.c_str()));
    const BrmResult result = model->OpenFile(&file, &extender, nullptr, nullptr);
    // Checked in both directions: a package the oracle cannot read must fail to open, and a
    // readable one must open.
    EXPECT_EQ(expected.readable, result == NO_ERROR) << std::hex << result;
    if (result == NO_ERROR) {
      ++opened;
      const Expected read = Read(*model->GetPresentationPart());
      // Every part the lists name is an entry zipfile lists.
      for (const auto* list : {&read.slides, &read.masters, &read.notes})
        for (const std::string& row : *list) EXPECT_EQ(row.find(" ?"), std::string::npos) << row;
      masters += static_cast<unsigned>(read.masters.size());
      notesMasters += static_cast<unsigned>(read.notes.size());
      EXPECT_EQ(expected.slides, read.slides);
      EXPECT_EQ(NumberedMasters(expected.masters), read.masters);
      // The oracle may list several notes masters where the model has one, so only the last is
      // expected; an empty list must stay empty.
      EXPECT_EQ(expected.notes.empty() ? expected.notes : std::vector<std::string>{expected.notes.back()}, read.notes);
      uint32_t width = 0, height = 0;
      ASSERT_EQ(NO_ERROR, model->GetDefaultSlideDimensions(&width, &height));
      if (office.count(path) != 0 && office.at(path).width != 0) {
        // 25400 hundredths of a millimetre give 25400 * 3600 / 15875 = 5760 units. One unit of
        // difference is allowed, since LibreOffice's size is already rounded to hundredths.
        EXPECT_NEAR(MasterUnits(office.at(path).width), width, 1) << "LibreOffice";
        EXPECT_NEAR(MasterUnits(office.at(path).height), height, 1) << "LibreOffice";
      }
      if (!expected.size.empty()) {
        std::istringstream size(expected.size);
        uint64_t cx = 0, cy = 0;
        size >> cx >> cy;
        // Exact here, because both sides start from EMU and cut off the fraction: 9144000 * 10 /
        // 15875 = 5760.
        EXPECT_EQ(static_cast<uint32_t>(cx * 10 / 15875), width);
        EXPECT_EQ(static_cast<uint32_t>(cy * 10 / 15875), height);
      }
      EXPECT_EQ(NO_ERROR, model->CloseFile());
    }
    // Checked for packages that failed to open as well: those may leave no working file either.
    EXPECT_TRUE(officina::test::FilesIn(extender.folder).empty());
    model->Release();

    // Through the entry: the slide count and the core properties.
    lntr_file_signature signature{};
    lntr_file_format_type format = LNTR_FORMAT_PPT;
    // A package the entry does not open is skipped from here on, and there is nothing to close.
    if (lntr_file_open_file(entry, action_test::P16(action_test::Wide(path)), nullptr, &signature, &format) !=
        NO_ERROR)
      continue;
    int32_t count = -1;
    EXPECT_EQ(NO_ERROR, lntr_get_slide_count(entry, &count));
    EXPECT_EQ(static_cast<int32_t>(expected.slides.size()), count);
    slides += static_cast<unsigned>(count);
    const Office* lo = office.count(path) != 0 ? &office.at(path) : nullptr;
    if (lo != nullptr) {
      EXPECT_EQ(lo->slides, count) << "LibreOffice";
      ++againstOffice;
    }
    // The path is part of the loop condition, so nothing is compared for a file without titles in
    // the map. In a file that has some, a slide without one must read as empty.
    for (int32_t slide = 0; slide < count && titles.count(path) != 0; ++slide) {
      const auto& read = titles.at(path);
      const std::u16string want = read.count(slide) != 0 ? action_test::Wide(read.at(slide)) : u"";
      EXPECT_EQ(want, EscapedTitle(Title(entry, slide))) << "slide " << slide << " LibreOffice";
      titled += want.empty() ? 0 : 1;
    }
    const std::pair<char, PropertyReader> readers[] = {
        {'T', lntr_get_document_name}, {'A', lntr_get_document_author}, {'D', lntr_get_document_description}};
    for (const auto& reader : readers) {
      const auto given = expected.properties.find(reader.first);
      // A property the oracle does not list must read as empty text, not as a failure.
      const std::u16string want = given != expected.properties.end() ? action_test::Wide(given->second) : u"";
      const std::u16string given16 = Escaped(Property(entry, reader.second));
      EXPECT_EQ(want, given16) << reader.first;
      // at() throws for a missing key, so the LibreOffice script must write all three properties
      // for every file it reports.
      if (lo != nullptr) EXPECT_EQ(action_test::Wide(lo->properties.at(reader.first)), given16) << reader.first << " LibreOffice";
      properties += want.empty() ? 0 : 1;
    }
    lntr_file_close_file(entry);
  }
  lntr_release_file_instance(&entry);
  std::printf("%zu packages: %u opened, %u slides (%u titled), %u masters, %u notes masters, %u counts against "
              "LibreOffice, %u properties\n",
              files.size(), opened, slides, titled, masters, notesMasters, againstOffice, properties);
  // Needed besides the check in the loop, which also passes when model and oracle both reject a
  // package. The number must follow the corpus when packages are added or removed.
  EXPECT_EQ(49u, opened);
}

}  // namespace
}  // namespace lanternarium
