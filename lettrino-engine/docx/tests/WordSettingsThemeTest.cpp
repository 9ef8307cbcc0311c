// The settings and theme parts as the model load reads them straight from the package: tables of
// small parts written into a zip in memory, each read through the unzip handle as the load does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lettrino-engine/docx/WordSettingsPart.h"
#include "lettrino-engine/docx/WordThemePart.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/store/tests/support/RecordingResourceManager.h"
#include "package/zip/Unzip.h"
#include "package/zip/ZipWriter.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/ZipErrors.h"
#include "testsupport/TestSupport.h"

namespace {

using lettrino::DocSettings;
using lettrino::DResourceManager;
using lettrino::WordSettings;

constexpr char kSettingsEntry[] = "word/settings.xml";
constexpr char kThemeEntry[] = "word/theme/theme1.xml";
constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// A package in memory holding one part (none when text is null), opened for reading.
class MemoryPackage {
 public:
  // The file functions keep a pointer to this object's memory, so writer and reader share one
  // buffer. The document member is written in every package, so a missing settings or theme part
  // is looked up in a zip that has another entry. Write results are not checked here; the tests
  // check the handle or the reading's result instead.
  MemoryPackage(const char* entry, const char* text, int method = 8) {
    BrmZip::fill_memory_filefunc(&table, &memory);
    BrmZip::zipFile writer = BrmZip::zipOpen2("memory:", 0, nullptr, &table);
    if (writer == nullptr) return;
    BrmZip::zipOpenNewFileInZip(writer, "word/document.xml", nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 6);
    // 13 is the length of the literal, without its terminating zero.
    BrmZip::zipWriteInFileInZip(writer, "<w:document/>", 13);
    BrmZip::zipCloseFileInZip(writer);
    // Null and empty differ: null writes no entry at all, while an empty text writes an entry of
    // zero bytes.
    if (text != nullptr) {
      // The method is 8 for deflate or 0 for stored; the level 6 matters only to deflate.
      BrmZip::zipOpenNewFileInZip(writer, entry, nullptr, nullptr, 0, nullptr, 0, nullptr, method, 6);
      BrmZip::zipWriteInFileInZip(writer, text, static_cast<unsigned>(std::strlen(text)));
      BrmZip::zipCloseFileInZip(writer);
    }
    // Writes the central directory; the finished package stays in the memory buffer for Open.
    BrmZip::zipClose(writer, nullptr);
  }
  // The handle reads through the buffer, so it is closed before the buffer is freed.
  ~MemoryPackage() {
    if (zip != nullptr) BrmZip::unzClose(zip);
    std::free(memory.data);
  }
  // A copy would close the same handle and free the same buffer a second time, and its table would
  // still point to the first object's memory.
  MemoryPackage(const MemoryPackage&) = delete;
  MemoryPackage& operator=(const MemoryPackage&) = delete;

  // Makes the first deflate block of the entry (written without extra field) one of the reserved type.
  void Damage(const char* entry) {
    // Local headers come before the central directory, so the first match of the name is the one
    // in the entry's local header, and with no extra field the compressed data starts right behind
    // it. In the first byte of a deflate stream bit 0 marks the last block and bits 1 and 2 give
    // the type; setting both gives type 3, which is reserved. A first byte ending in binary 011
    // thus ends in 111.
    const std::string bytes(reinterpret_cast<char*>(memory.data), memory.size);
    const size_t at = bytes.find(entry) + std::strlen(entry);
    if (at < memory.size) memory.data[at] |= 0x06;
  }
  BrmZip::unzFile Open() {
    // Writing moved the shared position, so it goes back to the start for the reader.
    memory.position = 0;
    // The handle is kept for the destructor to close, so Open is called once for each package: a
    // second call would overwrite the first handle and leak it.
    zip = BrmZip::unzOpen2("memory:", &table);
    return zip;
  }

