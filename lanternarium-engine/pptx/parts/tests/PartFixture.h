// The part objects' test bench: the plain fixture package opened with a working-file manager, parts
// checked out as editable working copies, a stand-in journal, a part object that notes every shift it
// is told of, and the change files read by change_file.py.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lanternarium-engine/model/DPowerPointState.h"
#include "lanternarium-engine/pptx/files/DXmlTempFileManager.h"
#include "lanternarium-engine/pptx/parts/DXmlDataObject.h"
#include "lanternarium-engine/pptx/parts/IXmlChangeJournal.h"
#include "lanternarium-engine/pptx/parts/XmlDataLoadParams.h"
#include "lanternarium-engine/pptx/tests/PptxFixtures.h"
#include "lanternarium-engine/pptx/tests/PptxPackageZip.h"
#include "lanternarium-engine/pptx/tests/PptxStreamText.h"
#include "package/stream/DStreamBuffer.h"
#include "package/tests/FakeExtender.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lanternarium::parts_test {

// Change ids and GUIDs as the journal hands them out: change n has GUID 1000 + n unless set otherwise.
struct StandInJournal final : IXmlChangeJournal {
  uint32_t active = 0;
  bool open = false;
  std::map<uint32_t, uint32_t> guids;
  uint32_t GetActiveChangeId() const override { return active; }
  uint32_t GetActiveChangeGuid() const override { return GuidOf(active); }
  uint32_t GetExistingChangeGuid(uint32_t id) const override { return id <= highest ? GuidOf(id) : kNoChangeGuid; }
  bool IsNewChangeOpen() const override { return open; }
  uint32_t GuidOf(uint32_t id) const {
    const auto found = guids.find(id);
    return found != guids.end() ? found->second : 1000 + id;
  }
  uint32_t highest = 0;  // the latest change the journal holds
};

// A part object that notes the shifts Undo and Redo tell it of.
struct NotingPart : DXmlDataObject {
  std::vector<std::pair<uint32_t, int32_t>> shifts;
  BrmResult Flush() override { return GetStreamBuffer() != nullptr ? GetStreamBuffer()->Flush() : NO_ERROR; }
  BrmResult ApplyUndoRedoShift(uint32_t position, int32_t delta) override {
    shifts.emplace_back(position, delta);
    return NO_ERROR;
  }
};

struct PartBench {
  officina::test::FakeExtender extender;
  pptx_test::OpenedPackage package;
  DPowerPointState saved;
  DXmlTempFileManager files;
  StandInJournal journal;

  explicit PartBench(const std::string& path = pptx_test::Fixture("plain.pptx")) : package(path) {
    EXPECT_EQ(saved.Init(&extender, "42", true, true), NO_ERROR);
    EXPECT_EQ(files.Init(&extender, &package.file, package.zip, &saved, "42"), NO_ERROR);
  }
  ~PartBench() {
    EXPECT_EQ(files.Close(false, false), NO_ERROR);
    saved.UnInit(true);
  }

  DXmlStream* CheckOut(const char* path) {
    DXmlStream* stream = nullptr;
    EXPECT_EQ(files.GetTempFile(path, DXmlTempFileManager::kEditableCopy, &stream), NO_ERROR) << path;
    return stream;
  }

  // A new part holding the bytes, checked out: named after the template, or with the name given.
  DXmlStream* NewPart(const std::string& bytes, const char* name = nullptr) {
    DXmlStream* stream = nullptr;
    char* path = const_cast<char*>(name);
    EXPECT_EQ(files.CreateTempFile(name != nullptr ? name : "ppt/slides/slide1.xml", &stream, &path), NO_ERROR);
    if (path != name) std::free(path);
    if (stream == nullptr) return nullptr;
    unsigned written = 0;
    EXPECT_EQ(stream->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written), NO_ERROR);
    EXPECT_EQ(stream->Seek(0, IBrmStream::kFromStart), NO_ERROR);
    return stream;
  }

  // Loads the part over the stream with the journal's active change id.
  struct Loaded {
    DataLoadParams data;
    XmlDataLoadParams xml;
  };
  Loaded Params(DXmlStream* stream, const char* name, bool track = true) {
    Loaded loaded;
    loaded.data.extender = &extender;
    loaded.data.stream = stream;
    loaded.data.activeChangeId = journal.active;
    loaded.data.uniqueId = "42";
    loaded.xml.journal = &journal;
    loaded.xml.changeFiles = &files;
    loaded.xml.partName = name;
    loaded.xml.trackChanges = track;
    return loaded;
  }
  template <class Part, class... Extra>
  BrmResult Load(Part* part, DXmlStream* stream, const char* name, bool track = true, Extra... extra) {
    Loaded loaded = Params(stream, name, track);
    loaded.xml.dataLoadParams = &loaded.data;
    return part->Load(&loaded.xml, extra...);
  }

  // The journal's side of one change: a new id, every part told to start and end.
  template <class... Parts>
  void Change(Parts*... parts) {
    journal.active += 1;
    journal.highest = journal.active;
    const auto start = [](DXmlDataObject* part) { EXPECT_EQ(part->StartChange(), NO_ERROR); };
    (start(parts), ...);
  }
  template <class... Parts>
  void End(Parts*... parts) {
    const auto end = [](DXmlDataObject* part) {
      EXPECT_EQ(part->EndChange(), NO_ERROR);
      EXPECT_EQ(part->FlushChangeFile(), NO_ERROR);
    };
    (end(parts), ...);
  }

  std::string ChangeFilePath(DXmlStream* stream) {
    for (uint32_t k = 0; k < files.GetEntryCount(); ++k)
      if (files.GetEntry(k)->stream == stream)
        return extender.folder + "/42xmltmp" + std::to_string(files.GetEntry(k)->number) + ".chg";
    return "";
  }
};

// The part's bytes, its buffer flushed first.
inline std::string PartBytes(DXmlDataObject* part, DXmlStream* stream) {
  EXPECT_EQ(part->Flush(), NO_ERROR);
  return pptx_test::StreamText(stream);
}

// part_xml_check.py over the texts, each written to a file of its own: xmllint's verdicts and what
// ElementTree finds.
inline std::string CheckXml(const std::vector<std::string>& parts) {
  const std::string folder = officina::test::MakeTempDir();
  std::vector<std::string> paths;
  for (size_t k = 0; k < parts.size(); ++k) {
    paths.push_back(folder + "/part" + std::to_string(k) + ".xml");
    EXPECT_TRUE(officina::test::WriteFileBytes(paths.back(), std::vector<uint8_t>(parts[k].begin(), parts[k].end())));
  }
  std::string out;
  EXPECT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lanternarium-engine/pptx/parts/tests/part_xml_check.py", paths, &out),
            0);
  return out;
}

// change_file.py's reading of the change files.
inline std::string ReadChangeFiles(const std::vector<std::string>& paths) {
  std::string out;
  EXPECT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lanternarium-engine/pptx/parts/tests/change_file.py", paths, &out),
            0);
  return out;
}

// The lines of the reading that start with the word.
inline std::vector<std::string> Lines(const std::string& text, const std::string& word) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.compare(0, word.size() + 1, word + " ") == 0 || line == word) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

}  // namespace lanternarium::parts_test
