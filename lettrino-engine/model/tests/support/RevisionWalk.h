// The revisions of an open word model as the revision oracles print them: walked forwards from the
// start of the main story with GetNextRevision, each shown (ShowRevision) before the next is asked for.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "lettrino-engine/model/DWordModelBase.h"
#include "platform/core/VString.h"

namespace lettrino::test {

// A text URL-quoted as Python's urllib.parse.quote does (UTF-8, letters, digits and "_.-~/" kept).
inline std::string RevisionQuoted(const VString& text) {
  std::string out;
  for (unsigned i = 0; i < text.GetNumChars(); ++i) {
    char bytes[8] = {};
    VString::EncodeUTF8Char(text.GetUCharAt(i), bytes);
    for (const char* b = bytes; *b != '\0'; ++b) {
      const auto c = static_cast<unsigned char>(*b);
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
          c == '-' || c == '~' || c == '/') {
        out += static_cast<char>(c);
      } else {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        out += escaped;
      }
    }
  }
  return out;
}

// "V <story> <kind> <author> <YYYY-MM-DD HH:MM | -> <text>" for one revision ("-" for a date of month
// 0, which no valid date has).
inline std::string RevisionLine(DWordModelBase& model, const Revision& revision) {
  DomainType story = kDomainMain;
  unsigned start = 0, end = 0;
  if (model.GetDomainAndCharRangeOfRevision(revision, &story, &start, &end) != NO_ERROR) return "no range";
  VString text;
  if (end > start && model.GetText(story, start, end - start, &text) != NO_ERROR) return "no text";
  char date[32] = "-";
  if (revision.month != 0)
    std::snprintf(date, sizeof date, "%04u-%02u-%02u %02u:%02u", unsigned{revision.year}, unsigned{revision.month},
                  unsigned{revision.day}, unsigned{revision.hour}, unsigned{revision.minute});
  const char* storyName = story == kDomainMain ? "main" : story == kDomainFootnote ? "footnote" : "other";
  const char* kind = revision.kind == Revision::kDeletion    ? "deletion"
                     : revision.kind == Revision::kInsertion ? "insertion"
                                                             : "other";
  return std::string("V ") + storyName + " " + kind + " " + RevisionQuoted(revision.authorName) + " " + date + " " +
         RevisionQuoted(text);
}

// The selections of the story as "start-end ...", for comparing with expected ones.
inline std::string SelectionText(DWordModelBase& model, DomainType story) {
  unsigned count = 0;
  const DSelection* selections = nullptr;
  if (model.GetSelection(story, &count, &selections) != NO_ERROR) return "no selection";
  std::string out;
  for (unsigned i = 0; i < count; ++i)
    out += (i > 0 ? " " : "") + std::to_string(selections[i].start) + "-" + std::to_string(selections[i].end);
  return out;
}

// Every revision in walking order; *last is the result that ended the walk (wdmErrErrNoRevision when
// it ran out of revisions).
inline std::vector<std::string> WalkRevisions(DWordModelBase& model, BrmResult* last) {
  std::vector<std::string> lines;
  const DSelection caret{0, 0};
  *last = model.SetSelection(kDomainMain, 1, &caret, static_cast<SelectionSourceType>(0), true, kNoLimit, kNoLimit);
  for (unsigned step = 0; *last == NO_ERROR && step < 1000; ++step) {
    Revision revision;
    *last = model.GetNextRevision(&revision);
    if (*last != NO_ERROR) break;
    lines.push_back(RevisionLine(model, revision));
    *last = model.ShowRevision(revision);
  }
  return lines;
}

}  // namespace lettrino::test
