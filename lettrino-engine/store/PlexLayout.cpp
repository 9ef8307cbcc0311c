/*
 * Maps a plex's data kind to its entry sizes, story and change name, and moves entries between the
 * packed stored form and the aligned memory form. One field table per shape serves both
 * converters, which walk it in opposite directions, so a row changed for one direction changes the
 * other too. Shape, story and name are looked up independently, so a kind can have a story and a
 * name but no entries. All tables are constant and nothing is kept between calls. Callers supply
 * both buffers, which must hold the sizes that GetPlexLayout gives for the same kind.
 */
#include "lettrino-engine/store/PlexLayout.h"

#include <cstring>

namespace lettrino {

namespace {

// One field: where it lies in the stored entry, its size, where it lies in memory.
struct PlexField {
  // Offsets and sizes are in bytes and held in eight bits, so no field can start beyond byte 255.
  uint8_t stored;
  uint8_t size;
  uint8_t memory;
};

struct PlexShape {
  uint32_t storedSize;
  uint32_t memorySize;
  const PlexField* fields;
  size_t count;
};

constexpr PlexField kOne16[] = {{0, 2, 0}};
constexpr PlexField kTwoBytes[] = {{0, 1, 0}, {1, 1, 1}};
// The stored fields are contiguous, 20+2+2+2+4 = 30 bytes. In memory the last one moves from 26 to
// 28 to be aligned on four bytes, which leaves bytes 26 and 27 as padding and makes the entry 32
// bytes.
constexpr PlexField kNoteReference[] = {{0, 20, 0}, {20, 2, 20}, {22, 2, 22}, {24, 2, 24}, {26, 4, 28}};
constexpr PlexField kSection[] = {{0, 2, 0}, {2, 4, 4}, {6, 2, 8}, {8, 4, 12}};
constexpr PlexField kTwo16[] = {{0, 2, 0}, {2, 2, 2}};
constexpr PlexField kShapeAnchor[] = {{0, 4, 0}, {4, 4, 4}, {8, 4, 8}, {12, 4, 12}, {16, 4, 16}, {20, 2, 20}, {22, 4, 24}};
constexpr PlexField kTextboxStory[] = {{0, 4, 0}, {4, 4, 4}, {8, 2, 8}, {10, 4, 12}, {14, 4, 16}, {18, 4, 20}};
constexpr PlexField kThree16[] = {{0, 2, 0}, {2, 2, 2}, {4, 2, 4}};
constexpr PlexField kOne32[] = {{0, 4, 0}};
// The only table that changes the order of fields: the four bytes stored at 2 go to memory offset
// 4 (LvcEntry's lsid), and the two stored at 6 go to offset 2 (its lfo).
constexpr PlexField kLevelCache[] = {{0, 1, 0}, {1, 1, 1}, {2, 4, 4}, {6, 2, 2}};
constexpr PlexField kTwo32[] = {{0, 4, 0}, {4, 4, 4}};

// N is deduced from the array, so the field count cannot disagree with the table; the two sizes
// are given by hand and must match its rows.
template <size_t N>
constexpr PlexShape Shape(uint32_t stored, uint32_t memory, const PlexField (&fields)[N]) {
  return {stored, memory, fields, N};
}

PlexShape ShapeOf(uint32_t kind) {
  switch (kind) {
    case 2: case 46: case 55: case 90: case 99:
      return Shape(2, 2, kOne16);
    case 16: case 17: case 18: case 19: case 48: case 57: case 59:
    case 114: case 115: case 116: case 117: case 118:
      return Shape(2, 2, kTwoBytes);
    case 4: case 104:
      return Shape(30, 32, kNoteReference);
    case 6:
      return Shape(12, 16, kSection);
    case 22: case 42: case 106: case 110:
      return Shape(4, 4, kTwo16);
    case 40: case 41:
      return Shape(26, 28, kShapeAnchor);
    case 56: case 58: case 109:
      return Shape(22, 24, kTextboxStory);
    case 75: case 76:
      return Shape(6, 6, kThree16);
    case 89:
      return Shape(4, 4, kOne32);
    case 95: case 98:
      return Shape(8, 8, kLevelCache);
    case 96: case 97:
      return Shape(8, 8, kTwo32);
    default:
      // Kinds that hold positions only, such as 3 or 23, end here. With a count of 0 both
      // converters copy nothing.
      return {0, 0, nullptr, 0};
  }
}

DomainType StoryOf(uint32_t kind) {
  switch (kind) {
    case 3: case 18: case 101: case 116: return kDomainFootnote;
    case 11: case 17: case 41: return kDomainHeader;
    case 5: case 19: case 105: case 118: return kDomainComment;
    case 47: case 48: case 103: case 117: return kDomainEndnote;
    case 56: case 57: case 75: case 109: case 115: return kDomainTextbox;
    case 58: case 59: case 76: return kDomainHeaderTextbox;
    case 114: case 119: return kDomainMain;
    default: return kDomainNone;
  }
}

struct PlexName {
  uint32_t kind;
  const char* name;
};

constexpr PlexName kPlexNames[] = {
    {2, "fndRef"}, {3, "fndTxt"}, {4, "andRef"}, {5, "andTxt"}, {6, "sed"}, {11, "hdd"},
    {16, "fldMom"}, {17, "fldHdr"}, {18, "fldFtn"}, {19, "fldAtn"}, {22, "bkf"}, {23, "bkl"},
    {40, "spaMom"}, {41, "spaHdr"}, {42, "atnbkf"}, {43, "atnbkl"}, {46, "endRef"}, {47, "endTxt"},
    {48, "fldEdn"}, {55, "spl"}, {56, "txbxTxt"}, {57, "fldTxbx"}, {58, "hdrtxbxTxt"},
    {59, "fldHdrTxbx"}, {75, "txbxBkd"}, {76, "txbxHdrBkd"}, {89, "asumy"}, {90, "gram"},
    {95, "lvc"}, {96, "trackInsert"}, {97, "trackDelete"}, {98, "xmlLvc"}, {99, "xmlEditable"},
    {100, "xmlFootnoteRef"}, {101, "xmlFootnoteTxt"}, {102, "xmlEndnoteRef"}, {103, "xmlEndnoteTxt"},
    {104, "xmlCommentRef"}, {105, "xmlCommentTxt"}, {106, "xmlCommentStart"}, {107, "xmlCommentEnd"},
    {108, "xmlTextboxRef"}, {109, "xmlTextboxTxt"}, {110, "xmlBookmarkF"}, {111, "xmlBookmarkL"},
    {114, "xmlMainDocField"}, {115, "xmlTextboxField"}, {116, "xmlFootnoteField"},
    {117, "xmlEndnoteField"}, {118, "xmlCommentField"}, {119, "xmlSections"},
};

}  // namespace

PlexLayout GetPlexLayout(uint32_t kind) {
  const PlexShape shape = ShapeOf(kind);
  PlexLayout layout;
  layout.storedSize = shape.storedSize;
  layout.memorySize = shape.memorySize;
  layout.story = StoryOf(kind);
  // Each kind occurs once in the table, so at most one name matches; without a match the default
  // name from PlexLayout stays.
  for (const PlexName& name : kPlexNames)
    if (name.kind == kind) layout.changeName = name.name;
  return layout;
}

// Fields are little-endian in the stream and native in memory; this system is little-endian, so a
// field's bytes move whole.
void PlexEntryToMemory(uint32_t kind, const uint8_t* stored, uint8_t* memory) {
  const PlexShape shape = ShapeOf(kind);
  // Clears the padding between fields, so equal stored entries give memory entries that are equal
  // byte for byte.
  std::memset(memory, 0, shape.memorySize);
  for (size_t i = 0; i < shape.count; ++i)
    std::memcpy(memory + shape.fields[i].memory, stored + shape.fields[i].stored, shape.fields[i].size);
}

// Needs no clearing: the stored fields of every shape leave no gaps, so each stored byte is
// written and the memory padding is dropped.
void PlexEntryToStored(uint32_t kind, const uint8_t* memory, uint8_t* stored) {
  const PlexShape shape = ShapeOf(kind);
  for (size_t i = 0; i < shape.count; ++i)
    std::memcpy(stored + shape.fields[i].stored, memory + shape.fields[i].memory, shape.fields[i].size);
}

}  // namespace lettrino
