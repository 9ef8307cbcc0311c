/*
 * Edits the active cell's text and, when that text starts with '=', turns grid selections into
 * references inside it. navMode decides what a selection change does: in PointReferenceMode the
 * selection is written into the text, otherwise the text is reloaded from the cell. editStart and
 * editEnd hold the area under edit while the grid's selection moves about, and a store made while
 * pointing selects that area again first. Accepting and cancelling both leave pointing through
 * stopPointing, but a failed store returns before that, still in the same mode.
 */
#include "cellarium/CELFormulaBar.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextCursor>
#include <QtDebug>

#include "cellarium/CELWindow.h"
#include "cellarium/CellReferences.h"
#include "cellarium/DCELFile.h"
#include "cellarium/EngineErrors.h"
#include "cellarium/EngineResults.h"
#include "framework/bridge/EngineCheckout.h"

namespace {

const int kFormulaBarMaximumHeight = 41;
const int kMostFunctionArguments = 255;

QString referenceText(const cel_cell_reference& first, const cel_cell_reference& last) {
  char text[kRangeReferenceTextSize] = {};
  rangeReferenceText(text, first.row, first.column, last.row, last.column);
  return QString::fromLatin1(text);
}

// The separator a reference inserted at position of text needs in front of it.
QString separatorBefore(const QString& text, int position) {
  // At the start of the text nothing stands in front of the reference, so there is nothing to
  // separate it from.
  if (position < 1) {
    return QString();
  }
  // Latin-1 gives one byte per character, so position counts the same in the byte array as in the
  // text.
  QByteArray latin = text.left(position).toLatin1();
  char separator = '\0';
  referenceSeparatorBefore(latin.constData(), position, &separator);
  return separator == '\0' ? QString() : QString(QLatin1Char(separator));
}

}  // namespace

CELFormulaBar::CELFormulaBar(CELWindow* window) : QTextEdit(nullptr), window(window) {
  setInputMethodHints(Qt::ImhNoAutoUppercase);
  // Pasted formatting is dropped, which keeps the document equal to the plain text that gets
  // stored.
  setAcceptRichText(false);
  setMaximumHeight(kFormulaBarMaximumHeight);
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Plain);
  setReadOnly(false);
}

// Asked of the window on each call rather than cached; the result can be null, so the entry points
// test it first.
DCELFile* CELFormulaBar::file() const { return window->bridge(); }

// Outside pointing this replaces whatever the editor holds, including typed text that was not
// accepted. While pointing, byInput chooses between adding a reference after the selected one
// (true) and replacing the selected one (false).
void CELFormulaBar::onChangeCellSelectionByInput(bool byInput) {
  if (file() == nullptr) {
    return;
  }
  if (navMode == PointReferenceMode) {
    writeSelectedReference(byInput);
  } else {
    reloadContents();
  }
}

// The caller must have checked that there is a file. If the contents cannot be read, the old text
// stays.
void CELFormulaBar::reloadContents() {
  QString contents;
  if (file()->cellContents(&contents) != celOk) {
    return;
  }
  // Plain text: a cell holding markup is shown and stored back as the characters it holds.
  setPlainText(contents);
}

void CELFormulaBar::writeSelectedReference(bool append) {
  cel_cell_reference first{}, last{};
  if (file()->selection(&first, &last) != celOk) {
    return;
  }
  QString reference = referenceText(first, last);
  QString text = toPlainText();
  // Read the cursor before setPlainText below, which resets it.
  QTextCursor cursor = textCursor();
  int at = 0;
  QString separator;
  // Replacing needs no separator, since the one before the old reference is still in the text.
  // With "=A1", A1 selected and B2 as the new reference, at is 1, the text shrinks to "=" and
  // becomes "=B2" with positions 1 to 3 selected.
  if (!append && cursor.hasSelection()) {
    at = cursor.selectionStart();
    text.remove(at, cursor.selectionEnd() - at);
  } else {
    // Appending starts behind the selected reference, so that one is kept; without a selection
    // both expressions give the caret position.
    at = append ? cursor.selectionEnd() : cursor.position();
    separator = separatorBefore(text, at);
  }
  text.insert(at, separator + reference);
  setPlainText(text);
  // The reference stays selected, so that the next selection of the grid replaces it.
  QTextCursor selected(document());
  selected.setPosition(at + separator.size());
  selected.setPosition(at + separator.size() + reference.size(), QTextCursor::KeepAnchor);
  setTextCursor(selected);
}

void CELFormulaBar::sheetChangedSlot(int32_t, int32_t) { onChangeCellSelectionByInput(false); }

void CELFormulaBar::fileEditedSlot() { onChangeCellSelectionByInput(false); }

