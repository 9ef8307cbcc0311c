// What the story tests and fuzz targets share: a working file holding given bytes, and the
// document-wide objects a story scan fills, loaded empty (no test framework: fuzz targets include it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "package/xmlpart/DXmlByteCache.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"

namespace story_support {

struct WorkingFile {
  VFile file;
  VFileStream stream;
  bool ready = false;
  WorkingFile(const char* data, size_t size) {
    unsigned written = 0;
    ready = file.Init() == NO_ERROR && file.Create() == NO_ERROR && file.Open(VFile::kReadWrite) == NO_ERROR &&
            (size == 0 || file.Write(static_cast<unsigned>(size), data, &written) == NO_ERROR) &&
            stream.InitWritable(&file, false) == NO_ERROR;
  }
  ~WorkingFile() { file.Destroy(); }
};

// Plex kinds of the word-package model.
constexpr uint32_t kXmlLvc = 98;
constexpr uint32_t kXmlFootnoteRef = 100;
constexpr uint32_t kXmlEndnoteRef = 102;
constexpr uint32_t kXmlTextboxRef = 108;
constexpr uint32_t kXmlMainField = 114;
constexpr uint32_t kXmlSections = 119;

// The paragraph-level and byte caches, the field, note, text box and section plexes, and the scan's
// objects pointing at them. Declared before the parts that use them, so that it goes after them.
struct ScanObjects {
  WorkingFile table{nullptr, 0};
  lettrino::DLvc lvc;
  lettrino::DXmlByteCache byteCache;
  lettrino::DFld fields;
  lettrino::DFndRef footnotes, endnotes, textboxes;
  lettrino::DRangePlex sections;
  lettrino::ParseDataObjects objects;

  ScanObjects() {
    objects.lvc = &lvc;
    objects.byteCache = &byteCache;
    objects.fields = &fields;
    objects.footnoteRefs = &footnotes;
    objects.endnoteRefs = &endnotes;
    objects.textboxRefs = &textboxes;
    objects.sections = &sections;
  }
  ScanObjects(const ScanObjects&) = delete;
  ScanObjects& operator=(const ScanObjects&) = delete;
  // Loads the plexes empty and the byte cache over a working file of its own.
  BrmResult Load(lettrino::DataLoadParams* load) {
    BrmResult result = table.ready ? NO_ERROR : generalErrInvalidParameter;
    if (result == NO_ERROR) result = lvc.LoadStored(kXmlLvc, nullptr, 0);
    if (result == NO_ERROR) result = fields.LoadStored(kXmlMainField, nullptr, 0);
    if (result == NO_ERROR) result = footnotes.LoadStored(kXmlFootnoteRef, nullptr, 0);
    if (result == NO_ERROR) result = endnotes.LoadStored(kXmlEndnoteRef, nullptr, 0);
    if (result == NO_ERROR) result = textboxes.LoadStored(kXmlTextboxRef, nullptr, 0);
    if (result == NO_ERROR) result = sections.LoadStored(kXmlSections, nullptr, 0);
    if (result == NO_ERROR) result = byteCache.LoadRange(&table.stream, 0, 0, load, kXmlLvc);
    return result;
  }
  ~ScanObjects() {
    lettrino::FreeParseIdentifiers(&objects);
    byteCache.UnLoad(true);
  }
};

}  // namespace story_support
