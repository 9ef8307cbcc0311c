// A footnotes, endnotes or comments part: its notes are put into the order of their references in the
// main text (the part is rewritten), then each referenced note's text is scanned as one range of the
// story, so that the n-th range belongs to the n-th reference.
#pragma once

#include <cstdint>
#include <vector>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"

namespace lettrino {

class DRangePlex;
class DPlex;

class DXmlRefDocPart : public DXmlDomainPart {
 public:
  static constexpr BrmResult kNotesMissing = 0x07370334;

  // story: kDomainFootnote, kDomainEndnote or kDomainComment. references holds one point per reference
  // mark of the main text, texts receives the note ranges and the closing range.
  BrmResult ParseFile(ParseDataObjects* objects, DomainType story, DPlex* references, DRangePlex* texts, bool sort);
  // Reorders the part so that the elements of that name appear in the order of ids; elements no id
  // names follow. Leaves the part unchanged when it already is in order or when the scan fails.
  BrmResult SortFileByIDs(const std::vector<char*>& ids, const char* name);

 private:
  struct Chunk {
    std::vector<char> ownId;  // NUL-terminated; empty for a stretch between notes
    uint32_t offset = 0;
    uint32_t length = 0;
  };
  BrmResult CutIntoChunks(const char* name, std::vector<Chunk>* chunks, uint32_t* dataEnd);
  BrmResult WriteChunks(const std::vector<Chunk>& chunks, uint32_t dataEnd);
};

}  // namespace lettrino
