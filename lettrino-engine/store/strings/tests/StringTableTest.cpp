// String tables built by hand in a document's table stream: both forms walked, read and edited with
// undo and redo byte for byte, damaged tables refused, and the bookmark, author, comment-range and
// font tables' own operations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/store/strings/CommentAuthors.h"
#include "lettrino-engine/store/strings/DSttbfAtnbkmk.h"
#include "lettrino-engine/store/strings/DSttbfBkmk.h"
#include "lettrino-engine/store/strings/DSttbfRMark.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "lettrino-engine/store/strings/StringTableText.h"
#include "lettrino-engine/store/tests/support/HandDocument.h"
#include "lettrino-engine/store/tests/support/StoredBytes.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kBookmarkNames = 21;
constexpr uint32_t kCommentRanges = 37;
constexpr uint32_t kAuthors = 51;
constexpr uint32_t kListNames = 91;
constexpr uint32_t kFonts = 15;

// An extended table of the names, each followed by extra bytes of value 0xA0 + entry index.
Bytes Extended(const std::vector<std::u16string>& names, uint16_t extra = 0) {
  // The header is 6 bytes: the mark 0xFFFF, the entry count and the extra size. An entry is a
  // 2-byte character count, its units and its extra bytes, so "ab" without extra data takes 6
  // bytes and the entry after it starts at 12.
  Bytes out;
  test::PutLe16(&out, 0xFFFF);
  test::PutLe16(&out, static_cast<uint16_t>(names.size()));
  test::PutLe16(&out, extra);
  for (size_t i = 0; i < names.size(); ++i) {
    test::PutLe16(&out, static_cast<uint16_t>(names[i].size()));
    for (char16_t unit : names[i]) test::PutLe16(&out, unit);
    out.insert(out.end(), extra, static_cast<uint8_t>(0xA0 + i));
  }
  return out;
}

// An 8-bit table has no mark: its header is 4 bytes, the count and the extra size. An entry is one
// count byte, the characters and extra bytes of 0xB0, so "ab" with one extra byte takes 4 bytes
// and the next entry starts at 8.
Bytes Narrow(const std::vector<std::string>& names, uint16_t extra = 0) {
  Bytes out;
  test::PutLe16(&out, static_cast<uint16_t>(names.size()));
  test::PutLe16(&out, extra);
  for (const std::string& name : names) {
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), extra, 0xB0);
  }
  return out;
}

// An FFN of the name (family bits ff, cbFfnM1 = 2 * characters + 41).
Bytes Ffn(const std::u16string& name, uint8_t ff = 1) {
  // The size byte leaves itself out: 40 fixed bytes, the name and a 2-byte terminator make 2n + 42
  // bytes, stored as 2n + 41. "Arial" gives 51 in a record of 52 bytes.
  Bytes ffn(40, 0);
  ffn[0] = static_cast<uint8_t>(2 * name.size() + 41);
  ffn[1] = static_cast<uint8_t>(ff << 4);
  for (char16_t unit : name) test::PutLe16(&ffn, unit);
  test::PutLe16(&ffn, 0);
  return ffn;
}

// An 8-bit table without extra data; no count byte is written before an FFN because its own first
// byte is the entry's count.
Bytes FontTable(const std::vector<std::u16string>& names) {
  Bytes out;
  test::PutLe16(&out, static_cast<uint16_t>(names.size()));
  test::PutLe16(&out, 0);
  for (const std::u16string& name : names) {
    const Bytes ffn = Ffn(name);
    out.insert(out.end(), ffn.begin(), ffn.end());
  }
  return out;
}

std::u16string Units(const VString& text) {
  std::u16string units;
  EXPECT_EQ(StringTableUnits(text, &units), NO_ERROR);
  return units;
}

VString* Name(VString* holder, const std::u16string& units) {
  EXPECT_EQ(StringTableSetUnits(units, holder), NO_ERROR);
  return holder;
}

