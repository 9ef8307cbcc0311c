// What the window's tests share, over the fake engine and the real one: the offscreen application
// with settings, documents and working folders in the build tree, and scripted answers to the
// window's questions.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

#include "framework/app/WindowQuestions.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "framework/tests/support/ScriptedQuestions.h"

class CELWindow;

namespace cellarium::test {

// Makes the application, points the folders into the test's scratch folder, registers the engine
// types and empties the settings. The scratch folder is returned.
QString PrepareWindowTest();

// A file of the scratch folder with some bytes in it.
QString MakeDocument(const QString& name);

// A window of 800 × 480 shown with a document of the scratch folder named name opened in it;
// null when the open failed.
std::unique_ptr<CELWindow> OpenWindowOn(const QString& name);

// The texts of the information boxes shown so far; the boxes are closed.
using officina::test::TakeInformationBoxes;

using officina::test::RecordedFindMessages;
using officina::test::ScriptedQuestions;

// Chooses the entry titled text in the next popup menu; an empty text dismisses the menu.
void ChooseInNextMenu(const QString& text);

// Runs act on the next modal widget shown, from a timer; gives up after timeoutMs.
void AnswerNextModal(const std::function<void(QWidget*)>& act, int timeoutMs = 5000);

}  // namespace cellarium::test
