// Running a modal dialog under test: the steps act on the dialog once it is the active modal
// widget; a dialog still open two seconds later is rejected, so that no test can hang on it.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace officina::test {

template <typename Dialog>
void answerModalDialog(const std::function<void(Dialog*)>& steps) {
  QTimer::singleShot(0, [steps] {
    auto* shown = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (shown == nullptr) {
      ADD_FAILURE() << "no modal dialog of the expected kind";
      if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        other->reject();
      }
      return;
    }
    QTimer::singleShot(2000, shown, &QDialog::reject);
    steps(shown);
  });
}

}  // namespace officina::test
