// The presentation, view and document properties a package opens with: slide-show timings and range,
// the outline view's collapsed slides (a deleted slide's entry removed in place) and the core properties,
// each variant of make_pptx_fixtures.py a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanternarium-engine/pptx/model/DXmlPowerPointFile.h"
#include "lanternarium-engine/pptx/parts/DXmlViewPropsPart.h"
#include "lanternarium-engine/pptx/tests/PptxFixtures.h"
#include "package/docprops/DocProps.h"
#include "package/stream/DStreamBuffer.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"

namespace pptx_properties_test {

using lanternarium::DXmlPowerPointFile;
using lanternarium::DXmlViewPropsPart;
using lanternarium::pptx_test::Fixture;

// A model opened over a fixture, closed and released at the end.
struct Opened {
  officina::test::FakeExtender extender;
  DXmlPowerPointFile* model = new DXmlPowerPointFile();
  BrmResult result;
  explicit Opened(const std::string& name) {
    VFile file;
    EXPECT_EQ(file.Init(Fixture(name).c_str()), NO_ERROR);
    result = model->OpenFile(&file, &extender, nullptr, nullptr);
  }
  ~Opened() {
    if (result == NO_ERROR) EXPECT_EQ(model->CloseFile(), NO_ERROR);
    model->Release();
    EXPECT_TRUE(officina::test::FilesIn(extender.folder).empty());
  }
};

std::string Title(DXmlPowerPointFile* model, BrmResult* result) {
  doc_props_t props{};
  *result = model->GetDocProperties(&props);
  std::string title;
  const char* text = props.title.GetNarrowStringPointer();
  if (text != nullptr) title = text;
  return title;
}

std::string PartText(DXmlViewPropsPart* part) {
  EXPECT_EQ(part->Flush(), NO_ERROR);
  DStreamBuffer* buffer = part->GetStreamBuffer();
  std::vector<char> bytes(65536);
  unsigned count = static_cast<unsigned>(bytes.size());
  EXPECT_EQ(buffer->SetPosition(0, 0), NO_ERROR);
  EXPECT_EQ(buffer->ReadData(bytes.data(), &count), NO_ERROR);
  return std::string(bytes.data(), count);
}

TEST(PptxProperties, SlideShowTimingsAndRange) {
  ASSERT_FALSE(lanternarium::pptx_test::FixtureFolder().empty());
  struct Case {
    const char* file;
    bool autoRun;
    uint16_t first, last;
  };
  const Case cases[] = {
      {"plain.pptx", true, 0, 0},
      {"timings-off.pptx", false, 0, 0},
      // xsd:boolean: "false" turns the timings off as "0" does.
      {"timings-false.pptx", false, 0, 0},
      {"slide-range.pptx", true, 1, 3},
      {"range-without-start.pptx", true, 0, 2},
      {"no-pres-props.pptx", true, 0, 0},
  };
  for (const Case& c : cases) {
    Opened o(c.file);
    ASSERT_EQ(o.result, NO_ERROR) << c.file;
    EXPECT_EQ(o.model->IsAutoRunEnabled(), c.autoRun) << c.file;
    uint16_t first = 9, last = 9;
    ASSERT_EQ(o.model->GetSlideshowRange(&first, &last), NO_ERROR) << c.file;
    EXPECT_EQ(first, c.first) << c.file;
    EXPECT_EQ(last, c.last) << c.file;
  }
  Opened without("range-without-start.pptx");
  EXPECT_EQ(without.model->GetPresentationProperties().firstSlide, DXmlPowerPointFile::kNone);
  EXPECT_EQ(without.model->GetPresentationProperties().flags, DXmlPowerPointFile::kUseTimings |
                                                                  DXmlPowerPointFile::kSlideRangeGiven);
}

TEST(PptxProperties, CoreProperties) {
  ASSERT_FALSE(lanternarium::pptx_test::FixtureFolder().empty());
  BrmResult result = 0;
  {
    Opened o("plain.pptx");
    ASSERT_EQ(o.result, NO_ERROR);
    EXPECT_EQ(Title(o.model, &result), "Fixture");
    EXPECT_EQ(result, NO_ERROR);
    EXPECT_EQ(o.model->GetDocProperties(nullptr), NO_ERROR);
  }
  {
    // Without core properties the package opens with none.
    Opened o("no-core.pptx");
    ASSERT_EQ(o.result, NO_ERROR);
    EXPECT_EQ(Title(o.model, &result), "");
    EXPECT_EQ(result, NO_ERROR);
  }
  {
    // A part the reader rejects opens; the properties answer the reader's code.
    Opened o("bad-core.pptx");
    ASSERT_EQ(o.result, NO_ERROR);
    Title(o.model, &result);
    EXPECT_EQ(result, ssdmErrFileNotRecognized);
  }
}

TEST(PptxProperties, CollapsedSlidesOfTheOutlineView) {
  ASSERT_FALSE(lanternarium::pptx_test::FixtureFolder().empty());
  struct Case {
    const char* file;
    bool loaded;
    bool listed;   // a slide list was found
    bool removed;  // deleting slide 0 removes its entry
  };
  const Case cases[] = {
      {"plain.pptx", false, false, false},
      {"view-props.pptx", true, true, true},
      // Listed under another slide's name: nothing to remove.
      {"view-props-other.pptx", true, true, false},
      // An entry written with an end tag is passed over.
      {"view-props-end-tag.pptx", true, true, false},
      {"view-props-no-rels.pptx", false, false, false},
      {"view-props-no-view.pptx", true, false, false},
  };
  for (const Case& c : cases) {
    Opened o(c.file);
    ASSERT_EQ(o.result, NO_ERROR) << c.file;
    DXmlViewPropsPart* part = o.model->GetViewProperties();
    EXPECT_EQ(part != nullptr, c.loaded) << c.file;
    if (part == nullptr) continue;
    EXPECT_EQ(part->GetSlideListOffset() != DXmlViewPropsPart::kNone, c.listed) << c.file;
    const std::string before = PartText(part);
    ASSERT_EQ(part->RemoveSlideEntry(0), NO_ERROR) << c.file;
    const std::string after = PartText(part);
    if (c.removed) {
      std::string expected = before;
      const std::string entry = "<p:sld r:id=\"rId1\" collapse=\"1\"/>";
      expected.erase(expected.find(entry), entry.size());
      EXPECT_EQ(after, expected) << c.file;
    } else {
      EXPECT_EQ(after, before) << c.file;
    }
    EXPECT_EQ(part->RemoveSlideEntry(1), c.listed ? ssdmErrInvalidSlideIndex : NO_ERROR) << c.file;
  }
}

}  // namespace pptx_properties_test
