// Test support: a selection changer over the fake document. It sets the fake's selection and tells
// the view, as the model does, with the source given, so that the view keeps or forgets its anchor
// and goal x by the same rules as with the real model.
#pragma once

#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/model/SelectionMessages.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/view/DLTNView.h"
#include "package/messages/MessageTypes.h"

namespace lettrino::testing {

class FakeSelectionChanger : public ISelectionChanger {
 public:
  FakeSelectionChanger(FakeDataProvider* doc, DLTNView* view) : doc(doc), view(view) {}
  BrmResult SetSelection(DomainType story, unsigned count, const DSelection* selections, SelectionSourceType source,
                         unsigned, unsigned) override {
    doc->selectionStory = story;
    doc->selections.assign(selections, selections + count);
    ++calls;
    auto* message = new DSelectionChangeMessage();
    message->SetStory(story);
    message->SetSource(source);
    const BrmResult result = view->HandleMessage(kChannelSelection, message);
    message->Release();
    return result;
  }
  FakeDataProvider* doc;
  DLTNView* view;
  int calls = 0;
};

}  // namespace lettrino::testing
