// The table and hyperlink commands of the action manager: changes in edit mode 3 after the
// pointer check, the link read in any mode; failures go through HandleError.
#include "lettrino-engine/action/DActionManager.h"

#include "lettrino-engine/model/IModel.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace action_tables_links {

// RunEdit passes a single void*, so the two numbers travel together in one struct.
struct TableSize {
  uint32_t rows;
  uint32_t columns;
};

// Points at the caller's strings and owns neither, so a Link must not outlive the SetHyperlink
// call that made it.
struct Link {
  const VString* address;
  const VString* text;
};

}  // namespace action_tables_links

BrmResult DActionManager::InsertTable(uint32_t rows, uint32_t columns) {
  action_tables_links::TableSize size{rows, columns};
  // RunEdit takes a plain function pointer, so the lambda cannot capture size and reads it back
  // through the void*; the cast must name the type whose address is passed. size lives on this
  // stack frame, so the edit has to run before RunEdit returns.
  return RunEdit(
      [](IModel* m, void* a) {
        const auto* s = static_cast<action_tables_links::TableSize*>(a);
        return m->InsertTable(s->rows, s->columns);
      },
      &size);
}

BrmResult DActionManager::DeleteTable() {
  return RunEdit([](IModel* m, void*) { return m->DeleteTable(); }, nullptr);
}

BrmResult DActionManager::InsertRows(ltn_insertion_location_type location) {
  // location is this method's own copy, and the edit reads it by address.
  return RunEdit([](IModel* m, void* a) { return m->InsertRows(*static_cast<ltn_insertion_location_type*>(a)); },
                 &location);
}

BrmResult DActionManager::DeleteRows() {
  return RunEdit([](IModel* m, void*) { return m->DeleteRows(); }, nullptr);
}

BrmResult DActionManager::SetHyperlink(const VString& address, const VString& text) {
  action_tables_links::Link link{&address, &text};
  return RunEdit(
      [](IModel* m, void* a) {
        const auto* l = static_cast<action_tables_links::Link*>(a);
        return m->SetHyperlink(l->address, l->text);
      },
      &link);
}

BrmResult DActionManager::RemoveHyperlink() {
  return RunEdit([](IModel* m, void*) { return m->RemoveHyperlink(); }, nullptr);
}

// Reads without RunEdit, so neither the edit mode nor a pressed pointer stops it. The outs go to
// the model unchecked.
BrmResult DActionManager::GetHyperlink(VString* address, VString* text, uint32_t* status) {
  if (model == nullptr) return wpActionErrInvalidParam;
  return HandleError(model->GetHyperlink(address, text, status));
}

}  // namespace lettrino
