// Takes arbitrary bytes as a scripted presentation (slides, block types and flags, texts, notes) and
// a search: both flows are built and updated, the search runs with the input's options and flags and
// then replaces all. Every input must end in result codes, never a crash or a loop without end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lanternarium-engine/model/DNotesViewFlattener.h"
#include "lanternarium-engine/model/DOutlineViewFlattener.h"
#include "lanternarium-engine/model/tests/support/FakeModel.h"
#include "platform/core/VString.h"

namespace {

// Reads the script byte by byte. Past the end each byte is 0, so input of any length, even none,
// gives a complete script.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data(data), size(size) {}
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::u16string Text(uint32_t most) {
    // The first byte picks the length, 0 to most, and each character then takes a byte of its own:
    // with most 16, a byte of 20 gives 20 % 17 = 3 characters.
    std::u16string text(Byte() % (most + 1), u'a');
    for (char16_t& c : text) c = static_cast<char16_t>("aAb -'.\xe9"[Byte() % 8]);
    return text;
  }

 private:
  const uint8_t* data;
  size_t size;
  size_t at = 0;
};

void SetText(const std::u16string& text, VString* out) {
  out->SetString(reinterpret_cast<const unsigned short*>(text.data()), static_cast<unsigned>(text.size()),
                 VString::kEncodingUTF16LE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lanternarium;
  Input input(data, size);
  auto* model = new test::FakeModel();
  const uint32_t slides = input.Byte() % 6;
  for (uint32_t s = 0; s < slides; ++s) {
    test::FakeSlideData slide;
    slide.id = 100 + s;
    slide.blocks.resize(input.Byte() % 5);
    for (test::FakeTextBlock& block : slide.blocks) {
      block.type = input.Byte() % 10;
      block.flags = input.Byte() % 2;
      block.text = input.Text(16);
    }
    slide.hasNote = input.Byte() % 2 != 0;
    slide.note = input.Text(16);
    model->slides.push_back(slide);
  }
  model->InitializeFlatteners();
  // The text grows after the flatteners were built, which is the state UpdateFromDataChange has to
  // cope with; block 0 of slide 0 must exist for it.
  if (!model->slides.empty() && !model->slides[0].blocks.empty()) {
    model->slides[0].blocks[0].text += input.Text(4);
    int32_t delta = 0;
    model->GetOutlineViewFlattener()->UpdateFromDataChange(model, 0, 0, &delta);
  }
  uint32_t end = 0;
  model->GetOutlineViewFlattener()->GetEndCharOffset(&end);
  uint16_t slide = 0, block = 0;
  // The byte can exceed the end of the flow, so offsets outside it are mapped too.
  model->GetOutlineViewFlattener()->MapCharOffsetToSlideId(input.Byte(), &slide, &block, nullptr);
  VString search, replacement;
  SetText(input.Text(3), &search);
  SetText(input.Text(4), &replacement);
  model->SetFindReplaceParameters(&search, &replacement, input.Byte() % 4);
  const uint32_t mode = input.Byte() % 3;
  // Without slides the remainder would divide by zero.
  const int32_t start = slides == 0 ? 0 : input.Byte() % slides;
  if (model->InitializeFindReplace(mode, start, input.Byte() % 0x40) == NO_ERROR) {
    lntr_find_status status = LNTR_FIND_FOUND;
    lntr_find_result result{};
    // Exhausted statuses do not end the loop, since the next call goes on from there; 64 calls
    // bound it when the search keeps finding.
    for (int i = 0; i < 64 && status != LNTR_FIND_FINISHED; ++i) model->FindNext(&status, &result);
    uint32_t count = 0;
    // Starts from wherever the loop left the search, finished or not.
    model->DoReplaceAll(&status, &count);
  }
  // Reached also when the find run was refused.
  model->EndFindReplace();
  model->Release();
  return 0;
}
