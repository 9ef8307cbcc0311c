/*
 * Checks how workbook-wide records are read into lookup tables: defined names, external sheet
 * references, the shared string table and the anchors of shared formulas. Most tests build records
 * as byte vectors, pad them to the size of a record buffer and hand them to the readers; the
 * lookups then run over the tables those calls filled. Sheets are bare addresses compared by
 * identity. The order of reads matters: SUPBOOK records number the workbooks that EXTERNSHEET
 * entries point to, and the formulas of NAME records are read over those entries. Two tests near
 * the end walk LibreOffice files through the same readers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cellarium-engine/biff/SharedStrings.h"
#include "cellarium-engine/biff/WorkbookRefs.h"
#include "cellarium-engine/biff/tests/BiffTestFiles.h"
#include "cellarium-engine/biff/tests/BiffTestStream.h"
#include "cellarium-engine/util/Ucs2.h"

namespace officina::test {
namespace {

// Widens byte by byte, so it is right for ASCII text only; UTF-8 sequences would not be decoded.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// Borrows the string's buffer. In a call such as P(u"sales") the temporary string lives until the
// end of the full expression, so the pointer must not be stored for later.
const uint16_t* P(const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); }

// Sheets are told apart by address alone, so static ints are enough; n must stay below 8, and the
// same n gives the same pointer in all tests.
xls_sheet_t* FakeSheet(int n) {
  static int sheets[8];
  return reinterpret_cast<xls_sheet_t*>(&sheets[n]);
}

// The reader keeps pointers to the sibling members links, sheets, scratch and stack, so an object
// of this type must stay where it was built and not be copied.
struct NameReader {
  xls_defined_names names;
  xls_externsheets externs;
  xls_workbook_refs refs{};
  xls_formula_links links{};
  dynamic_expr_t scratch{};
  xls_array_info stack{};
  xls_sheet_t* sheets[2] = {FakeSheet(0), FakeSheet(1)};
  xls_name_reader reader{};
  NameReader() {
    xls_defined_names_init(&names);
    xls_externsheets_init(&externs);
    refs.names = &names;
    refs.externsheets = &externs;
    // The two tables have to be in refs before the links are made from it.
    xls_refs_links(&refs, &links);
    expr_d_init(&scratch, 0);
    stack.element_size = sizeof(uint16_t);
    reader = xls_name_reader{&links, sheets, 2, &scratch, &stack};
  }
  ~NameReader() {
    xls_defined_names_free(&names);
    xls_externsheets_free(&externs);
    expr_d_destroy(&scratch);
    // The token stack starts with null data and may have been grown by a read; free accepts both
    // states.
    std::free(stack.data);
  }
  // A NAME record: options, name length, formula length, itab, then name and tokens.
  BrmResult Read(uint16_t options, const Bytes& name, uint8_t name_length, const Bytes& tokens, uint16_t itab = 0,
                 int formula_length = -1) {
    // A formula_length of -1 writes the true token count; another value lets a test claim a length
    // the record does not hold. The itab counts from 1: with the two sheets here, 2 gives
    // FakeSheet(1) and 3 is refused.
    Bytes body;
    PutU16(&body, options);
    body.push_back(0);
    body.push_back(name_length);
    PutU16(&body, static_cast<uint16_t>(formula_length < 0 ? tokens.size() : formula_length));
    PutU16(&body, 0);
    PutU16(&body, itab);
    // Four more zero bytes complete the 14 fixed bytes that stand before the name.
    body.resize(body.size() + 4, 0);
    body.insert(body.end(), name.begin(), name.end());
    body.insert(body.end(), tokens.begin(), tokens.end());
    Bytes rec = Rec(0x0018, body);
    // The padding comes after the header was made, so the record's stated length still covers the
    // body alone and the bounds checks have something to catch.
    rec.resize(kBiffRecordBufferSize);
    return xls_read_NAME(&reader, rec.data(), 1000, &names);
  }
};

// One whole token: its code byte, then the 16-bit value 5 with the low byte first. DamagedRecords
// drops the last byte to get a token cut short.
const Bytes kIntFive = {0x1E, 5, 0};

TEST(Names, LookupByNameAndIndex) {
  NameReader r;
  ASSERT_EQ(NO_ERROR, r.Read(0, Bytes{0, 'S', 'a', 'l', 'e', 's'}, 5, kIntFive));
  ASSERT_EQ(NO_ERROR, r.Read(0, Bytes{0, 'x'}, 1, {}));  // no formula: only referenced
  // With the built-in flag the single character is a code, not a letter; code 6 is stored under
  // its full name, as the check of Print_Area below shows.
  ASSERT_EQ(NO_ERROR, r.Read(kNameBuiltIn, Bytes{0, 6}, 1, kIntFive, 2));
  // The leading 1 marks 16-bit characters. The length counts characters, so it is 2 although four
  // bytes follow: 0x0416 and 'b'.
  ASSERT_EQ(NO_ERROR, r.Read(0, Bytes{1, 0x16, 0x04, 'b', 0}, 2, kIntFive, 1));
  ASSERT_EQ(4u, r.names.entries.count);
  uint32_t index = 99;
  // The record spelled it "Sales", so a match here shows that the lookup by name ignores case.
  xls_expr_named_t* sales = xls_named_get_by_name(&r.names, P(u"sales"), &index);
  ASSERT_NE(nullptr, sales);
  EXPECT_EQ(1u, index);
  EXPECT_EQ(sales, xls_named_get_by_index(&r.names, 1));
  EXPECT_NE(0, sales->expr.count);
  // A failed lookup must leave the caller's index alone, which the odd starting value 99 makes
  // visible.
  index = 99;
  EXPECT_EQ(nullptr, xls_named_get_by_name(&r.names, P(u"x"), &index));
  EXPECT_EQ(99u, index);
  // Indexes run from 1 to 4 here. 0 and 5 lie outside, while 2 is the name without a formula: it
  // keeps its place so that later names are numbered correctly, yet it is not handed out.
  EXPECT_EQ(nullptr, xls_named_get_by_index(&r.names, 0));
  EXPECT_EQ(nullptr, xls_named_get_by_index(&r.names, 2));
  EXPECT_EQ(nullptr, xls_named_get_by_index(&r.names, 5));
  xls_expr_named_t* print = xls_named_get_by_index(&r.names, 3);
  ASSERT_NE(nullptr, print);
  EXPECT_EQ(u"Print_Area", std::u16string(reinterpret_cast<char16_t*>(print->text)));
  EXPECT_EQ(FakeSheet(1), print->sheet);
  xls_expr_named_t* wide = xls_named_get_by_index(&r.names, 4);
  ASSERT_NE(nullptr, wide);
  EXPECT_EQ(u"\u0416b", std::u16string(reinterpret_cast<char16_t*>(wide->text)));
  EXPECT_EQ(FakeSheet(0), wide->sheet);
  // Both bytes start as 9 to show that both get written: the code 6, then 0.
  uint8_t code[2] = {9, 9};
  ASSERT_EQ(NO_ERROR, get_built_in_name_string(P(u"Print_Area"), code));
  EXPECT_EQ(6, code[0]);
  EXPECT_EQ(0, code[1]);
  // Unlike the lookup by name, the built-in names are matched with case.
  EXPECT_EQ(generalErrUnknownError, get_built_in_name_string(P(u"print_area"), code));
}

TEST(Names, DamagedRecords) {
  NameReader r;
  // A built-in name is one code character, so a length of 2 is refused.
  EXPECT_EQ(kBiffErrStringIndex, r.Read(kNameBuiltIn, Bytes{0, 6, 7}, 2, kIntFive));
  EXPECT_EQ(generalErrUnknownError, r.Read(0, Bytes{0, 'a', 'b'}, 2, kIntFive, 0, 400));  // formula beyond the record
  EXPECT_EQ(generalErrUnknownError, r.Read(0, Bytes{0, 'a'}, 20, kIntFive));            // name beyond the record
  EXPECT_EQ(generalErrUnknownError, r.Read(0, Bytes{0, 'a'}, 1, kIntFive, 3));          // no such sheet
  EXPECT_EQ(generalErrUnknownError, r.Read(0, Bytes{0, 'a'}, 1, {0x1E, 5}));            // token cut short
  // Three body bytes do not even fill the fixed part of a NAME record.
  Bytes tiny = Rec(0x0018, {0, 0, 0});
  tiny.resize(kBiffRecordBufferSize);
  EXPECT_EQ(generalErrUnknownError, xls_read_NAME(&r.reader, tiny.data(), 0, &r.names));
  // None of the failed reads may leave an entry behind, since a stray one would shift the index of
  // each name after it.
  EXPECT_EQ(0u, r.names.entries.count);
}

Bytes Record(uint16_t opcode, const Bytes& body) {
  Bytes rec = Rec(opcode, body);
  rec.resize(kBiffRecordBufferSize);
  return rec;
}

TEST(Externsheets, RecordsAndLookups) {
  xls_externsheets t;
  xls_externsheets_init(&t);
  uint16_t sheets = 0;
  // Two sheets, then the address "abc" and the names "x" and "y". Each text has a 16-bit length, a
  // flag byte (0 for 8-bit characters) and its characters.
  Bytes external = {2, 0, 3, 0, 0, 'a', 'b', 'c', 1, 0, 0, 'x', 1, 0, 0, 'y'};
  ASSERT_EQ(NO_ERROR, xls_read_SUPBOOK(Record(0x01AE, external).data(), &t, &sheets));
  EXPECT_EQ(2, sheets);
  // This short form, a sheet count followed by the bytes 1 and 4, marks the workbook itself. It is
  // the second SUPBOOK, so internal_supbook becomes 1, counted from 0.
  ASSERT_EQ(NO_ERROR, xls_read_SUPBOOK(Record(0x01AE, {3, 0, 1, 4}).data(), &t, &sheets));
  EXPECT_EQ(3, sheets);
  EXPECT_EQ(1, t.internal_supbook);
  EXPECT_EQ(2, t.supbook_count);
  // A sheet count beyond the names the record holds reads only those; a cut address is damage.
  Bytes big = external;
  big[0] = 200;
  EXPECT_EQ(NO_ERROR, xls_read_SUPBOOK(Record(0x01AE, big).data(), &t, &sheets));
  EXPECT_EQ(2, sheets);
  EXPECT_EQ(generalErrUnknownError, xls_read_SUPBOOK(Record(0x01AE, {2, 0, 9, 0, 0, 'a'}).data(), &t, &sheets));
  // The damaged record is counted too: four reads, four numbers. Entries name a SUPBOOK by its
  // position, so skipping one would misdirect the later ones.
  EXPECT_EQ(4, t.supbook_count);
  EXPECT_EQ(1, t.internal_supbook);

  xls_sheet_t* list[3] = {FakeSheet(0), FakeSheet(1), FakeSheet(2)};
  Bytes body;
  PutU16(&body, 5);
  // Five entries of SUPBOOK, first sheet and last sheet. Entry 0 spans sheets 0 to 2 of this
  // workbook, entry 1 is a deleted sheet, entry 2 the workbook as a whole, entry 3 lies in the
  // other workbook, and entry 4 ends at sheet 7 of a list of three.
  for (uint16_t v : {1, 0, 2, 1, 0xFFFF, 0xFFFF, 1, 0xFFFE, 0xFFFE, 0, 1, 1, 1, 1, 7}) PutU16(&body, v);
  ASSERT_EQ(NO_ERROR, xls_read_EXTERNSHEET(Record(0x0017, body).data(), &t, list, 3));
  xls_sheet_t *first = nullptr, *last = nullptr;
  ASSERT_EQ(NO_ERROR, xls_externsheet_readref(&t, 0, &first, &last));
  EXPECT_EQ(FakeSheet(0), first);
  EXPECT_EQ(FakeSheet(2), last);
  ASSERT_EQ(NO_ERROR, xls_externsheet_readref(&t, 1, &first, &last));
  EXPECT_EQ(XLS_SHEET_DELETED, first);
  ASSERT_EQ(NO_ERROR, xls_externsheet_readref(&t, 2, &first, &last));
  EXPECT_EQ(XLS_SHEET_WORKBOOK, last);
  EXPECT_EQ(kBiffErrExternalWorkbook, xls_externsheet_readref(&t, 3, &first, &last));
  ASSERT_EQ(NO_ERROR, xls_externsheet_readref(&t, 4, &first, &last));
  // Sheet 7 is past the end of the list, so it reads as a deleted sheet instead of failing the
  // record or the lookup.
  EXPECT_EQ(XLS_SHEET_DELETED, last);
  EXPECT_EQ(generalErrUnknownError, xls_externsheet_readref(&t, 5, &first, &last));
  uint16_t entry = 0;
  ASSERT_EQ(NO_ERROR, xls_externsheet_refindex(&t, FakeSheet(0), FakeSheet(2), &entry));
  EXPECT_EQ(0, entry);
  // Entry 3 has the same sheet numbers 1 and 1 but belongs to the other workbook, so it must not
  // match.
  EXPECT_EQ(generalErrUnknownError, xls_externsheet_refindex(&t, FakeSheet(1), FakeSheet(1), &entry));
  ASSERT_EQ(NO_ERROR, xls_externsheet_addref(&t, FakeSheet(1), FakeSheet(1)));
  // The second call finds the entry made by the first, so the count goes from 5 to 6 and not to 7.
  // Adding also raises the flag that the table must be written.
  ASSERT_EQ(NO_ERROR, xls_externsheet_addref(&t, FakeSheet(1), FakeSheet(1)));
  EXPECT_EQ(6u, t.entries.count);
  EXPECT_EQ(kExternsheetMustWrite, t.flags);
  ASSERT_EQ(NO_ERROR, xls_externsheet_refindex(&t, FakeSheet(1), FakeSheet(1), &entry));
  EXPECT_EQ(5, entry);
  // A count beyond the record.
  body[0] = 6;
  // Six entries of 6 bytes and the count need 38 bytes, while the body has 32.
  EXPECT_EQ(generalErrUnknownError, xls_read_EXTERNSHEET(Record(0x0017, body).data(), &t, list, 3));
  xls_externsheets_free(&t);
}

TEST(Externsheets, AddingWithoutAnInternalSupbook) {
  xls_externsheets t;
  xls_externsheets_init(&t);
  uint16_t sheets = 0;
  ASSERT_EQ(NO_ERROR, xls_read_SUPBOOK(Record(0x01AE, {0, 0, 1, 0, 0, 'a'}).data(), &t, &sheets));
  // A null sheet list is enough here, because the one entry points to the other workbook.
  ASSERT_EQ(NO_ERROR, xls_read_EXTERNSHEET(Record(0x0017, {1, 0, 0, 0, 0, 0, 0, 0}).data(), &t, nullptr, 0));
  ASSERT_EQ(NO_ERROR, xls_externsheet_addref(&t, FakeSheet(0), FakeSheet(0)));
  EXPECT_EQ(1u, t.entries.count);  // all entries name another workbook: nothing is added
  xls_externsheets_free(&t);
  xls_externsheets_init(&t);
  ASSERT_EQ(NO_ERROR, xls_read_SUPBOOK(Record(0x01AE, {0, 0, 1, 0, 0, 'a'}).data(), &t, &sheets));
  // This time no EXTERNSHEET was read, so the table is empty and the call may create the first
  // entry.
  ASSERT_EQ(NO_ERROR, xls_externsheet_addref(&t, FakeSheet(0), FakeSheet(0)));
  ASSERT_EQ(1u, t.entries.count);
  EXPECT_EQ(1, t.internal_supbook);  // the SUPBOOK the save will write after the one read
  xls_sheet_t *first = nullptr, *last = nullptr;
  ASSERT_EQ(NO_ERROR, xls_externsheet_readref(&t, 0, &first, &last));
  EXPECT_EQ(FakeSheet(0), first);
  xls_externsheets_free(&t);
}

// The sheet names of another workbook's SUPBOOK: as many as its count and its record hold, 8-bit
// and 16-bit texts alike; a record without a whole address gives the damage code and nothing.
TEST(Externsheets, SheetNamesOfAnotherWorkbook) {
  const xls_pool pool = TestPool();
  struct Case {
    const char* what;
    Bytes body;
    BrmResult rc;
    std::vector<std::string> names;
  };
  // The bodies hold the sheet count, the address and then the names. In the first case "My" has
  // flag 1 and two bytes per character; in the second the count says 9 but one name fits, so one
  // is returned.
  const Case cases[] = {
      {"two names", {2, 0, 3, 0, 0, 'a', 'b', 'c', 6, 0, 0, 'S', 'h', 'e', 'e', 't', '1', 2, 0, 1, 'M', 0, 'y', 0},
       NO_ERROR, {"Sheet1", "My"}},
      {"count beyond the names held", {9, 0, 1, 0, 0, 'a', 1, 0, 0, 'x'}, NO_ERROR, {"x"}},
      {"a name cut at the record's end", {2, 0, 1, 0, 0, 'a', 1, 0, 0, 'x', 5, 0, 0, 'y'}, NO_ERROR, {"x"}},
      {"an empty name", {1, 0, 1, 0, 0, 'a', 0, 0, 0}, NO_ERROR, {""}},
      {"no sheets", {0, 0, 1, 0, 0, 'a'}, NO_ERROR, {}},
      {"address cut", {2, 0, 9, 0, 0, 'a'}, kBiffErrDamaged, {}},
      {"no address", {2, 0}, kBiffErrDamaged, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint16_t** names = nullptr;
    // Starting at 7 proves that a failing call sets the count to 0; otherwise the loop below would
    // index a null array.
    uint16_t count = 7;
    ASSERT_EQ(c.rc, xls_SUPBOOK_sheet_names(&pool, Record(0x01AE, c.body).data(), &names, &count));
    std::vector<std::string> got;
    for (uint16_t k = 0; k < count; ++k) {
      std::string name;
      for (const uint16_t* u = names[k]; u != nullptr && *u != 0; ++u) name.push_back(static_cast<char>(*u));
      got.push_back(name);
      // The names and the array that holds them are separate allocations, and both belong to the
      // caller.
      std::free(names[k]);
    }
    std::free(names);
    EXPECT_EQ(c.names, got);
  }
}

// An SST of n strings named "s0", "s1", ... with record bodies of at most max_body bytes.
Bytes MakeRefsSst(uint32_t n, unsigned max_body, const std::string& special = "") {
  // Strings gather in the record buffer, and full records go to the stream as the appending
  // proceeds, with at as the write position. A small max_body forces many CONTINUE records, and
  // special replaces the middle string, number 150 of 300.
  xls_pool pool = TestPool();
  OverlayStream s(Bytes{});
  uint8_t record[kBiffRecordBufferSize];
  biff_set_record_header(record, BIFF_SST, 8);
  BiffWriter w = biff_record_writer(record);
  w.U32(n);
  w.U32(n);
  uint32_t at = 0;
  for (uint32_t k = 0; k < n; ++k) {
    std::u16string text = (k == n / 2 && !special.empty()) ? U(special) : U("s" + std::to_string(k));
    biff_string str{};
    str.characters = ucs2_dup(P(text));
    EXPECT_EQ(NO_ERROR, xls_append_string_to_rec(&pool, record, nullptr, s.diff, &at, max_body, false, &str));
    biff_string_free(&pool, &str);
  }
  // The last record is still in the buffer after the loop and has to be written out here, with its
  // 4 header bytes.
  uint32_t cursor = at;
  EXPECT_EQ(NO_ERROR, insert_at_cursor(s.diff, record, 4 + biff_record_length(record), &cursor));
  return s.All();
}

struct Sst {
  OverlayStream stream;
  xls_sst sst{};
  xls_pool pool = TestPool();
  // The leading record takes 4 + 16 bytes, which puts the SST at offset 20. The unique count is
  // the second number of its body, at byte 8 of b after the header and the total count.
  explicit Sst(const Bytes& b) : stream(Cat({Rec(0x0809, Bytes(16, 0)), b})) {
    sst.offset = 20;
    sst.unique_count = GetU32(b, 8);
  }
  // Gives a failure back as text, so that one comparison covers both the string and the error
  // code.
  std::string Get(uint32_t n) {
    biff_string s{};
    BrmResult rc = xls_sst_get_string(&sst, &pool, &stream.io, n, &s, kBiffKeepCharacters);
    if (rc != NO_ERROR) return "error " + std::to_string(rc);
    std::string out;
    for (const uint16_t* p = s.characters; p && *p; ++p) out += static_cast<char>(*p);
    biff_string_free(&pool, &s);
    return out;
  }
};

TEST(SharedStrings, SeekIndexOfTwelveThousandStrings) {
  Sst s(MakeRefsSst(12000, 8224));
  // Reading the last string first makes the table build its seek index over the whole SST. With
  // stride 3 it notes strings 3, 6 and so on up to 11,997, which makes 3,999 entries; string 0
  // needs none.
  EXPECT_EQ("s11999", s.Get(11999));
  EXPECT_EQ(3u, s.sst.stride);
  EXPECT_EQ(3999u, s.sst.entries);
  int before = s.stream.base.reads;
  EXPECT_EQ("s7000", s.Get(7000));
  EXPECT_LE(s.stream.base.reads - before, 8);  // from the entry of string 6,999, not from the start
  EXPECT_EQ("s0", s.Get(0));
  EXPECT_EQ("s6999", s.Get(6999));
  // Valid numbers end at 11,999, so the unique count itself is the first one refused.
  EXPECT_EQ("error " + std::to_string(kBiffErrStringIndex), s.Get(12000));
}

TEST(SharedStrings, StrideOneAddsEveryString) {
  Sst s(MakeRefsSst(100, 60));
  EXPECT_EQ("s50", s.Get(50));
  EXPECT_EQ(1u, s.sst.stride);
  // The index grows only as far as reading has gone: strings 1 to 50 so far.
  EXPECT_EQ(50u, s.sst.entries);
  for (uint32_t k = 0; k < 100; k += 7) EXPECT_EQ("s" + std::to_string(k), s.Get(k));
  EXPECT_EQ(98u, s.sst.entries);  // strings 1 to 98, the furthest read
}

TEST(SharedStrings, FindWithoutCase) {
  Sst s(MakeRefsSst(300, 100, "xxabcyy"));
  int found = 0;
  // The match is inside "xxabcyy", so the search looks for parts of strings and not for whole
  // ones.
  ASSERT_EQ(NO_ERROR, xls_find_in_file(&s.sst, &s.pool, &s.stream.io, P(u"ABC"), &found));
  EXPECT_EQ(1, found);
  // found still holds 1 from the call before, so this also shows that a miss writes 0.
  ASSERT_EQ(NO_ERROR, xls_find_in_file(&s.sst, &s.pool, &s.stream.io, P(u"ABD"), &found));
  EXPECT_EQ(0, found);
  Sst empty(MakeRefsSst(0, 100));
  ASSERT_EQ(NO_ERROR, xls_find_in_file(&empty.sst, &empty.pool, &empty.stream.io, P(u"s"), &found));
  EXPECT_EQ(0, found);
  // A table claiming more strings than it holds fails on the first missing one.
  Bytes cut = MakeRefsSst(10, 100);
  // Byte 8 is the low byte of the unique count: 11 claimed, 10 held. "zz" occurs in none of them,
  // so the search has to run on to the missing string.
  cut[8] = 11;
  Sst damaged(cut);
  EXPECT_NE(NO_ERROR, xls_find_in_file(&damaged.sst, &damaged.pool, &damaged.stream.io, P(u"zz"), &found));
}

// An array formula is found by its array_anchor and the other kind by its shared_anchor. Both have
// {9, 9} as shared_anchor and a comes first in the list, so returning b for that cell proves that
// the flag decides which anchor counts.
TEST(SharedFormulas, AnchoredAtTheCell) {
  xls_shared_expr a{}, b{};
  a.flags = XLS_SHARED_IS_ARRAY;
  a.array_anchor = {4, 2};
  a.shared_anchor = {9, 9};
  b.shared_anchor = {9, 9};
  xls_shared_expr* list[] = {&a, &b};
  xls_apos_sheet cell{nullptr, {4, 2}};
  EXPECT_EQ(&a, xls_shared_expr_find(list, 2, &cell));
  cell.pos = {9, 9};
  EXPECT_EQ(&b, xls_shared_expr_find(list, 2, &cell));
  cell.pos = {9, 8};
  EXPECT_EQ(nullptr, xls_shared_expr_find(list, 2, &cell));
}

}  // namespace
}  // namespace officina::test

namespace officina::test {
namespace {

// The SST of a LibreOffice workbook (one string runs over several CONTINUE records): every string as
// xlrd reads it, and the table written back from the strings read is the same bytes.
TEST(SharedStrings, LibreOfficeTableReadsAndWritesBack) {
  Bytes stream;
  ASSERT_TRUE(ReadWorkbookStream(FixtureDir() + "/lo_rows.xls", &stream));
  uint32_t sst_at = 0;
  // Each step skips a 4-byte header and the length it states. The walk ends at the first EOF
  // record, so the sheets' own records are not searched.
  for (uint32_t at = 0; at + 4 <= stream.size(); at += 4 + GetU16(stream, at + 2)) {
    if (GetU16(stream, at) == BIFF_SST) sst_at = at;
    if (GetU16(stream, at) == BIFF_EOF) break;
  }
  ASSERT_NE(0u, sst_at);
  uint32_t sst_end = sst_at + 4 + GetU16(stream, sst_at + 2);
  int continues = 0;
  // The CONTINUE records directly behind the SST are part of the table, so they belong to the
  // bytes compared at the end.
  while (GetU16(stream, sst_end) == BIFF_CONTINUE) {
    sst_end += 4 + GetU16(stream, sst_end + 2);
    ++continues;
  }
  EXPECT_GE(continues, 1);
  xls_pool pool = TestPool();
  OverlayStream s(stream);
  xls_sst sst{};
  sst.offset = sst_at;
  sst.unique_count = GetU32(stream, sst_at + 8);
  std::vector<biff_string> strings(sst.unique_count);
  std::string texts;
  for (uint32_t k = 0; k < sst.unique_count; ++k) {
    // Formatting runs and phonetic data are kept as well; without them the table written below
    // could not equal the original bytes.
    ASSERT_EQ(NO_ERROR, xls_sst_get_string(&sst, &pool, &s.io, k, &strings[k],
                                           kBiffKeepCharacters | kBiffKeepRuns | kBiffKeepPhonetic));
    char* utf8 = dup2utf8(strings[k].characters);
    texts += std::string(utf8 ? utf8 : "") + "\n";
    std::free(utf8);
  }
  std::string cells = OracleCells(FixtureDir() + "/lo_rows.xls");
  size_t long_at = texts.find("word0 word1 ");
  ASSERT_NE(std::string::npos, long_at);
  std::string long_text = texts.substr(long_at, texts.find('\n', long_at) - long_at);
  // Longer than the 8,224 bytes a record body may have here, so this string has to cross record
  // boundaries.
  EXPECT_GT(long_text.size(), 8224u);
  EXPECT_NE(std::string::npos, cells.find("'" + long_text + "'"));
  EXPECT_NE(std::string::npos, texts.find("\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C 98\n"));

  OverlayStream out(Bytes{});
  uint8_t record[kBiffRecordBufferSize];
  // Takes over the 4 header bytes and both counts from the file. The header is then set again,
  // because the copied length is that of the full record while only the 8 count bytes are in the
  // buffer.
  std::memcpy(record, stream.data() + sst_at, 12);
  biff_set_record_header(record, BIFF_SST, 8);
  uint32_t at = 0;
  for (auto& str : strings) {
    ASSERT_EQ(NO_ERROR, xls_append_string_to_rec(&pool, record, nullptr, out.diff, &at, 8224, false, &str));
    biff_string_free(&pool, &str);
  }
  uint32_t cursor = at;
  ASSERT_EQ(NO_ERROR, insert_at_cursor(out.diff, record, 4 + biff_record_length(record), &cursor));
  // Equality covers the record boundaries too, so strings must be split at the same places as in
  // the file.
  EXPECT_EQ(Bytes(stream.begin() + sst_at, stream.begin() + sst_end), out.All());
}

}  // namespace
}  // namespace officina::test

namespace officina::test {
namespace {

// Names and external sheet references of a LibreOffice workbook, with the names' formulas read over
// the EXTERNSHEET entries.
TEST(Names, LibreOfficeNamesResolveThroughExternsheet) {
  Bytes stream;
  ASSERT_TRUE(ReadWorkbookStream(FixtureDir() + "/lo_names.xls", &stream));
  NameReader r;
  int supbooks = 0, externsheets = 0;
  // Records are handled in file order, which has to bring SUPBOOK and EXTERNSHEET ahead of the
  // names whose formulas refer to them.
  for (uint32_t at = 0; at + 4 <= stream.size(); at += 4 + GetU16(stream, at + 2)) {
    uint16_t op = GetU16(stream, at);
    Bytes record(stream.begin() + at, stream.begin() + at + 4 + GetU16(stream, at + 2));
    record.resize(kBiffRecordBufferSize);
    if (op == BIFF_SUPBOOK) {
      uint16_t sheets = 0;
      ASSERT_EQ(NO_ERROR, xls_read_SUPBOOK(record.data(), &r.externs, &sheets));
      EXPECT_EQ(2, sheets);
      ++supbooks;
    } else if (op == BIFF_EXTERNSHEET) {
      ASSERT_EQ(NO_ERROR, xls_read_EXTERNSHEET(record.data(), &r.externs, r.sheets, 2));
      ++externsheets;
    } else if (op == BIFF_NAME) {
      ASSERT_EQ(NO_ERROR, xls_read_NAME(&r.reader, record.data(), at, &r.names));
    }
    if (op == BIFF_EOF) break;
  }
  EXPECT_EQ(1, supbooks);
  EXPECT_EQ(1, externsheets);
  EXPECT_EQ(0, r.externs.internal_supbook);
  ASSERT_EQ(2u, r.names.entries.count);
  uint32_t index = 0;
  xls_expr_named_t* sales = xls_named_get_by_name(&r.names, P(u"SALES"), &index);
  ASSERT_NE(nullptr, sales);
  ASSERT_GT(sales->expr.count, 0);
  // The root of an expression is its last node, operands being stored before it.
  const xls_expr_t& root = sales->expr.nodes[sales->expr.count - 1];
  ASSERT_EQ(EXPR_OP_CONSTANT, root.op);
  ASSERT_EQ(XLS_KIND_RANGE, root.constant.kind);
  const xls_range_ref_t& range = *root.constant.range;
  EXPECT_EQ(FakeSheet(0), range.first.sheet);
  // Rows and columns count from 0, so this is A1:A10 on the first sheet.
  EXPECT_EQ(0, range.first.row);
  EXPECT_EQ(9, range.second.row);
  EXPECT_EQ(0, range.second.column);
  xls_expr_named_t* rate = xls_named_get_by_name(&r.names, P(u"rate"), &index);
  ASSERT_NE(nullptr, rate);
  const xls_expr_t& cell = rate->expr.nodes[rate->expr.count - 1];
  // A single cell is a node of its own kind, while the range above is a constant of kind range.
  // Row 1 and column 1 are B2.
  ASSERT_EQ(EXPR_OP_CELLREF, cell.op);
  EXPECT_EQ(FakeSheet(1), cell.cellref.sheet);
  EXPECT_EQ(1, cell.cellref.row);
  EXPECT_EQ(1, cell.cellref.column);
  uint16_t entry = 9;
  ASSERT_EQ(NO_ERROR, xls_externsheet_refindex(&r.externs, FakeSheet(1), FakeSheet(1), &entry));
  EXPECT_EQ(0, entry);  // the file lists Second before First
  ASSERT_EQ(NO_ERROR, xls_externsheet_refindex(&r.externs, FakeSheet(0), FakeSheet(0), &entry));
  EXPECT_EQ(1, entry);
}

}  // namespace
}  // namespace officina::test
