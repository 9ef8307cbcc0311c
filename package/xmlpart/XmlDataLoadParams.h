// The load context of an XML part of a word document.
#pragma once

class IBrmShiftStream;

namespace lettrino {

struct DataLoadParams;
class DLvc;

struct XmlDataLoadParams {
  // The document's load context: working-file prefix, platform extender, listener manager and the
  // saved change position.
  DataLoadParams* dataLoadParams = nullptr;
  // The paragraph-level cache of the document's stories.
  DLvc* lvc = nullptr;
  // Part-specific; for the main document part the text-box reference plex and text-box text ranges.
  void* partData1 = nullptr;
  void* partData2 = nullptr;
  // The part's working stream (a working file, or the partially zipped stream of the main document
  // part); none for a part that has no stream.
  IBrmShiftStream* partStream = nullptr;
};

}  // namespace lettrino
