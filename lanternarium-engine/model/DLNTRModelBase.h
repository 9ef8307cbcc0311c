// The common base of both presentation models: the edit-mode switches, the slides' character ranges
// in the text views and the find-and-replace engine, which works on the model's slides and text
// blocks through the model's own operations.
//
// A search runs in legs: from the start position to the end of its range (state 0), extended to the
// end of the presentation (1), then from the first slide back to the start position (2), finished (3).
#pragma once

#include <cstdint>
#include <string>

#include "lanternarium-engine/model/IModel.h"
#include "lanternarium-engine/model/PptSelection.h"
#include "platform/core/VString.h"

namespace lanternarium {

class ISlide;

class DLNTRModelBase : public IModel {
 public:
  // Find options.
  static constexpr uint32_t kMatchCase = 0x1;
  static constexpr uint32_t kWholeWord = 0x2;
  // Procedure flags.
  static constexpr uint32_t kSkipUnusedBlocks = 0x01;
  static constexpr uint32_t kSkipTextboxesAndOther = 0x02;
  static constexpr uint32_t kSkipNotes = 0x04;
  static constexpr uint32_t kCurrentSlideFirst = 0x08;
  static constexpr uint32_t kSelectionFirst = 0x10;
  static constexpr uint32_t kStopAtEnd = 0x20;
  static constexpr int32_t kFromSelection = 0x7FFFFFFF;
  static constexpr uint16_t kNotesBlock = 0x8000;

  enum SearchState : uint32_t { kFirstLeg = 0, kFirstLegExtended = 1, kSecondLeg = 2, kFinished = 3 };

  DOutlineViewFlattener* GetOutlineViewFlattener() override { return outlineFlattener; }
  DNotesViewFlattener* GetNotesViewFlattener() override { return notesFlattener; }
  void SetPredictiveTextMode(bool on) override { predictiveTextMode = on; }
  void SetReplaceAllMode(bool on) override { replaceAllMode = on; }
  BrmResult GetSlideCharacterRange(uint32_t mode, int32_t slide, uint32_t* first, uint32_t* end) override;

  BrmResult InitializeFindReplace(uint32_t mode, int32_t startSlide, lntr_find_procedure_flags flags) override;
  BrmResult SetFindReplaceParameters(const VString* search, const VString* replacement,
                                     lntr_find_replace_flags options) override;
  // Without a find run (before InitializeFindReplace or after EndFindReplace) the three give
  // status 4 and generalErrNotInitialized.
  BrmResult FindNext(lntr_find_status* status, lntr_find_result* result) override;
  BrmResult DoReplace(lntr_find_status* status, lntr_find_result* result, bool* replaced) override;
  // Replace-all mode is on while it runs and off again on every return.
  BrmResult DoReplaceAll(lntr_find_status* status, uint32_t* count) override;
  BrmResult EndFindReplace() override;
  DPresFindResult* GetFindResult() override { return findResult; }
  VString* GetSearchString() override { return &searchString; }

  // Creates the two flatteners where missing and builds both from the slides; a format model calls it
  // once its file is open.
  BrmResult InitializeFlatteners();

  bool IsPredictiveTextMode() const { return predictiveTextMode; }
  bool IsReplaceAllMode() const { return replaceAllMode; }
  uint32_t GetSearchState() const { return searchState; }

  // True for the characters a whole-word hit may not touch.
  static bool IsWordCharacter(uint16_t c);

 protected:
  DLNTRModelBase() = default;
  virtual ~DLNTRModelBase();

  DOutlineViewFlattener* outlineFlattener = nullptr;
  DNotesViewFlattener* notesFlattener = nullptr;

 private:
  BrmResult SearchRange();
  BrmResult SearchSlide(ISlide* slide, bool* reached);
  // Searches text[from, counted) for the search string; a hit's index in *at.
  bool SearchText(const uint16_t* text, uint32_t length, uint32_t from, uint32_t counted, uint32_t* at) const;
  bool IsSearched(uint32_t type, uint32_t flags) const;
  // Moves the state on after a search step; true when the search wraps around and goes on at once.
  BrmResult UpdateState(uint32_t stateBefore, bool* wrapped);
  BrmResult StartPassFromHere();
  BrmResult FillResult(lntr_find_result* result);
  BrmResult SlideCount(uint16_t* count);
  void MoveAfterReplace(PptOffset* position, uint32_t hitEnd, int64_t delta) const;

  VString searchString;
  VString replacementString;
  std::u16string search;  // the search string as UTF-16
  uint32_t findOptions = 0;
  uint32_t procedureFlags = 0;
  int32_t startSlideArgument = 0;
  uint32_t searchViewMode = 0;
  PptOffset startPosition{0, 0, 0};
  PptOffset currentPosition{0, 0, 0};
  PptOffset rangeEnd{0, 0, 0};
  uint32_t searchState = kFirstLeg;
  DPresFindResult* findResult = nullptr;
  bool predictiveTextMode = false;
  bool replaceAllMode = false;
};

}  // namespace lanternarium
