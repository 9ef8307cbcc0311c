/*
 * Gives document windows a common constructor that sets no window flags itself.
 */
#include "framework/app/IDocumentWindow.h"

IDocumentWindow::IDocumentWindow(QWidget* parent) : QMainWindow(parent, Qt::WindowFlags()) {}

IDocumentWindow::~IDocumentWindow() = default;
