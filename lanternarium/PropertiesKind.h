// The kind of presentation file the properties dialog names, from the file's suffix.
#pragma once

#include <QString>

// The gettext msgid for suffix, compared without regard to case: the binary formats (ppt, pps,
// pot), the Office Open XML ones (pptx, pptm, ppsx, potx, ppsm), else "Unknown Document".
const char* presentationKindText(const QString& suffix);
