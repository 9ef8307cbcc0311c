/*
 * Looks up engine texts and icon files by id in two fixed tables. A text goes from its id to the
 * English wording and from there through gettext, which hands back the English itself when the
 * program's catalogue has no translation. Icon paths are built on request and kept in the object,
 * which owns the latest one. Messages run through the same calls as on a device with dialogs, but
 * end in a function that shows nothing and reports success.
 */
#include "lettrino-engine/host/DLinuxResourceManager.h"

#include <libintl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "platform/core/DeviceFolders.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace {

struct ResourceString {
  DResourceManager::StringID id;
  const char* english;
};

// The English wording is also the key under which gettext finds the translation. Changing even a
// space here, such as the two after "feature.", loses the translation until the catalogues are
// changed to match.
constexpr ResourceString kResourceStrings[] = {
    {DResourceManager::kStringTextBox, "Text Box"},
    {DResourceManager::kStringFootnotes, "Footnotes"},
    {DResourceManager::kStringEndnotes, "Endnotes"},
    {DResourceManager::kStringComments, "Comments"},
    {DResourceManager::kStringUnsupportedFeatureTitle, "Unsupported Feature"},
    {DResourceManager::kStringCannotOpenWindowTitle, "Cannot Open Window"},
    {DResourceManager::kStringUnsupportedFeature,
     "This icon represents an unsupported feature.  If you delete the icon, the corresponding feature "
     "will be removed."},
    {DResourceManager::kStringUnsupportedGraphic, "This image represents an unsupported graphic."},
    {DResourceManager::kStringNoFootnotes, "This document contains no footnotes."},
    {DResourceManager::kStringNoEndnotes, "This document contains no endnotes."},
    {DResourceManager::kStringNoComments, "This document contains no comments."},
    {DResourceManager::kStringPasswordToModifyTitle, "Password to Modify"},
    {DResourceManager::kStringPasswordToModify, ""},
    {DResourceManager::kStringDataRecoveryTitle, "Data Recovery Complete"},
    {DResourceManager::kStringDataRecovery, "Recovery is complete. Please back up this file by doing a Save As."},
    {DResourceManager::kStringLowMemoryTitle, "Low Memory Warning"},
    {DResourceManager::kStringLowMemory, "Your device is getting low on storage space!"},
};

struct IconFile {
  DResourceManager::IconID id;
  const char* name;
};

constexpr IconFile kIconFiles[] = {
    {DResourceManager::kIconTextBoxAnchor, "TextBoxAnchor.png"},
    {DResourceManager::kIconUnsupportedFeature, "UnsupportedFeature.png"},
};

}  // namespace

// The result points at a string literal, so it is never freed and stays valid for the life of the
// program.
const char* EnglishResourceString(DResourceManager::StringID id) {
  for (const ResourceString& row : kResourceStrings) {
    if (row.id == id) return row.english;
  }
  return nullptr;
}

DLinuxResourceManager::~DLinuxResourceManager() { std::free(iconPath); }

BrmResult DLinuxResourceManager::GetString(StringID id, VString* text) {
  // A null target counts as nothing to do, not as an error.
  if (text == nullptr) return NO_ERROR;
  const char* english = EnglishResourceString(id);
  // The fallback text goes through gettext like the others, so an unknown id still gives a
  // readable text and a success code.
  if (english == nullptr) english = "Missing String Resource!";
  // An empty text is never looked up: the catalogue's header sits under the empty key.
  const char* shown = english[0] == '\0' ? english : gettext(english);
  return text->Copy(shown, VString::kEncodingUTF8);
}

BrmResult DLinuxResourceManager::DisplayMessage(MessageID id, ButtonID* button) {
  CustomMessageInfo info;
  // Ids with a known title and text go to the base class's overload that takes the info struct.
  // The using declaration in the header keeps that overload visible beside the override.
  if (GetCustomMessageIDs(id, &info)) return DisplayCustomMessage(info, button);
  VString title;
  VString text;
  BrmResult result = title.Copy(gettext("Error"), VString::kEncodingUTF8);
  if (result != NO_ERROR) return result;
  result = text.Copy(gettext("This message needs to be added to the Orla Lettrino project!"), VString::kEncodingUTF8);
  if (result != NO_ERROR) return result;
  // No button is passed on this path, so the caller's button keeps its value. Since nothing is
  // shown, the result can only be an error from copying the two texts.
  return DisplayCustomMessage(static_cast<MessageType>(0), &title, &text, static_cast<ButtonOptions>(0), nullptr);
}

BrmResult DLinuxResourceManager::DisplayCustomMessage(MessageType, VString*, VString*, ButtonOptions, ButtonID*) {
  return NO_ERROR;
}

BrmResult DLinuxResourceManager::GetIconBitmapPath(IconID id, const char** path) {
  const char* name = nullptr;
  for (const IconFile& icon : kIconFiles) {
    if (icon.id == id) name = icon.name;
  }
  // Checked before anything is built, so an unknown id or a null out pointer leaves the path from
  // the previous call valid.
  if (name == nullptr || path == nullptr) return wpResourcesErrInvalidParam;
  const char* folder = BrmIconFolder();
  const size_t folderLength = std::strlen(folder);
  const size_t nameLength = std::strlen(name);
  char* made = static_cast<char*>(std::malloc(folderLength + 1 + nameLength + 1));
  if (made == nullptr) return wpResourcesErrMemoryError;
  std::memcpy(made, folder, folderLength);
  made[folderLength] = '/';
  std::memcpy(made + folderLength + 1, name, nameLength + 1);
  // The previous path is released only once the new one is complete, so running out of memory
  // leaves it usable. From here on, pointers handed out earlier are invalid, even if the file then
  // turns out to be missing.
  std::free(iconPath);
  iconPath = made;
  struct stat st;
  // The caller's pointer is not written in this case. The path stays in the object and is freed by
  // the next successful build or by the destructor.
  if (::stat(iconPath, &st) != 0) return wpResourcesErrFailedToLoad;
  *path = iconPath;
  return NO_ERROR;
}

}  // namespace lettrino