// Return and the vertical arrows are not passed to QTextEdit, so Return adds no line break and the
// arrows do not move the caret. Up and Down start pointing in a formula and accept any other text.
void CELFormulaBar::keyPressEvent(QKeyEvent* event) {
  qDebug() << "CELFormulaBar::keyPressEvent(" << event << ") entered";
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      acceptAndMove((event->modifiers() & Qt::ShiftModifier) ? -1 : 1);
      break;
    case Qt::Key_Up:
    case Qt::Key_Down:
      changeNavModeToPointReferenceModeIfPossible();
      break;
    default:
      QTextEdit::keyPressEvent(event);
      break;
  }
  qDebug() << "CELFormulaBar::keyPressEvent(" << event << ") left";
}

void CELFormulaBar::focusInEvent(QFocusEvent* event) {
  QTextEdit::focusInEvent(event);
  emit onChangedFocus(true);
}

void CELFormulaBar::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  // Only a tap elsewhere starts pointing or accepts. Focus moved by code, as with
  // Qt::OtherFocusReason, leaves the edit alone. The mode has to change before the signal below,
  // because the toolbar reads navigationMode() in its slot to decide whether accept and cancel
  // stay enabled.
  if (event->reason() == Qt::MouseFocusReason) {
    changeNavModeToPointReferenceModeIfPossible();
  }
  emit onChangedFocus(false);
}

void CELFormulaBar::changeNavModeToPointReferenceModeIfPossible() {
  if (!toPlainText().startsWith(QLatin1Char('='))) {
    acceptEdit();
    return;
  }
  // Entering again (after Return on the grid handed the focus back) keeps the area first saved:
  // the grid's selection is then the last pointed reference, not the cell being edited.
  if (navMode != PointReferenceMode && file() != nullptr) {
    file()->selection(&editStart, &editEnd);
  }
  // Set before the selection is announced below, so that a selection change coming back is written
  // as a reference instead of reloading the cell over the formula.
  navMode = PointReferenceMode;
  if (textCursor().hasSelection()) {
    selectReferenceAtSelection();
  }
  emit changeNavMode(PointReferenceMode);
}

void CELFormulaBar::selectReferenceAtSelection() {
  QString text = toPlainText();
  int from = textCursor().selectionStart();
  QByteArray rest = text.mid(from).toLatin1();
  qDebug() << "CELFormulaBar::changeNavModeToPointReferenceModeIfPossible: Parsing " << rest << " out of " << text;
  int start[2] = {};
  // The return value is the number of characters read, zero when no reference starts here. For
  // "A1:B3" it is 2, the character at index 2 is ':', and the second parse starts at "B3".
  int read = parseCellReference(rest.constData(), start);
  if (read == 0) {
    return;
  }
  qDebug() << "CELFormulaBar::changeNavModeToPointReferenceModeIfPossible: Start ref succeeded: " << start[0] << ", "
           << start[1];
  cel_cell_reference first{start[0], start[1]};
  // A single cell is an area whose ends are equal; this also stands when the text after the colon
  // does not parse.
  cel_cell_reference last = first;
  if (rest.size() > read && rest.at(read) == ':') {
    const char* after = rest.constData() + read + 1;
    qDebug() << "CELFormulaBar::changeNavModeToPointReferenceModeIfPossible: Parsing " << after;
    int end[2] = {};
    if (parseCellReference(after, end) != 0) {
      qDebug() << "CELFormulaBar::changeNavModeToPointReferenceModeIfPossible: End ref succeeded: " << end[0] << ", "
               << end[1];
      last = cel_cell_reference{end[0], end[1]};
    }
  }
  {
    // The inner scope ends the checkout before the signal is emitted, so the slots do not run
    // while it is alive.
    EngineCheckout checkout(file());
    if (checkout.held()) {
      // The grid's echo of the selection replaces the selected text with the normalised reference.
      cel_select_area(checkout.engine(), &first, &last);
    }
  }
  emit doChangeCellSelection(first, last);
}

void CELFormulaBar::reselectEditedArea() {
  EngineCheckout checkout(file());
  if (checkout.held()) {
    cel_select_area(checkout.engine(), &editStart, &editEnd);
  }
}

// Stores into the edited area, not the cell last pointed at, hence the reselection before
// setCellContents. Errors are shown here and also returned, so callers may ignore the result.
uint32_t CELFormulaBar::acceptEdit() {
  if (file() == nullptr) {
    return celErrNullPointer;
  }
  if (navMode == PointReferenceMode) {
    setFocus(Qt::OtherFocusReason);
    reselectEditedArea();
  }
  // Both ends start at the marker for "no position"; unless both are replaced, the error is shown
  // without highlighting any text.
  int errorSpan[2] = {kNoErrorPosition, kNoErrorPosition};
  uint32_t result = file()->setCellContents(toPlainText(), errorSpan);
  if (result != celOk) {
    showContentsError(result, errorSpan);
    return result;
  }
  stopPointing();
  emit changeNavMode(CellNavigationMode);
  return celOk;
}

