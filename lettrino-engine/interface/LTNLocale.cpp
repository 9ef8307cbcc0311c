/*
 * Turns a fixed table of English style names into UTF-16 texts by way of gettext and hands them
 * out by style identifier. Translate fills a heap table that the object owns, WideCopy makes each
 * entry, and GetStyleName reads it without copying. The English table needs no Translate and no
 * object. A later Translate reuses the same table and replaces its texts one by one, so a pointer
 * from GetStyleName is good only until the next Translate or the object's end.
 */
#include "lettrino-engine/interface/LTNLocale.h"

#include <libintl.h>

#include <cstdlib>
#include <cstring>

#include "platform/core/VString.h"

namespace lettrino {

namespace {

// The position is the style identifier: 0, 65 and 85 have to stay on the names that kStyleNormal,
// kStyleDefaultParagraphFont and kStyleHyperlink stand for. The texts are also the gettext message
// ids, so a changed spelling no longer finds its translation. A list longer than kStyleCount does
// not compile, but a shorter one does and leaves null entries at the end.
constexpr const char* kEnglishStyleNames[LTNLocale::kStyleCount] = {
    "Normal",  // 0
    "Heading 1",  // 1
    "Heading 2",  // 2
    "Heading 3",  // 3
    "Heading 4",  // 4
    "Heading 5",  // 5
    "Heading 6",  // 6
    "Heading 7",  // 7
    "Heading 8",  // 8
    "Heading 9",  // 9
    "Index 1",  // 10
    "Index 2",  // 11
    "Index 3",  // 12
    "Index 4",  // 13
    "Index 5",  // 14
    "Index 6",  // 15
    "Index 7",  // 16
    "Index 8",  // 17
    "Index 9",  // 18
    "TOC 1",  // 19
    "TOC 2",  // 20
    "TOC 3",  // 21
    "TOC 4",  // 22
    "TOC 5",  // 23
    "TOC 6",  // 24
    "TOC 7",  // 25
    "TOC 8",  // 26
    "TOC 9",  // 27
    "Normal Indent",  // 28
    "Footnote Text",  // 29
    "Comment Text",  // 30
    "Header",  // 31
    "Footer",  // 32
    "Index Heading",  // 33
    "Caption",  // 34
    "Table of Figures",  // 35
    "Envelope Address",  // 36
    "Envelope Return",  // 37
    "Footnote Reference",  // 38
    "Comment Reference",  // 39
    "Line Number",  // 40
    "Page Number",  // 41
    "Endnote Reference",  // 42
    "Endnote Text",  // 43
    "Table of Authorities",  // 44
    "Macro Text",  // 45
    "TOA Heading",  // 46
    "List",  // 47
    "List Bullet",  // 48
    "List Number",  // 49
    "List 2",  // 50
    "List 3",  // 51
    "List 4",  // 52
    "List 5",  // 53
    "List Bullet 2",  // 54
    "List Bullet 3",  // 55
    "List Bullet 4",  // 56
    "List Bullet 5",  // 57
    "List Number 2",  // 58
    "List Number 3",  // 59
    "List Number 4",  // 60
    "List Number 5",  // 61
    "Title",  // 62
    "Closing",  // 63
    "Signature",  // 64
    "Default Paragraph Font",  // 65
    "Body Text",  // 66
    "Body Text Indent",  // 67
    "List Continue",  // 68
    "List Continue 2",  // 69
    "List Continue 3",  // 70
    "List Continue 4",  // 71
    "List Continue 5",  // 72
    "Message Header",  // 73
    "Subtitle",  // 74
    "Salutation",  // 75
    "Date",  // 76
    "Body Text First Indent",  // 77
    "Body Text First Indent 2",  // 78
    "Note Heading",  // 79
    "Body Text 2",  // 80
    "Body Text 3",  // 81
    "Body Text Indent 2",  // 82
    "Body Text Indent 3",  // 83
    "Block Text",  // 84
    "Hyperlink",  // 85
    "FollowedHyperlink",  // 86
    "Strong",  // 87
    "Emphasis",  // 88
    "Document Map",  // 89
    "Plain Text",  // 90
    "E-mail Signature",  // 91
    "HTML Top of Form",  // 92
    "HTML Bottom of Form",  // 93
    "Normal (Web)",  // 94
    "HTML Acronym",  // 95
    "HTML Address",  // 96
    "HTML Cite",  // 97
    "HTML Code",  // 98
    "HTML Definition",  // 99
    "HTML Keyboard",  // 100
    "HTML Preformatted",  // 101
    "HTML Sample",  // 102
    "HTML Typewriter",  // 103
    "HTML Variable",  // 104
    "Table Normal",  // 105
    "Comment Subject",  // 106
    "No List",  // 107
    "1 / 1.1 / 1.1.1",  // 108
    "1 / a / i",  // 109
    "Article / Section",  // 110
    "Table Simple 1",  // 111
    "Table Simple 2",  // 112
    "Table Simple 3",  // 113
    "Table Classic 1",  // 114
    "Table Classic 2",  // 115
    "Table Classic 3",  // 116
    "Table Classic 4",  // 117
    "Table Colorful 1",  // 118
    "Table Colorful 2",  // 119
    "Table Colorful 3",  // 120
    "Table Columns 1",  // 121
    "Table Columns 2",  // 122
    "Table Columns 3",  // 123
    "Table Columns 4",  // 124
    "Table Columns 5",  // 125
    "Table Grid 3",  // 126
    "Table Grid 4",  // 127
    "Table Grid 5",  // 128
    "Table Grid 6",  // 129
    "Table Grid 7",  // 130
    "Table Grid 8",  // 131
    "Table List 1",  // 132
    "Table List 2",  // 133
    "Table Grid 1",  // 134
    "Table List 3",  // 135
    "Table Grid 2",  // 136
    "Table List 4",  // 137
    "Table List 5",  // 138
    "Table List 6",  // 139
    "Table List 7",  // 140
    "Table List 8",  // 141
    "Table 3D effects 1",  // 142
    "Table 3D effects 2",  // 143
    "Table 3D effects 3",  // 144
    "Table Contemporary",  // 145
    "Table Elegant",  // 146
    "Table Professional",  // 147
    "Table Subtle 1",  // 148
    "Table Subtle 2",  // 149
    "Table Web 1",  // 150
    "Table Web 2",  // 151
    "Table Web 3",  // 152
    "Balloon Text",  // 153
    "Table Grid",  // 154
    "Table Theme",  // 155
    "Bibliography",  // 156
    "Book Title",  // 157
    "Intense Emphasis",  // 158
    "Intense Quote",  // 159
    "Intense Reference",  // 160
    "List Paragraph",  // 161
    "No Spacing",  // 162
    "Placeholder Text",  // 163
    "Quote",  // 164
    "Subtle Emphasis",  // 165
    "Subtle Reference",  // 166
    "TOC Heading",  // 167
};

// A malloc'd 0-terminated UTF-16 copy of a UTF-8 text.
BrmResult WideCopy(const char* utf8, uint16_t** out) {
  VString text;
  BrmResult result = text.Copy(utf8, VString::kEncodingUTF8);
  // The conversion works in place, so the byte count and the wide pointer read below belong to the
  // UTF-16 form.
  if (result == NO_ERROR) result = text.Convert(VString::kEncodingUTF16LE);
  if (result != NO_ERROR) return result;
  // Counts UTF-16 units, not characters: 12 bytes of text give 6 units, a block of 14 bytes and
  // the terminator at copy[6].
  const size_t units = text.GetNumBytes() / 2;
  // The block comes from malloc because LTNLocale gives it back with std::free; text itself ends
  // with this function.
  auto* copy = static_cast<uint16_t*>(std::malloc((units + 1) * sizeof(uint16_t)));
  if (copy == nullptr) return generalErrMemoryError;
  std::memcpy(copy, text.GetWideStringPointer(), units * sizeof(uint16_t));
  // The copy above takes only the text's units, so the terminator is written here. The out pointer
  // is set after this, and a failure leaves it untouched.
  copy[units] = 0;
  *out = copy;
  return NO_ERROR;
}

}  // namespace

LTNLocale::~LTNLocale() { Release(); }

// After a Translate that stopped early some entries are still null, which std::free accepts.
// Setting names to null makes a second call return at once.
void LTNLocale::Release() {
  if (names == nullptr) return;
  for (uint32_t id = 0; id < kStyleCount; ++id) std::free(names[id]);
  std::free(names);
  names = nullptr;
}

BrmResult LTNLocale::Translate() {
  if (names == nullptr) {
    // Zeroed memory matters: the loop below frees the old entry of each identifier, and on the
    // first run that entry has to be null.
    names = static_cast<uint16_t**>(std::calloc(kStyleCount, sizeof(uint16_t*)));
    if (names == nullptr) return generalErrMemoryError;
  }
  for (uint32_t id = 0; id < kStyleCount; ++id) {
    // gettext returns the message id itself when the catalogue has no entry, so an untranslated
    // name stays English. WideCopy reads the bytes as UTF-8, so the text domain has to deliver
    // that encoding.
    const char* translated = gettext(kEnglishStyleNames[id]);
    if (translated == nullptr) return generalErrNULLPointer;
    uint16_t* name = nullptr;
    BrmResult result = WideCopy(translated, &name);
    if (result != NO_ERROR) return result;
    // The old text goes only once its replacement exists. If the copy for identifier 10 fails, 0
    // to 9 hold new texts and 10 onwards keep what they had, which is null on a first run.
    std::free(names[id]);
    names[id] = name;
  }
  return NO_ERROR;
}

// A valid identifier can also give null, when the first Translate failed before reaching it. The
// text stays owned by this object and must not be freed by the caller.
const uint16_t* LTNLocale::GetStyleName(uint32_t id) const {
  return names != nullptr && id < kStyleCount ? names[id] : nullptr;
}

const char* LTNLocale::EnglishStyleName(uint32_t id) { return id < kStyleCount ? kEnglishStyleNames[id] : nullptr; }

}  // namespace lettrino
