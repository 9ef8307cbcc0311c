/*
 * Tests how the base class shows a message given by string ids: it fetches title and text through
 * GetString and hands them to the overload that takes texts. The derived class supplies both ends,
 * making up strings from ids and recording each fetch and each message shown. The tests read those
 * two records, also after a fetch that fails.
 */
#include "package/host/DResourceManagerBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/VString.h"

namespace {

// Works on a copy, so converting to UTF-8 leaves the caller's text as it was; a null pointer
// becomes a visible marker, which tells a missing title from an empty one.
std::string Narrow(VString* text) {
  if (text == nullptr) return "(none)";
  VString copy;
  EXPECT_EQ(NO_ERROR, copy.Copy(*text));
  EXPECT_EQ(NO_ERROR, copy.Convert(VString::kEncodingUTF8));
  return copy.GetNarrowStringPointer() != nullptr ? copy.GetNarrowStringPointer() : "";
}

// Texts "s<id>"; the id 13 cannot be read. Records what it shows.
class Resources : public DResourceManagerBase {
 public:
  using DResourceManagerBase::DisplayCustomMessage;
  BrmResult GetString(StringID id, VString* text) override {
    asked.push_back(id);
    if (id == 13) return vstringErrMemoryError;
    const std::string value = "s" + std::to_string(id);
    return text->SetString(value.c_str(), VString::kUnknown, VString::kEncodingUTF8);
  }
  BrmResult DisplayMessage(MessageID, ButtonID*) override { return NO_ERROR; }
  BrmResult DisplayCustomMessage(MessageType type, VString* title, VString* text, ButtonOptions buttons,
                                 ButtonID* button) override {
    // Type 2, title id 7, text id 8 and buttons 1 are recorded as 2|s7|s8|1.
    shown.push_back(std::to_string(type) + "|" + Narrow(title) + "|" + Narrow(text) + "|" + std::to_string(buttons));
    // The test starts its button at 0, so finding 5 there afterwards proves that the pointer was
    // passed on.
    if (button != nullptr) *button = ButtonID{5};
    return NO_ERROR;
  }
  std::vector<uint32_t> asked;
  std::vector<std::string> shown;
};

TEST(ResourceManagerBase, ShowsAMessageGivenByStringIds) {
  Resources resources;
  auto button = Resources::ButtonID{0};
  const Resources::CustomMessageInfo info = {Resources::MessageType{2}, Resources::StringID{7},
                                             Resources::StringID{8}, Resources::ButtonOptions{1}};
  EXPECT_EQ(NO_ERROR, resources.DisplayCustomMessage(info, &button));
  EXPECT_EQ((std::vector<std::string>{"2|s7|s8|1"}), resources.shown);
  EXPECT_EQ(5u, button);
  // No title id: no title fetched, none shown.
  const Resources::CustomMessageInfo untitled = {Resources::MessageType{0}, Resources::StringID{0},
                                                 Resources::StringID{9}, Resources::ButtonOptions{0}};
  resources.asked.clear();
  EXPECT_EQ(NO_ERROR, resources.DisplayCustomMessage(untitled, nullptr));
  EXPECT_EQ((std::vector<uint32_t>{9}), resources.asked);
  EXPECT_EQ("0|(none)|s9|0", resources.shown.back());
}

TEST(ResourceManagerBase, AStringThatCannotBeReadShowsNothing) {
  Resources resources;
  const Resources::CustomMessageInfo badTitle = {Resources::MessageType{0}, Resources::StringID{13},
                                                 Resources::StringID{8}, Resources::ButtonOptions{0}};
  EXPECT_EQ(vstringErrMemoryError, resources.DisplayCustomMessage(badTitle, nullptr));
  // The title can be read here, so the failure comes from the text, after the title was obtained;
  // still nothing may be shown.
  const Resources::CustomMessageInfo badText = {Resources::MessageType{0}, Resources::StringID{1},
                                                Resources::StringID{13}, Resources::ButtonOptions{0}};
  EXPECT_EQ(vstringErrMemoryError, resources.DisplayCustomMessage(badText, nullptr));
  EXPECT_TRUE(resources.shown.empty());
}

}  // namespace
