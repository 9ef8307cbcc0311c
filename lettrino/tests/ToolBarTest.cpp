// The word toolbar over the fake engine: the popups' first states from the selection's formats,
// what their buttons write, the colour icon, the layout notice and the refused popups.
#include <QApplication>
#include <QButtonGroup>
#include <QHelpEvent>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/dialogs/DColorPickerDialog.h"
#include "framework/dialogs/DToolBarPopup.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/LTNToolBar.h"
#include "lettrino/tests/LettrinoTestSupport.h"
#include "lettrino/tests/fake/FakeLtnEngine.h"

namespace {

using lettrino::test::BridgeFixture;
using lettrino::test::TakeInformationBoxes;

// The code a format getter gives when the selection holds different values of one property. The
// toolbar treats it as an answer and not as a failure: the popup still opens and no error box
// appears.
constexpr uint32_t kMixed = 0x07370014;

// Plays the selection's formats through the fake engine's value and code tables, runs a toolbar
// slot and reads back the setter calls it caused. The getter passed to buildActions reads bridge
// at each call, and the second callback counts the notices given while the document is laid out.
class ToolBarTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    open();
    bridge->setPaginationState(2);
    toolbar = std::make_unique<LTNToolBar>();
    toolbar->buildActions([this] { return bridge.get(); }, [this] { ++notices; });
    fake::clearCalls();
  }
  void TearDown() override {
    // The toolbar goes first, so that formats it may still hold are released before they are
    // counted, and because its getter reads the bridge that the base class takes down.
    toolbar.reset();
    EXPECT_EQ(0, fake::engine().liveCharFormats) << "every character format is released";
    EXPECT_EQ(0, fake::engine().liveParaFormats) << "every paragraph format is released";
    BridgeFixture::TearDown();
  }

  // Runs the slot; a popup it opens is given to act (its buttons, in order), then closed if still
  // open. Whether a popup opened.
  bool runPopup(void (LTNToolBar::*slot)(), const std::function<void(const std::vector<QPushButton*>&)>& act) {
    bool opened = false;
    QTimer timer;
    timer.setSingleShot(true);
    // Runs inside the popup's own event loop while the slot is still blocked. If the slot opened
    // no popup, either the timer finds none and returns, or it dies with this function before it
    // fires; opened stays false both ways.
    QObject::connect(&timer, &QTimer::timeout, [&] {
      DToolBarPopup* popup = toolbar->openPopup();
      if (popup == nullptr) return;
      opened = true;
      std::vector<QPushButton*> buttons;
      for (QPushButton* button : popup->findChildren<QPushButton*>()) buttons.push_back(button);
      act(buttons);
      // A popup that act left open has to be closed here, or the slot would not return.
      if (toolbar->openPopup() != nullptr && toolbar->openPopup()->isVisible()) toolbar->openPopup()->reject();
    });
    // Started before the slot, because the slot comes back only after its popup has closed. A
    // local timer is used so that no late shot can reach these captured locals after the return.
    timer.start(0);
    ((*toolbar).*slot)();
    return opened;
  }

  std::vector<bool> checks(const std::vector<QPushButton*>& buttons) {
    std::vector<bool> states;
    for (QPushButton* button : buttons) states.push_back(button->isChecked());
    return states;
  }

  // Made once the fixture has made the application.
  std::unique_ptr<LTNToolBar> toolbar;
  int notices = 0;
};

TEST_F(ToolBarTest, MixedBoldOpensUncheckedAndPressingRemovesBold) {
  // Bold is mixed, italic is on and the underline has the value 3: the first button opens
  // unchecked, and any underline other than 0 checks the third.
  fake::engine().charCodes = {{LTN_CHAR_BOLD, kMixed}};
  fake::engine().charValues = {{LTN_CHAR_ITALIC, 1}, {LTN_CHAR_UNDERLINE, 3}};
  std::vector<bool> states;
  EXPECT_TRUE(runPopup(&LTNToolBar::biuSlot, [&](const std::vector<QPushButton*>& buttons) {
    states = checks(buttons);
    buttons.at(0)->click();
    EXPECT_FALSE(toolbar->openPopup()->isVisible()) << "the button closes the popup";
  }));
  EXPECT_EQ((std::vector<bool>{false, true, true}), states);
  // The numbers after ptr are the property and the value. The unchecked button writes 0, not 1, so
  // the value written cannot be worked out from the button's look alone.
  EXPECT_EQ(std::vector<std::string>{"ltn_char_format_set_boolean_value ptr 0 0"},
            fake::callsOf("ltn_char_format_set_boolean_value"));
  EXPECT_EQ(1u, fake::callsOf("ltn_file_set_character_format").size());
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
}

