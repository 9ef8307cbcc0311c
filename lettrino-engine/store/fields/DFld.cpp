/*
 * Maintains a plex of field marks, each a begin, separator or end mark at a CP, on top of
 * DPointPlex. A new field enters through AddField, which places its marks one by one with AddMark,
 * and every insertion or deletion that succeeds also drops the control table when the plex is of a
 * Word field kind. AddTextMovingEnds carries chosen end marks across a text insertion. CheckData
 * brings the closing CP in line with the story lengths before the base class checks.
 */
#include "lettrino-engine/store/fields/DFld.h"

#include <utility>

#include "lettrino-engine/store/IFib.h"

namespace lettrino {

namespace {

constexpr uint32_t kControlTablePair = 85;

bool WordFieldKind(uint32_t kind) {
  return (kind >= 16 && kind <= 19) || kind == 48 || kind == 57 || kind == 59;
}

// The final CP a field plex of that kind closes with, from the story lengths.
uint32_t FieldStoryEnd(const IFib& fib, uint32_t kind) {
  auto plusTwo = [](int32_t length) { return static_cast<uint32_t>(length) + 2; };
  switch (kind) {
    // The main story closes at its own length, or one past the total text when there are
    // subdocuments. The others add 2, so a footnote story of 10 closes at 12.
    case 16:
      return fib.HasSubDocuments() ? static_cast<uint32_t>(fib.GetTotalTextCount()) + 1
                                   : static_cast<uint32_t>(fib.GetMainTextCount());
    case 17: return plusTwo(fib.GetHeaderTextCount());
    case 18: return plusTwo(fib.GetFootnoteTextCount());
    case 19: return plusTwo(fib.GetCommentTextCount());
    case 48: return plusTwo(fib.GetEndnoteTextCount());
    case 57: return plusTwo(fib.GetTextboxTextCount());
    // CheckData lets only Word field kinds through, so this branch is reached by kind 59 alone.
    default: return plusTwo(fib.GetHeaderTextboxTextCount());
  }
}

}  // namespace

DFld::DFld() { indexLogged = true; }

void DFld::DropControlTable() {
  if (WordFieldKind(GetDataKind()) && GetFib() != nullptr) GetFib()->SetDataLength(kControlTablePair, 0);
}

BrmResult DFld::InsertAt(uint32_t index, uint32_t cp, const void* entry) {
  BrmResult result = DPointPlex::InsertAt(index, cp, entry);
  if (result == NO_ERROR) DropControlTable();
  return result;
}

BrmResult DFld::DeleteAt(uint32_t index) {
  BrmResult result = DPointPlex::DeleteAt(index);
  if (result == NO_ERROR) DropControlTable();
  return result;
}

BrmResult DFld::AddTextMovingEnds(uint32_t cp, int32_t added, const std::vector<FieldMarkMove>& moves) {
  // The marks taken out, with their new CPs; a move without an end mark at its old CP is left out.
  std::vector<std::pair<uint32_t, wdFLD>> taken;
  BrmResult result = NO_ERROR;
  // The old CPs are looked up before AddText and the new ones used after it, so "from" counts in
  // the old text and "to" in the new.
  for (const FieldMarkMove& move : moves) {
    bool found = false;
    uint32_t index = 0;
    wdFLD mark;
    if (GetCount() == 0 || GetPointIndex(move.from, &found, &index) != NO_ERROR || !found) continue;
    result = GetPointByIndex(index, nullptr, &mark);
    if (result != NO_ERROR) return result;
    if ((mark.ch & kMarkBits) != kEndMark) continue;
    result = DeleteAt(index);
    // Each change is recorded with the index it had at that moment, so the entries depend on their
    // order.
    if (result == NO_ERROR) result = AddDeleteChange(index, move.from, &mark);
    if (result != NO_ERROR) return result;
    taken.emplace_back(move.to, mark);
  }
  result = AddText(cp, added);
  if (result != NO_ERROR) return result;
  for (const auto& [to, mark] : taken) {
    uint32_t index = 0;
    result = GetInsertionIndex(to, &index);
    if (result == NO_ERROR) result = InsertAt(index, to, &mark);
    if (result == NO_ERROR) result = AddInsertChange(index, to, &mark);
    if (result != NO_ERROR) return result;
  }
  return result;
}

BrmResult DFld::CheckData() {
  IFib* fib = GetFib();
  if (fib == nullptr || !WordFieldKind(GetDataKind())) return DPointPlex::CheckData();
  // Without marks there is no closing CP to set; the stored length becomes 0 instead.
  if (GetCount() == 0) {
    fib->SetDataLength(GetDataKind(), 0);
    return DPointPlex::CheckData();
  }
  SetLastOffset(FieldStoryEnd(*fib, GetDataKind()));
  return DPointPlex::CheckData();
}

BrmResult DFld::AddMark(uint32_t cp, wdFLD mark) {
  if (GetCount() > 0) {
    bool found = false;
    uint32_t at = 0;
    // A CP that already has a mark keeps it, and the call still succeeds.
    if (GetPointIndex(cp, &found, &at) == NO_ERROR && found) return NO_ERROR;
  }
  uint32_t index = 0;
  BrmResult result = GetInsertionIndex(cp, &index);
  if (result == NO_ERROR) result = InsertAt(index, cp, &mark);
  if (result == NO_ERROR) result = AddInsertChange(index, cp, &mark);
  return result;
}

BrmResult DFld::AddField(uint8_t fieldType, uint32_t begin, uint32_t separator, uint32_t end) {
  // The marks may share a CP but must not be out of order; kNoSeparator is exempt from the check.
  if (begin > end || (separator != kNoSeparator && (separator < begin || separator > end)))
    return generalErrInvalidParameter;
  bool nested = false;
  if (GetCount() > 0) {
    bool found = false;
    uint32_t index = 0;
    BrmResult result = FindNextPointBackward(begin, &found, &index);
    if (result != NO_ERROR) return result;
    if (found) {
      wdFLD last;
      result = GetPointByIndex(index, nullptr, &last);
      if (result != NO_ERROR) return result;
      // A begin or separator mark found before the new field means that a field is still open
      // there: with marks at 10 and 15 and no end yet, a field at 20 is nested. An end mark that
      // is itself nested closes only an inner field, so the outer one is still open.
      nested = (last.ch & kMarkBits) != kEndMark || (last.flags & kNested) != 0;
    }
  }
  // The positions must exist before the first mark goes in.
  if (!HasPositions()) {
    BrmResult result = Create();
    if (result != NO_ERROR) return result;
  }
  BrmResult result = AddMark(begin, wdFLD{kBeginMark, fieldType});
  if (result == NO_ERROR && separator != kNoSeparator) result = AddMark(separator, wdFLD{kSeparatorMark, 0});
  const uint8_t flags = nested ? kHasSeparator | kNested : kHasSeparator;
  if (result == NO_ERROR) result = AddMark(end, wdFLD{kEndMark, flags});
  return result;
}

}  // namespace lettrino
