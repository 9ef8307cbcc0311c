/*
 * Looks up texts and message descriptions in two constant tables keyed by id, and builds icon
 * paths in a member string. A message row holds string ids, not texts, so showing a message means
 * finding its row first and its strings afterwards. Unknown ids get a visible placeholder for
 * strings, a generic error for messages and an error code for icons. Only the icon path is state;
 * the tables never change.
 */
#include "lanternarium-engine/host/DOrlaResourceManager.h"

#include "platform/core/DeviceFolders.h"
#include "platform/core/VString.h"

namespace lanternarium {

namespace {

struct EngineString {
  uint32_t id;
  const char* text;
};

// Ids need not be contiguous: 21 to 23 have no entry and yield the placeholder. Keep each id
// unique, because the lookup lets a later duplicate win.
constexpr EngineString kStrings[] = {
    {1, "Information"},
    {2, "Are You Sure?"},
    {3, "Warning"},
    {4, "Error"},
    {5, "Low Memory Warning"},
    {6, "Your device is getting low on storage space!"},
    {7, "Text Not Found"},
    {8, "Reached the end of the document."},
    {9, "Continue searching from the top of the view?"},
    {10, "Continue searching in Note view?"},
    {11, "Continue searching in Outline view?"},
    {12, "Continue searching in Slide view?"},
    {13, "The process cannot be completed due to missing data files required for the normal operation of "
         "Lanternarium. A copy of the original, un-edited file will be opened."},
    {14, "Failed to Unsuspend"},
    {15, "A serious error was encountered when this file was last edited. Would you like to attempt recovery "
         "of the file's last known state?"},
    {16, "Attempt Data Recovery?"},
    {17, "This file appears to have been edited in another application while Lanternarium had un-saved "
         "edits. Select OK to open the document to its current state, or Cancel to exit and attempt to "
         "correct the situation manually."},
    {18, "Attempt Data Recovery?"},
    {19, "Cannot edit this note.  The note does not exist for this slide."},
    {20, "Cannot edit this placeholder.  The placeholder does not exist on this slide."},
    {24, "Reached the end of the document."},
};

constexpr char kMissingString[] = "Missing String Resource!";
constexpr char kUnknownMessageTitle[] = "Error";
constexpr char kUnknownMessageText[] = "This message needs to be added to the Tarragon Lanternarium project!";

struct EngineMessage {
  uint32_t id;
  uint32_t type;
  uint32_t title;
  uint32_t text;
  uint32_t buttons;
};

// Columns are id, type, title, text and buttons, where title and text must be ids from kStrings.
// Row {4, 2, 7, 10, 1} is message 4 with the title "Text Not Found" and the text "Continue
// searching in Note view?".
constexpr EngineMessage kMessages[] = {
    {1, 2, 5, 6, 0},  {2, 2, 7, 8, 0},    {3, 2, 7, 9, 1},   {4, 2, 7, 10, 1},
    {5, 2, 7, 11, 1}, {6, 2, 7, 12, 1},   {7, 2, 14, 13, 0}, {8, 1, 16, 15, 1},
    {9, 1, 18, 17, 1}, {10, 0, 1, 19, 0}, {11, 0, 1, 20, 0}, {12, 2, 7, 24, 0},
};

constexpr char kNoteIcon[] = "NoteIcon.png";

}  // namespace

BrmResult DOrlaResourceManager::GetString(StringID id, VString* text) {
  if (text == nullptr) return generalErrNULLPointer;
  const char* value = kMissingString;
  // Runs through the whole table without stopping; the placeholder set above survives only when no
  // id matches.
  for (const EngineString& entry : kStrings) {
    if (entry.id == id) value = entry.text;
  }
  return text->SetString(value, VString::kUnknown, VString::kEncodingUTF8);
}

bool DOrlaResourceManager::GetCustomMessageIDs(MessageID id, CustomMessageInfo* info) const {
  for (const EngineMessage& message : kMessages) {
    if (message.id != id) continue;
    // A null info is allowed and turns the call into a plain test of whether the id is known.
    if (info != nullptr) {
      info->type = static_cast<MessageType>(message.type);
      info->title = static_cast<StringID>(message.title);
      info->text = static_cast<StringID>(message.text);
      info->buttons = static_cast<ButtonOptions>(message.buttons);
    }
    return true;
  }
  return false;
}

BrmResult DOrlaResourceManager::DisplayMessage(MessageID id, ButtonID* button) {
  CustomMessageInfo info = {};
  if (GetCustomMessageIDs(id, &info)) return DisplayCustomMessage(info, button);
  // An id without a row still reaches the display, with a fixed title and text, so that the gap
  // shows up instead of being dropped silently.
  VString title;
  VString text;
  BrmResult result = title.SetString(kUnknownMessageTitle, VString::kUnknown, VString::kEncodingUTF8);
  if (result == NO_ERROR) result = text.SetString(kUnknownMessageText, VString::kUnknown, VString::kEncodingUTF8);
  if (result != NO_ERROR) return result;
  return DisplayCustomMessage(MessageType{0}, &title, &text, ButtonOptions{0}, button);
}

// The button is left as the caller set it, so a caller that reads it afterwards should initialise
// it first.
BrmResult DOrlaResourceManager::DisplayCustomMessage(MessageType, VString*, VString*, ButtonOptions, ButtonID*) {
  return NO_ERROR;
}

BrmResult DOrlaResourceManager::GetIconBitmapPath(IconID id, const char** path) {
  if (path == nullptr) return generalErrNULLPointer;
  // The path is as long as the folder needs: no fixed buffer to overflow under a long folder.
  iconPath.assign(BrmIconFolder());
  iconPath.push_back('/');
  // Starts as the failure and is cleared only by a known id. The path is handed out in both cases:
  // the folder with "/NoteIcon.png" for the note icon, the folder with its slash otherwise.
  BrmResult result = ssResourcesErrInvalidParam;
  if (id == kIconNote) {
    iconPath.append(kNoteIcon);
    result = NO_ERROR;
  }
  *path = iconPath.c_str();
  return result;
}

}  // namespace lanternarium
