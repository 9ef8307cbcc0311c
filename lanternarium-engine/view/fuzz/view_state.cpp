// Reads a saved view state from the input's first bytes (at an offset the input chooses) and checks it
// against a scripted presentation the rest of the input lays out, with a model operation made to fail
// when the input says so. Every input ends in result codes and a record the document can show.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "lanternarium-engine/model/tests/support/FakeModel.h"
#include "lanternarium-engine/view/DPresViewState.h"
#include "platform/core/VFile.h"
#include "testsupport/ScratchFolder.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data(data), size(size) {}
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  const uint8_t* Take(size_t count, size_t* taken) {
    *taken = count < size - at ? count : size - at;
    const uint8_t* from = data + at;
    at += *taken;
    return from;
  }

 private:
  const uint8_t* data;
  size_t size;
  size_t at = 0;
};

const std::string& Folder() {
  static const std::string folder = officina::test::MakeScratchFolder("view_state");
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lanternarium;
  Input input(data, size);
  const uint32_t offset = input.Byte() % 8;
  size_t taken = 0;
  const uint8_t* record = input.Take(offset + DPresViewState::kDataLength, &taken);

  const std::string path = Folder() + "/state.brm";
  VFile file;
  file.Init(path.c_str());
  file.Create();
  file.Open(VFile::kReadWrite);
  unsigned written = 0;
  if (taken > 0) file.Write(static_cast<unsigned>(taken), record, &written);
  DPresViewState state;
  state.SerializeIn(&file, offset);
  file.Close();
  file.Destroy();

  auto* model = new test::FakeModel();
  const uint32_t slides = input.Byte() % 4;
  for (uint32_t s = 0; s < slides; ++s) {
    test::FakeSlideData slide;
    slide.id = 100 + s;
    slide.blocks.resize(input.Byte() % 4);
    for (test::FakeTextBlock& block : slide.blocks) {
      block.flags = input.Byte() % 2;
      block.text.assign(input.Byte() % 12, u'x');
    }
    slide.hasNote = (input.Byte() & 1) != 0;
    slide.note.assign(input.Byte() % 12, u'n');
    model->slides.push_back(slide);
  }
  static const char* const kFailing[] = {"", "GetSlideCount", "GetSlideID", "GetSlide", "slide.GetTextBlockCount",
                                         "slide.GetTextBlockText", "slide.GetNote", "slide.GetTextBlockFlags"};
  const char* failing = kFailing[input.Byte() % 8];
  if (failing[0] != 0) model->script.Fail(failing, ssdmErrUnknownError);
  state.VerifyViewState(model);
  if (state.viewMode > 2 || model->liveSlides != 0) __builtin_trap();
  model->Release();
  return 0;
}
