/*
 * Carries a save from choosing the name to writing the file. The name question, the notices and
 * the replacement are separate steps that share no state; the caller passes in the functions that
 * propose names and do the writing.
 */
#include "framework/app/SaveRoads.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <unistd.h>

#include "framework/app/BlackRichText.h"
#include "framework/app/SaveAsNames.h"
#include "framework/app/TextDomain.h"
#include "framework/app/WindowQuestions.h"
#include "framework/device/QMaemo5InformationBox.h"

namespace {

const int kSaveNoticeTimeout = 3000;

QMaemo5InformationBox* makeSaveNotice(QWidget* parent, const char* text) {
  auto* box = new QMaemo5InformationBox(parent);
  box->setText(blackRichText(translatedText(text)));
  box->setTimeout(kSaveNoticeTimeout);
  return box;
}

}  // namespace

QString askSaveAsName(QWidget* parent, WindowQuestions* questions, const std::function<QString()>& proposal,
                      const QString& documentSuffix, bool* choosing) {
  for (;;) {
    *choosing = true;
    // The proposal is computed afresh each round, so a refused overwrite leads to a newly made
    // suggestion.
    const QString chosen = questions->saveFileName(parent, proposal());
    *choosing = false;
    if (chosen.isEmpty()) {
      return QString();
    }
    // The question concerns the name that will be written, suffix included.
    const QString name = withDocumentSuffix(chosen, documentSuffix);
    // The overwrite question is put only for a name that exists; any answer but Yes opens the
    // chooser again.
    if (!QFileInfo::exists(name) || questions->overwrite(parent, name) == QMessageBox::Yes) {
      return name;
    }
  }
}

uint32_t saveWithNotices(QWidget* parent, const std::function<uint32_t()>& save) {
  // QPointer becomes null if the notice is destroyed while save() runs, so the later delete cannot
  // hit a dead object.
  QPointer<QMaemo5InformationBox> saving = makeSaveNotice(parent, "Saving");
  QMaemo5InformationBox* saved = makeSaveNotice(parent, "Saved");
  saving->show();
  uint32_t result = save();
  if (result != 0) {
    // This notice was not shown, so it is deleted here and does not linger as a child of parent.
    delete saved;
    return result;
  }
  delete saving;
  saved->show();
  return 0;
}

uint32_t saveAsReplacing(const QString& name, const std::function<uint32_t(const QString&)>& saveAs,
                         uint32_t renameFailure) {
  QString aside;
  if (QFileInfo::exists(name)) {
    // Staying in the same folder keeps the rename on one file system. "/docs/a.xls" in process 812
    // becomes "/docs/.a.xls.812.replaced".
    aside = QString("%1/.%2.%3.replaced").arg(QFileInfo(name).path(), QFileInfo(name).fileName()).arg(getpid());
    if (!QFile::rename(name, aside)) {
      return renameFailure;
    }
  }
  uint32_t result = saveAs(name);
  // An empty aside means no file stood under the name, so there is nothing to remove or bring
  // back.
  if (!aside.isEmpty()) {
    if (result == 0) {
      QFile::remove(aside);
    } else {
      QFile::rename(aside, name);
    }
  }
  return result;
}
