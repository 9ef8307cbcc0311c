// What the fuzz targets of the story parts share: a working file holding given bytes, and the
// document-wide objects a story scan fills, loaded empty.
#pragma once

#include <cstddef>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "package/xmlpart/DXmlByteCache.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"

namespace story_fuzz {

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
  bool ready = false;

  explicit ScanObjects(lettrino::DataLoadParams* load) {
    lvc.LoadStored(98, nullptr, 0);
    fields.LoadStored(114, nullptr, 0);
    footnotes.LoadStored(100, nullptr, 0);
    endnotes.LoadStored(102, nullptr, 0);
    textboxes.LoadStored(108, nullptr, 0);
    sections.LoadStored(119, nullptr, 0);
    ready = table.ready && byteCache.LoadRange(&table.stream, 0, 0, load, 98) == NO_ERROR;
    objects.lvc = &lvc;
    objects.byteCache = &byteCache;
    objects.fields = &fields;
    objects.footnoteRefs = &footnotes;
    objects.endnoteRefs = &endnotes;
    objects.textboxRefs = &textboxes;
    objects.sections = &sections;
  }
  ~ScanObjects() {
    lettrino::FreeParseIdentifiers(&objects);
    byteCache.UnLoad(true);
  }
};

}  // namespace story_fuzz
