// An edit of a story as the user's edits reach a word model: a range replaced in a linked change of
// its own.
#pragma once

#include "lettrino-engine/model/DWordModelBase.h"

namespace lettrino::test {

// The story's range [start, end) replaced by text (none: deleted); the first failure is the result.
inline BrmResult ReplaceInStory(DWordModelBase* model, DomainType story, unsigned start, unsigned end,
                                const VString* text) {
  BrmResult rc = model->SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  const uint32_t base = model->GetDomainManager()->StoryStart(story);
  DSelection storyRange{start, end};
  DSelection document{base + start, base + end};
  rc = model->StartLinkedChange(kChangeText, true);
  if (rc != NO_ERROR) return rc;
  rc = model->EditText(&document, &storyRange, text, model->GetDataChangeMessage(), 0);
  if (rc == NO_ERROR) rc = model->BroadcastDataChange();
  const BrmResult ended = model->EndLinkedChange();
  return rc != NO_ERROR ? rc : ended;
}

}  // namespace lettrino::test
