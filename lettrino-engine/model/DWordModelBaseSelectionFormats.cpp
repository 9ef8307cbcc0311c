// The character, paragraph and section formats of the selection: every run (paragraph, section) of every selection
// read and merged into one format, whose attributes that differ are marked indeterminate. An
// insertion point reads the character before it, or the first one of its paragraph at the
// paragraph's start.
#include <algorithm>
#include <utility>
#include <vector>

#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/format/DSectionFormat.h"
#include "lettrino-engine/store/format/FormatConverters.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"

namespace lettrino {

namespace selection_formats {

// The style sheet as the format converters ask for it, through the model.
class ModelStyles final : public IStyleInfoProvider {
 public:
  explicit ModelStyles(DWordModelBase* model) : model(model) {}
  int GetStyleIndexFromIstd(unsigned istd, unsigned* index) override {
    return model->GetStyleIndexFromIstd(istd, index) == NO_ERROR ? 1 : 0;
  }
  unsigned GetIstdFromStyleIndex(unsigned index) override { return model->GetIstdFromStyleIndex(index); }

 private:
  DWordModelBase* model;
};

// The story's selections as document ranges, start first, with the story made current; none when the
// story holds no selection.
BrmResult SelectedRanges(DWordModelBase* model, DomainType story, std::vector<std::pair<unsigned, unsigned>>* ranges) {
  unsigned count = 0;
  const DSelection* selections = nullptr;
  BrmResult rc = model->GetSelection(story, &count, &selections);
  if (rc != NO_ERROR || count == 0) return rc;
  rc = model->SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  const DDomainManager& domains = *model->GetDomainManager();
  for (unsigned i = 0; i < count; ++i) {
    unsigned start = 0, end = 0;
    domains.DomainCP2DocumentCP(std::min(selections[i].start, selections[i].end), &start);
    domains.DomainCP2DocumentCP(std::max(selections[i].start, selections[i].end), &end);
    ranges->emplace_back(start, end);
  }
  return NO_ERROR;
}

// Reads [cp, end) step by step (one step for an insertion point): read(at, &next) gives the end of
// the run or paragraph read at at; the first error ends the walk.
template <typename Read>
BrmResult ReadSteps(unsigned cp, unsigned end, Read read) {
  do {
    unsigned next = 0;
    BrmResult rc = read(cp, &next);
    if (rc != NO_ERROR) return rc;
    cp = std::max(next, cp + 1);
  } while (cp < end);
  return NO_ERROR;
}

}  // namespace selection_formats

using namespace selection_formats;

BrmResult DWordModelBase::GetCharacterFormatBase(unsigned start, unsigned end, unsigned* position) {
  if (position == nullptr) return generalErrNULLPointer;
  *position = start;
  if (start != end || start == 0) return NO_ERROR;
  unsigned paragraphStart = 0;
  BrmResult rc = GetParagraphFormat(start, &paragraphStart, nullptr, nullptr);
  if (rc == NO_ERROR && paragraphStart < start) *position = start - 1;
  return rc;
}

BrmResult DWordModelBase::GetCharacterFormat(DomainType story, DCharFormat* format) {
  if (format == nullptr) return generalErrNULLPointer;
  std::vector<std::pair<unsigned, unsigned>> ranges;
  BrmResult rc = SelectedRanges(this, story, &ranges);
  ModelStyles styles(this);
  bool first = true;
  for (const auto& range : ranges) {
    unsigned cp = 0;
    rc = GetCharacterFormatBase(range.first, range.second, &cp);
    if (rc == NO_ERROR) rc = ReadSteps(cp, range.second, [&](unsigned at, unsigned* next) {
      wdSmallCHP chp;
      BrmResult step = GetCharacterFormat(at, nullptr, next, &chp);
      if (step == NO_ERROR) step = ConvertChpToCharFormat(&chp, format, !first, &styles);
      first = false;
      return step;
    });
    if (rc != NO_ERROR) return rc;
  }
  return rc;
}

BrmResult DWordModelBase::GetParagraphFormat(DomainType story, DParaFormat* format) {
  if (format == nullptr) return generalErrNULLPointer;
  std::vector<std::pair<unsigned, unsigned>> ranges;
  BrmResult rc = SelectedRanges(this, story, &ranges);
  ModelStyles styles(this);
  bool first = true;
  for (const auto& range : ranges) {
    rc = ReadSteps(range.first, range.second, [&](unsigned at, unsigned* next) {
      wdSmallPAP pap;
      BrmResult step = GetParagraphFormat(at, nullptr, next, &pap);
      if (step == NO_ERROR) step = ConvertPapToParaFormat(&pap, format, !first, &styles);
      first = false;
      return step;
    });
    if (rc != NO_ERROR) return rc;
  }
  return rc;
}

BrmResult DWordModelBase::GetSectionFormat(DomainType story, DSectionFormat* format) {
  if (format == nullptr) return generalErrNULLPointer;
  std::vector<std::pair<unsigned, unsigned>> ranges;
  BrmResult rc = SelectedRanges(this, story, &ranges);
  bool first = true;
  for (const auto& range : ranges) {
    rc = ReadSteps(range.first, range.second, [&](unsigned at, unsigned* next) {
      wdSmallSEP sep;
      BrmResult step = GetSectionProperties(at, nullptr, next, &sep);
      if (step == NO_ERROR) step = ConvertSepToSectionFormat(&sep, format, !first);
      first = false;
      return step;
    });
    if (rc != NO_ERROR) return rc;
  }
  return rc;
}

BrmResult DWordModelBase::GetSectionProperties(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                               wdSmallSEP* sep) {
  unsigned documentCp = 0, first = 0, last = 0;
  BrmResult rc = ToDocumentPosition(story, cp, &documentCp);
  if (rc == NO_ERROR) rc = GetSectionProperties(documentCp, &first, &last, sep);
  if (rc != NO_ERROR) return rc;
  ToStoryRange(story, &first, &last);
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

}  // namespace lettrino
