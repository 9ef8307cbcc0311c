// Pictures named after the platform theme's icons ("general_bold" and kin). A desktop without that
// theme gets the stand-in drawn into the icon folder under the same name.
#pragma once

#include <QIcon>

// The theme's icon of that name, else the picture "<icon folder>/<name>.png".
QIcon themeIcon(const char* name);
