/*
 * Lays out a CLX and stream bytes by hand, and runs edits, undos and redos through a piece table,
 * a text store and the plexes that follow them. An edit starts a change in the table and plexes,
 * alters them, logs what it did, ends the change, and only then updates the model string and the
 * edit list. Undo and redo first enter the edit's story and write its record back into the log,
 * because the table and plexes work from that record. The first error returns at once, with the
 * model not yet touched.
 */
#include "lettrino-engine/store/tests/PieceDocument.h"

#include "lettrino-engine/store/PlexLayout.h"
#include "platform/core/DByteView.h"

namespace lettrino::test {

std::vector<uint8_t> MakeClx(const std::vector<PieceLayout>& pieces, const std::vector<uint8_t>& modifiers) {
  const auto n = static_cast<uint32_t>(pieces.size());
  std::vector<uint8_t> clx(modifiers);
  const size_t at = clx.size();
  // A byte and a 32-bit size come first, then n + 1 CPs of 4 bytes and n descriptors of 8. Two
  // pieces take 5 + 24 + 4 = 33 bytes, and the size stored below counts the 28 after the head.
  clx.resize(at + 5 + 12 * size_t{n} + 4);
  DByteWriter writer(clx.data(), clx.size());
  writer.Put8(at, 2);
  writer.Put32(at + 1, 12 * n + 4);
  uint32_t cp = 0;
  for (uint32_t i = 0; i <= n; ++i) {
    writer.Put32(at + 5 + 4 * i, cp);
    if (i < n) cp += static_cast<uint32_t>(pieces[i].text.size());
  }
  const size_t descriptors = at + 5 + 4 * (size_t{n} + 1);
  for (uint32_t i = 0; i < n; ++i) {
    const PieceLayout& p = pieces[i];
    writer.Put16(descriptors + 8 * i, 0x0060);
    // A 16-bit piece stores its byte position as it is; an 8-bit one stores it doubled with the
    // compressed flag, so position 512 goes in as 1024 plus the flag.
    writer.Put32(descriptors + 8 * i + 2, p.wide ? p.bytePosition : ((p.bytePosition << 1) | wdPCD::kCompressed));
    writer.Put16(descriptors + 8 * i + 6, p.prm);
  }
  return clx;
}

namespace {

std::vector<uint8_t> StreamBytes(const std::vector<PieceLayout>& pieces, uint32_t size) {
  std::vector<uint8_t> bytes(size);
  DByteWriter writer(bytes.data(), bytes.size());
  for (const PieceLayout& p : pieces) {
    for (size_t i = 0; i < p.text.size(); ++i) {
      // An 8-bit piece keeps only the low byte of each character, so its text must fit in one byte
      // each. Bytes no piece covers stay 0.
      if (p.wide) writer.Put16(p.bytePosition + 2 * i, p.text[i]);
      else writer.Put8(p.bytePosition + i, static_cast<uint8_t>(p.text[i]));
    }
  }
  return bytes;
}

}  // namespace

PieceEditor::PieceEditor(DPieceTable* pieces, DTextObject* text) : table(pieces), store(text) {
  log.SetWordState(&state);
}

// The base is constructed before the members pieces and text, so it can only take their addresses
// here; they are first used in the body.
PieceDocument::PieceDocument(const std::vector<PieceLayout>& layout, uint32_t streamSize)
    : PieceEditor(&pieces, &text), word(StreamBytes(layout, streamSize)) {
  for (const PieceLayout& p : layout) model += p.text;
  const std::vector<uint8_t> clx = MakeClx(layout);
  EXPECT_EQ(pieces.LoadClx(clx.data(), clx.size(), streamSize), NO_ERROR);
  auto* file = new VFile;
  EXPECT_EQ(file->Init(), NO_ERROR);
  EXPECT_EQ(file->Create(), NO_ERROR);
  EXPECT_EQ(file->Open(VFile::kReadWrite), NO_ERROR);
  EXPECT_EQ(pieces.BindChangeFile(file, 0), NO_ERROR);
  pieces.SetGenericChange(&log);
  EXPECT_EQ(text.Load(nullptr, word.stream, 0, streamSize), NO_ERROR);
}

void PieceEditor::SetRecord(const Edit& edit) {
  log.ClearCurrentChange();
  if (edit.insert) log.AddText(DGenericChange::kNoTextbox, edit.from, edit.count);
  else log.RemoveText(DGenericChange::kNoTextbox, edit.from, edit.from + edit.count);
}

DomainType PieceEditor::CurrentStory() const {
  return domains != nullptr ? domains->GetCurrentDomain() : kDomainMain;
}

// Returns false when the plex belongs to another story than the current one, and the edit then
// passes it by. Plexes of document CPs, and all plexes when there is no domain manager, get cp
// unchanged.
bool PieceEditor::Follows(const DPlex& plex, uint32_t cp, uint32_t* plexCp) const {
  *plexCp = cp;
  if (!plex.IsStoryRelative() || domains == nullptr) return true;
  if (GetPlexLayout(plex.GetDataKind()).story != CurrentStory()) return false;
  domains->DocumentCP2DomainCP(cp, plexCp, false);
  return true;
}

// The edit being undone may come from another story than the current one, and both Follows and the
// size update go by the current story.
void PieceEditor::EnterStory(const Edit& edit) {
  bool changed = false;
  if (domains != nullptr) domains->SetCurrentDomain(edit.story, &changed);
}

BrmResult PieceEditor::StartPlexes() {
  for (DPlex* plex : plexes) {
    BrmResult result = plex->StartChange();
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult PieceEditor::EndPlexes(int32_t delta) {
  for (DPlex* plex : plexes) {
    BrmResult result = plex->EndChange();
    if (result != NO_ERROR) return result;
  }
  if (domains != nullptr) domains->UpdateDomainSize(delta);
  // The new change becomes both the current one and the count, which also drops whatever could
  // have been redone.
  const uint32_t next = state.GetCurrentChangeNumber() + 1;
  state.SetChangeNumbers(next, next);
  return NO_ERROR;
}

// The plexes undo (or redo) the change the log's record describes; then the story's length follows.
BrmResult PieceEditor::UndoPlexes(bool undo, int32_t delta) {
  for (DPlex* plex : plexes) {
    BrmResult result = undo ? plex->Undo() : plex->Redo();
    if (result != NO_ERROR) return result;
  }
  if (domains != nullptr) domains->UpdateDomainSize(delta);
  // Only the current number moves; the count stays, so undone changes can still be redone.
  const uint32_t current = state.GetCurrentChangeNumber();
  state.SetChangeNumbers(undo ? current - 1 : current + 1, state.GetChangeCount());
  return NO_ERROR;
}

BrmResult PieceEditor::Insert(uint32_t cp, const std::u16string& added, bool keepRecord) {
  // A new edit after an undo cuts the undone ones from the list and from the table's change file,
  // or later undos would meet changes that no longer fit.
  if (done < edits.size()) {
    edits.resize(done);
    BrmResult result = table->TruncateChangeFile();
    if (result != NO_ERROR) return result;
  }
  if (!keepRecord) log.ClearCurrentChange();
  table->StartChange();
  BrmResult started = StartPlexes();
  if (started != NO_ERROR) return started;
  std::u16string rest = added;
  uint32_t at = cp;
  // The store may take the text in several runs. Each one removes what it wrote from rest and
  // reports its bytes, two to a character, and the table, plexes and log get the same run before
  // at moves past it.
  for (bool all = false; !all;) {
    uint32_t position = 0, written = 0;
    bool lineBreak = false;
    BrmResult result = store->AddText(&rest, &position, &written, &all, &lineBreak);
    if (result == NO_ERROR) result = table->AddText(at, position, written / 2, true, true);
    uint32_t plexCp = 0;
    for (DPlex* plex : plexes)
      if (result == NO_ERROR && Follows(*plex, at, &plexCp)) result = plex->AddText(plexCp, static_cast<int32_t>(written / 2));
    if (result != NO_ERROR) return result;
    log.AddText(DGenericChange::kNoTextbox, at, written / 2);
    at += written / 2;
    // at already stands behind the mark, so the new paragraph begins there: a mark typed alone at
    // 4 splits at 5.
    if (lineBreak && paragraphs != nullptr && (result = paragraphs->CreateNewRange(at)) != NO_ERROR) return result;
  }
  BrmResult result = table->EndChange();
  if (result == NO_ERROR) result = EndPlexes(static_cast<int32_t>(added.size()));
  if (result != NO_ERROR) return result;
  model.insert(cp, added);
  edits.push_back({true, cp, static_cast<uint32_t>(added.size()), added, CurrentStory()});
  done = edits.size();
  return NO_ERROR;
}

BrmResult PieceEditor::Remove(uint32_t from, uint32_t to) {
  if (done < edits.size()) {
    edits.resize(done);
    BrmResult result = table->TruncateChangeFile();
    if (result != NO_ERROR) return result;
  }
  log.ClearCurrentChange();
  table->StartChange();
  BrmResult result = StartPlexes();
  if (result == NO_ERROR) result = table->RemoveText(from, to, true);
  uint32_t plexFrom = 0, plexTo = 0;
  for (DPlex* plex : plexes)
    if (result == NO_ERROR && Follows(*plex, from, &plexFrom) && Follows(*plex, to, &plexTo))
      result = plex->RemoveText(plexFrom, plexTo);
  log.RemoveText(DGenericChange::kNoTextbox, from, to);
  if (result == NO_ERROR) result = table->EndChange();
  if (result == NO_ERROR) result = EndPlexes(-static_cast<int32_t>(to - from));
  if (result != NO_ERROR) return result;
  edits.push_back({false, from, to - from, model.substr(from, to - from), CurrentStory()});
  model.erase(from, to - from);
  done = edits.size();
  return NO_ERROR;
}

BrmResult PieceEditor::Undo() {
  if (done == 0) return generalErrInvalidParameter;
  const Edit& edit = edits[--done];
  EnterStory(edit);
  SetRecord(edit);
  BrmResult result = table->Undo();
  const auto delta = static_cast<int32_t>(edit.count);
  if (result == NO_ERROR) result = UndoPlexes(true, edit.insert ? -delta : delta);
  log.ClearCurrentChange();
  if (result != NO_ERROR) return result;
  if (edit.insert) model.erase(edit.from, edit.count);
  else model.insert(edit.from, edit.characters);
  return NO_ERROR;
}

BrmResult PieceEditor::Redo() {
  if (done == edits.size()) return generalErrInvalidParameter;
  const Edit& edit = edits[done++];
  EnterStory(edit);
  SetRecord(edit);
  BrmResult result = table->Redo();
  const auto delta = static_cast<int32_t>(edit.count);
  if (result == NO_ERROR) result = UndoPlexes(false, edit.insert ? delta : -delta);
  log.ClearCurrentChange();
  if (result != NO_ERROR) return result;
  if (edit.insert) model.insert(edit.from, edit.characters);
  else model.erase(edit.from, edit.count);
  return NO_ERROR;
}

// Rolls 0 to 3 insert, 4 and 5 remove, 6 and 7 undo, and the rest redo. A roll that cannot be
// carried out falls to the next case that can, and with nothing to redo the step does nothing. The
// last character is never removed: with 20 characters and from at 15, at most 4 go.
BrmResult PieceEditor::RandomStep(uint32_t (*next)(void*), void* generator) {
  const auto size = static_cast<uint32_t>(model.size());
  const uint32_t what = next(generator) % 10;
  if (what < 4 && size > 1) {
    const uint32_t at = next(generator) % (size - 1);
    std::u16string typed(1 + next(generator) % 12, u'a');
    for (char16_t& c : typed) c = char16_t(u'a' + next(generator) % 26);
    return Insert(at, typed);
  }
  if (what < 6 && size > 2) {
    const uint32_t from = next(generator) % (size - 1);
    const uint32_t most = size - 1 - from < 30 ? size - 1 - from : 30;
    return Remove(from, from + 1 + next(generator) % most);
  }
  if (what < 8 && done > 0) return Undo();
  if (done < edits.size()) return Redo();
  return NO_ERROR;
}

// A piece that cannot be read ends the loop, and the shorter text then fails the caller's
// comparison with the model.
std::u16string PieceEditor::Read() {
  std::u16string out;
  for (uint32_t i = 0; i < table->GetPieceCount(); ++i) {
    uint32_t first = 0, end = 0, fc = 0;
    wdPCD pcd;
    if (table->GetPieceByIndex(i, &first, &end, &fc, nullptr, &pcd) != NO_ERROR) break;
    store->GetText(fc, (end - first) * pcd.BytesPerChar(), !pcd.IsCompressed(), &out);
  }
  return out;
}

}  // namespace lettrino::test
