// Pre-parse of a format string into its positive and negative sections: quoted text kept as it
// stands, colour and condition brackets taken out (the colour remembered), and the flags that
// decide how the section prints.
#include <cstring>
#include <new>

#include "cellarium-engine/format/FormatPrinting.h"

namespace {

struct ColourName {
  const char* name;
  uint8_t red, green, blue;
};

// Order matters: a bracket may hold just the start of a name and the first match wins, so "Bl" is
// Black, not Blue.
const ColourName kColours[] = {
    {"Black", 0, 0, 0},       {"Blue", 0, 0, 255},   {"Cyan", 0, 255, 255},   {"Green", 0, 255, 0},
    {"Magenta", 255, 0, 255}, {"Red", 255, 0, 0},    {"White", 255, 255, 255}, {"Yellow", 255, 255, 0},
};

// The bracket's text (case-sensitive) is the start of a colour name.
bool MatchColour(const uint16_t* text, uint32_t length, DRGBValue* colour) {
  // Without this an empty bracket would match the first colour.
  if (length == 0) return false;
  for (const ColourName& c : kColours) {
    if (std::strlen(c.name) < length) continue;
    bool same = true;
    for (uint32_t i = 0; i < length && same; ++i) same = text[i] == static_cast<unsigned char>(c.name[i]);
    if (same) {
      *colour = DRGBValue{255, c.red, c.green, c.blue};
      return true;
    }
  }
  return false;
}

bool IsDateLetter(uint16_t c) {
  switch (FormatUpper(c)) {
    case 'D': case 'H': case 'M': case 'S': case 'Y':
      return true;
    default:
      return false;
  }
}

bool IsElapsedLetter(uint16_t c) {
  const uint16_t u = FormatUpper(c);
  return u == 'H' || u == 'M' || u == 'S';
}

// Copies one section into out_->text without checking bounds. That holds because it never copies
// more units than it consumes, and ParseSections allocates room for the rest of the format plus a
// terminator.
class SectionScanner {
 public:
  SectionScanner(const uint16_t* s, uint32_t length, FormatSection* out) : s_(s), length_(length), out_(out) {}

  // Scans from i to the end of the section; returns the index after its ';' (or the end).
  uint32_t Scan(uint32_t i) {
    while (i < length_) {
      const uint16_t c = s_[i];
      if (c == ';') return i + 1;
      // Quoted text is copied whole, so a ';' in it does not end the section and its letters set
      // no flags.
      if (c == '"' || c == '\'') {
        i = CopyQuoted(i);
      } else if (c == '\\' || c == '_' || c == '*') {
        // These characters take the next unit with them, so "\;" does not end the section either.
        // At the very end of the format there is no next unit and one is copied.
        Copy(i, i + 1 < length_ ? 2 : 1);
        i += i + 1 < length_ ? 2 : 1;
      } else if (c == '[') {
        i = Bracket(i);
      } else if (c == 'G' && FormatStartsAscii({s_ + i, length_ - i}, "General")) {
        Copy(i, 7);
        i += 7;
      } else {
        Flag(i);
        Copy(i, 1);
        ++i;
      }
    }
    return i;
  }

 private:
  void Copy(uint32_t from, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) out_->text[out_->length++] = s_[from + k];
  }

  uint32_t CopyQuoted(uint32_t open) {
    // Only the same kind of quote closes, and a backslash skips a unit; an unclosed quote runs to
    // the end of the format.
    uint32_t i = open + 1;
    while (i < length_ && s_[i] != s_[open]) i += (s_[i] == '\\' && i + 1 < length_) ? 2 : 1;
    const uint32_t end = i < length_ ? i + 1 : i;
    Copy(open, end - open);
    return end;
  }

  // Returns the index after the bracket. Currency or locale brackets and elapsed-time brackets
  // stay in the text for printing; the others are dropped.
  uint32_t Bracket(uint32_t open) {
    uint32_t close = open + 1;
    while (close < length_ && s_[close] != ']') ++close;
    if (close >= length_) {  // no closing bracket: an ordinary character
      Copy(open, 1);
      return open + 1;
    }
    const uint16_t* inner = s_ + open + 1;
    const uint32_t inner_length = close - open - 1;
    if (inner_length >= 1 && inner[0] == '$') {
      Copy(open, close + 1 - open);
    } else if (inner_length == 1 && IsElapsedLetter(inner[0])) {
      out_->has_elapsed = true;
      // An elapsed token such as [h] counts as a date too, although Flag never sees its letter.
      out_->has_date = true;
      Copy(open, 3);
    } else if (inner_length >= 1 && (inner[0] == '<' || inner[0] == '=' || inner[0] == '>')) {
      // Conditions never select a section here.
    } else if (!out_->has_colour && MatchColour(inner, inner_length, &out_->colour)) {
      out_->has_colour = true;
    }
    return close + 1;
  }

  void Flag(uint32_t i) {
    const uint16_t c = s_[i];
    const uint16_t next = i + 1 < length_ ? s_[i + 1] : 0;
    if (c == '.') out_->has_point = true;
    // "?/8" is a fraction, while the slash in "d/m" is only a separator.
    if (c == '/' && (next == '?' || (next >= '0' && next <= '9'))) out_->has_fraction = true;
    if ((c == 'A' || c == 'a' || c == 'P' || c == 'p') && (next == 'm' || next == 'M')) {
      out_->has_ampm = true;
      out_->has_date = true;
    }
    if (IsDateLetter(c)) out_->has_date = true;
  }

  const uint16_t* s_;
  uint32_t length_;
  FormatSection* out_;
};

}  // namespace

bool ParseSections(const uint16_t* format, FormatSections* out) {
  // Zeroes count and the text pointers, which FreeSections relies on when an allocation fails
  // early.
  std::memset(out, 0, sizeof *out);
  const uint32_t length = FormatLength(format, 0x10000);
  uint32_t i = 0;
  while (out->count < 2) {
    FormatSection& section = out->part[out->count];
    section.text = new (std::nothrow) uint16_t[length - i + 1];
    if (section.text == nullptr) return false;
    // Counted only once its buffer exists, so count is exactly the number of buffers to free.
    ++out->count;
    SectionScanner scanner(format, length, &section);
    const uint32_t next = scanner.Scan(i);
    section.text[section.length] = 0;
    // "0;-0" ends its second scan at 4 without a ';' and stops. "0;" goes on and gets an empty
    // second section. For a null or empty format next == i ends the loop before format[next - 1]
    // is read.
    if (next >= length && (next == i || format[next - 1] != ';')) break;
    i = next;
  }
  return true;
}

void FreeSections(FormatSections* sections) {
  for (uint32_t i = 0; i < sections->count; ++i) {
    delete[] sections->part[i].text;
    sections->part[i].text = nullptr;
  }
  sections->count = 0;
}