// Mixed values go two ways: a mixed bold or italic counts as on and is removed, while a mixed
// underline counts as none and becomes single, value 1. An empty table stands for a property that
// is off.
TEST_F(ToolBarTest, TogglesWriteTheirValues) {
  struct Case {
    const char* name;
    int button;
    std::map<uint32_t, uint32_t> values;
    std::map<uint32_t, uint32_t> codes;
    std::string written;
  } const cases[] = {
      {"bold off goes on", 0, {}, {}, "ltn_char_format_set_boolean_value ptr 0 1"},
      {"bold on goes off", 0, {{LTN_CHAR_BOLD, 1}}, {}, "ltn_char_format_set_boolean_value ptr 0 0"},
      {"mixed italic goes off", 1, {}, {{LTN_CHAR_ITALIC, kMixed}}, "ltn_char_format_set_boolean_value ptr 1 0"},
      {"no underline becomes single", 2, {}, {}, "ltn_char_format_set_uint_value ptr 12 1"},
      {"single underline goes", 2, {{LTN_CHAR_UNDERLINE, 1}}, {}, "ltn_char_format_set_uint_value ptr 12 0"},
      {"double underline goes", 2, {{LTN_CHAR_UNDERLINE, 3}}, {}, "ltn_char_format_set_uint_value ptr 12 0"},
      {"mixed underline becomes single", 2, {}, {{LTN_CHAR_UNDERLINE, kMixed}}, "ltn_char_format_set_uint_value ptr 12 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::engine().charValues = c.values;
    fake::engine().charCodes = c.codes;
    fake::clearCalls();
    runPopup(&LTNToolBar::biuSlot, [&](const std::vector<QPushButton*>& buttons) { buttons.at(c.button)->click(); });
    // The calls of both setters are gathered into one list, so a write through the wrong setter,
    // or a second write beside the right one, fails the comparison.
    std::vector<std::string> written = fake::callsOf("ltn_char_format_set_boolean_value");
    for (const std::string& call : fake::callsOf("ltn_char_format_set_uint_value")) written.push_back(call);
    EXPECT_EQ(std::vector<std::string>{c.written}, written);
    EXPECT_EQ(1u, fake::callsOf("ltn_file_set_character_format").size());
  }
}

// The button's position is the alignment's value: 2 checks the third button, and pressing the
// second writes 1. Unlike bold, a mixed alignment has no effect on what a press writes.
TEST_F(ToolBarTest, AlignmentChecksTheSelectionsAndMixedChecksNone) {
  struct Case {
    std::map<uint32_t, uint32_t> values;
    std::map<uint32_t, uint32_t> codes;
    std::vector<bool> checked;
  } const cases[] = {
      {{{LTN_PARA_ALIGNMENT, 0}}, {}, {true, false, false, false}},
      {{{LTN_PARA_ALIGNMENT, 2}}, {}, {false, false, true, false}},
      {{}, {{LTN_PARA_ALIGNMENT, kMixed}}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    fake::engine().paraValues = c.values;
    fake::engine().paraCodes = c.codes;
    fake::clearCalls();
    std::vector<bool> states;
    EXPECT_TRUE(runPopup(&LTNToolBar::alignSlot, [&](const std::vector<QPushButton*>& buttons) {
      states = checks(buttons);
      buttons.at(1)->click();
    }));
    EXPECT_EQ(c.checked, states);
    EXPECT_EQ(std::vector<std::string>{"ltn_para_format_set_uint_value ptr 0 1"},
              fake::callsOf("ltn_para_format_set_uint_value"));
    EXPECT_EQ(1u, fake::callsOf("ltn_file_set_paragraph_format").size());
  }
}

// Two places can fail: fetching the format object, and reading a property from it with a code
// other than the mixed one. Each gives one error box and no popup.
TEST_F(ToolBarTest, FailurePreparingAPopupShowsTheErrorAndNoPopup) {
  fake::engine().codes["ltn_file_get_character_format"] = 0x07370001;
  EXPECT_FALSE(runPopup(&LTNToolBar::biuSlot, [](const std::vector<QPushButton*>&) {}));
  EXPECT_EQ(1, TakeInformationBoxes().size());
  fake::engine().codes.clear();
  fake::engine().paraCodes = {{LTN_PARA_ALIGNMENT, 0x07370005}};
  EXPECT_FALSE(runPopup(&LTNToolBar::alignSlot, [](const std::vector<QPushButton*>&) {}));
  EXPECT_EQ(1, TakeInformationBoxes().size());
}

TEST_F(ToolBarTest, WhileLaidOutFormattingGivesTheNoticeAndSaveStillOpens) {
  // State 1 is a layout still under way. The four formatting slots then give up before they ask
  // the engine for a format, and tell the window through the notice callback.
  bridge->setPaginationState(1);
  for (auto slot : {&LTNToolBar::biuSlot, &LTNToolBar::alignSlot, &LTNToolBar::colorSlot, &LTNToolBar::indentSlot}) {
    EXPECT_FALSE(runPopup(slot, [](const std::vector<QPushButton*>&) {}));
  }
  EXPECT_EQ(4, notices);
  EXPECT_TRUE(fake::callsOf("ltn_file_get_character_format").empty());
  int saves = 0;
  QObject::connect(toolbar.get(), &LTNToolBar::saveAsSignal, [&] { ++saves; });
  EXPECT_TRUE(runPopup(&LTNToolBar::savePopupSlot, [](const std::vector<QPushButton*>& buttons) {
    ASSERT_EQ(2u, buttons.size());
    buttons[1]->click();
  }));
  EXPECT_EQ(1, saves);
  // Still 4: the save popup opened without adding a notice of its own.
  EXPECT_EQ(4, notices);
}

TEST_F(ToolBarTest, NoButtonShowsATooltip) {
  toolbar->show();
  for (int i = 0; i < LTNToolBar::kActionCount; ++i) {
    QWidget* widget = toolbar->widgetForAction(toolbar->action(i));
    if (widget == nullptr) continue;
    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), widget->mapToGlobal(QPoint(1, 1)));
    // The filter is asked directly first, where true means that it swallows the event. The event
    // is then sent the normal way, to show that no tooltip appears.
    EXPECT_TRUE(toolbar->eventFilter(widget, &event)) << "action " << i;
    QApplication::sendEvent(widget, &event);
    EXPECT_FALSE(QToolTip::isVisible()) << "action " << i;
  }
  EXPECT_FALSE(toolbar->action(LTNToolBar::kEdit)->isVisible());
  EXPECT_TRUE(toolbar->action(LTNToolBar::kZoom)->isCheckable());
}

