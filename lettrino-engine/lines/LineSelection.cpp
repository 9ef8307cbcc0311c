// Selection and find-result marks on the runs of a prepared line: runs are split at the ends of a
// marked range and the split points remembered, so that unmarking joins them again.
#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino-engine/lines/DRenderEngine.h"
#include "lettrino-engine/view/ViewUtilities.h"

namespace lettrino {

BrmResult DRenderEngine::MarkSelectedCharacters() {
  const auto story = static_cast<DomainType>(line.story);
  unsigned count = 0;
  const DSelection* selections = nullptr;
  BrmResult result = provider->GetSelection(story, &count, &selections);
  if (result != NO_ERROR) return result;
  for (unsigned k = 0; selections != nullptr && k < count; ++k) {
    const DSelection& s = selections[k];
    MarkCharactersAsSelected(std::min(s.start, s.end), std::max(s.start, s.end), false);
  }
  DVector<ltn_find_result>* found = nullptr;
  result = provider->GetMultiFindResults(&found);
  if (result != NO_ERROR) return result;
  for (unsigned k = 0; found != nullptr && k < found->GetCount(); ++k) {
    const ltn_find_result& f = (*found)[k];
    if (static_cast<uint32_t>(MapViewModeToDomain(static_cast<uint32_t>(f.view))) != line.story) continue;
    MarkCharactersAsSelected(std::min(f.start, f.end), std::max(f.start, f.end), true);
  }
  return NO_ERROR;
}

// Find results look like the selection.
void DRenderEngine::MarkCharactersAsSelected(uint32_t start, uint32_t end, bool) {
  if (runs.empty() || start >= end || end <= runs.front().start || start >= runs.back().end) return;
  SplitTextRunByOffset(start, true);
  SplitTextRunByOffset(end, true);
  for (TextRun& run : runs)
    if (run.start >= start && run.end <= end && run.end > run.start) run.packed |= 1;
}

void DRenderEngine::UnmarkSelectedCharacters() { ::UnmarkSelectedCharacters(&runs); }

void DRenderEngine::SplitTextRunByOffset(uint32_t offset, bool markSplit) {
  ::SplitTextRunByOffset(&runs, offset, markSplit);
}

void DRenderEngine::CombineTextRuns() { ::CombineTextRuns(&runs); }

}  // namespace lettrino
