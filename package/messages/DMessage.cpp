/*
 * Drops one reference; the last one deletes the message, after which no member may be touched.
 */
#include "package/messages/DMessage.h"

void DMessage::Release() {
  if (refCount <= 1) {
    delete this;
    return;
  }
  --refCount;
}
