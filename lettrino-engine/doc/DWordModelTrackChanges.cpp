// The tracked insertions and deletions of a binary document: two plexes over document CPs, built at
// the first opening from the revision marks of the character runs and kept in the working copy after
// that; the text edits keep them in step and their change files undo and redo them.
#include <algorithm>
#include <new>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DTrackChangePlex.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/sprm/GrpprlScan.h"

namespace lettrino {

DTrackChangePlex* DWordModel::GetTrackChangePlex(bool deletions) const {
  if (deletions) return trackDeletions;
  return trackInsertions;
}

namespace word_model_track_changes {

// A character run that carries a revision mark.
struct MarkedRun {
  uint32_t first;
  uint32_t end;
  ChpxRevisions revisions;
};

}  // namespace word_model_track_changes

using word_model_track_changes::MarkedRun;

// Both plexes come from the working copy when it records both. Otherwise the character runs are
// read for revision marks: when some carry them, both plexes are made anew in the table stream and
// built from those runs; a document without revisions keeps them empty and its streams unchanged.
BrmResult DWordModel::LoadTrackChangePlexes() {
  objects[kSlotTrackInsertions] = trackInsertions = new (std::nothrow) DTrackInsertPlex();
  objects[kSlotTrackDeletions] = trackDeletions = new (std::nothrow) DTrackDeletePlex();
  if (trackInsertions == nullptr || trackDeletions == nullptr) return wdmErrMemoryError;
  const bool recorded = fib->GetDataPos(DTrackChangePlex::kInsertionKind) != 0 &&
                        fib->GetDataPos(DTrackChangePlex::kDeletionKind) != 0;
  std::vector<MarkedRun> runs;
  if (!recorded) {
    BrmResult rc = FindMarkedRuns(&runs);
    if (rc != NO_ERROR) return rc;
  }
  if (runs.empty()) {
    BrmResult rc = trackInsertions->Load(&loadParams);
    return rc == NO_ERROR ? trackDeletions->Load(&loadParams) : rc;
  }
  BrmResult rc = trackInsertions->CreateBinaryPlex(fib, &loadParams);
  if (rc == NO_ERROR) rc = trackDeletions->CreateBinaryPlex(fib, &loadParams);
  for (const MarkedRun& run : runs) {
    if (rc == NO_ERROR && run.revisions.insertAuthor != kNoRevisionAuthor) {
      trackInsertions->HandleStart(run.first, static_cast<int32_t>(run.revisions.insertAuthor), run.revisions.insertDate);
      rc = trackInsertions->HandleEnd(run.end);
    }
    if (rc == NO_ERROR && run.revisions.deleteAuthor != kNoRevisionAuthor) {
      trackDeletions->HandleStart(run.first, static_cast<int32_t>(run.revisions.deleteAuthor), run.revisions.deleteDate);
      rc = trackDeletions->HandleEnd(run.end);
    }
  }
  const uint32_t end = TotalTextCount() + 1;
  if (rc == NO_ERROR) rc = trackInsertions->AddClosingRange(end);
  if (rc == NO_ERROR) rc = trackDeletions->AddClosingRange(end);
  if (rc == NO_ERROR) rc = trackInsertions->Flush();
  if (rc == NO_ERROR) rc = trackDeletions->Flush();
  if (rc == NO_ERROR) rc = wordState->Flush();
  return rc;
}

uint32_t DWordModel::TotalTextCount() const {
  const int32_t count = fib->GetTotalTextCount();
  return count > 0 ? static_cast<uint32_t>(count) : 0;
}

// Walks the text run by run in CP order and keeps the runs whose properties mark an insertion or a
// deletion. Text no character page covers carries no marks; the walk ends at the first CP no piece
// holds (the rest has no runs).
BrmResult DWordModel::FindMarkedRuns(std::vector<MarkedRun>* runs) {
  const uint32_t total = TotalTextCount();
  uint8_t grpprl[DPx::kGrpprlBufferSize];
  for (uint32_t cp = 0; cp < total;) {
    DRange files{}, cps{};
    uint32_t length = 0;
    if (ComputeCharacterRun(cp, &files, &cps) == NO_ERROR) {
      if (characterPages->GetGrpprlByOffset(files.start, nullptr, &length, grpprl) != NO_ERROR) length = 0;
    } else {
      uint32_t pieceFirst = 0, fc = 0;
      wdPCD pcd;
      if (PieceOf(cp, &pieceFirst, &cps.end, &pcd, &fc) != NO_ERROR) break;
    }
    const uint32_t end = std::min(std::max(cps.end, cp + 1), total);
    MarkedRun run{cp, end, ChpxRevisions()};
    if (length > 0) ScanChpxGrpprlForRevisions(grpprl, length, &run.revisions);
    if (run.revisions.insertAuthor != kNoRevisionAuthor || run.revisions.deleteAuthor != kNoRevisionAuthor) {
      try {
        runs->push_back(run);
      } catch (const std::bad_alloc&) {
        return wdmErrMemoryError;
      }
    }
    cp = end;
  }
  return NO_ERROR;
}

}  // namespace lettrino
