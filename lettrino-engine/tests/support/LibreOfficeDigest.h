// Test support: an open word model's stories beside LibreOffice's reading of the same document
// (testsupport/lo_word_digest.py). The digest's output is split per document; each story's displayed
// paragraphs are put in the digest's normalised form and compared paragraph by paragraph.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "platform/core/VString.h"

namespace lettrino::test {

// An oracle's URL quoting undone; "-" stays "-".
inline std::string Unquoted(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A story's character in the digest's normalised form: controls (field, note, picture and cell marks)
// go, white space and breaks become a space, soft hyphens go and non-breaking hyphens become "-".
inline void DigestAppend(char16_t unit, std::u16string* text) {
  if (unit == 9 || unit == 10 || unit == 11 || unit == 12 || unit == 14 || unit == 0xa0 || unit == 0x2007 ||
      unit == 0x202f) {
    *text += u' ';
  } else if (unit == 30 || unit == 0x2011) {
    *text += u'-';
  } else if (unit >= 32 && unit != 0xad) {
    *text += unit;
  }
}

// The character the view draws at a story position holding a symbol (a symbol font's character stands in for
// the stored one), in the private-use form LibreOffice gives a symbol font's code (U+F000 + code); the stored
// unit where the position holds none.
inline char16_t DigestSymbol(DWordModelBase* model, DomainType story, unsigned cp, char16_t stored) {
  IDataProvider::DCharType type = IDataProvider::kCharNothing;
  VString symbol;
  if (model->GetCharType(story, cp, &type, nullptr) != NO_ERROR || type != IDataProvider::kCharSymbol ||
      model->GetSymbolInfo(story, cp, &symbol, nullptr) != NO_ERROR ||
      symbol.Convert(VString::kEncodingUTF16LE) != NO_ERROR || symbol.GetNumChars() != 1)
    return stored;
  const char16_t code = static_cast<char16_t>(symbol.GetUCharAt(0));
  return code < 0x100 ? static_cast<char16_t>(0xF000 | code) : code;
}

// UTF-8 of UTF-16 units with runs of spaces made one and the ends trimmed.
inline std::string DigestText(const std::u16string& units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t code = units[i];
    if (code >= 0xd800 && code < 0xdc00 && i + 1 < units.size() && units[i + 1] >= 0xdc00 && units[i + 1] < 0xe000)
      code = 0x10000 + ((code - 0xd800) << 10) + (units[++i] - 0xdc00);
    if (code == ' ' && (out.empty() || out.back() == ' ')) continue;
    char bytes[5] = {0, 0, 0, 0, 0};
    VString::EncodeUTF8Char(code, bytes);
    out += bytes;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Whether text is what the digest's quoted paragraph gives, a bare "*" standing for any text.
inline bool DigestMatches(const std::string& text, const std::string& quoted) {
  std::vector<std::string> pieces;
  for (size_t from = 0;;) {
    const size_t star = quoted.find('*', from);
    pieces.push_back(Unquoted(quoted.substr(from, star == std::string::npos ? std::string::npos : star - from)));
    if (star == std::string::npos) break;
    from = star + 1;
  }
  if (pieces.size() == 1) return text == pieces[0];
  if (text.compare(0, pieces.front().size(), pieces.front()) != 0) return false;
  size_t at = pieces.front().size();
  for (size_t i = 1; i + 1 < pieces.size(); ++i) {
    at = text.find(pieces[i], at);
    if (at == std::string::npos) return false;
    at += pieces[i].size();
  }
  const std::string& last = pieces.back();
  return text.size() >= at + last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0;
}

// Where the displayed paragraphs' words begin: for each paragraph the position of its first character
// and of the first character of each word (its normalised text split at spaces), and its table depth.
struct DisplayedWords {
  std::vector<unsigned> paragraphStarts;
  std::vector<uint8_t> depths;
  std::vector<std::vector<unsigned>> wordStarts;
};

// The story's paragraphs as the reader sees them: the displayed characters of each (no field codes,
// no deleted or hidden text; a symbol as DigestSymbol gives it); a paragraph whose mark is not displayed runs on into the next, unless
// the next lies at another table depth (a paragraph never runs on into a table or out of one); row end
// marks are no paragraphs. A failing read is described in *problem; *words, when given, is filled.
inline std::vector<std::string> DisplayedParagraphs(DWordModelBase* model, DomainType story, std::string* problem,
                                                    DisplayedWords* words = nullptr) {
  std::vector<std::string> paragraphs;
  unsigned start = 0, end = 0;
  DLvc* lvc = nullptr;
  VString text;
  if (model->GetDomainRange(story, &start, &end) != NO_ERROR || model->GetLvcPointer(&lvc) != NO_ERROR ||
      lvc == nullptr || (end > 0 && model->GetText(story, 0, end, &text) != NO_ERROR) || text.GetNumChars() != end) {
    *problem = "story " + std::to_string(story) + " unreadable";
    return paragraphs;
  }
  const uint32_t base = model->GetDomainManager()->StoryStart(story);
  std::u16string pending;
  std::vector<unsigned> pendingCps;  // the position of each unit of pending
  unsigned paragraphStart = 0;
  uint8_t pendingDepth = 0;  // the table depth of the paragraph pending holds
  // Ends the paragraph pending holds.
  const auto emit = [&]() {
    paragraphs.push_back(DigestText(pending));
    if (words != nullptr) {
      words->paragraphStarts.push_back(paragraphStart);
      words->depths.push_back(pendingDepth);
      words->wordStarts.emplace_back();
      for (size_t k = 0; k < pending.size(); ++k)
        if (pending[k] != u' ' && (k == 0 || pending[k - 1] == u' ')) words->wordStarts.back().push_back(pendingCps[k]);
    }
    pending.clear();
    pendingCps.clear();
  };
  for (unsigned cp = 0; cp < end;) {
    uint32_t index = 0, first = 0, last = 0;
    if (lvc->GetRangeIndex(base + cp, &index) != NO_ERROR ||
        lvc->GetRangeByIndex(index, &first, &last, nullptr) != NO_ERROR || last <= base + cp) {
      *problem = "no paragraph at cp " + std::to_string(cp) + " of story " + std::to_string(story);
      return paragraphs;
    }
    const unsigned paragraphEnd = std::min<unsigned>(last - base, end);
    const bool rowEnd = (lvc->Entry(index).flags & LvcEntry::kRowEnd) != 0;
    const uint8_t depth = lvc->Entry(index).depth;
    if (!pending.empty() && depth != pendingDepth) emit();
    if (pending.empty()) {
      paragraphStart = cp;
      pendingDepth = depth;
    }
    bool markShown = false;
    while (cp < paragraphEnd) {
      unsigned from = 0, to = 0, kind = 0;
      bool shown = false;
      if (model->GetDisplayableRange(story, cp, &from, &to, &shown, &kind) != NO_ERROR || to <= cp) {
        *problem = "displayable range at cp " + std::to_string(cp) + " of story " + std::to_string(story);
        return paragraphs;
      }
      to = std::min(to, paragraphEnd);
      for (unsigned i = cp; shown && !rowEnd && i < to; ++i) {
        if (i + 1 >= paragraphEnd) continue;
        const auto unit = static_cast<char16_t>(text.GetUCharAt(i));
        DigestAppend(unit == u'(' ? DigestSymbol(model, story, i, unit) : unit, &pending);
        pendingCps.resize(pending.size(), i);
      }
      if (to == paragraphEnd) markShown = shown;
      cp = to;
    }
    if (rowEnd || !markShown) continue;
    emit();
  }
  if (!pending.empty()) emit();
  return paragraphs;
}

// The first difference of our story's paragraphs from the digest's ("" when none).
inline std::string StoryDifference(const std::string& story, const std::vector<std::string>& ours,
                                   const std::vector<std::string>& theirs) {
  for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
    if (DigestMatches(ours[i], theirs[i])) continue;
    const std::string other = Unquoted(theirs[i]);
    size_t at = 0;
    while (at < ours[i].size() && at < other.size() && ours[i][at] == other[at]) ++at;
    at = at > 30 ? at - 30 : 0;
    return story + " paragraph " + std::to_string(i) + ": \"" + ours[i].substr(at, 80) + "\" / LibreOffice \"" +
           other.substr(at, 80) + "\"";
  }
  if (ours.size() != theirs.size())
    return story + ": " + std::to_string(ours.size()) + " paragraphs / LibreOffice " + std::to_string(theirs.size());
  return std::string();
}

// One document's digest: whether LibreOffice read it, each story's quoted paragraphs, and the field
// kinds LibreOffice recomputed.
struct DocumentDigest {
  bool converted = false;
  std::string reason;  // why LibreOffice gave no document
  std::map<std::string, std::vector<std::string>> stories;
  std::string recomputed;
  // Each comment's initials in anchor order, as the office keeps them (unquoted and normalised).
  std::vector<std::string> commentInitials;
  // Each comment's author in the same order and form.
  std::vector<std::string> commentAuthors;
  // With --formats, per main-story paragraph: its "Q" line's fields and each word's "R" attributes.
  std::vector<std::string> paragraphFormats;
  std::vector<std::vector<std::string>> wordFormats;
  // With --formats, the main story's structure: the rest of each "G" line (page size and margins of each
  // section), of each "T" and "Y" line (tables and rows, in document order), of each "H" line (link
  // targets, quoted) and of each "K" line (page-reference bookmarks, quoted).
  std::vector<std::string> pages, tables, links, pageRefs;
};

// The digest's output split per document, in the order the documents were given.
inline std::vector<DocumentDigest> SplitDigest(const std::string& output) {
  std::vector<DocumentDigest> digests;
  std::istringstream lines(output);
  std::vector<std::string>* story = nullptr;
  for (std::string line; std::getline(lines, line);) {
    const std::string rest = line.size() > 2 ? line.substr(2) : std::string();
    if (line.rfind("F ", 0) == 0) {
      digests.emplace_back();
      digests.back().converted = line.rfind("F - ", 0) != 0;
      if (!digests.back().converted) digests.back().reason = line.substr(4);
      story = nullptr;
    } else if (digests.empty()) {
      continue;
    } else if (line.rfind("S ", 0) == 0) {
      story = &digests.back().stories[rest.substr(0, rest.find(' '))];
    } else if (line.rfind("P ", 0) == 0 && story != nullptr) {
      story->push_back(rest);
    } else if (line.rfind("Q ", 0) == 0) {
      digests.back().paragraphFormats.push_back(rest);
      digests.back().wordFormats.emplace_back();
    } else if (line.rfind("R ", 0) == 0 && !digests.back().wordFormats.empty()) {
      const size_t space = rest.find(' ');
      const std::string attributes = space == std::string::npos ? std::string() : rest.substr(space + 1);
      for (long n = std::strtol(rest.c_str(), nullptr, 10); n > 0; --n)
        digests.back().wordFormats.back().push_back(attributes);
    } else if (line.rfind("A ", 0) == 0) {
      const std::string author = rest.substr(0, rest.find(' '));
      const std::string initials = rest.substr(rest.find(' ') + 1);
      digests.back().commentAuthors.push_back(author == "-" ? std::string() : Unquoted(author));
      digests.back().commentInitials.push_back(initials == "-" ? std::string() : Unquoted(initials));
    } else if (line.rfind("G ", 0) == 0) {
      digests.back().pages.push_back(rest);
    } else if (line.rfind("T ", 0) == 0 || line.rfind("Y ", 0) == 0) {
      digests.back().tables.push_back(line);
    } else if (line.rfind("H ", 0) == 0) {
      digests.back().links.push_back(rest);
    } else if (line.rfind("K ", 0) == 0) {
      digests.back().pageRefs.push_back(rest);
    } else if (line.rfind("W ", 0) == 0) {
      std::string& recomputed = digests.back().recomputed;
      recomputed += (recomputed.empty() ? "" : " ") + rest;
    }
  }
  return digests;
}

// The stories a digest holds, by the digest's name for each and the model's story.
inline constexpr std::pair<const char*, DomainType> kDigestStories[] = {{"main", kDomainMain},
                                                                       {"footnotes", kDomainFootnote},
                                                                       {"endnotes", kDomainEndnote},
                                                                       {"comments", kDomainComment},
                                                                       {"textboxes", kDomainTextbox}};

// The first difference of the model's five stories from the digest's ("" when none); the paragraphs
// compared are added to *paragraphs, a story the model cannot read is described in *problem.
inline std::string DocumentDifference(DWordModelBase* model, DocumentDigest& digest, long* paragraphs,
                                      std::string* problem) {
  for (const auto& kind : kDigestStories) {
    const std::vector<std::string> ours = DisplayedParagraphs(model, kind.second, problem);
    if (!problem->empty()) return std::string();
    *paragraphs += static_cast<long>(ours.size());
    const std::string difference = StoryDifference(kind.first, ours, digest.stories[kind.first]);
    if (!difference.empty()) return difference;
  }
  return std::string();
}

}  // namespace lettrino::test
