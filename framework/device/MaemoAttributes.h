// Window attributes of the Maemo 5 window manager, set through one function.
//
// Qt 4 on Maemo 5 had them as Qt::WidgetAttribute values 127 (stacked window) and 131 (busy
// indicator in the title bar). In Qt 5 those numbers are Qt::WA_MacNoShadow and
// Qt::WA_StyleSheetTarget, so they must never reach QWidget::setAttribute. The attributes are kept
// as widget properties instead; the busy indicator also shows the busy cursor, which is what a
// desktop window manager offers in its place.
#pragma once

class QWidget;

enum class MaemoAttribute {
  StackedWindow = 127,          // the window stacks on its parent's with a back arrow: a child widget
                                // becomes a window of its own, of its parent window's size
  ShowProgressIndicator = 131,  // the title bar shows the busy indicator
};

void setMaemoAttribute(QWidget* widget, MaemoAttribute attribute, bool on = true);
bool testMaemoAttribute(const QWidget* widget, MaemoAttribute attribute);