 private:
  // Zeroed, so that the destructor frees a null pointer when nothing was ever written.
  BrmZip::zlib_memory_opaque_data_s memory{};
  BrmZip::zlib_filefunc_def_s table{};
  BrmZip::unzFile zip = nullptr;
};

// The inner text goes in unescaped and unchecked, which lets the cases hold malformed XML. The cut
// cases do not use this wrapper, since it would add the end tag they must lack.
std::string Settings(const std::string& inside) {
  return std::string(kHead) +
         "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + inside +
         "</w:settings>";
}

// One row of the table: what goes in, and the full state expected after the reading, also when the
// result is an error. The part only points to a text, which must outlive the row.
struct SettingsCase {
  const char* what;
  const char* entry;  // the name the load passes
  const char* part;   // null: the package has no settings part
  BrmResult result;
  DocSettings notes;
  bool track;
  bool protection;
};

// The resource manager is declared before the extender that points to it, so it is destroyed after
// it. Tests that swap the manager must put this one back.
class SettingsPartTest : public ::testing::Test {
 protected:
  SettingsPartTest() : extender(officina::test::MakeTempDir()) { extender.SetResourceManager(&resources); }

  lettrino::test::RecordingResourceManager resources;
  lettrino::test::FakeExtender extender;
};

TEST_F(SettingsPartTest, EdgeCases) {
  const DocSettings plain;  // footnotes decimal from 1, endnotes lower-case roman from 1
  // Takes both starts first, then both formats, footnote before endnote. The rows show the format
  // codes: decimal 0, upperRoman 1, lowerRoman 2, upperLetter 3, lowerLetter 4, ordinal 5. So
  // notes(5, 1, 3, 2) is footnotes from 5 in upper-case letters with the endnotes at their
  // defaults.
  const auto notes = [](int16_t footStart, int16_t endStart, int16_t footFormat, int16_t endFormat) {
    DocSettings n;
    n.footnoteStart = footStart;
    n.endnoteStart = endStart;
    n.footnoteFormat = footFormat;
    n.endnoteFormat = endFormat;
    return n;
  };
  // The rows take pointers into these strings and refer to them by position. The list must
  // therefore live as long as the table, and a text inserted in the middle shifts the index of
  // every later row; new ones are best added at the end.
  const std::vector<std::string> parts = {  // the texts the cases point into
      Settings(""),
      Settings("<w:zoom w:percent=\"100\"/><w:trackRevisions/><w:defaultTabStop w:val=\"720\"/>"),
      Settings("<w:trackRevisions w:val=\"false\"/>"),
      Settings("<w:trackRevisions w:val=\"0\"/>"),
      Settings("<w:trackRevisions w:val=\"off\"/>"),
      Settings("<w:trackRevisions w:val=\"true\"/>"),
      Settings("<w:trackRevisions w:val=\"1\"/>"),
      Settings("<w:trackRevisions w:val=\"on\"/>"),
      Settings("<w:trackRevisions w14:extra=\"1\" w:val=\"false\"/>"),
      Settings("<w:trackRevisions></w:trackRevisions>"),
      Settings("<w:trackRevisions/><w:trackRevisions w:val=\"0\"/>"),
      Settings("<w15:trackRevisions/><trackRevisions/><w:TrackRevisions/>"),
      Settings("<w:writeProtection w:recommended=\"1\"/>"),
      Settings("<w:writeProtection/><w:writeProtection w:enforcement=\"1\"/>"),
      Settings("<w:footnotePr><w:numFmt w:val=\"upperLetter\"/><w:numStart w:val=\"5\"/>"
               "<w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/></w:footnotePr>"),
      Settings("<w:endnotePr><w:numFmt w:val=\"upperLetter\"/><w:numStart w:val=\"3\"/></w:endnotePr>"),
      Settings("<w:endnotePr><w:numFmt w:val=\"chicago\"/></w:endnotePr>"),
      Settings("<w:footnotePr><w:numFmt w:val=\"lowerRoman\"/></w:footnotePr>"
               "<w:endnotePr><w:numFmt w:val=\"decimal\"/></w:endnotePr>"),
      Settings("<w:footnotePr><w:numFmt w:val=\"upperRoman\"/></w:footnotePr>"
               "<w:endnotePr><w:numFmt w:val=\"lowerLetter\"/></w:endnotePr>"),
      Settings("<w:footnotePr><w:numFmt w:val=\"ordinal\"/></w:footnotePr>"
               "<w:endnotePr><w:numFmt w:val=\"UpperLetter\"/><w:numFmt/></w:endnotePr>"),
      Settings("<w:footnotePr><w:numStart w:val=\"70000\"/></w:footnotePr>"
               "<w:endnotePr><w:numStart w:val=\"-4\"/></w:endnotePr>"),
      Settings("<w:footnotePr><w:numFmt w:val=\"upperRoman\"></w:numFmt><w:numStart w:val=\"9\">"
               "</w:numStart></w:footnotePr>"),
      Settings("<w:footnotePr/><w:numFmt w:val=\"upperRoman\"/><w:numStart w:val=\"9\"/>"),
      Settings("<w:footnotePr><w:numFmt w:val=\"upperRoman\"/></w:endnotePr><w:numStart w:val=\"9\"/>"),
      Settings("<w:rsids><w:rsidRoot w:val=\"00A1\"/><w:trackRevisions/><w:writeProtection/>"
               "<w:rsid w:val=\"00B2\"/></w:rsids>"),
      Settings("<w:rsids/><w:trackRevisions/>"),
      std::string(kHead) + "<w:settings><w:trackRevisions/><w:footnotePr><w:numFmt w:val=\"upperRoman\"/>",
      Settings("<w:trackRevisions/><w:zoom w:percent=100/><w:writeProtection/>"),
      std::string(kHead) + "<w:settings><w:trackRevisions/><w:footnotePr><w:numFmt w:val=upperRoman/>",
      "",
  };
  // Some rows worth tracing: a start of 70000 is held at 32767 and one of -4 at 0. A footnotePr
  // closed by the endnotePr end tag is over, so the numStart of 9 behind it is ignored and the
  // start stays 1. In the malformed part trackRevisions comes before the bad attribute and stays
  // set, while the writeProtection after it is never reached. A part that merely stops short keeps
  // what was read and still succeeds.
  const SettingsCase cases[] = {
      {"no settings part named", nullptr, nullptr, NO_ERROR, plain, false, false},
      {"an empty name", "", nullptr, NO_ERROR, plain, false, false},
      {"a named part the package lacks", kSettingsEntry, nullptr, NO_ERROR, plain, false, false},
      {"nothing set", kSettingsEntry, parts[0].c_str(), NO_ERROR, plain, false, false},
      {"trackRevisions without attribute", kSettingsEntry, parts[1].c_str(), NO_ERROR, plain, true, false},
      {"w:val false", kSettingsEntry, parts[2].c_str(), NO_ERROR, plain, false, false},
      {"w:val 0", kSettingsEntry, parts[3].c_str(), NO_ERROR, plain, false, false},
      {"w:val off", kSettingsEntry, parts[4].c_str(), NO_ERROR, plain, false, false},
      {"w:val true", kSettingsEntry, parts[5].c_str(), NO_ERROR, plain, true, false},
      {"w:val 1", kSettingsEntry, parts[6].c_str(), NO_ERROR, plain, true, false},
      {"w:val on", kSettingsEntry, parts[7].c_str(), NO_ERROR, plain, true, false},
      {"w:val after another attribute", kSettingsEntry, parts[8].c_str(), NO_ERROR, plain, false, false},
      {"trackRevisions with an end tag", kSettingsEntry, parts[9].c_str(), NO_ERROR, plain, true, false},
      {"the last trackRevisions counts", kSettingsEntry, parts[10].c_str(), NO_ERROR, plain, false, false},
      {"names compared as written", kSettingsEntry, parts[11].c_str(), NO_ERROR, plain, false, false},
      {"writeProtection", kSettingsEntry, parts[12].c_str(), NO_ERROR, plain, false, true},
      {"writeProtection twice", kSettingsEntry, parts[13].c_str(), NO_ERROR, plain, false, true},
      {"footnote format and start", kSettingsEntry, parts[14].c_str(), NO_ERROR, notes(5, 1, 3, 2), false, false},
      {"endnote upperLetter", kSettingsEntry, parts[15].c_str(), NO_ERROR, notes(1, 3, 0, 3), false, false},
      {"unknown format keeps lowerRoman", kSettingsEntry, parts[16].c_str(), NO_ERROR, plain, false, false},
      {"lowerRoman and decimal", kSettingsEntry, parts[17].c_str(), NO_ERROR, notes(1, 1, 2, 0), false, false},
      {"upperRoman and lowerLetter", kSettingsEntry, parts[18].c_str(), NO_ERROR, notes(1, 1, 1, 4), false, false},
      {"ordinal; other case and no value keep", kSettingsEntry, parts[19].c_str(), NO_ERROR, notes(1, 1, 5, 2), false,
       false},
      {"starts kept within 0-32767", kSettingsEntry, parts[20].c_str(), NO_ERROR, notes(32767, 0, 0, 2), false, false},
      {"note settings with end tags", kSettingsEntry, parts[21].c_str(), NO_ERROR, notes(9, 1, 1, 2), false, false},
      {"empty footnotePr reads nothing after it", kSettingsEntry, parts[22].c_str(), NO_ERROR, plain, false, false},
      {"either end tag ends note settings", kSettingsEntry, parts[23].c_str(), NO_ERROR, notes(1, 1, 1, 2), false,
       false},
      {"rsids skipped whole", kSettingsEntry, parts[24].c_str(), NO_ERROR, plain, false, false},
      {"empty rsids", kSettingsEntry, parts[25].c_str(), NO_ERROR, plain, true, false},
      {"cut part: the end of data is success", kSettingsEntry, parts[26].c_str(), NO_ERROR, notes(1, 1, 1, 2), true,
       false},
      {"malformed attribute ends the reading", kSettingsEntry, parts[27].c_str(), wdmErrFileNotRecognized, plain, true,
       false},
      {"malformed inside note settings", kSettingsEntry, parts[28].c_str(), wdmErrFileNotRecognized, plain, true,
       false},
      {"an empty part", kSettingsEntry, parts[29].c_str(), NO_ERROR, plain, false, false},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The entry is always written under the real name; rows with a null or empty name differ only
    // in what is passed to the reader.
    MemoryPackage package(kSettingsEntry, c.part);
    BrmZip::unzFile zip = package.Open();
    // Also catches a package that the constructor failed to write.
    ASSERT_NE(zip, nullptr);
    // The recorder is shared by all rows, so each one starts with an empty list.
    resources.messages.clear();
    WordSettings settings;
    settings.trackRevisions = !c.track;  // the reading starts from the defaults
    // No row expects 77, so a value left over from before the call would show up, even in rows
    // where no part is read.
    settings.notes.footnoteStart = 77;
    EXPECT_EQ(lettrino::ParseSettingsPart(zip, c.entry, &extender, &settings), c.result);
    EXPECT_EQ(settings.notes.footnoteStart, c.notes.footnoteStart);
    EXPECT_EQ(settings.notes.endnoteStart, c.notes.endnoteStart);
    EXPECT_EQ(settings.notes.footnoteFormat, c.notes.footnoteFormat);
    EXPECT_EQ(settings.notes.endnoteFormat, c.notes.endnoteFormat);
    EXPECT_EQ(settings.trackRevisions, c.track);
    EXPECT_EQ(settings.writeProtection, c.protection);
    // At most one message is expected for a reading, even where writeProtection occurs twice.
    const std::vector<DResourceManager::MessageID> shown =
        c.protection ? std::vector<DResourceManager::MessageID>{DResourceManager::kMessagePasswordToModify}
                     : std::vector<DResourceManager::MessageID>{};
    EXPECT_EQ(resources.messages, shown);
  }
}

// A resource manager whose messages fail.
class FailingResourceManager : public lettrino::test::RecordingResourceManager {
 public:
  BrmResult DisplayMessage(MessageID id, ButtonID* button) override {
    // The call is recorded before it fails, so the test can count the attempts; the result of the
    // recording itself is dropped.
    RecordingResourceManager::DisplayMessage(id, button);
    return generalErrNotImplemented;
  }
};

TEST_F(SettingsPartTest, MessagesArgumentsAndDamage) {
  // The order matters: writeProtection raises the message and trackRevisions comes after it, so
  // the tracking flag tells whether the reading went on past the message.
  const std::string part = Settings("<w:writeProtection/><w:trackRevisions/>");
  {
    SCOPED_TRACE("a failed message ends the reading with its result");
    FailingResourceManager failing;
    // This manager lives only in this block, so the extender is pointed back to the fixture's
    // before the block ends.
    extender.SetResourceManager(&failing);
    MemoryPackage package(kSettingsEntry, part.c_str());
    WordSettings settings;
    EXPECT_EQ(lettrino::ParseSettingsPart(package.Open(), kSettingsEntry, &extender, &settings),
              generalErrNotImplemented);
    // Protection is marked although its message failed; tracking, which comes later in the part,
    // was not reached.
    EXPECT_TRUE(settings.writeProtection);
    EXPECT_FALSE(settings.trackRevisions);
    EXPECT_EQ(failing.messages.size(), 1u);
    extender.SetResourceManager(&resources);
  }
  {
    SCOPED_TRACE("no extender, or none with a resource manager: marked, nothing shown");
    MemoryPackage package(kSettingsEntry, part.c_str());
    BrmZip::unzFile zip = package.Open();
    WordSettings settings;
    EXPECT_EQ(lettrino::ParseSettingsPart(zip, kSettingsEntry, nullptr, &settings), NO_ERROR);
    EXPECT_TRUE(settings.writeProtection);
    EXPECT_TRUE(settings.trackRevisions);
    // The second way to have nowhere to show a message: an extender is there, but its manager is
    // null. Both readings use the same handle and the same settings object.
    extender.SetResourceManager(nullptr);
    EXPECT_EQ(lettrino::ParseSettingsPart(zip, kSettingsEntry, &extender, &settings), NO_ERROR);
    EXPECT_TRUE(settings.writeProtection);
    // The next block counts messages in the fixture's recorder and needs it back in place.
    extender.SetResourceManager(&resources);
  }
  {
    SCOPED_TRACE("the part can be read again through the same handle");
    MemoryPackage package(kSettingsEntry, part.c_str());
    BrmZip::unzFile zip = package.Open();
    WordSettings settings;
    // The first reading must leave the handle fit for finding and opening the entry again.
    EXPECT_EQ(lettrino::ParseSettingsPart(zip, kSettingsEntry, &extender, &settings), NO_ERROR);
    EXPECT_EQ(lettrino::ParseSettingsPart(zip, kSettingsEntry, &extender, &settings), NO_ERROR);
    // The count of 2 relies on the blocks above adding nothing to this recorder: one used its own
    // manager, the other none.
    EXPECT_EQ(resources.messages.size(), 2u);  // once per reading
  }
  {
    SCOPED_TRACE("damaged compressed data gives the zip's damaged-file code");
    // Only the compressed data is damaged, not the central directory, so the entry is still found
    // and opened, and the error comes from inflating it. The first block already has the bad type,
    // so no text is decoded.
    const std::string longer = Settings(std::string(4000, ' ') + "<w:trackRevisions/>" + std::string(4000, ' '));
    MemoryPackage package(kSettingsEntry, longer.c_str());
    package.Damage(kSettingsEntry);
    WordSettings settings;
    EXPECT_EQ(lettrino::ParseSettingsPart(package.Open(), kSettingsEntry, &extender, &settings),
              zipErrBadZipFile);  // zlib's data error, not its bare negative value
  }
  WordSettings settings;
  // A null handle is an error only when a part is named. With no name there is nothing to read and
  // the call succeeds, so the name has to be looked at before the handle. The third call passes
  // null for the settings as well as for the handle.
  EXPECT_EQ(lettrino::ParseSettingsPart(nullptr, kSettingsEntry, &extender, &settings), generalErrNULLPointer);
  EXPECT_EQ(lettrino::ParseSettingsPart(nullptr, nullptr, &extender, &settings), NO_ERROR);
  EXPECT_EQ(lettrino::ParseSettingsPart(nullptr, kSettingsEntry, &extender, nullptr), generalErrNULLPointer);
  int16_t format = 0, start = 0;
  // The reader of the note settings is also called directly, and must refuse a null first argument
  // by itself.
  EXPECT_EQ(lettrino::ParseFootOrEndNoteSettings(nullptr, &format, &start), generalErrNULLPointer);
}

// The fonts land inside the font scheme. The colour and format schemes on either side make the
// reader pass over siblings before and after it.
std::string Theme(const std::string& fonts) {
  return std::string(kHead) +
         "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office Theme\">"
         "<a:themeElements><a:clrScheme name=\"Office\"><a:dk1><a:sysClr val=\"windowText\"/></a:dk1></a:clrScheme>"
         "<a:fontScheme name=\"Office\">" +
         fonts +
         "</a:fontScheme><a:fmtScheme name=\"Office\"/></a:themeElements><a:objectDefaults/></a:theme>";
}

// Besides a:latin, both fonts carry other elements with a typeface, some empty and one named, so a
// reader that took just any typeface would end up with the wrong name.
const char kOfficeFonts[] =
    "<a:majorFont><a:latin typeface=\"Calibri Light\" panose=\"020F0302020204030204\"/><a:ea typeface=\"\"/>"
    "<a:cs typeface=\"\"/><a:font script=\"Jpan\" typeface=\"Yu Gothic Light\"/></a:majorFont>"
    "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont>";

// The part is an owned string here, not a pointer as in the settings table. Empty stands for a
// missing part, so a theme entry of zero bytes cannot be expressed in this table.
struct ThemeCase {
  const char* what;
  const char* entry;
  std::string part;  // empty: the package has no theme part
  BrmResult result;
  const char* major;  // null: no name
  const char* minor;
};

// The ASSERT guards the string comparison against null. It returns from this helper only, so the
// caller still goes on to free its names.
void ExpectName(const char* got, const char* expected) {
  if (expected == nullptr) {
    EXPECT_EQ(got, nullptr);
  } else {
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, expected);
  }
}

