// Test support: an open word model's main-story structure beside LibreOffice's digest of the same
// document (testsupport/lo_word_digest.py --formats: its G, T, Y, H and K lines). Read through the
// model's queries: the section query's page size of each section, the table queries' rows and cells
// (cell texts from the displayed paragraphs), and the field locator's link targets and page-reference
// bookmarks. Each kind's first difference is described; "" when the kind agrees.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/tests/support/LibreOfficeDigest.h"

namespace lettrino::test {

// The kinds compared, in the order StructureDifferences reports them.
constexpr const char* kStructureKinds[] = {"page sizes", "tables", "link targets", "page references"};

// The main story's structure as the digest prints it: page sizes of the sections ("width height", runs
// of one size made one), table lines ("T depth rows", "Y depth cells" followed by each cell's text),
// link targets and page-reference bookmarks (unquoted; consecutive equal targets made one).
struct ModelStructure {
  std::vector<std::pair<double, double>> pages;
  std::vector<std::vector<std::string>> tables;
  std::vector<std::string> links, pageRefs;
};

// How far apart two page sizes may lie and still be the same: LibreOffice takes a size within a few twips
// of a standard paper size as that size (11,907 x 16,840 twips read as A4's 11,906 x 16,838).
constexpr double kStructurePageSlack = 10.0;

inline bool StructureSamePage(const std::pair<double, double>& a, const std::pair<double, double>& b) {
  return std::fabs(a.first - b.first) <= kStructurePageSlack && std::fabs(a.second - b.second) <= kStructurePageSlack;
}

inline void StructurePushPage(std::vector<std::pair<double, double>>* pages, double width, double height) {
  if (pages->empty() || !StructureSamePage(pages->back(), {width, height})) pages->emplace_back(width, height);
}

inline void StructurePushTarget(std::vector<std::string>* targets, const std::string& target) {
  if (targets->empty() || targets->back() != target) targets->push_back(target);
}

inline std::string StructureUtf8(VString* text) {
  text->Convert(VString::kEncodingUTF8);
  return std::string(text->GetNarrowStringPointer(), text->GetNumBytes());
}

// The texts of a cell's own paragraphs (at its depth, not those of tables inside it), joined by spaces. The
// paragraphs start in ascending order: only those from the cell's start to its end are looked at.
inline std::string StructureCellText(const std::vector<std::string>& paragraphs, const DisplayedWords& words,
                                     unsigned start, unsigned end, unsigned depth) {
  std::string joined;
  const size_t count = std::min({paragraphs.size(), words.paragraphStarts.size(), words.depths.size()});
  const auto first = std::lower_bound(words.paragraphStarts.begin(), words.paragraphStarts.begin() + count, start);
  for (size_t p = static_cast<size_t>(first - words.paragraphStarts.begin());
       p < count && words.paragraphStarts[p] < end; ++p) {
    if (words.depths[p] != depth || paragraphs[p].empty()) continue;
    joined += (joined.empty() ? "" : " ") + paragraphs[p];
  }
  return joined;
}

// The page size of each section of the main story [first, last) into out->pages.
inline void ReadModelPages(DWordModelBase* model, unsigned first, unsigned last, ModelStructure* out,
                           std::string* problem) {
  for (unsigned cp = first; cp < last;) {
    unsigned start = 0, end = 0;
    wdSmallSEP sep;
    if (model->GetSectionProperties(kDomainMain, cp, &start, &end, &sep) != NO_ERROR || end <= cp) {
      *problem = "section at cp " + std::to_string(cp);
      return;
    }
    StructurePushPage(&out->pages, static_cast<uint16_t>(sep.xaPage), static_cast<uint16_t>(sep.yaPage));
    cp = end;
  }
}

// The table and row lines of the main story [first, last) into out->tables.
inline void ReadModelTables(DWordModelBase* model, unsigned first, unsigned last, ModelStructure* out,
                            std::string* problem) {
  // Each cell met: its line, its field on the line, its range and depth; the texts are read once the tables
  // are walked, and only when there are any.
  struct CellPlace {
    size_t line, field;
    unsigned start, end, depth;
  };
  std::vector<CellPlace> cellPlaces;
  // Per depth, the table read last: its line, where its last row ends and its rows so far; a row starting
  // right there (a table following another with no text between) goes on with it, as a reader takes them as
  // one. A table's row count goes on its line once it is closed.
  struct OpenTable {
    size_t line;
    unsigned end, rows;
  };
  std::map<unsigned, OpenTable> open;
  std::vector<std::vector<std::string>>& tables = out->tables;
  auto closeTable = [&](const OpenTable& table) { tables[table.line][2] = std::to_string(table.rows); };
  std::function<bool(unsigned, unsigned, unsigned)> walkTable = [&](unsigned from, unsigned to, unsigned depth) {
    for (unsigned row = from; row < to;) {
      unsigned rowStart = 0, rowEnd = 0;
      if (model->GetRowFormat(kDomainMain, row, depth, &rowStart, &rowEnd, nullptr) != NO_ERROR || rowEnd <= row) {
        *problem = "row at cp " + std::to_string(row);
        return false;
      }
      auto table = open.find(depth);
      if (table == open.end() || table->second.end != rowStart) {
        if (table != open.end()) closeTable(table->second);
        tables.push_back({"T", std::to_string(depth), "0"});
        table = open.insert_or_assign(depth, OpenTable{tables.size() - 1, rowEnd, 0}).first;
      }
      ++table->second.rows;
      table->second.end = rowEnd;
      tables.push_back({"Y", std::to_string(depth), ""});
      const size_t rowLine = tables.size() - 1;
      unsigned cells = 0;
      for (unsigned cell = rowStart; cell + 1 < rowEnd; ++cells) {
        unsigned start = 0, end = 0;
        if (model->GetCellRange(kDomainMain, cell, depth, &start, &end) != NO_ERROR || end <= cell) {
          *problem = "cell at cp " + std::to_string(cell);
          return false;
        }
        cellPlaces.push_back({rowLine, tables[rowLine].size(), start, end, depth});
        tables[rowLine].emplace_back();
        for (unsigned at = start; at < end;) {
          unsigned itemStart = DPlex::kNotSet, itemEnd = DPlex::kNotSet;  // no limits
          IDataProvider::DDataType type = IDataProvider::kDataText;
          if (model->GetDataRange(kDomainMain, at, depth, &itemStart, &itemEnd, &type) != NO_ERROR || itemEnd <= at) {
            *problem = "data range at cp " + std::to_string(at);
            return false;
          }
          if (type == IDataProvider::kDataTable && !walkTable(at, std::min(itemEnd, end), depth + 1)) return false;
          at = itemEnd;
        }
        cell = end;
      }
      tables[rowLine][2] = std::to_string(cells);
      row = rowEnd;
    }
    return true;
  };
  for (unsigned cp = first; cp < last;) {
    unsigned start = DPlex::kNotSet, end = DPlex::kNotSet;  // no limits
    IDataProvider::DDataType type = IDataProvider::kDataText;
    if (model->GetDataRange(kDomainMain, cp, 0, &start, &end, &type) != NO_ERROR || end <= cp) {
      *problem = "data range at cp " + std::to_string(cp);
      return;
    }
    if (type == IDataProvider::kDataTable && !walkTable(cp, end, 1)) return;
    cp = end;
  }
  for (const auto& table : open) closeTable(table.second);
  if (cellPlaces.empty()) return;
  DisplayedWords words;
  const std::vector<std::string> paragraphs = DisplayedParagraphs(model, kDomainMain, problem, &words);
  for (const CellPlace& c : cellPlaces)
    tables[c.line][c.field] = StructureCellText(paragraphs, words, c.start, c.end, c.depth);
}

// The link targets and page-reference bookmarks of the main story (fields beginning before last) into out.
inline void ReadModelFields(DWordModelBase* model, unsigned last, ModelStructure* out, std::string* problem) {
  DPointPlex* plex = nullptr;
  if (model->GetFieldPlex(kDomainMain, &plex) != NO_ERROR || plex == nullptr) return;
  // The page numbers of a table of contents are plain text in LibreOffice's reading.
  std::vector<std::pair<uint32_t, uint32_t>> contents;
  for (uint32_t i = 0; i < plex->GetCount(); ++i) {
    uint32_t point = 0;
    uint8_t fld[2] = {};
    if (plex->GetPointByIndex(i, &point, fld) != NO_ERROR) {
      *problem = "field plex entry " + std::to_string(i);
      return;
    }
    if ((fld[0] & DFld::kMarkBits) != DFld::kBeginMark || point >= last) continue;
    DFieldInfo info;
    if (model->GetFieldInformation(kDomainMain, point, &info) != NO_ERROR) {
      *problem = "field at cp " + std::to_string(point);
      return;
    }
    int32_t bookmark = -1;
    VString name;
    // A link without result text has no link portion in LibreOffice's reading.
    const bool noResult =
        info.positions[1] == DWordModelBase::kFieldNotFound || info.positions[1] + 1 >= info.positions[2];
    if (noResult &&
        (info.GetType() == DFieldInfo::kExternalHyperlink || info.GetType() == DFieldInfo::kInternalHyperlink))
      continue;
    switch (info.GetType()) {
      case DFieldInfo::kExternalHyperlink:
        if (info.GetExternalHyperlinkData(&name) == NO_ERROR) StructurePushTarget(&out->links, StructureUtf8(&name));
        break;
      case DFieldInfo::kInternalHyperlink:
        info.GetInternalHyperlinkData(&bookmark);
        StructurePushTarget(&out->links, bookmark >= 0 && model->GetBookmarkName(bookmark, &name) == NO_ERROR
                                             ? "#" + StructureUtf8(&name)
                                             : "#?");
        break;
      case DFieldInfo::kPageReference: {
        bool inContents = false;
        for (const auto& range : contents) inContents = inContents || (point > range.first && point < range.second);
        info.GetPageRefData(&bookmark);
        if (!inContents)
          out->pageRefs.push_back(
              bookmark >= 0 && model->GetBookmarkName(bookmark, &name) == NO_ERROR ? StructureUtf8(&name) : "?");
        break;
      }
      case DFieldInfo::kTableOfContents:
        contents.emplace_back(info.positions[0], info.positions[2]);
        break;
      default:
        break;
    }
  }
}

// The model's main-story structure; a failing query is described in *problem.
inline ModelStructure ReadModelStructure(DWordModelBase* model, std::string* problem) {
  ModelStructure out;
  unsigned first = 0, last = 0;
  if (model->GetDomainRange(kDomainMain, &first, &last) != NO_ERROR) {
    *problem = "main story range";
    return out;
  }
  ReadModelPages(model, first, last, &out, problem);
  if (problem->empty()) ReadModelTables(model, first, last, &out, problem);
  if (problem->empty()) ReadModelFields(model, last, &out, problem);
  return out;
}

// A digest line's fields, split at spaces.
inline std::vector<std::string> DigestFields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

// Whether LibreOffice's name is ours as it writes it: it keeps a table of contents' heading bookmarks
// ("_Toc...") under its own prefix ("#_Toc1" read as "#__RefHeading___Toc1"), and closes an address naming
// a host alone with a slash ("http://host" read as "http://host/").
inline bool StructureSameName(const std::string& ours, const std::string& theirs) {
  static const std::string kPrefix = "__RefHeading__";
  const size_t scheme = ours.find("://");
  if (scheme != std::string::npos && ours.find('/', scheme + 3) == std::string::npos && theirs == ours + "/")
    return true;
  const size_t at = ours.rfind('#', 0) == 0 ? 1 : 0;
  return theirs.size() == ours.size() + kPrefix.size() && theirs.compare(at, kPrefix.size(), kPrefix) == 0 &&
         theirs.compare(0, at, ours, 0, at) == 0 &&
         theirs.compare(at + kPrefix.size(), std::string::npos, ours, at, std::string::npos) == 0;
}

// Lists of names side by side: the first difference ("" when none); theirs quoted, consecutive equal ones
// made one when collapse is set.
inline std::string StructureNameDifference(const std::vector<std::string>& ours, const std::vector<std::string>& quoted,
                                           bool collapse) {
  std::vector<std::string> theirs;
  for (const std::string& q : quoted) {
    const std::string name = q == "-" ? std::string() : Unquoted(q);
    if (collapse)
      StructurePushTarget(&theirs, name);
    else
      theirs.push_back(name);
  }
  for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
    if (ours[i] != theirs[i] && !StructureSameName(ours[i], theirs[i]))
      return std::to_string(i) + ": \"" + ours[i] + "\" / LibreOffice \"" + theirs[i] + "\"";
  if (ours.size() != theirs.size())
    return std::to_string(ours.size()) + " / LibreOffice " + std::to_string(theirs.size()) +
           (ours.size() > theirs.size() ? " (first extra \"" + ours[theirs.size()] + "\")"
                                        : " (first missing \"" + theirs[ours.size()] + "\")");
  return std::string();
}

// The first difference of the sections' page sizes from the digest's G lines ("" when none).
inline std::string StructurePageDifference(const std::vector<std::pair<double, double>>& ours,
                                           const std::vector<std::string>& lines) {
  std::vector<std::pair<double, double>> theirs;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = DigestFields(line);
    if (f.size() >= 2 && f[0] != "?" && f[1] != "?")
      StructurePushPage(&theirs, std::atof(f[0].c_str()), std::atof(f[1].c_str()));
  }
  const auto page = [](const std::pair<double, double>& p) {
    return std::to_string(std::lround(p.first)) + " x " + std::to_string(std::lround(p.second));
  };
  for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
    if (!StructureSamePage(ours[i], theirs[i]))
      return "section " + std::to_string(i) + ": " + page(ours[i]) + " / LibreOffice " + page(theirs[i]);
  if (ours.size() != theirs.size())
    return std::to_string(ours.size()) + " page sizes / LibreOffice " + std::to_string(theirs.size()) +
           (theirs.empty() ? std::string() : ", first " + page(theirs[0]));
  return std::string();
}

