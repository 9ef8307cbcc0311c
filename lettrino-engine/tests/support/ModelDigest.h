// Test support: the digest of an open word model, one line per thing it holds, for telling states of a
// document apart: every story's text, its character runs (adjacent runs of equal formats are one: how
// the store splits its pieces is no part of the document), its paragraphs with their list numbers and
// table rows, its fields, and the document's bookmarks. Revision marks are part of the runs' formats.
// A value the model cannot give reads "?" with the code, so a failing read changes the digest too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/VString.h"

namespace lettrino::test {

namespace model_digest {

// Printable ASCII as it is, every other unit as \uXXXX.
inline std::string Escaped(const VString& text) {
  std::string out;
  for (unsigned i = 0; i < text.GetNumChars(); ++i) {
    const unsigned c = text.GetUCharAt(i);
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      // An escape is six characters and the terminating zero, seven bytes of the eight; the mask
      // below holds the number to four digits.
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", c & 0xFFFF);
      out += code;
    }
  }
  return out;
}

// Runs compares these strings to decide whether two neighbours are one run, so a field dropped
// from here would leave the digest and also let runs that differ in it merge. The blanks keep
// numbers apart: 1 and 23 cannot read as 12 and 3.
inline std::string RunFormat(const wdSmallCHP& c) {
  std::ostringstream out;
  out << c.flags << ' ' << c.flags2 << ' ' << c.ftcAscii << ' ' << c.ftcFE << ' ' << c.ftcOther << ' ' << c.hps << ' '
      << c.issIco << ' ' << c.fcPic << ' ' << c.istd << ' ' << c.ftcSym << ' ' << c.xchSym << ' ' << c.cv << ' '
      << c.icoHighlight << ' ' << c.shd80 << ' ' << c.cvFore << ' ' << c.cvBack << ' ' << c.kul;
  return out.str();
}

// A run is written when the next one differs, so current and from describe the run still open.
// Pieces 0-3 and 3-5 of format A and 5-9 of format B give "R 0-5 A" at cp 5 and "R 5-9 B" after
// the loop, which closes the last run at the story's end.
inline void Runs(DWordModelBase& model, DomainType story, unsigned end, std::ostringstream* out) {
  unsigned from = 0;
  std::string current;
  for (unsigned cp = 0; cp < end;) {
    unsigned start = 0, stop = 0;
    wdSmallCHP chp;
    const BrmResult rc = model.GetCharacterFormat(story, cp, &start, &stop, &chp);
    // A stop that does not pass cp would keep the loop at one position for good, so it ends the
    // walk like an error code does.
    if (rc != NO_ERROR || stop <= cp) {
      *out << "R ? " << rc << " at " << cp << '\n';
      return;
    }
    const std::string format = RunFormat(chp);
    if (format != current && cp > 0) {
      *out << "R " << from << '-' << cp << ' ' << current << '\n';
      from = cp;
    }
    current = format;
    cp = stop;
  }
  if (end > 0) *out << "R " << from << '-' << end << ' ' << current << '\n';
}

inline void Row(DWordModelBase& model, DomainType story, unsigned cp, unsigned depth, std::ostringstream* out) {
  unsigned start = 0, end = 0;
  wdSmallTAP tap;
  const BrmResult rc = model.GetRowFormat(story, cp, depth, &start, &end, &tap);
  if (rc != NO_ERROR) {
    *out << "W ? " << rc << '\n';
    return;
  }
  *out << "W " << start << '-' << end << ' ' << tap.jc << ' ' << tap.dyaRowHeight << ' ' << tap.itcMac;
  // A row of n cells has n + 1 edges: with itcMac 3 this writes four positions and the next loop
  // three cell values. The second bound keeps a damaged count inside the arrays.
  for (int k = 0; k <= tap.itcMac && k <= kMaxTableCells; ++k) *out << ' ' << tap.rgdxaCenter[k];
  for (int k = 0; k < tap.itcMac && k < kMaxTableCells; ++k) *out << ' ' << tap.rgtc[k].rgf();
  *out << '\n';
}

// Paragraphs are not merged as runs are, since where one ends belongs to the document: two alike
// in format still give two lines.
inline void Paragraphs(DWordModelBase& model, DomainType story, unsigned end, std::ostringstream* out) {
  for (unsigned cp = 0; cp < end;) {
    unsigned start = 0, stop = 0;
    wdSmallPAP p;
    const BrmResult rc = model.GetParagraphFormat(story, cp, &start, &stop, &p);
    if (rc != NO_ERROR || stop <= cp) {
      *out << "P ? " << rc << " at " << cp << '\n';
      return;
    }
    *out << "P " << cp << '-' << stop << ' ' << p.istd << ' ' << int(p.jc) << ' ' << p.ilfo << ' ' << int(p.ilvl)
         << ' ' << p.dxaLeft << ' ' << p.dxaLeft1 << ' ' << p.dxaRight << ' ' << p.dyaBefore << ' ' << p.dyaAfter
         << ' ' << p.dyaLine << ' ' << p.fMultLinespace << ' ' << int(p.fInTable) << ' ' << int(p.fTtp) << ' '
         << p.itap << ' ' << int(p.fPageBreakBefore) << ' ' << int(p.fKeep) << ' ' << int(p.fKeepFollow);
    // The number is asked for where the paragraph names a list; a failed read leaves "#?" and the
    // code in its place and the walk goes on.
    if (p.ilfo != 0) {
      VString number;
      unsigned alignment = 0, follow = 0;
      signed char kind = 0;
      const BrmResult numbered = model.GetAutoNumber(story, cp, &number, &alignment, &follow, &kind, nullptr);
      if (numbered == NO_ERROR)
        *out << " #" << Escaped(number) << ' ' << alignment << ' ' << follow << ' ' << int(kind);
      else
        *out << " #? " << numbered;
    }
    *out << '\n';
    // The row's own line follows the paragraph that ends it, read at that paragraph's nesting
    // depth; a depth of 0 or less is asked for as 1.
    if (p.fTtp != 0 || p.fInnerTtp != 0) Row(model, story, cp, p.itap > 0 ? static_cast<unsigned>(p.itap) : 1, out);
    cp = stop;
  }
}

inline void Fields(DWordModelBase& model, DomainType story, std::ostringstream* out) {
  DPointPlex* plex = nullptr;
  if (model.GetFieldPlex(story, &plex) != NO_ERROR || plex == nullptr) return;
  *out << "D";
  // Each point reads position:first byte/second byte. A plex without points still leaves a bare D.
  for (uint32_t i = 0; i < plex->GetCount(); ++i) {
    uint32_t cp = 0;
    uint8_t fld[2] = {};
    if (plex->GetPointByIndex(i, &cp, fld) != NO_ERROR) {
      *out << " ?";
      break;
    }
    *out << ' ' << cp << ':' << int(fld[0]) << '/' << int(fld[1]);
  }
  *out << '\n';
}

inline void Bookmarks(DWordModelBase& model, std::ostringstream* out) {
  unsigned count = 0;
  if (model.GetNumBookmarks(&count) != NO_ERROR) {
    *out << "B ?\n";
    return;
  }
  for (unsigned i = 0; i < count; ++i) {
    VString name;
    DomainType story = kDomainNone;
    unsigned start = 0, end = 0;
    // Both codes are written beside the values, so a failed read shows its code next to what the
    // variables then hold.
    const BrmResult named = model.GetBookmarkName(i, &name);
    const BrmResult ranged = model.GetBookmarkRange(i, &story, &start, &end);
    *out << "B " << Escaped(name) << ' ' << named << ' ' << ranged << ' ' << story << ' ' << start << '-' << end
         << '\n';
  }
}

}  // namespace model_digest

inline std::string ModelDigest(DWordModelBase& model) {
  std::ostringstream out;
  for (int s = kDomainMain; s <= kDomainHeaderTextbox; ++s) {
    const DomainType story = static_cast<DomainType>(s);
    unsigned end = 0;
    BrmResult rc = model.GetDomainRange(story, nullptr, &end);
    // Written before the check below, so an empty or unreadable story still has its line.
    out << "S " << s << ' ' << end << ' ' << rc << '\n';
    if (rc != NO_ERROR || end == 0) continue;
    VString text;
    rc = model.GetText(story, 0, end, &text);
    out << "T " << rc << ' ' << model_digest::Escaped(text) << '\n';
    model_digest::Runs(model, story, end, &out);
    model_digest::Paragraphs(model, story, end, &out);
    model_digest::Fields(model, story, &out);
  }
  // Bookmarks carry their own story and are listed once, after the stories.
  model_digest::Bookmarks(model, &out);
  return out.str();
}

}  // namespace lettrino::test
