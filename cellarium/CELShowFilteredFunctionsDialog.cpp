/*
 * Shows the given entries in a sorted list and passes the clicked one on by emitting the owner's
 * signal, then closes. The owner must outlive this dialog, which keeps a plain pointer to it.
 */
#include "cellarium/CELShowFilteredFunctionsDialog.h"

#include <QStringListModel>
#include <QVBoxLayout>

#include "cellarium/CELFunctionList.h"
#include "cellarium/CELInsertFunctionDialog.h"
#include "framework/app/TextDomain.h"

namespace {

const int kListMinimumHeight = 350;

}  // namespace

CELShowFilteredFunctionsDialog::CELShowFilteredFunctionsDialog(QWidget* parent, CELInsertFunctionDialog* owner,
                                                               const QStringList& entries)
    : QDialog(parent), owner(owner), model(new QStringListModel(entries, this)), functionList(new CELFunctionList()) {
  setWindowTitle(translatedText("Select function"));
  // Translated entries come in the English order; the list shows them sorted.
  model->sort(0, Qt::AscendingOrder);
  functionList->setModel(model);
  // A larger minimum already set by the list is kept.
  functionList->setMinimumHeight(std::max(functionList->minimumHeight(), kListMinimumHeight));
  connect(functionList, &CELFunctionList::clicked, this, &CELShowFilteredFunctionsDialog::clicked);
  auto* layout = new QVBoxLayout();
  layout->addWidget(functionList);
  setLayout(layout);
}

// The text is read from the sorted model by row, so it matches the entry on display. An invalid
// index leaves the dialog open.
void CELShowFilteredFunctionsDialog::clicked(const QModelIndex& index) {
  if (!index.isValid()) {
    return;
  }
  emit owner->insertFunction(model->data(model->index(index.row(), 0), Qt::DisplayRole).toString());
  done(1);
}