// The first difference of the table and row lines from the digest's T and Y lines ("" when none).
inline std::string StructureTableDifference(const std::vector<std::vector<std::string>>& ours,
                                            const std::vector<std::string>& lines) {
  for (size_t i = 0; i < ours.size() && i < lines.size(); ++i) {
    const std::vector<std::string>& mine = ours[i];
    const std::vector<std::string> theirs = DigestFields(lines[i]);
    std::string what = mine[0] == "T" ? "table" : "row";
    bool same = theirs.size() >= 3 && theirs[0] == mine[0] && theirs[1] == mine[1] && theirs[2] == mine[2];
    for (size_t c = 3; same && c < mine.size(); ++c) {
      const std::string cell = c < theirs.size() ? theirs[c] : "-";
      if (!DigestMatches(mine[c], cell == "-" ? std::string() : cell)) {
        what = "cell " + std::to_string(c - 3) + " \"" + mine[c] + "\" / LibreOffice " + cell + " (quoted) of row";
        same = false;
      }
    }
    if (!same)
      return "line " + std::to_string(i) + ", " + what + ": " + mine[0] + " " + mine[1] + " " + mine[2] +
             " / LibreOffice " + lines[i].substr(0, 60);
  }
  if (ours.size() != lines.size())
    return std::to_string(ours.size()) + " table lines / LibreOffice " + std::to_string(lines.size());
  return std::string();
}

// Per kind of kStructureKinds, the first difference of ours from the digest's ("" where they agree).
inline std::vector<std::string> StructureDifferences(const ModelStructure& ours, const DocumentDigest& digest) {
  return {StructurePageDifference(ours.pages, digest.pages), StructureTableDifference(ours.tables, digest.tables),
          StructureNameDifference(ours.links, digest.links, true),
          StructureNameDifference(ours.pageRefs, digest.pageRefs, false)};
}

}  // namespace lettrino::test