TEST(ThemePartTest, EdgeCases) {
  // Three levels are opened and none closed, for the rows whose part breaks off or goes wrong
  // inside the font scheme.
  const std::string head = std::string(kHead) + "<a:theme><a:themeElements><a:fontScheme>";
  // Fonts count only directly on the path theme, themeElements, fontScheme. In the row with fonts
  // outside the scheme four names sit at other places, one of them in a fontScheme under
  // clrScheme, so major stays null and minor is "Right". A second majorFont starts afresh: "One"
  // is dropped though the second has no a:latin. In the cut part the unfinished typeface "Cu"
  // gives no name, while the completed "Cut" stays.
  const ThemeCase cases[] = {
      {"no theme part named", nullptr, "", NO_ERROR, nullptr, nullptr},
      {"an empty name", "", "", NO_ERROR, nullptr, nullptr},
      {"a named part the package lacks", kThemeEntry, "", NO_ERROR, nullptr, nullptr},
      {"the office theme", kThemeEntry, Theme(kOfficeFonts), NO_ERROR, "Calibri Light", "Calibri"},
      {"minor before major", kThemeEntry,
       Theme("<a:minorFont><a:latin typeface=\"Aptos\"/></a:minorFont>"
             "<a:majorFont><a:latin typeface=\"Aptos Display\"/></a:majorFont>"),
       NO_ERROR, "Aptos Display", "Aptos"},
      {"no a:latin gives null names", kThemeEntry,
       Theme("<a:majorFont><a:ea typeface=\"MS Gothic\"/></a:majorFont><a:minorFont><a:cs typeface=\"Arial\"/>"
             "</a:minorFont>"),
       NO_ERROR, nullptr, nullptr},
      {"empty font elements", kThemeEntry, Theme("<a:majorFont/><a:minorFont></a:minorFont>"), NO_ERROR, nullptr,
       nullptr},
      {"an empty typeface is none", kThemeEntry,
       Theme("<a:majorFont><a:latin typeface=\"\"/></a:majorFont><a:minorFont><a:latin/></a:minorFont>"), NO_ERROR,
       nullptr, nullptr},
      {"references decoded", kThemeEntry,
       Theme("<a:majorFont><a:latin typeface=\"Black &amp; White\"/></a:majorFont>"
             "<a:minorFont><a:latin typeface=\"Caf&#233;\"/></a:minorFont>"),
       NO_ERROR, "Black & White", "Caf\xC3\xA9"},
      {"a:latin with an end tag", kThemeEntry,
       Theme("<a:majorFont><a:latin typeface=\"Cambria\"></a:latin></a:majorFont>"), NO_ERROR, "Cambria", nullptr},
      {"the second a:latin wins", kThemeEntry,
       Theme("<a:majorFont><a:latin typeface=\"One\"/><a:latin typeface=\"Two\"/></a:majorFont>"), NO_ERROR, "Two",
       nullptr},
      {"a second major font replaces the first", kThemeEntry,
       Theme("<a:majorFont><a:latin typeface=\"One\"/></a:majorFont><a:majorFont><a:ea typeface=\"X\"/></a:majorFont>"
             "<a:minorFont><a:latin typeface=\"Minor\"/></a:minorFont>"),
       NO_ERROR, nullptr, "Minor"},
      {"a:latin nested deeper is not the font's", kThemeEntry,
       Theme("<a:majorFont><a:extLst><a:latin typeface=\"Deep\"/></a:extLst></a:majorFont>"), NO_ERROR, nullptr,
       nullptr},
      {"fonts outside the scheme are not read", kThemeEntry,
       std::string(kHead) +
           "<a:majorFont><a:latin typeface=\"Before\"/></a:majorFont>"
           "<a:theme><a:majorFont><a:latin typeface=\"InTheme\"/></a:majorFont>"
           "<a:themeElements><a:majorFont><a:latin typeface=\"InElements\"/></a:majorFont>"
           "<a:clrScheme><a:fontScheme><a:minorFont><a:latin typeface=\"InColours\"/></a:minorFont></a:fontScheme>"
           "</a:clrScheme><a:fontScheme><a:minorFont><a:latin typeface=\"Right\"/></a:minorFont></a:fontScheme>"
           "</a:themeElements></a:theme>",
       NO_ERROR, nullptr, "Right"},
      {"the end of a:theme ends the reading", kThemeEntry,
       Theme("<a:majorFont><a:latin typeface=\"First\"/></a:majorFont>") +
           "<a:theme><a:themeElements><a:fontScheme><a:minorFont><a:latin typeface=\"After\"/></a:minorFont>"
           "</a:fontScheme></a:themeElements></a:theme>",
       NO_ERROR, "First", nullptr},
      {"prefixes as written", kThemeEntry,
       std::string(kHead) + "<theme><themeElements><fontScheme><majorFont><latin typeface=\"Plain\"/></majorFont>"
                            "</fontScheme></themeElements></theme>",
       NO_ERROR, nullptr, nullptr},
      {"cut part: the end of data is success", kThemeEntry,
       head + "<a:majorFont><a:latin typeface=\"Cut\"/></a:majorFont><a:minorFont><a:latin typeface=\"Cu", NO_ERROR,
       "Cut", nullptr},
      {"malformed attribute: the names read stay", kThemeEntry,
       head + "<a:majorFont><a:latin typeface=\"Kept\"/></a:majorFont><a:minorFont><a:latin typeface=Bad/>",
       wdmErrFileNotRecognized, "Kept", nullptr},
      {"malformed before the scheme", kThemeEntry, std::string(kHead) + "<a:theme name=Office>",
       wdmErrFileNotRecognized, nullptr, nullptr},
      {"not XML at all", kThemeEntry, "\x01\x02 not a theme", NO_ERROR, nullptr, nullptr},
  };
  for (const ThemeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty text is turned into null here, which makes the package leave the entry out.
    MemoryPackage package(kThemeEntry, c.part.empty() ? nullptr : c.part.c_str());
    BrmZip::unzFile zip = package.Open();
    ASSERT_NE(zip, nullptr);
    // Address 1 is no allocation, and the frees at the end of the loop would be invalid on it. The
    // reader must therefore overwrite both pointers in every row, also when no part is named or an
    // error is returned.
    char* major = reinterpret_cast<char*>(1);  // the reading starts both at null
    char* minor = reinterpret_cast<char*>(1);
    EXPECT_EQ(lettrino::ParseThemePart(zip, c.entry, &major, &minor), c.result);
    ExpectName(major, c.major);
    ExpectName(minor, c.minor);
    // Names read before an error are still handed over, as "Kept" is, so they are freed whatever
    // the result.
    std::free(major);
    std::free(minor);
  }
}

