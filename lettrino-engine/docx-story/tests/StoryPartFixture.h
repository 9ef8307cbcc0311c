// A main document part over a working file of given XML, with the document-wide objects a scan at open
// fills; a notes part can join it over a file of its own.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/DXmlMainDocPart.h"
#include "lettrino-engine/docx-story/DXmlRefDocPart.h"
#include "lettrino-engine/docx-story/tests/support/StoryScanObjects.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "package/xmlpart/DXmlByteCache.h"
#include "package/xmlpart/XmlDataLoadParams.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"

namespace story_test {

// The word-processing packages of a corpus folder (.docx, .docm, .dotx), sorted.
inline std::vector<std::string> StoryCorpusPackages(const std::string& folder) {
  std::vector<std::string> out;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return out;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    for (const char* tail : {".docx", ".docm", ".dotx"})
      if (name.size() > 5 && name.compare(name.size() - 5, 5, tail) == 0) out.push_back(folder + "/" + name);
  }
  closedir(dir);
  std::sort(out.begin(), out.end());
  return out;
}

// The oracle's answer lines: words, the text after the two-character tag, UTF-16 units in hex.
inline std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

inline std::string Rest(const std::string& line) { return line.size() > 2 ? line.substr(2) : std::string(); }

inline std::string HexUnits(const std::u16string& text) {
  std::string out;
  char piece[8];
  for (char16_t u : text) {
    std::snprintf(piece, sizeof piece, out.empty() ? "%x" : " %x", static_cast<unsigned>(u));
    out += piece;
  }
  return out;
}

// A main document part's XML around the body's content, and its pieces.
inline std::string Body(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         inner + "</w:body></w:document>";
}

inline std::string WPara(const std::string& runs) { return "<w:p>" + runs + "</w:p>"; }
inline std::string WRun(const std::string& content) { return "<w:r>" + content + "</w:r>"; }
inline std::string WT(const std::string& text) { return "<w:t>" + text + "</w:t>"; }

using story_support::kXmlEndnoteRef;
using story_support::kXmlFootnoteRef;
using story_support::kXmlLvc;
using story_support::kXmlMainField;
using story_support::kXmlSections;
using story_support::kXmlTextboxRef;

struct StoryPart {
  lettrino::test::FakeExtender extender{officina::test::MakeTempDir()};
  lettrino::DataLoadParams load;
  lettrino::XmlDataLoadParams params;
  VFile partFile;
  VFileStream partStream;
  // Comment references and ranges need the document's loaded comment tables: not recorded here.
  story_support::ScanObjects scan;
  lettrino::DLvc& lvc = scan.lvc;
  lettrino::DXmlByteCache& byteCache = scan.byteCache;
  lettrino::DFld& fields = scan.fields;
  lettrino::DFndRef& footnotes = scan.footnotes;
  lettrino::DFndRef& endnotes = scan.endnotes;
  lettrino::DFndRef& textboxes = scan.textboxes;
  lettrino::DRangePlex& sections = scan.sections;
  lettrino::ParseDataObjects& objects = scan.objects;
  lettrino::DXmlMainDocPart part;
  // A notes part over a working file of its own.
  struct Notes {
    VFile file;
    VFileStream stream;
    lettrino::DXmlRefDocPart part;
  };
  std::vector<std::unique_ptr<Notes>> notes;
  BrmResult scanned = 0;
  bool finished = false;
  // Set by tests that shift the plexes with their edits, as the model does: the consistency check then
  // compares the note, text box and section plexes (and with fieldsInStep the field plex) with a fresh
  // scan's too.
  bool plexesInStep = false;
  bool fieldsInStep = false;

  // scan: run the main part's scan at once.
  explicit StoryPart(const std::string& xml, bool scan = true) {
    load.extender = &extender;
    load.workingFilePrefix = "5";
    params.dataLoadParams = &load;
    params.lvc = &lvc;
    Open(&partFile, &partStream, xml);
    EXPECT_EQ(this->scan.Load(&load), NO_ERROR);
    params.partStream = &partStream;
    EXPECT_EQ(part.Load(&params, 1, &byteCache, nullptr), NO_ERROR);
    if (scan) scanned = part.ParseFile(&objects, &finished);
  }
  // A notes part sharing the caches; its stories follow the stories scanned before in the CPs.
  lettrino::DXmlRefDocPart* LoadNotes(const std::string& xml) {
    notes.push_back(std::make_unique<Notes>());
    Notes* added = notes.back().get();
    Open(&added->file, &added->stream, xml);
    params.partStream = &added->stream;
    EXPECT_EQ(added->part.Load(&params, static_cast<unsigned>(notes.size() + 1), &byteCache, nullptr), NO_ERROR);
    return &added->part;
  }
  std::string NotesBytes(size_t i) {
    EXPECT_EQ(notes[i]->part.Flush(), NO_ERROR);
    unsigned size = 0;
    notes[i]->stream.GetSize(&size);
    std::string out(size, '\0');
    unsigned got = 0;
    if (size > 0) notes[i]->file.ReadAt(0, size, &out[0], &got);
    return out;
  }
  ~StoryPart() {
    part.UnLoad(true);
    for (auto& n : notes) {
      n->part.UnLoad(true);
      n->file.Destroy();
    }
    partFile.Destroy();
  }
  static void Open(VFile* file, VFileStream* stream, const std::string& content) {
    EXPECT_EQ(file->Init(), NO_ERROR);
    EXPECT_EQ(file->Create(), NO_ERROR);
    EXPECT_EQ(file->Open(VFile::kReadWrite), NO_ERROR);
    unsigned written = 0;
    if (!content.empty()) EXPECT_EQ(file->Write(static_cast<unsigned>(content.size()), content.data(), &written), NO_ERROR);
    EXPECT_EQ(stream->InitWritable(file, false), NO_ERROR);
  }
  // The paragraph ends (exclusive CPs) of the cache.
  std::vector<uint32_t> Ends() {
    std::vector<uint32_t> ends;
    for (uint32_t i = 0; i < lvc.GetCount(); ++i) {
      uint32_t first = 0, end = 0;
      EXPECT_EQ(lvc.GetRangeByIndex(i, &first, &end, nullptr), NO_ERROR);
      ends.push_back(end);
    }
    return ends;
  }
  uint32_t Length() { return lvc.GetCount() == 0 ? 0 : Ends().back(); }
  std::u16string Text() { return Text(&part, 0, Length()); }
  static std::u16string Text(lettrino::DXmlDomainPart* reader, uint32_t cp, uint32_t count) {
    std::vector<uint16_t> units;
    EXPECT_EQ(reader->GetText(cp, count, &units), NO_ERROR);
    return std::u16string(units.begin(), units.end());
  }
};

}  // namespace story_test
