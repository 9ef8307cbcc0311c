// The document settings and theme fonts of a word package, read straight from the package while the
// model loads: the note numbering, revision tracking and write protection go to the model, the theme's
// latin fonts to the font table.
#include <cstdlib>

#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx/WordSettingsPart.h"
#include "lettrino-engine/docx/WordThemePart.h"
#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/host/IPlatformExtender.h"

namespace lettrino {

BrmResult DXmlWordModel::ParseSettingsPart(DocSettings* settings) {
  if (settings == nullptr) return generalErrInvalidParameter;
  if (zip == nullptr) return generalErrNotInitialized;
  WordSettings read;
  const BrmResult rc = lettrino::ParseSettingsPart(zip, partNames[kSettingsPart].c_str(), extender, &read);
  if (rc != NO_ERROR) return rc;
  *settings = read.notes;
  trackRevisions = read.trackRevisions;
  // A document that tracks revisions opens with its deletions shown.
  showTrackDeletions = read.trackRevisions;
  DAppState* state = extender != nullptr ? extender->GetAppState() : nullptr;
  if (state != nullptr) state->showTrackChanges = read.trackRevisions;
  if (read.writeProtection) modelFlags |= kFlagWriteProtected;
  return NO_ERROR;
}

BrmResult DXmlWordModel::ParseThemePart(std::string* major, std::string* minor) {
  if (major == nullptr || minor == nullptr) return generalErrInvalidParameter;
  if (zip == nullptr) return generalErrNotInitialized;
  char* majorName = nullptr;
  char* minorName = nullptr;
  const BrmResult rc = lettrino::ParseThemePart(zip, partNames[kThemePart].c_str(), &majorName, &minorName);
  *major = majorName != nullptr ? majorName : "";
  *minor = minorName != nullptr ? minorName : "";
  free(majorName);
  free(minorName);
  return rc;
}

}  // namespace lettrino
