#include "framework/dialogs/SecretText.h"

#include <QString>

void overwriteSecret(QString* text) {
  if (text == nullptr || text->isEmpty()) {
    return;
  }
  // Through a volatile pointer, so that the stores are not dropped as dead before the release.
  volatile ushort* units = reinterpret_cast<volatile ushort*>(text->data());
  for (int i = 0; i < text->size(); ++i) {
    units[i] = 0;
  }
  text->clear();
}
