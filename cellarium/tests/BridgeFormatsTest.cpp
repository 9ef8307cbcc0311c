// The bridge's number-format and chart operations over the fake engine: the lists, the locale's
// currency, the preview, the chart description, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "cellarium/DCELFile.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/fake/FakeCelEngine.h"

namespace {

// Each test gets a reset fake engine and a bridge with an open document. The fake counts the
// formats and chart descriptions still alive, so every test also checks for leaks when it ends.
class BridgeFormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cellarium::test::PrepareWindowTest();
    fake::reset();
    cel_file* instance = nullptr;
    ASSERT_EQ(0u, cel_get_file_instance(nullptr, nullptr, &instance));
    bridge = std::make_unique<DCELFile>(instance);
    ASSERT_EQ(0u, bridge->openFile(cellarium::test::MakeDocument("Numbers.xls"), QString(), 100));
  }
  void TearDown() override {
    bridge->closeFile();
    // The bridge goes before the counts are read, so that whatever it releases on destruction is
    // included.
    bridge.reset();
    EXPECT_EQ(0, fake::engine().liveNumberFormats) << "every number format made is released";
    EXPECT_EQ(0, fake::engine().liveChartInfos) << "every chart description made is released";
  }
  std::unique_ptr<DCELFile> bridge;
};

// A null output is refused with 0x07370003 before the engine is called, which the unchanged number
// of recorded calls shows. The locale's currency is an index into the list of descriptions: 2 is
// "Krona (SEK)".
TEST_F(BridgeFormatsTest, ListsComeInTheEnginesOrder) {
  QStringList list{"kept"};
  size_t before = fake::engine().recordedCalls().size();
  EXPECT_EQ(0x07370003u, bridge->numberFormatSamples("36964", 4, nullptr));
  EXPECT_EQ(0x07370003u, bridge->currencyDescriptions(nullptr));
  EXPECT_EQ(before, fake::engine().recordedCalls().size());
  ASSERT_EQ(0u, bridge->numberFormatSamples("0.56525", 5, &list));
  EXPECT_EQ(QStringList({"0.56525|c5 d0", "0.56525|c5 d1"}), list);
  ASSERT_EQ(0u, bridge->currencyDescriptions(&list));
  EXPECT_EQ(QStringList({"Euro (EUR)", "Dollar (USD)", "Krona (SEK)"}), list);
  int currency = -1;
  ASSERT_EQ(0u, bridge->getLocaleCurrencyIndex(&currency));
  EXPECT_EQ(2, currency);
}

// Each case makes one engine entry fail and expects its code back unchanged. The outputs start as
// "kept" and −1, so a partly filled list or an index written too early would show.
TEST_F(BridgeFormatsTest, AFailureLeavesTheOutputsAndReleasesWhatWasMade) {
  using Call = std::function<uint32_t(QStringList*, int*)>;
  // The three wrappers share one signature, each ignoring the output it does not use, so that one
  // table can hold them.
  const Call samples = [this](QStringList* list, int*) { return bridge->numberFormatSamples("36964", 4, list); };
  const Call currencies = [this](QStringList* list, int*) { return bridge->currencyDescriptions(list); };
  const Call localeCurrency = [this](QStringList*, int* index) { return bridge->getLocaleCurrencyIndex(index); };
  const struct {
    const char* entry;
    Call call;
  } cases[] = {{"cel_file_generate_number_format_sample", samples},
               {"cel_file_get_number_format_default_list_count", samples},
               {"cel_file_get_currency_description", currencies},
               {"cel_number_format_get_currency", localeCurrency}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // Assigning the whole map drops the failure of the case before.
    fake::engine().failures = {{c.entry, 0x07370001}};
    QStringList list{"kept"};
    int currency = -1;
    EXPECT_EQ(0x07370001u, c.call(&list, &currency));
    EXPECT_EQ(QStringList({"kept"}), list);
    EXPECT_EQ(-1, currency);
    EXPECT_EQ(0, fake::engine().liveNumberFormats);
  }
}

TEST_F(BridgeFormatsTest, ThePreviewIsCutAtFortyCharactersWithItsColour) {
  cel_number_format* format = nullptr;
  ASSERT_EQ(0u, bridge->createNumberFormatFromDefault(2, 1, &format));
  fake::engine().previewText = QString(60, '9');
  QString text;
  // Starts as a colour other than black, so the black expected below must come from the bridge.
  QColor colour(1, 2, 3);
  ASSERT_EQ(0u, bridge->numberFormatPreview(format, &text, &colour));
  EXPECT_EQ(QString(40, '9'), text);
  EXPECT_EQ(QColor(0, 0, 0, 255), colour);
  // Releasing also nulls the caller's pointer.
  EXPECT_EQ(0u, bridge->releaseNumberFormat(&format));
  EXPECT_EQ(nullptr, format);
}

TEST_F(BridgeFormatsTest, AChartDescriptionOnlyForAChartSheet) {
  cel_chart_info* info = nullptr;
  EXPECT_EQ(0x07370004u, bridge->chartInfo(&info));
  EXPECT_EQ(nullptr, info);
  // Sheet 0 is the active one; the same call now succeeds.
  fake::engine().chartSheets.insert(0);
  ASSERT_EQ(0u, bridge->chartInfo(&info));
  ASSERT_NE(nullptr, info);
  // The caller owns the description and gives it back through the engine's own function.
  EXPECT_EQ(0u, cel_chart_release_chart_info(&info));
}

}  // namespace