void CELFormulaBar::stopPointing() {
  if (navMode == PointReferenceMode) {
    // Leave the mode before emitting: the selection change that follows must reload the cell, not
    // write the edited area into the text as a reference.
    navMode = FormulaBarMode;
    emit doChangeCellSelection(editStart, editEnd);
  }
}

// Stores first and moves afterwards, each engine call running only if the one before it succeeded.
// A failure while finding the next cell is reported, but the text has been stored by then and
// pointing has ended.
uint32_t CELFormulaBar::acceptAndMove(int direction) {
  if (file() == nullptr) {
    return celErrNullPointer;
  }
  int errorSpan[2] = {kNoErrorPosition, kNoErrorPosition};
  uint32_t result = celOk;
  if (navMode == PointReferenceMode) {
    result = file()->selectArea(&editStart, &editEnd, false);
  }
  if (result == celOk) {
    result = file()->setCellContents(toPlainText(), errorSpan);
  }
  if (result != celOk) {
    showContentsError(result, errorSpan);
    return result;
  }
  stopPointing();
  int sheet = 0;
  cel_cell_reference active{};
  result = file()->activeSheet(&sheet);
  if (result == celOk) result = file()->selection(&active, nullptr);
  if (result == celOk) result = file()->adjacentCell(sheet, &active.row, &active.column, false, direction);
  if (result != celOk) {
    showContentsError(result, errorSpan);
    return result;
  }
  // The same cell at both ends reduces a larger edited area to one active cell.
  emit doChangeCellSelection(active, active);
  emit changeNavMode(CellNavigationMode);
  return celOk;
}

void CELFormulaBar::cancelEdit() {
  if (navMode == PointReferenceMode) {
    setFocus(Qt::OtherFocusReason);
  }
  stopPointing();
  // Pointing has ended by now, so this reloads the cell's contents and discards the typed text.
  onChangeCellSelectionByInput(false);
  emit changeNavMode(CellNavigationMode);
}

void CELFormulaBar::insertFunction(const QString& syntax) {
  QString text = QStringLiteral("=") + syntax;
  int open = text.indexOf(QLatin1Char('('));
  if (open >= 0) {
    text.remove(open, kMostFunctionArguments);
  }
  text += QStringLiteral("()");
  setPlainText(text);
  QTextCursor cursor(document());
  // Puts the caret between the parentheses: "=SUM()" has six characters, so position 5 is just
  // before the closing one.
  cursor.setPosition(text.size() - 1);
  setTextCursor(cursor);
  setFocus(Qt::OtherFocusReason);
}

void CELFormulaBar::onChangeNavToFormulaBar() {
  qDebug() << "CELWindow::onChangeNavToFormulaBar() entered";
  // With everything selected, the next typed character replaces the whole text. While pointing,
  // the selection marks the current reference and must survive.
  if (navMode != PointReferenceMode) {
    selectAll();
  }
  qDebug() << "CELWindow::onChangeNavToFormulaBar() left";
}

void CELFormulaBar::moveCursorToSelectionEnd() {
  if (navMode != PointReferenceMode) {
    return;
  }
  QTextCursor cursor = textCursor();
  // Setting the position without KeepAnchor drops the selection, so the next key is added behind
  // the reference instead of overwriting it: "=A1" with A1 selected becomes "=A1+" after a plus.
  cursor.setPosition(cursor.selectionEnd());
  setTextCursor(cursor);
}

void CELFormulaBar::postKeyEvent(const QKeyEvent* event) {
  // postEvent takes ownership and delivers later from the event loop, so it needs a heap copy; the
  // caller's event may be gone by then.
  QCoreApplication::postEvent(this, new QKeyEvent(event->type(), event->key(), event->modifiers(), event->text(),
                                                  event->isAutoRepeat(), static_cast<ushort>(event->count())));
}

void CELFormulaBar::showContentsError(uint32_t result, const int* errorSpan) {
  showEngineError(result);
  if (errorSpan == nullptr || errorSpan[0] == kNoErrorPosition || errorSpan[1] == kNoErrorPosition) {
    return;
  }
  int length = toPlainText().size();
  QTextCursor cursor(document());
  // Clamping keeps both ends inside the text: with five characters, a span of 3 to 9 selects 3 to
  // 5.
  cursor.setPosition(std::clamp(errorSpan[0], 0, length));
  cursor.setPosition(std::clamp(errorSpan[1], 0, length), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  setFocus(Qt::OtherFocusReason);
}
