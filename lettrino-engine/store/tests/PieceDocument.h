// Test support: edits of a piece table and text store made the way the model makes them (a record of
// the general change log around each) with a UTF-16 model of the text beside them, and a document
// built by hand: a "WordDocument" stream with pieces of 8-bit and 16-bit text and the CLX over them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DPlex.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DTextObject.h"
#include "lettrino-engine/store/tests/support/TempStream.h"

namespace lettrino::test {

struct PieceLayout {
  std::u16string text;
  bool wide = false;
  uint32_t bytePosition = 0;
  uint16_t prm = 0;
};

// A CLX over pieces laid out in order, with the given property-modifier bytes in front.
std::vector<uint8_t> MakeClx(const std::vector<PieceLayout>& pieces, const std::vector<uint8_t>& modifiers = {});

// Edits of a loaded piece table and text store made the way the model makes them, with the model.
class PieceEditor {
 public:
  // One edit as the general change log records it.
  struct Edit {
    bool insert = true;
    uint32_t from = 0;   // insertion point, or first removed CP
    uint32_t count = 0;  // characters inserted or removed
    std::u16string characters;  // those characters
    DomainType story = kDomainMain;  // the story it was made in (the domain manager's current one)
  };

  // Neither is owned; the piece table must use this editor's change log (SetGenericChange(&log)).
  PieceEditor(DPieceTable* pieces, DTextObject* text);

  // Each a change of its own; typing continues the open record when keepRecord is set.
  BrmResult Insert(uint32_t cp, const std::u16string& text, bool keepRecord = false);
  BrmResult Remove(uint32_t from, uint32_t to);
  // Undoes the last change done, redoes the next one undone.
  BrmResult Undo();
  BrmResult Redo();
  // One random step: an insertion, a removal, an undo or a redo, from the generator's next values.
  BrmResult RandomStep(uint32_t (*next)(void*), void* generator);

  // The document's text read piece by piece.
  std::u16string Read();
  // Edits go on in another piece table over the same text (one reloaded at the current change).
  void SetTable(DPieceTable* pieces) { table = pieces; }

  DGenericChange log;
  // The save state numbering the changes of the plexes' change files.
  DWordState state;
  // Plexes of document CPs that follow every edit, undo and redo (not owned); the domain manager, when
  // set, keeps the current story's length in step.
  std::vector<DPlex*> plexes;
  DDomainManager* domains = nullptr;
  // The paragraph-level cache (one of plexes, not owned), when set, is split after every paragraph
  // or cell mark typed, as the model splits it.
  DRangePlex* paragraphs = nullptr;
  std::u16string model;
  std::vector<Edit> edits;  // done and undone changes, in order
  size_t done = 0;          // how many of them are done

 private:
  void SetRecord(const Edit& edit);
  BrmResult StartPlexes();
  // Ends the change in every plex; the story grew by delta.
  BrmResult EndPlexes(int32_t delta);
  BrmResult UndoPlexes(bool undo, int32_t delta);
  // The domain manager's current story becomes the edit's.
  void EnterStory(const Edit& edit);
  DomainType CurrentStory() const;
  // A plex of one story's CPs follows edits of that story only, in its own count (plexCp).
  bool Follows(const DPlex& plex, uint32_t cp, uint32_t* plexCp) const;
  DPieceTable* table;
  DTextObject* store;
};

// A piece table and text store over pieces laid out by hand in a temporary "WordDocument" stream.
class PieceDocument : public PieceEditor {
 public:
  // The stream holds streamSize bytes (at least what the pieces need) with the pieces' text in place.
  explicit PieceDocument(const std::vector<PieceLayout>& pieces, uint32_t streamSize = 4096);

  TempStream word;
  DPieceTable pieces;
  DTextObject text;
};

}  // namespace lettrino::test
