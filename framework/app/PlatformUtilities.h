// Small operations every program shares: the read-only question before a save, the default
// documents folder, shortcuts from menu texts, draining pending events, and the engine's version
// numbers.
#pragma once

#include <QKeySequence>
#include <QString>

#include <cstdint>

#include "framework/app/FrameworkResults.h"

class QKeyEvent;
class QWidget;

// Asks whether to save a read-only document under a new name; the role of the button pressed:
// QMessageBox::AcceptRole ("Save as"), RejectRole ("Cancel"), InvalidRole when closed otherwise.
int askSaveAsForReadOnlyFile(QWidget* parent);

// The desktop's Documents folder when it exists; else the device's documents folder when that
// exists; else the Documents folder, created.
QString defaultDocumentsFolder();

// Ctrl and the character after the first "&" of menuText ("&Find": Ctrl+F, "Undo&Z": Ctrl+Z,
// "A&&B": Ctrl+&); without such a character the sequence parsed from "Ctrl+" alone.
QKeySequence mnemonicShortcut(const QString& menuText);
// The key of a key event with its modifiers, the keypad's left out (the keypad's Enter is Enter).
QKeySequence pressedKeys(const QKeyEvent* event);
// Whether pressed is exactly the shortcut of menuText (mnemonicShortcut).
bool matchesMnemonic(const QKeySequence& pressed, const char* menuText);

// Processes events until none is pending (the taps queued on a disabled window go nowhere).
void processPendingEvents();

// The engine's version and build texts, asked for in two calls; the version function's result, or
// 0x07370001 when a reported length is zero, negative or beyond any sane text, or a buffer cannot
// be had.
int32_t engineVersionTexts(EngineVersionFunction version, QString* versionText, QString* buildText);

// The first two numbers of the engine's version text ("2.4.13.106": 2 and 4); the version
// function's result, or 0x07370001 as engineVersionTexts gives it.
int32_t engineVersionNumbers(EngineVersionFunction version, int* major, int* minor);
