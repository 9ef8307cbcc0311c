// The save-as chooser's loop: the name written carries the document's suffix, an existing one is
// replaced only with the user's consent, and a cancel gives no name.
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <deque>

#include "framework/app/SaveRoads.h"
#include "framework/app/WindowQuestions.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

// Answers the chooser and the overwrite question from lists; records whether the chooser was
// marked open while it asked.
class ListedAnswers : public WindowQuestions {
 public:
  std::deque<QString> names;
  std::deque<QMessageBox::StandardButton> overwrites;
  QStringList asked;
  const bool* choosing = nullptr;
  bool markedWhileAsking = true;

  QString saveFileName(QWidget*, const QString& proposal) override {
    markedWhileAsking = markedWhileAsking && *choosing;
    asked << proposal;
    QString name = names.front();
    names.pop_front();
    return name;
  }
  QMessageBox::StandardButton overwrite(QWidget*, const QString& path) override {
    asked << "overwrite " + path;
    QMessageBox::StandardButton answer = overwrites.front();
    overwrites.pop_front();
    return answer;
  }
};

TEST(SaveRoads, TheChosenNameCarriesTheSuffixAndReplacesOnlyWithConsent) {
  officina::test::FrameworkApplication();
  const QString folder = officina::test::FrameworkScratchDir() + "/save-as-name";
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile old(folder + "/Old.ppt");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.close();
  ListedAnswers answers;
  bool choosing = false;
  answers.choosing = &choosing;
  answers.names = {folder + "/Old", folder + "/Old", folder + "/New.odp"};
  answers.overwrites = {QMessageBox::No, QMessageBox::Yes};
  int proposals = 0;
  auto proposal = [&proposals, &folder] { return folder + "/Proposal" + QString::number(++proposals) + ".ppt"; };
  EXPECT_EQ(folder + "/Old.ppt", askSaveAsName(nullptr, &answers, proposal, "ppt", &choosing));
  EXPECT_EQ((QStringList{folder + "/Proposal1.ppt", "overwrite " + folder + "/Old.ppt", folder + "/Proposal2.ppt",
                         "overwrite " + folder + "/Old.ppt"}),
            answers.asked);
  EXPECT_EQ(folder + "/New.odp.ppt", askSaveAsName(nullptr, &answers, proposal, "ppt", &choosing));
  EXPECT_TRUE(answers.markedWhileAsking);
  EXPECT_FALSE(choosing);
  answers.names = {""};
  EXPECT_TRUE(askSaveAsName(nullptr, &answers, proposal, "ppt", &choosing).isEmpty());
  QDir(folder).removeRecursively();
}

}  // namespace