// A hand-made document with one string table of a kind loaded into a table object.
template <typename Table>
struct TableFixture {
  // Empty bytes put no structure in the document, which is how the tests get a document without
  // the table. Load stays a separate call so that a test can first change the Fib or expect a
  // failure.
  TableFixture(uint32_t kind, const Bytes& bytes, DDataChangeMessage* message = nullptr)
      : doc(officina::test::MakeTempDir()), kind(kind) {
    if (!bytes.empty()) doc.PutStructure(kind, bytes);
    EXPECT_EQ(doc.Open(), NO_ERROR);
    doc.Params()->dataChangeMessage = message;
    table = std::make_unique<Table>();
    doc.AddObject(table.get());
  }
  BrmResult Load() { return table->Load(doc.Params(), kind); }
  // The table's bytes in the stream once flushed, as the block records them.
  Bytes Stored() {
    EXPECT_EQ(doc.Flush(), NO_ERROR);
    return doc.Structure(kind);
  }
  // Members are destroyed in reverse order, so the table goes away before the document it was
  // added to.
  test::HandDocument doc;
  uint32_t kind;
  std::unique_ptr<Table> table;
};

TEST(StringTable, BothFormsAreWalkedAndRead) {
  TableFixture<DSttbf> wide(kListNames, Extended({u"one", u"", u"thr\u00e9e"}, 2));
  ASSERT_EQ(wide.Load(), NO_ERROR);
  EXPECT_TRUE(wide.table->IsExtended());
  EXPECT_EQ(wide.table->GetCount(), 3u);
  EXPECT_EQ(wide.table->GetExtraSize(), 2);
  uint32_t position = 0;
  bool found = false;
  // Entry 1 starts after the 6-byte header and entry 0, which takes a 2-byte count, 6 bytes of
  // text and 2 extra bytes: 16.
  ASSERT_EQ(wide.table->FindEntry(1, &position, &found), NO_ERROR);
  EXPECT_TRUE(found);
  EXPECT_EQ(position, 6u + 2 + 6 + 2);
  // An index past the last entry is no error: found turns false and the position is the table's
  // end, here the size of its bytes.
  ASSERT_EQ(wide.table->FindEntry(7, &position, &found), NO_ERROR);
  EXPECT_FALSE(found);
  EXPECT_EQ(position, wide.table->GetBytes().size());
  Bytes characters, extra;
  ASSERT_EQ(wide.table->GetEntry(2, &characters, &extra), NO_ERROR);
  EXPECT_EQ(StringTableDecode(characters, true), u"thr\u00e9e");
  EXPECT_EQ(extra, (Bytes{0xA2, 0xA2}));
  EXPECT_EQ(wide.table->GetEntry(3, &characters, &extra), wdmErrEntryIndexOutOfRange);

  TableFixture<DSttbf> narrow(kListNames, Narrow({"ab", "caf\xe9"}, 1));
  ASSERT_EQ(narrow.Load(), NO_ERROR);
  EXPECT_FALSE(narrow.table->IsExtended());
  ASSERT_EQ(narrow.table->GetEntry(1, &characters, &extra), NO_ERROR);
  EXPECT_EQ(StringTableDecode(characters, false), u"caf\u00e9");
  ASSERT_EQ(narrow.table->FindEntry(1, &position), NO_ERROR);
  EXPECT_EQ(position, 4u + 1 + 2 + 1);
}