TEST(ThemePartTest, ArgumentsAndStoredEntries) {
  char* major = nullptr;
  char* minor = nullptr;
  // Either output being null is refused. The third call has both outputs but a named part and no
  // handle, which is the same error as for the settings.
  EXPECT_EQ(lettrino::ParseThemePart(nullptr, kThemeEntry, nullptr, &minor), generalErrNULLPointer);
  EXPECT_EQ(lettrino::ParseThemePart(nullptr, kThemeEntry, &major, nullptr), generalErrNULLPointer);
  EXPECT_EQ(lettrino::ParseThemePart(nullptr, kThemeEntry, &major, &minor), generalErrNULLPointer);
  EXPECT_EQ(lettrino::ParseThemeFont(nullptr, "a:majorFont", &major), generalErrNULLPointer);
  // A stored (not deflated) entry reads the same.
  const std::string part = Theme(kOfficeFonts);
  // Method 0 stores the bytes as they are, so this entry is read without inflating.
  MemoryPackage package(kThemeEntry, part.c_str(), 0);
  // Stops the test on failure, before the names are compared.
  ASSERT_EQ(lettrino::ParseThemePart(package.Open(), kThemeEntry, &major, &minor), NO_ERROR);
  ExpectName(major, "Calibri Light");
  ExpectName(minor, "Calibri");
  std::free(major);
  std::free(minor);
}

}  // namespace
