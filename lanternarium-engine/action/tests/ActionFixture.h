// An engine instance whose action manager makes scripted models: the next model a recognised file
// opens is the one the test prepared (three slides), reached through the lntr_ entries.
#pragma once

#include <string>
#include <vector>

#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/action/templates/PresentationTemplates.h"
#include "lanternarium-engine/interface/DLNTREngine.h"
#include "lanternarium-engine/interface/LntrHandles.h"
#include "lanternarium-engine/interface/LntrInterface.h"
#include "lanternarium-engine/model/tests/support/FakeModel.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestSupport.h"

namespace lanternarium::action_test {

using test::FakeModel;
using test::FakeSlideData;

inline std::u16string Wide(const std::string& text) { return officina::test::Wide(text); }
inline const uint16_t* P16(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

// The model the factory hands out next (the factory takes it over); null: the factory fails.
inline FakeModel*& NextModel() {
  static FakeModel* next = nullptr;
  return next;
}

inline BrmResult ScriptedFactory(FileFormatType, IModel** made) {
  *made = NextModel();
  NextModel() = nullptr;
  return *made != nullptr ? NO_ERROR : ssdmErrNotImplemented;
}

inline FakeModel* ThreeSlideModel() {
  auto* model = new FakeModel();
  for (uint32_t i = 0; i < 3; ++i) {
    FakeSlideData slide;
    slide.id = 256 + i;
    slide.blocks = {{0, 0, u"Title"}, {1, 0, u"Body text"}, {4, 1, u"Box"}};
    slide.hasNote = i == 1;
    slide.note = i == 1 ? u"Speaker" : u"";
    model->slides.push_back(slide);
  }
  model->selection = {0, 1, 2, 0, 1, 5};
  model->signature = FileSignature{77, 1234};
  return model;
}

struct Presentation {
  Presentation() : folder(officina::test::MakeTempDir()) {
    EXPECT_EQ(NO_ERROR, lntr_get_file_instance(nullptr, P16(Wide(folder)), &file));
    Actions()->SetModelFactory(ScriptedFactory);
    document = folder + "/deck.ppt";
    officina::test::WriteFileBytes(document,
                                   std::vector<uint8_t>(kBinaryTemplate, kBinaryTemplate + kBinaryTemplateSize));
  }
  ~Presentation() {
    lntr_release_file_instance(&file);
    if (model != nullptr) model->Release();
    if (NextModel() != nullptr) NextModel()->Release();
    NextModel() = nullptr;
  }
  DActionManager* Actions() const { return EngineOf(file)->GetActionManager(); }
  std::string WorkingFolder() const { return folder + "/Lanternarium"; }
  // Prepares the next model and keeps a reference of the test's own to read its script afterwards.
  FakeModel* Prepare(FakeModel* made = nullptr) {
    if (model != nullptr) model->Release();
    model = made != nullptr ? made : ThreeSlideModel();
    model->AddRef();
    if (NextModel() != nullptr) NextModel()->Release();
    NextModel() = model;
    return model;
  }
  // Opens the document over a prepared model.
  FakeModel* Open() {
    Prepare();
    lntr_file_signature signature{};
    lntr_file_format_type format = LNTR_FORMAT_PPTX;
    const std::u16string path = Wide(document);
    EXPECT_EQ(NO_ERROR, lntr_file_open_file(file, P16(path), nullptr, &signature, &format));
    EXPECT_EQ(LNTR_FORMAT_PPT, format);
    return model;
  }
  bool IsOpen() const {
    bool open = false;
    Actions()->IsPresentationOpen(&open);
    return open;
  }

  std::string folder;
  std::string document;
  lntr_file_instance file = nullptr;
  FakeModel* model = nullptr;
};

}  // namespace lanternarium::action_test