TEST(StringTable, DamagedTablesAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Byte 2 is the low byte of the entry count, so the table claims three entries and holds two.
  Bytes countPastEnd = Extended({u"a", u"b"});
  countPastEnd[2] = 3;
  // Byte 6 is the low byte of the first entry's character count: 40 characters claimed, one
  // stored.
  Bytes charactersPastEnd = Extended({u"a"});
  charactersPastEnd[6] = 40;
  // Byte 4 is the low byte of the extra size: 9 extra bytes are claimed for an entry that has
  // none.
  Bytes extraPastEnd = Extended({u"a"}, 0);
  extraPastEnd[4] = 9;
  // In the 8-bit form byte 4 is already the first entry's count: 200 characters claimed, 3 stored.
  Bytes narrowPastEnd = Narrow({"abc"});
  narrowPastEnd[4] = 200;
  const Case cases[] = {
      {"count beyond the entries", countPastEnd},
      {"characters beyond the table", charactersPastEnd},
      {"extra data beyond the table", extraPastEnd},
      {"8-bit count beyond the table", narrowPastEnd},
      {"shorter than a header", Bytes{1, 0, 0}},
      {"extended mark without its header", Bytes{0xFF, 0xFF, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableFixture<DSttbfBkmk> fixture(kBookmarkNames, c.bytes);
    EXPECT_EQ(fixture.Load(), wdmErrUnknown);
  }
  // These bytes are intact; only the length recorded in the Fib reaches past the table stream, and
  // Load must refuse that as well.
  TableFixture<DSttbfBkmk> outside(kBookmarkNames, Extended({u"a"}));
  outside.doc.Fib()->SetDataLength(kBookmarkNames, 100000);
  EXPECT_EQ(outside.Load(), wdmErrUnknown);
}

// Both inputs are bare headers, 6 bytes in the extended form and 4 in the 8-bit form. For list
// names Load reports success, keeps no table and sets the recorded position and length to zero.
TEST(StringTable, ShortListNameTablesLoadAsAbsent) {
  for (const Bytes& bytes : {Bytes{0xFF, 0xFF, 0, 0, 0, 0}, Bytes{0, 0, 0, 0}}) {
    TableFixture<DSttbf> fixture(kListNames, bytes);
    ASSERT_EQ(fixture.Load(), NO_ERROR);
    EXPECT_FALSE(fixture.table->HasTable());
    EXPECT_EQ(fixture.doc.Fib()->GetDataLength(kListNames), 0u);
    EXPECT_EQ(fixture.doc.Fib()->GetDataPos(kListNames), 0u);
  }
  // The same length is a table of another kind.
  TableFixture<DSttbf> authors(kAuthors, Bytes{0xFF, 0xFF, 0, 0, 0, 0});
  ASSERT_EQ(authors.Load(), NO_ERROR);
  EXPECT_TRUE(authors.table->HasTable());
}

TEST(StringTable, BookmarkNamesEditUndoAndRedoByteForByte) {
  // The inner block destroys the fixture, whose parameters point to the message, before the
  // message is released.
  DDataChangeMessage* message = new DDataChangeMessage;
  {
    TableFixture<DSttbfBkmk> fixture(kBookmarkNames, Extended({u"alpha", u"beta"}), message);
    ASSERT_EQ(fixture.Load(), NO_ERROR);
    const Bytes original = fixture.Stored();
    VString name;
    ASSERT_EQ(fixture.doc.Start(), NO_ERROR);
    // Index 1 gives alpha, gamma, beta; removing index 0 then leaves gamma, beta. Both edits lie
    // between one Start and End, so a single Undo has to take back both.
    ASSERT_EQ(fixture.table->InsertEntry(1, *Name(&name, u"gamma"), true), NO_ERROR);
    ASSERT_EQ(fixture.table->RemoveEntry(0, true), NO_ERROR);
    ASSERT_EQ(fixture.doc.End(), NO_ERROR);
    EXPECT_NE(message->GetFlags() & DDataChangeMessage::kBookmarksChanged, 0u);
    const Bytes edited = fixture.Stored();
    EXPECT_EQ(edited, Extended({u"gamma", u"beta"}));
    ASSERT_EQ(fixture.doc.Undo(), NO_ERROR);
    EXPECT_EQ(fixture.Stored(), original);
    ASSERT_EQ(fixture.doc.Redo(), NO_ERROR);
    EXPECT_EQ(fixture.Stored(), edited);
    VString read;
    ASSERT_EQ(fixture.table->GetBookmarkName(0, &read), NO_ERROR);
    EXPECT_EQ(Units(read), u"gamma");
    EXPECT_EQ(fixture.table->GetBookmarkName(0, nullptr), generalErrInvalidParameter);
    EXPECT_EQ(fixture.table->GetBookmarkName(2, &read), wdmErrEntryIndexOutOfRange);
  }
  message->Release();
}

// After the last name is removed, Clear takes away the table itself, so Undo has to bring back the
// header as well as the entry. The second Undo shows that the record still works after a Redo.
TEST(StringTable, RemovingTheLastNameClearsTheTableAndUndoRecreatesIt) {
  TableFixture<DSttbfBkmk> fixture(kBookmarkNames, Extended({u"only"}));
  ASSERT_EQ(fixture.Load(), NO_ERROR);
  ASSERT_EQ(fixture.doc.Start(), NO_ERROR);
  ASSERT_EQ(fixture.table->RemoveEntry(0, true), NO_ERROR);
  ASSERT_EQ(fixture.table->Clear(), NO_ERROR);
  ASSERT_EQ(fixture.doc.End(), NO_ERROR);
  EXPECT_FALSE(fixture.table->HasTable());
  EXPECT_EQ(fixture.doc.Fib()->GetDataLength(kBookmarkNames), 0u);
  ASSERT_EQ(fixture.doc.Undo(), NO_ERROR);
  EXPECT_EQ(fixture.Stored(), Extended({u"only"}));
  ASSERT_EQ(fixture.doc.Redo(), NO_ERROR);
  EXPECT_FALSE(fixture.table->HasTable());
  EXPECT_EQ(fixture.Stored(), Bytes{});
  ASSERT_EQ(fixture.doc.Undo(), NO_ERROR);
  EXPECT_EQ(fixture.Stored(), Extended({u"only"}));
}

TEST(StringTable, EightBitTablesKeepOneByteCounts) {
  // Edits keep the form the table was loaded in: the new name is stored behind one count byte with
  // its accented letter as the single byte 0xE9. Appending at index 2 and removing index 0 leave
  // two names, and the lookup finds the new one at 1.
  TableFixture<DSttbfBkmk> fixture(kBookmarkNames, Narrow({"one", "two"}));
  ASSERT_EQ(fixture.Load(), NO_ERROR);
  VString name;
  ASSERT_EQ(fixture.doc.Start(), NO_ERROR);
  ASSERT_EQ(fixture.table->InsertEntry(2, *Name(&name, u"n\u00e9w"), true), NO_ERROR);
  ASSERT_EQ(fixture.table->RemoveEntry(0, true), NO_ERROR);
  ASSERT_EQ(fixture.doc.End(), NO_ERROR);
  EXPECT_EQ(fixture.Stored(), Narrow({"two", "n\xe9w"}));
  uint32_t index = 0;
  ASSERT_EQ(fixture.table->GetBookmarkIndexByName(*Name(&name, u"n\u00e9w"), &index), NO_ERROR);
  EXPECT_EQ(index, 1u);
  ASSERT_EQ(fixture.doc.Undo(), NO_ERROR);
  EXPECT_EQ(fixture.Stored(), Narrow({"one", "two"}));
}

TEST(StringTable, BookmarkNameLookups) {
  TableFixture<DSttbfBkmk> fixture(kBookmarkNames, Extended({u"Mark", u"mark", u"Mark"}));
  ASSERT_EQ(fixture.Load(), NO_ERROR);
  struct Case {
    std::u16string name;
    BrmResult result;
    uint32_t index;
  };
  // Equal names give the first index, so the second "Mark" at 2 is not the one answered. The
  // comparison is case-sensitive and covers the whole name, so "MARK" and the prefix "Mar" are not
  // found, and neither is an empty name.
  const Case cases[] = {{u"Mark", NO_ERROR, 0}, {u"mark", NO_ERROR, 1}, {u"MARK", wdmErrBookmarkNameNotFound, 0},
                        {u"Mar", wdmErrBookmarkNameNotFound, 0}, {u"", wdmErrBookmarkNameNotFound, 0}};
  for (const Case& c : cases) {
    VString name;
    uint32_t index = 0;
    EXPECT_EQ(fixture.table->GetBookmarkIndexByName(*Name(&name, c.name), &index), c.result);
    if (c.result == NO_ERROR) EXPECT_EQ(index, c.index);
  }
  VString name;
  EXPECT_EQ(fixture.table->GetBookmarkIndexByName(*Name(&name, u"Mark"), nullptr), generalErrInvalidParameter);
  EXPECT_EQ(fixture.table->InsertEntry(0, *Name(&name, std::u16string(41, u'x')), true), generalErrInvalidParameter);
  EXPECT_EQ(fixture.table->InsertEntry(0, *Name(&name, std::u16string(40, u'x')), true), NO_ERROR);

  TableFixture<DSttbfBkmk> empty(kBookmarkNames, Bytes{});
  ASSERT_EQ(empty.Load(), NO_ERROR);
  uint32_t index = 0;
  EXPECT_EQ(empty.table->GetBookmarkIndexByName(*Name(&name, u"Mark"), &index), wdmErrBookmarkNameNotFound);
}

TEST(StringTable, CreatedTablesAndKindsThatAreNever) {
  struct Case {
    uint32_t kind;
    bool extended;
    Bytes header;
  };
  // Create picks the header from the kind and the form: 6 bytes for an extended table, with an
  // extra size of 10 for comment ranges, and 4 bytes for an 8-bit one. For kinds 15 and 30 it also
  // reports success but writes nothing.
  const Case cases[] = {{kBookmarkNames, true, Bytes{0xFF, 0xFF, 0, 0, 0, 0}},
                        {kCommentRanges, true, Bytes{0xFF, 0xFF, 0, 0, 10, 0}},
                        {kListNames, false, Bytes{0, 0, 0, 0}},
                        {kFonts, false, Bytes{}},
                        {30, true, Bytes{}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TableFixture<DSttbf> fixture(c.kind, Bytes{});
    ASSERT_EQ(fixture.Load(), NO_ERROR);
    ASSERT_EQ(fixture.table->Create(c.extended), NO_ERROR);
    EXPECT_EQ(fixture.Stored(), c.header);
  }
}

TEST(StringTable, DamagedChangeRecordsAreRefused) {
  // Each entry is a 2-byte count and two units, so entries start at 6 and 12 and the table ends at
  // 18.
  TableFixture<DSttbf> fixture(kListNames, Extended({u"ab", u"cd"}));
  ASSERT_EQ(fixture.Load(), NO_ERROR);
  const char entry[] = {2, 0, 'x', 0, 'y', 0};
  // Not an entry's start, not one whole entry, an entry of another size.
  EXPECT_EQ(fixture.table->InsertEntryAtOffset(7, 6, entry), wdmErrUnknown);
  EXPECT_EQ(fixture.table->InsertEntryAtOffset(6, 5, entry), wdmErrUnknown);
  EXPECT_EQ(fixture.table->InsertEntryAtOffset(500, 6, entry), wdmErrUnknown);
  // The entry at 6 is 6 bytes long, so a removal of 4 does not match it; 8 lies inside it, and 18
  // is the table's end, where no entry starts.
  EXPECT_EQ(fixture.table->RemoveEntryAtOffset(6, 4), wdmErrUnknown);
  EXPECT_EQ(fixture.table->RemoveEntryAtOffset(8, 6), wdmErrUnknown);
  EXPECT_EQ(fixture.table->RemoveEntryAtOffset(18, 6), wdmErrUnknown);
  // The refusals must leave every byte as it was; the same record at 12, a real entry start, then
  // goes in before the second entry.
  EXPECT_EQ(fixture.Stored(), Extended({u"ab", u"cd"}));
  EXPECT_EQ(fixture.table->InsertEntryAtOffset(12, 6, entry), NO_ERROR);
  EXPECT_EQ(fixture.Stored(), Extended({u"ab", u"xy", u"cd"}));
}

TEST(StringTable, AuthorsAreFoundWithoutRegardToCaseAndAppended) {
  TableFixture<DSttbfRMark> fixture(kAuthors, Extended({u"Anna", u"Bj\u00f6rn"}));
  ASSERT_EQ(fixture.Load(), NO_ERROR);
  VString name;
  uint32_t index = 0;
  // The match ignores case beyond ASCII too: the capital O with diaeresis finds the stored small
  // one, and no entry is added.
  ASSERT_EQ(fixture.table->SetRMarkAuthor(*Name(&name, u"BJ\u00d6RN"), &index), NO_ERROR);
  EXPECT_EQ(index, 1u);
  // "Annabel" only begins like "Anna", so it counts as a new author and is appended as index 2.
  ASSERT_EQ(fixture.table->SetRMarkAuthor(*Name(&name, u"Annabel"), &index), NO_ERROR);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(fixture.Stored(), Extended({u"Anna", u"Bj\u00f6rn", u"Annabel"}));
  ASSERT_EQ(fixture.table->GetRMarkAuthor(2, &name), NO_ERROR);
  EXPECT_EQ(Units(name), u"Annabel");

  TableFixture<DSttbfRMark> none(kAuthors, Bytes{});
  ASSERT_EQ(none.Load(), NO_ERROR);
  ASSERT_EQ(none.table->SetRMarkAuthor(*Name(&name, u"Cleo"), &index), NO_ERROR);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(none.Stored(), Extended({u"Cleo"}));
}

TEST(StringTable, CommentRangeEntriesCarryTheirTags) {
  Bytes bytes = Extended({u"", u""}, 10);
  // Entry 1's extra data: u16 1, tag 0x01020304, u16 255.
  const size_t at = 6 + 12 + 2;
  // Values are little-endian: 1, then the tag's bytes 4, 3, 2, 1, then 255; the last two of the 10
  // extra bytes stay zero. The 20 of at is the 6-byte header, entry 0's 12 bytes and entry 1's
  // 2-byte count.
  const Bytes record = {1, 0, 4, 3, 2, 1, 255, 0, 0, 0};
  std::copy(record.begin(), record.end(), bytes.begin() + at);
  TableFixture<DSttbfAtnbkmk> fixture(kCommentRanges, bytes);
  ASSERT_EQ(fixture.Load(), NO_ERROR);
  wdATNBKMK read;
  ASSERT_EQ(fixture.table->GetAtnbkmk(1, &read), NO_ERROR);
  EXPECT_EQ(read.first, 1);
  EXPECT_EQ(read.tag, 0x01020304u);
  EXPECT_EQ(read.last, 255);
  uint32_t index = 0;
  ASSERT_EQ(fixture.table->FindTag(0x01020304, &index), NO_ERROR);
  EXPECT_EQ(index, 1u);
  // A tag that is missing is not reported as an error: the result is NO_ERROR and the index is
  // 0x7FFE7FFE, so callers have to test the index.
  ASSERT_EQ(fixture.table->FindTag(77, &index), NO_ERROR);
  EXPECT_EQ(index, 0x7FFE7FFEu);
  ASSERT_EQ(fixture.table->InsertAtnbkmk(0, wdATNBKMK{1, 77, 255}, true), NO_ERROR);
  ASSERT_EQ(fixture.table->FindTag(77, &index), NO_ERROR);
  EXPECT_EQ(index, 0u);
  // An entry too short for the 8 bytes.
  TableFixture<DSttbfAtnbkmk> shortEntry(kCommentRanges, Extended({u"ab"}, 2));
  ASSERT_EQ(shortEntry.Load(), NO_ERROR);
  EXPECT_EQ(shortEntry.table->GetAtnbkmk(0, &read), wdmErrUnknown);
}

// The comment authors' group: counted UTF-16 strings one after another, none of them counted in
// front; a string reaching past the group ends the reading with the names before it.
TEST(StringTable, CommentAuthorsAreReadUpToADamagedString) {
  struct Case {
    const char* what;
    Bytes bytes;
    BrmResult result;
    std::vector<std::u16string> names;
  };
  // In the fourth case the second string counts 5 characters with only one behind it; in the fifth
  // a single byte stands where a 2-byte count is due. Both give an error, yet the names read
  // before stay in the result.
  const Case cases[] = {
      {"two names", {3, 0, 'A', 0, 'n', 0, 'n', 0, 2, 0, 'B', 0, 'o', 0}, NO_ERROR, {u"Ann", u"Bo"}},
      {"an empty name between", {1, 0, 'A', 0, 0, 0, 1, 0, 0xE9, 0}, NO_ERROR, {u"A", u"", u"\u00E9"}},
      {"none", {}, NO_ERROR, {}},
      {"characters past the group", {1, 0, 'A', 0, 5, 0, 'B', 0}, wdmErrUnknown, {u"A"}},
      {"half a count", {1, 0, 'A', 0, 1}, wdmErrUnknown, {u"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::u16string> names;
    EXPECT_EQ(DecodeCommentAuthors(c.bytes.data(), c.bytes.size(), &names), c.result);
    EXPECT_EQ(names, c.names);
  }
  // Read from the table stream; a group reaching past the stream is refused.
  test::HandDocument doc(officina::test::MakeTempDir());
  doc.PutStructure(kCommentAuthorsKind, cases[0].bytes);
  ASSERT_EQ(doc.Open(), NO_ERROR);
  std::vector<std::u16string> names;
  ASSERT_EQ(ReadCommentAuthors(doc.Params(), &names), NO_ERROR);
  EXPECT_EQ(names, cases[0].names);
  doc.Fib()->SetDataLength(kCommentAuthorsKind, 100000);
  EXPECT_EQ(ReadCommentAuthors(doc.Params(), &names), wdmErrUnknown);
}

TEST(FontTable, FontsAreReadWithinTheirOwnSize) {
  Bytes table = FontTable({u"Arial", u"Gentium"});
  // A third FFN that stops inside its name, without a terminator, followed by nothing.
  Bytes cut = Ffn(u"Verdana", 2);
  // 46 bytes are the 40 fixed ones and three units, so the name can only read "Ver"; the size byte
  // is 45, one less than the record.
  cut.resize(46);
  cut[0] = 45;
  table.insert(table.end(), cut.begin(), cut.end());
  table[0] = 3;
  TableFixture<DSttbfffn> fixture(kFonts, table);
  ASSERT_EQ(fixture.table->Load(fixture.doc.Params()), NO_ERROR);
  wdSmallFFN font;
  ASSERT_EQ(fixture.table->GetFont(1, &font), NO_ERROR);
  EXPECT_EQ(Units(font.name), u"Gentium");
  EXPECT_EQ(font.ff, 1);
  ASSERT_EQ(fixture.table->GetFont(2, &font), NO_ERROR);
  EXPECT_EQ(Units(font.name), u"Ver");
  EXPECT_EQ(font.ff, 2);
  EXPECT_EQ(fixture.table->GetFont(3, &font), wdmErrEntryIndexOutOfRange);
  EXPECT_EQ(fixture.table->GetFont(0, nullptr), generalErrInvalidParameter);
  // An FFN shorter than its fixed part.
  Bytes tiny = FontTable({});
  tiny[0] = 1;
  // Five bytes with a size byte of 4 form a well-formed entry, so Load accepts the table and only
  // GetFont finds the FFN too short.
  tiny.insert(tiny.end(), {4, 0x10, 0, 0, 0});
  TableFixture<DSttbfffn> small(kFonts, tiny);
  ASSERT_EQ(small.table->Load(small.doc.Params()), NO_ERROR);
  EXPECT_EQ(small.table->GetFont(0, &font), wdmErrUnknown);
}

TEST(FontTable, ADocumentWithoutFontsGetsTheDefaultTable) {
  TableFixture<DSttbfffn> fixture(kFonts, Bytes{});
  ASSERT_EQ(fixture.table->Load(fixture.doc.Params()), NO_ERROR);
  // 238 is the 4-byte header and four FFNs of 2n + 42 bytes: 72 for Times New Roman, 54 for
  // Symbol, 52 for Arial and 56 for Courier.
  EXPECT_EQ(fixture.doc.Fib()->GetDataLength(kFonts), DSttbfffn::kDefaultTableSize);
  const std::u16string names[] = {u"Times New Roman", u"Symbol", u"Arial", u"Courier"};
  ASSERT_EQ(fixture.table->GetCount(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    wdSmallFFN font;
    ASSERT_EQ(fixture.table->GetFont(i, &font), NO_ERROR);
    EXPECT_EQ(Units(font.name), names[i]);
  }
  const Bytes stored = fixture.Stored();
  ASSERT_EQ(stored.size(), 238u);
  // Times New Roman's FFN: size byte 71, byte 1 zero, weight 0x00BE.
  EXPECT_EQ((Bytes{stored[4], stored[5], stored[6], stored[7]}), (Bytes{71, 0, 0xBE, 0}));
}

TEST(FontTable, FindFontFollowsTheCourierRule) {
  struct Case {
    const char* what;
    std::vector<std::u16string> fonts;
    std::u16string wanted;
    uint32_t index;
    std::u16string nameAfter;
    uint32_t countAfter;
    std::u16string fontAt;  // the name of the font answered
  };
  // The name is rewritten to "Courier" only when Courier has to be added; where the table already
  // has it, the index points to Courier but the caller's name stays as asked, as with "arial" and
  // the first "Garamond".
  const Case cases[] = {
      {"present", {u"Arial", u"Courier", u"Tahoma"}, u"Tahoma", 2, u"Tahoma", 3, u"Tahoma"},
      {"case matters", {u"Arial", u"Courier"}, u"arial", 1, u"arial", 2, u"Courier"},
      {"missing with Courier", {u"Courier", u"Arial"}, u"Garamond", 0, u"Garamond", 2, u"Courier"},
      {"missing without Courier", {u"Arial"}, u"Garamond", 1, u"Courier", 2, u"Courier"},
      {"Symbol is added", {u"Courier"}, u"Symbol", 1, u"Symbol", 2, u"Symbol"},
      {"Wingdings is added", {u"Arial"}, u"Wingdings", 1, u"Wingdings", 2, u"Wingdings"},
      {"Courier New is not Courier", {u"Courier New"}, u"Garamond", 1, u"Courier", 2, u"Courier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableFixture<DSttbfffn> fixture(kFonts, FontTable(c.fonts));
    ASSERT_EQ(fixture.table->Load(fixture.doc.Params()), NO_ERROR);
    VString name;
    uint32_t index = 99;
    ASSERT_EQ(fixture.doc.Start(), NO_ERROR);
    ASSERT_EQ(fixture.table->FindFont(Name(&name, c.wanted), &index), NO_ERROR);
    ASSERT_EQ(fixture.doc.End(), NO_ERROR);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(Units(name), c.nameAfter);
    EXPECT_EQ(fixture.table->GetCount(), c.countAfter);
    wdSmallFFN font;
    ASSERT_EQ(fixture.table->GetFont(index, &font), NO_ERROR);
    EXPECT_EQ(Units(font.name), c.fontAt);
    if (c.countAfter > c.fonts.size()) {
      ASSERT_EQ(fixture.doc.Undo(), NO_ERROR);
      EXPECT_EQ(fixture.Stored(), FontTable(c.fonts));
    }
  }
}

TEST(FontTable, AddedFontsCarryTheirFixedBytes) {
  struct Case {
    std::u16string wanted;
    Bytes lead;  // the FFN's first 40 bytes
  };
  Bytes symbol(40, 0), wingdings(40, 0), courier(40, 0);
  // The size byte follows the name length: 53 for Symbol's six characters. Byte 1 holds the family
  // in bits 4-6, so 0x16 is family 1 and Courier's 0x35 family 3, and bytes 2 and 3 hold the
  // weight 0x0190, 400.
  symbol[0] = 2 * 6 + 41;
  symbol[1] = 0x16;
  symbol[2] = 0x90;
  symbol[3] = 0x01;
  symbol[4] = 2;
  const uint8_t symbolPanose[] = {5, 5, 1, 2, 1, 7, 6, 2, 5, 7};
  std::copy(std::begin(symbolPanose), std::end(symbolPanose), symbol.begin() + 6);
  symbol[23] = 0x10;
  symbol[35] = 0x80;
  wingdings[0] = 2 * 9 + 41;
  wingdings[1] = 0x06;
  wingdings[2] = 0x90;
  wingdings[3] = 0x01;
  wingdings[4] = 2;
  wingdings[6] = 5;
  wingdings[23] = 0x10;
  wingdings[35] = 0x80;
  courier[0] = 2 * 7 + 41;
  courier[1] = 0x35;
  courier[2] = 0x90;
  courier[3] = 0x01;
  const uint8_t courierPanose[] = {2, 7, 3, 9, 2, 2, 5, 2, 4, 4};
  std::copy(std::begin(courierPanose), std::end(courierPanose), courier.begin() + 6);
  const uint8_t signature[] = {0x87, 0x7A, 0x00, 0x20};
  std::copy(std::begin(signature), std::end(signature), courier.begin() + 16);
  courier[23] = 0x80;
  courier[24] = 0x08;
  courier[32] = 0xFF;
  courier[33] = 0x01;
  // Optima stands for any name that is neither in the table nor one of the two symbol fonts, so
  // the record added is Courier's.
  const Case cases[] = {{u"Symbol", symbol}, {u"Wingdings", wingdings}, {u"Optima", courier}};
  for (const Case& c : cases) {
    TableFixture<DSttbfffn> fixture(kFonts, FontTable({u"Arial"}));
    ASSERT_EQ(fixture.table->Load(fixture.doc.Params()), NO_ERROR);
    VString name;
    uint32_t index = 0;
    ASSERT_EQ(fixture.table->FindFont(Name(&name, c.wanted), &index), NO_ERROR);
    const Bytes stored = fixture.Stored();
    // The new FFN follows the existing table, at 56 for the header and Arial's 52 bytes; with
    // Symbol the whole table is then 56 + 53 + 1 = 110 bytes.
    const size_t at = FontTable({u"Arial"}).size();
    ASSERT_GE(stored.size(), at + 40);
    EXPECT_EQ(Bytes(stored.begin() + at, stored.begin() + at + 40), c.lead);
    EXPECT_EQ(stored.size(), at + c.lead[0] + 1u);
  }
  TableFixture<DSttbfffn> fixture(kFonts, FontTable({u"Arial"}));
  ASSERT_EQ(fixture.table->Load(fixture.doc.Params()), NO_ERROR);
  VString name;
  uint32_t index = 0;
  // A name longer than 32 characters is refused when it would be added, and nothing changes.
  EXPECT_EQ(fixture.table->FindFont(Name(&name, std::u16string(33, u'x')), &index), generalErrInvalidParameter);
  EXPECT_EQ(fixture.Stored(), FontTable({u"Arial"}));
  TableFixture<DSttbfffn> withCourier(kFonts, FontTable({u"Courier"}));
  ASSERT_EQ(withCourier.table->Load(withCourier.doc.Params()), NO_ERROR);
  // The limit applies to adding a font only: with Courier present the same 33 characters fall back
  // to index 0.
  EXPECT_EQ(withCourier.table->FindFont(Name(&name, std::u16string(33, u'x')), &index), NO_ERROR);
  EXPECT_EQ(index, 0u);
}

}  // namespace
}  // namespace lettrino