TEST_F(ToolBarTest, TextColourWritesThePickedColourAndCancelChangesNothing) {
  fake::engine().charValues = {{LTN_CHAR_TEXT_COLOR, 0x123456}};
  for (const bool pick : {false, true}) {
    SCOPED_TRACE(pick ? "picked" : "cancelled");
    fake::clearCalls();
    // QButtonGroup gives -1 when no button is checked, so the start value has to differ: a -2 left
    // at the end would mean that the picker was never reached.
    int checked = -2;
    QTimer::singleShot(0, [&] {
      auto* picker = qobject_cast<DColorPickerDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(nullptr, picker);
      checked = picker->swatches()->checkedId();
      if (!pick) return picker->reject();
      picker->swatches()->button(3)->click();
      picker->accept();
    });
    toolbar->colorSlot();
    EXPECT_EQ(-1, checked) << "a colour outside the palette checks no swatch";
    const unsigned char* red = DColorPickerDialog::kPalette[3];
    // The three palette bytes are packed with red highest and blue lowest and printed in decimal,
    // so pure blue, 0x0000FF, would read 255.
    const std::vector<std::string> written{"ltn_char_format_set_rgb_value ptr 8 " +
                                           std::to_string((red[0] << 16) | (red[1] << 8) | red[2])};
    EXPECT_EQ(pick ? written : std::vector<std::string>{}, fake::callsOf("ltn_char_format_set_rgb_value"));
    EXPECT_EQ(pick ? 1u : 0u, fake::callsOf("ltn_file_set_character_format").size());
    EXPECT_TRUE(TakeInformationBoxes().isEmpty());
  }
}

// How many pixels of the icon have each colour.
std::map<QRgb, int> Colours(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y) {
    // The alpha bits are forced on so that the keys match what qRgb returns, whatever the
    // converted image keeps in its unused byte.
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
  }
  return counts;
}

TEST_F(ToolBarTest, ColourIconDrawsAnAInTheSelectionsColours) {
  fake::engine().charValues = {{LTN_CHAR_TEXT_COLOR, 0x0000FF}, {LTN_CHAR_BACKGROUND_COLOR, 0xFFFF00}};
  toolbar->updateToolbarControls();
  std::map<QRgb, int> colours = Colours(toolbar->colorIcon());
  // Lower bounds, since smoothed edges of the letter may blend the two colours into others. Half
  // of a 64 by 64 icon is 2048 pixels.
  EXPECT_GT(colours[qRgb(0, 0, 255)], 50) << "a blue A";
  EXPECT_GT(colours[qRgb(255, 255, 0)], 64 * 64 / 2) << "on yellow";
  EXPECT_EQ(qRgb(255, 255, 0), toolbar->colorIcon().toImage().pixel(4, 4) | 0xFF000000u);

  // Without a document the engine gives no format: black on white.
  fake::engine().codes["ltn_file_get_character_format"] = 0x07370003;
  toolbar->updateToolbarControls();
  colours = Colours(toolbar->colorIcon());
  // A one pixel outline of a 64 by 64 icon has 4 * 63 = 252 pixels, so 302 cannot be reached by
  // the outline alone; the letter must be black as well.
  EXPECT_GT(colours[qRgb(0, 0, 0)], 50 + 4 * 63) << "a black A inside its outline";
  EXPECT_GT(colours[qRgb(255, 255, 255)], 64 * 64 / 2) << "on white";
  // No blue may be left from the earlier selection: a failed read resets the colours instead of
  // keeping the last ones. Unlike a popup's failure it shows no error box.
  EXPECT_EQ(0, colours[qRgb(0, 0, 255)]);
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
}

}  // namespace
