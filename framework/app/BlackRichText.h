// Text as the programs' information boxes show it: black, as rich text.
#pragma once

#include <QString>

// The text, escaped, inside a font element whose colour is black.
QString blackRichText(const QString& text);
