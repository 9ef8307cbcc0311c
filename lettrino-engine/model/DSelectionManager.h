// The selection set of a word document: up to 1000 selections or insertion points, all in one story,
// which can be walked forwards or backwards.
#pragma once

#include <cstdint>

#include "lettrino-engine/model/DSelection.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

class DSelectionManager {
 public:
  static constexpr uint32_t kMaxSelections = 1000;
  enum TraversalDirection : uint32_t { kNoTraversal = 0, kForward = 1, kBackward = 2 };

  DSelectionManager() = default;
  ~DSelectionManager();
  DSelectionManager(const DSelectionManager&) = delete;
  DSelectionManager& operator=(const DSelectionManager&) = delete;

  // The story (a DomainType) all selections lie in.
  uint32_t GetStory() const { return story; }
  void SetStory(uint32_t newStory) { story = newStory; }
  uint32_t GetCount() const { return count; }

  BrmResult Add(uint32_t start, uint32_t end);
  // Forgets the selections; the story and the storage stay.
  void ClearAll() { count = 0; }
  // The set itself, valid until it next changes; null before the first Add.
  const DSelection* GetAll() const { return selections; }
  BrmResult GetAt(uint32_t index, DSelection* selection, bool ordered) const;
  BrmResult SetAt(uint32_t index, const DSelection& selection);
  // A malloc'd copy with room for the largest set; the caller frees it.
  BrmResult GetCopy(DSelection** copy, uint32_t* copyCount) const;
  // From the smallest start to the largest end of the first and the last selection.
  BrmResult GetAllCombined(DSelection* combined) const;

  BrmResult ResetTraversal(TraversalDirection newDirection);
  BrmResult TraverseNext(DSelection* selection);

 private:
  uint32_t story = 0;
  uint32_t count = 0;
  DSelection* selections = nullptr;
  TraversalDirection direction = kNoTraversal;
  int32_t traversalIndex = 0;
};

}  // namespace lettrino
