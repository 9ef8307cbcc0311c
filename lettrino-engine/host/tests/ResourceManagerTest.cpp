/*
 * Checks the device's strings, the engine's message table, the display calls, the icon paths and
 * the notice for unavailable commands. The plain Linux manager answers lookups, while a recording
 * subclass takes its place where a test must see what would have been shown. Recorded texts are
 * turned into UTF-8 strings on arrival, so they can be compared after the caller's own strings are
 * gone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lettrino-engine/host/DLinuxPlatformExtender.h"
#include "lettrino-engine/host/DLinuxResourceManager.h"
#include "lettrino-engine/host/Unavailable.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace {

using lettrino::DLinuxResourceManager;
using lettrino::DResourceManager;

// Works on a copy because Convert changes a string in place. A null pointer becomes a visible
// marker, which keeps a missing title apart from an empty one.
std::string Text(const VString* text) {
  if (text == nullptr) return "(none)";
  VString copy;
  EXPECT_EQ(NO_ERROR, copy.Copy(*text));
  EXPECT_EQ(NO_ERROR, copy.Convert(VString::kEncodingUTF8));
  return copy.GetNarrowStringPointer();
}

// Records the messages it is asked to show.
class RecordingResources : public DLinuxResourceManager {
 public:
  struct Shown {
    uint32_t type;
    std::string title;
    std::string text;
    uint32_t buttons;
    // Notes only whether the caller passed a place for the answer, not what it held.
    bool withButton;
  };
  using DLinuxResourceManager::DisplayCustomMessage;
  // Overriding this one overload is enough: DisplayMessage and the form that takes ids both end up
  // here once their strings are looked up.
  BrmResult DisplayCustomMessage(MessageType type, VString* title, VString* text, ButtonOptions buttons,
                                 ButtonID* button) override {
    shown.push_back({type, Text(title), Text(text), buttons, button != nullptr});
    return NO_ERROR;
  }
  std::vector<Shown> shown;
};

// An id without a text still succeeds and yields a placeholder. The last three rows cover an id
// the engine does not name, one it names but this device has no text for, and one past the end.
TEST(ResourceManager, StringTable) {
  DLinuxResourceManager resources;
  struct StringCase {
    uint32_t id;
    const char* text;
  };
  const StringCase cases[] = {
      {1, "Text Box"},
      {3, "Footnotes"},
      {12,
       "This icon represents an unsupported feature.  If you delete the icon, the corresponding feature will be "
       "removed."},
      {19, "Password to Modify"},
      {20, ""},
      {24, "Your device is getting low on storage space!"},
      {2, "Missing String Resource!"},
      {17, "Missing String Resource!"},
      {25, "Missing String Resource!"},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.id);
    VString text;
    ASSERT_EQ(NO_ERROR, resources.GetString(static_cast<DResourceManager::StringID>(c.id), &text));
    EXPECT_EQ(VString::kEncodingUTF8, text.GetEncoding());
    EXPECT_EQ(c.text, Text(&text));
  }
  // A null result is accepted and reported as success.
  EXPECT_EQ(NO_ERROR, resources.GetString(DResourceManager::kStringTextBox, nullptr));
}

TEST(ResourceManager, EngineMessages) {
  DLinuxResourceManager resources;
  struct MessageCase {
    uint32_t id;
    uint32_t type;
    uint32_t title;
    uint32_t text;
  };
  // Written as bare numbers and not with the named constants, so that renumbering a constant fails
  // here. The row {3, 2, 11, 14} reads: message 3 has type 2, title string 11 and text string 14.
  const MessageCase cases[] = {{1, 0, 10, 12}, {2, 0, 10, 13}, {3, 2, 11, 14}, {4, 2, 11, 15}, {5, 2, 11, 16},
                               {6, 3, 17, 18}, {7, 2, 19, 20}, {8, 0, 21, 22}, {9, 2, 23, 24}};
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.id);
    DResourceManager::CustomMessageInfo info = {};
    ASSERT_TRUE(resources.GetCustomMessageIDs(static_cast<DResourceManager::MessageID>(c.id), &info));
    EXPECT_EQ(c.type, info.type);
    EXPECT_EQ(c.title, info.title);
    EXPECT_EQ(c.text, info.text);
    EXPECT_EQ(0u, info.buttons);
  }
  // The ids just below and just above the table, and the largest value.
  for (uint32_t unknown : {0u, 10u, 0xFFFFFFFFu}) {
    DResourceManager::CustomMessageInfo info = {static_cast<DResourceManager::MessageType>(5),
                                                DResourceManager::kStringTextBox, DResourceManager::kStringComments,
                                                static_cast<DResourceManager::ButtonOptions>(9)};
    EXPECT_FALSE(resources.GetCustomMessageIDs(static_cast<DResourceManager::MessageID>(unknown), &info));
    EXPECT_EQ(5u, info.type) << "left unchanged";
    EXPECT_EQ(9u, info.buttons);
  }
}

TEST(ResourceManager, DisplayMessages) {
  RecordingResources resources;
  // An arbitrary value that would reveal any write to the button.
  DResourceManager::ButtonID button = static_cast<DResourceManager::ButtonID>(77);
  ASSERT_EQ(NO_ERROR, resources.DisplayMessage(DResourceManager::kMessageNoComments, &button));
  ASSERT_EQ(NO_ERROR, resources.DisplayCustomMessage(
                          DResourceManager::CustomMessageInfo{static_cast<DResourceManager::MessageType>(1),
                                                              static_cast<DResourceManager::StringID>(0),
                                                              DResourceManager::kStringFootnotes,
                                                              static_cast<DResourceManager::ButtonOptions>(0)},
                          nullptr));
  // An unknown id is no error: a fixed notice is shown in place of the message.
  ASSERT_EQ(NO_ERROR, resources.DisplayMessage(static_cast<DResourceManager::MessageID>(42), &button));
  ASSERT_EQ(3u, resources.shown.size());
  EXPECT_EQ(2u, resources.shown[0].type);
  EXPECT_EQ("Cannot Open Window", resources.shown[0].title);
  EXPECT_EQ("This document contains no comments.", resources.shown[0].text);
  EXPECT_TRUE(resources.shown[0].withButton);
  EXPECT_EQ("(none)", resources.shown[1].title) << "title id 0 shows the text without a title";
  EXPECT_EQ("Footnotes", resources.shown[1].text);
  EXPECT_EQ("Error", resources.shown[2].title);
  EXPECT_EQ("This message needs to be added to the Orla Lettrino project!", resources.shown[2].text);
  // The fallback asks for no answer, although the caller passed a button for id 42.
  EXPECT_FALSE(resources.shown[2].withButton);
  EXPECT_EQ(77u, button) << "the device shows no boxes and leaves the button alone";

  DLinuxResourceManager silent;
  EXPECT_EQ(NO_ERROR, silent.DisplayMessage(DResourceManager::kMessageLowMemory, &button));
  EXPECT_EQ(77u, button);
}

TEST(ResourceManager, IconPaths) {
  DLinuxResourceManager resources;
  // The folder's own name has 79 characters, so the full path is longer than 64 bytes wherever the
  // temporary folder lies.
  const std::string folder = officina::test::MakeTempDir() + "/a-rather-long-icon-folder-name-that-would-not-fit-"
                                                               "into-sixty-four-bytes-of-path";
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
  // The manager already exists at this point, so the variable must be read when a path is asked
  // for and not when the manager is built.
  setenv("OFFICINA_ICON_DIR", folder.c_str(), 1);
  const char* path = nullptr;
  // The folder is there but the picture is not: the path is handed out only for a file that
  // exists.
  EXPECT_EQ(wpResourcesErrFailedToLoad, resources.GetIconBitmapPath(DResourceManager::kIconTextBoxAnchor, &path));
  EXPECT_EQ(nullptr, path);
  ASSERT_TRUE(officina::test::WriteFileBytes(folder + "/TextBoxAnchor.png", {1}));
  ASSERT_TRUE(officina::test::WriteFileBytes(folder + "/UnsupportedFeature.png", {1}));
  ASSERT_EQ(NO_ERROR, resources.GetIconBitmapPath(DResourceManager::kIconTextBoxAnchor, &path));
  // The caller does not free the path. Each one is compared before the next request is made.
  EXPECT_EQ(folder + "/TextBoxAnchor.png", path);
  ASSERT_EQ(NO_ERROR, resources.GetIconBitmapPath(DResourceManager::kIconUnsupportedFeature, &path));
  EXPECT_EQ(folder + "/UnsupportedFeature.png", path);
  EXPECT_EQ(wpResourcesErrInvalidParam,
            resources.GetIconBitmapPath(static_cast<DResourceManager::IconID>(5), &path));
  EXPECT_EQ(wpResourcesErrInvalidParam, resources.GetIconBitmapPath(DResourceManager::kIconTextBoxAnchor, nullptr));
  // Keeps the setting from reaching other tests in the same process.
  unsetenv("OFFICINA_ICON_DIR");
}

// The notice succeeds without an extender, with one that was never initialised, and with a
// complete one; only the last shows anything.
TEST(ResourceManager, UnavailableWithAndWithoutAnExtender) {
  EXPECT_EQ(NO_ERROR, lettrino::Unavailable(nullptr));
  lettrino::DLinuxPlatformExtender bare;  // no resource manager yet
  EXPECT_EQ(NO_ERROR, lettrino::Unavailable(&bare));

  // Declared before the extender so that it is destroyed after it.
  RecordingResources resources;
  lettrino::DLinuxPlatformExtender extender;
  ASSERT_EQ(NO_ERROR, extender.Init(&resources));
  EXPECT_EQ(NO_ERROR, lettrino::Unavailable(&extender));
  ASSERT_EQ(1u, resources.shown.size());
  EXPECT_EQ(0u, resources.shown[0].type);
  EXPECT_EQ("Unavailable", resources.shown[0].title);
  EXPECT_EQ("This functionality is currently not available", resources.shown[0].text);
  EXPECT_EQ(0u, resources.shown[0].buttons);
  EXPECT_FALSE(resources.shown[0].withButton);
}

}  // namespace
