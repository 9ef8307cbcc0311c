/*
 * Checks the texts, messages and icon paths that DOrlaResourceManager hands out, both for known
 * ids and for ids it has no entry for. The string and message tests walk tables of expected
 * results, and the message test reads them back through a subclass that records the display call
 * instead of showing anything. The remaining tests use the plain class, to pin down what its own
 * display call does to the caller's answer and how the icon path follows the icon folder,
 * including one set through the environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lanternarium-engine/host/DOrlaResourceManager.h"
#include "platform/core/DeviceFolders.h"
#include "platform/core/VString.h"

namespace {

using lanternarium::DOrlaResourceManager;

// Converts a copy, so the string under test keeps its own encoding. A null narrow pointer becomes
// "", because building a std::string from null is undefined.
std::string Text(VString* text) {
  VString copy;
  EXPECT_EQ(NO_ERROR, copy.Copy(*text));
  EXPECT_EQ(NO_ERROR, copy.Convert(VString::kEncodingUTF8));
  return copy.GetNarrowStringPointer() != nullptr ? copy.GetNarrowStringPointer() : "";
}

// Records what it is asked to show, as a host that shows messages would.
class ShowingResources : public DOrlaResourceManager {
 public:
  using DOrlaResourceManager::DisplayCustomMessage;
  // The using declaration above keeps the base class's other DisplayCustomMessage overloads
  // visible, which this override would otherwise hide.
  BrmResult DisplayCustomMessage(MessageType type, VString* title, VString* text, ButtonOptions buttons,
                                 ButtonID*) override {
    // Joins type, title, text and buttons with bars, so one comparison covers the whole call. The
    // title may be null and then reads "(none)"; the text is dereferenced unchecked and must be
    // present.
    shown = std::to_string(type) + "|" + (title != nullptr ? Text(title) : "(none)") + "|" + Text(text) + "|" +
            std::to_string(buttons);
    return NO_ERROR;
  }
  std::string shown;
};

// Ids without a text of their own, such as 0, 21 and 0xFFFFFFFF, still succeed and yield the
// placeholder text, so a caller can't detect them from the result. Only a null output is an error.
TEST(LntrResourceManager, EveryStringAndUnknownOnes) {
  DOrlaResourceManager resources;
  struct StringCase {
    uint32_t id;
    const char* text;
  };
  const StringCase cases[] = {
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
      {15, "A serious error was encountered when this file was last edited. Would you like to attempt "
           "recovery of the file's last known state?"},
      {16, "Attempt Data Recovery?"},
      {17, "This file appears to have been edited in another application while Lanternarium had un-saved "
           "edits. Select OK to open the document to its current state, or Cancel to exit and attempt to "
           "correct the situation manually."},
      {18, "Attempt Data Recovery?"},
      {19, "Cannot edit this note.  The note does not exist for this slide."},
      {20, "Cannot edit this placeholder.  The placeholder does not exist on this slide."},
      {21, "Missing String Resource!"},
      {22, "Missing String Resource!"},
      {23, "Missing String Resource!"},
      {24, "Reached the end of the document."},
      {0, "Missing String Resource!"},
      {0xFFFFFFFF, "Missing String Resource!"},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.id);
    VString text;
    ASSERT_EQ(NO_ERROR, resources.GetString(DOrlaResourceManager::StringID{c.id}, &text));
    EXPECT_EQ(c.text, Text(&text));
  }
  EXPECT_EQ(generalErrNULLPointer, resources.GetString(DOrlaResourceManager::StringID{1}, nullptr));
}

// Each expected row reads type|title|text|buttons. Id 3, for instance, must arrive as type 2 with
// the title "Text Not Found", the question about the top of the view, and buttons value 1. Ids 13
// and 99 share one fallback message.
TEST(LntrResourceManager, EveryMessageAndUnknownOnes) {
  ShowingResources resources;
  struct MessageCase {
    uint32_t id;
    const char* shown;
  };
  const MessageCase cases[] = {
      {1, "2|Low Memory Warning|Your device is getting low on storage space!|0"},
      {2, "2|Text Not Found|Reached the end of the document.|0"},
      {3, "2|Text Not Found|Continue searching from the top of the view?|1"},
      {4, "2|Text Not Found|Continue searching in Note view?|1"},
      {5, "2|Text Not Found|Continue searching in Outline view?|1"},
      {6, "2|Text Not Found|Continue searching in Slide view?|1"},
      {7, "2|Failed to Unsuspend|The process cannot be completed due to missing data files required for the "
          "normal operation of Lanternarium. A copy of the original, un-edited file will be opened.|0"},
      {8, "1|Attempt Data Recovery?|A serious error was encountered when this file was last edited. Would you "
          "like to attempt recovery of the file's last known state?|1"},
      {9, "1|Attempt Data Recovery?|This file appears to have been edited in another application while "
          "Lanternarium had un-saved edits. Select OK to open the document to its current state, or Cancel "
          "to exit and attempt to correct the situation manually.|1"},
      {10, "0|Information|Cannot edit this note.  The note does not exist for this slide.|0"},
      {11, "0|Information|Cannot edit this placeholder.  The placeholder does not exist on this slide.|0"},
      {12, "2|Text Not Found|Reached the end of the document.|0"},
      {13, "0|Error|This message needs to be added to the Tarragon Lanternarium project!|0"},
      {99, "0|Error|This message needs to be added to the Tarragon Lanternarium project!|0"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.id);
    // Without this, id 99 could pass on the text left by id 13, since both rows expect the same
    // message.
    resources.shown.clear();
    EXPECT_EQ(NO_ERROR, resources.DisplayMessage(DOrlaResourceManager::MessageID{c.id}, nullptr));
    EXPECT_EQ(c.shown, resources.shown);
  }
}

// 42 is a marker: it must survive both known and unknown messages, so callers have to preset the
// answer they want to fall back on.
TEST(LntrResourceManager, TheEnginesDisplayLeavesTheAnswer) {
  DOrlaResourceManager resources;
  for (uint32_t id : {1u, 8u, 99u}) {
    auto answer = DOrlaResourceManager::ButtonID{42};
    EXPECT_EQ(NO_ERROR, resources.DisplayMessage(DOrlaResourceManager::MessageID{id}, &answer));
    EXPECT_EQ(42u, answer);
  }
}

TEST(LntrResourceManager, IconPaths) {
  DOrlaResourceManager resources;
  const std::string folder = BrmIconFolder();
  const char* path = nullptr;
  EXPECT_EQ(NO_ERROR, resources.GetIconBitmapPath(DOrlaResourceManager::kIconNote, &path));
  EXPECT_EQ(folder + "/NoteIcon.png", path);
  // An unknown icon fails but still replaces the path, leaving the bare folder with its slash
  // instead of the note icon from the call before.
  EXPECT_EQ(ssResourcesErrInvalidParam, resources.GetIconBitmapPath(DOrlaResourceManager::IconID{2}, &path));
  EXPECT_EQ(folder + "/", path);
  EXPECT_EQ(generalErrNULLPointer, resources.GetIconBitmapPath(DOrlaResourceManager::kIconNote, nullptr));
}

TEST(LntrResourceManager, IconPathFitsALongFolder) {
  const char* saved = std::getenv("OFFICINA_ICON_DIR");
  // Copied before setenv runs, because the pointer from getenv may no longer be valid once the
  // variable changes.
  const std::string savedText = saved != nullptr ? saved : "";
  // The folder has 301 characters and "/NoteIcon.png" adds 13, so the full path of 314 would not
  // fit a 256-byte buffer.
  const std::string longFolder = "/" + std::string(300, 'i');
  ASSERT_EQ(0, ::setenv("OFFICINA_ICON_DIR", longFolder.c_str(), 1));
  DOrlaResourceManager resources;
  const char* path = nullptr;
  EXPECT_EQ(NO_ERROR, resources.GetIconBitmapPath(DOrlaResourceManager::kIconNote, &path));
  EXPECT_EQ(longFolder + "/NoteIcon.png", path);
  // Restores the variable for later tests; one that was unset is removed, not left empty. The
  // checks above are EXPECT, not ASSERT, so a mismatch still reaches this point.
  if (saved != nullptr) {
    ::setenv("OFFICINA_ICON_DIR", savedText.c_str(), 1);
  } else {
    ::unsetenv("OFFICINA_ICON_DIR");
  }
}

}  // namespace
