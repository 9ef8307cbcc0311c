/*
 * Checks that track-change settings pack into one 32-bit options word beside four separate
 * colours, and that a revision's display colour follows from them. The first tests write single
 * fields and compare the whole word, so a setter that disturbs a neighbouring field shows up. The
 * later ones follow colours through construction and copying, then through the author tables, and
 * last through GetRevisionColor, which picks between those tables and the stored colours by the
 * by-author flags.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "lettrino-engine/model/DTrackChangeOptions.h"

namespace {

using lettrino::DTrackChangeOptions;

// The flag takes part too, so equal red, green and blue with another flag still count as
// different.
bool SameColor(const DRGBValue& a, const DRGBValue& b) {
  return a.flag == b.flag && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST(TrackChangeOptions, DefaultsReadBack) {
  DTrackChangeOptions options;
  EXPECT_EQ(options.GetInsertionType(), 4u);
  EXPECT_EQ(options.GetDeletionType(), 6u);
  EXPECT_EQ(options.GetFormattingType(), 0u);
  EXPECT_TRUE(options.IsInsertionColorByAuthor());
  EXPECT_TRUE(options.IsDeletionColorByAuthor());
  EXPECT_TRUE(options.IsCommentColorByAuthor());
  EXPECT_FALSE(options.IsFormattingColorByAuthor());
  EXPECT_FALSE(options.IsTrackFormatting());
  // The word packs the defaults just read: 0x84 is insertion type 4 with by-author bit 7, 0x86 in
  // the next byte is deletion type 6 with bit 15, and 0x40 at the top is bit 30, comment colour by
  // author.
  EXPECT_EQ(options.GetOptions(), 0x40008684u);

  // Nines match none of the defaults, so a first getter that reported success without writing
  // would be caught.
  DRGBValue c{9, 9, 9, 9};
  ASSERT_EQ(options.GetInsertionColor(&c), NO_ERROR);
  EXPECT_TRUE(SameColor(c, DRGBValue{0, 255, 0, 0}));
  ASSERT_EQ(options.GetDeletionColor(&c), NO_ERROR);
  EXPECT_TRUE(SameColor(c, DRGBValue{0, 255, 0, 0}));
  ASSERT_EQ(options.GetCommentColor(&c), NO_ERROR);
  EXPECT_TRUE(SameColor(c, DRGBValue{0, 0, 0, 0}));
  ASSERT_EQ(options.GetFormattingColor(&c), NO_ERROR);
  EXPECT_TRUE(SameColor(c, DRGBValue{0, 0, 0, 0}));
}

TEST(TrackChangeOptions, TypeSettersReplaceOnlyTheirField) {
  DTrackChangeOptions options;
  options.SetFormattingType(5);
  EXPECT_EQ(options.GetFormattingType(), 5u);
  EXPECT_EQ(options.GetInsertionType(), 4u);
  EXPECT_EQ(options.GetDeletionType(), 6u);

  // A value wider than the field keeps only its 4 bits and leaves the bits beside it alone.
  options.SetInsertionType(0xFF);
  EXPECT_EQ(options.GetInsertionType(), 15u);
  EXPECT_TRUE(options.IsInsertionColorByAuthor());
  options.SetDeletionType(0);
  EXPECT_EQ(options.GetDeletionType(), 0u);
  EXPECT_EQ(options.GetInsertionType(), 15u);
  EXPECT_TRUE(options.IsDeletionColorByAuthor());
  // By bytes from the low end: 0x8F is insertion type 15 with bit 7 kept, 0x80 is deletion type 0
  // with bit 15 kept, 0x05 is the formatting type, and 0x40 is the untouched comment flag.
  EXPECT_EQ(options.GetOptions(), 0x4005808Fu);
}

TEST(TrackChangeOptions, EachFlagSetsAndClearsItsOwnBit) {
  struct Flag {
    void (DTrackChangeOptions::*set)(bool);
    bool (DTrackChangeOptions::*is)() const;
    uint32_t bit;
  };
  const Flag flags[] = {
      {&DTrackChangeOptions::SetInsertionColorByAuthor, &DTrackChangeOptions::IsInsertionColorByAuthor, 7},
      {&DTrackChangeOptions::SetDeletionColorByAuthor, &DTrackChangeOptions::IsDeletionColorByAuthor, 15},
      {&DTrackChangeOptions::SetFormattingColorByAuthor, &DTrackChangeOptions::IsFormattingColorByAuthor, 23},
      {&DTrackChangeOptions::SetCommentColorByAuthor, &DTrackChangeOptions::IsCommentColorByAuthor, 30},
      {&DTrackChangeOptions::SetTrackFormatting, &DTrackChangeOptions::IsTrackFormatting, 31},
  };
  for (const Flag& flag : flags) {
    SCOPED_TRACE(flag.bit);
    // The default word already has bits 7, 15 and 30 set, so the test starts from 0. The whole
    // word must then equal the one bit, for example 0x00800000 for bit 23.
    DTrackChangeOptions options(DRGBValue{0, 0, 0, 0}, DRGBValue{0, 0, 0, 0}, DRGBValue{0, 0, 0, 0},
                                DRGBValue{0, 0, 0, 0}, 0);
    (options.*flag.set)(true);
    EXPECT_TRUE((options.*flag.is)());
    EXPECT_EQ(options.GetOptions(), 1u << flag.bit);
    (options.*flag.set)(false);
    EXPECT_FALSE((options.*flag.is)());
    EXPECT_EQ(options.GetOptions(), 0u);
  }
}

TEST(TrackChangeOptions, ColoursCopyInAndOutAndNullIsRefused) {
  DTrackChangeOptions options(DRGBValue{0, 1, 2, 3}, DRGBValue{0, 4, 5, 6}, DRGBValue{0, 7, 8, 9},
                              DRGBValue{0, 10, 11, 12}, 0x80000000u);
  EXPECT_TRUE(options.IsTrackFormatting());
  EXPECT_EQ(options.GetInsertionColor(nullptr), generalErrInvalidParameter);
  EXPECT_EQ(options.GetDeletionColor(nullptr), generalErrInvalidParameter);
  EXPECT_EQ(options.GetCommentColor(nullptr), generalErrInvalidParameter);
  EXPECT_EQ(options.GetFormattingColor(nullptr), generalErrInvalidParameter);

  options.SetFormattingColor(DRGBValue{0, 200, 100, 50});
  DTrackChangeOptions copy;
  // The target starts with the default word 0x40008684 and must end with exactly 0x80000000, so
  // Copy replaces the options instead of merging them.
  copy.Copy(options);
  DRGBValue c{};
  copy.GetInsertionColor(&c);
  EXPECT_TRUE(SameColor(c, DRGBValue{0, 1, 2, 3}));
  copy.GetDeletionColor(&c);
  EXPECT_TRUE(SameColor(c, DRGBValue{0, 4, 5, 6}));
  copy.GetCommentColor(&c);
  EXPECT_TRUE(SameColor(c, DRGBValue{0, 7, 8, 9}));
  copy.GetFormattingColor(&c);
  EXPECT_TRUE(SameColor(c, DRGBValue{0, 200, 100, 50}));
  EXPECT_EQ(copy.GetOptions(), 0x80000000u);

  // A change to the copy must not reach the source, which still returns its own insertion colour.
  copy.SetInsertionColor(DRGBValue{0, 9, 9, 9});
  options.GetInsertionColor(&c);
  EXPECT_TRUE(SameColor(c, DRGBValue{0, 1, 2, 3}));
}

TEST(TrackChangeOptions, AuthorColoursByNumberModuloEight) {
  struct Case {
    int32_t author;
    DRGBValue revision;
    DRGBValue comment;
  };
  // 9 and 13 wrap to rows 1 and 5. INT32_MAX leaves 7 and INT32_MIN leaves 0. A bare C++ remainder
  // would give -1 for -1 % 8, which cannot index a table.
  const Case cases[] = {
      {0, {0, 128, 128, 128}, {0, 233, 233, 233}},
      {1, {0, 255, 1, 1}, {0, 255, 213, 213}},
      {6, {0, 128, 0, 0}, {0, 255, 213, 213}},
      {7, {0, 164, 160, 0}, {0, 255, 254, 213}},
      {9, {0, 255, 1, 1}, {0, 255, 213, 213}},
      {13, {0, 0, 131, 128}, {0, 213, 255, 254}},
      // A negative number takes the non-negative remainder: -1 is 7, -8 is 0.
      {-1, {0, 164, 160, 0}, {0, 255, 254, 213}},
      {-8, {0, 128, 128, 128}, {0, 233, 233, 233}},
      {INT32_MIN, {0, 128, 128, 128}, {0, 233, 233, 233}},
      {INT32_MAX, {0, 164, 160, 0}, {0, 255, 254, 213}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.author);
    DRGBValue got{9, 9, 9, 9};
    DTrackChangeOptions::GetAuthorColor(c.author, &got);
    EXPECT_TRUE(SameColor(got, c.revision));
    DTrackChangeOptions::GetCommentAuthorColor(c.author, &got);
    EXPECT_TRUE(SameColor(got, c.comment));
  }
  // Passing null must simply return; there is no result to compare.
  DTrackChangeOptions::GetAuthorColor(1, nullptr);
  DTrackChangeOptions::GetCommentAuthorColor(1, nullptr);
}

// A revision's colour by its kind: the author's where the kind is coloured by author (the comment
// table for comments), else the kind's own colour; an unknown kind leaves the colour alone.
TEST(TrackChangeOptions, RevisionColourByKind) {
  DTrackChangeOptions options;
  options.SetFormattingColor(DRGBValue{0, 1, 2, 3});
  struct Case {
    uint32_t kind;
    int32_t author;
    DRGBValue expected;
  };
  // Kind 1 follows the deletion settings and kind 5 the comment table. Kinds 3 and 4 give the
  // formatting colour set above, because formatting is not coloured by author by default. Kinds 0
  // and 6 are unknown, so the nines survive although the call succeeds.
  const Case byAuthor[] = {{1, 1, {0, 255, 1, 1}},   {2, 7, {0, 164, 160, 0}}, {3, 1, {0, 1, 2, 3}},
                           {4, 1, {0, 1, 2, 3}},     {5, 1, {0, 255, 213, 213}}, {0, 1, {9, 9, 9, 9}},
                           {6, 1, {9, 9, 9, 9}}};
  for (const Case& c : byAuthor) {
    SCOPED_TRACE(c.kind);
    DRGBValue got{9, 9, 9, 9};
    ASSERT_EQ(options.GetRevisionColor(c.author, c.kind, &got), NO_ERROR);
    EXPECT_TRUE(SameColor(got, c.expected));
  }
  options.SetDeletionColorByAuthor(false);
  options.SetDeletionColor(DRGBValue{0, 4, 5, 6});
  options.SetFormattingColorByAuthor(true);
  DRGBValue got{9, 9, 9, 9};
  ASSERT_EQ(options.GetRevisionColor(1, 1, &got), NO_ERROR);
  EXPECT_TRUE(SameColor(got, DRGBValue{0, 4, 5, 6}));
  // With its by-author flag on, formatting takes author 1's colour from the revision table, and
  // the stored 1, 2, 3 is passed over.
  ASSERT_EQ(options.GetRevisionColor(1, 3, &got), NO_ERROR);
  EXPECT_TRUE(SameColor(got, DRGBValue{0, 255, 1, 1}));
  EXPECT_EQ(options.GetRevisionColor(1, 1, nullptr), generalErrInvalidParameter);
}

}  // namespace
