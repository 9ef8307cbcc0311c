// Typing one character near the start of the main story of the large packages (5,000 and 20,000
// paragraphs; make_large_package.py): the time per keystroke, each inside a document change as the model
// makes one, must not grow with the document (goal: the larger within 1.5 times the smaller), since the
// byte offsets of the paragraphs behind the insertion shift lazily.
#include <benchmark/benchmark.h>

#include <string>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/model/DDataMessenger.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace docx_load_bench {
std::string Package(int64_t paragraphs);
}

namespace docx_typing_bench {

// Where the typing goes: the first plain letter after the story's first few characters.
unsigned TypingPlace(lettrino::DXmlWordModel* model) {
  for (unsigned cp = 3; cp < 200; ++cp) {
    lettrino::IDataProvider::DCharType before = lettrino::IDataProvider::kCharNothing, at = before;
    if (model->GetCharType(lettrino::kDomainMain, cp - 1, &before, nullptr) != NO_ERROR ||
        model->GetCharType(lettrino::kDomainMain, cp, &at, nullptr) != NO_ERROR)
      return 0;
    if (before == lettrino::IDataProvider::kCharOrdinary && at == lettrino::IDataProvider::kCharOrdinary) return cp;
  }
  return 0;
}

void TypeNearTheStart(benchmark::State& state) {
  const std::string path = docx_load_bench::Package(state.range(0));
  if (path.empty()) {
    state.SkipWithError("the package was not made");
    return;
  }
  const std::string folder = officina::test::MakeTempDir();
  lettrino::test::FakeExtender extender(folder);
  VFile file;
  file.Init(path.c_str());
  lettrino::DXmlWordModel model;
  unsigned flags = 0;
  lettrino::DDataMessenger* messenger = nullptr;
  if (model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags) != NO_ERROR ||
      model.GetDataMessengerPointer(&messenger) != NO_ERROR || messenger == nullptr ||
      model.SetDataDomain(lettrino::kDomainMain) != NO_ERROR) {
    state.SkipWithError("the package did not open");
    return;
  }
  const unsigned place = TypingPlace(&model);
  lettrino::DXmlDomainPart* part = model.GetDomainPart(lettrino::kDomainMain);
  if (place == 0 || part == nullptr) {
    state.SkipWithError("no place to type");
    return;
  }
  uint32_t cp = 0;
  model.GetDomainManager()->DomainCP2DocumentCP(place, &cp);
  const uint16_t letter = 'k';
  int64_t typed = 0;
  for (auto _ : state) {
    if (messenger->SendStartChangeNotification() != NO_ERROR || part->AddText(cp, &letter, 1) != NO_ERROR ||
        messenger->SendEndChangeNotification() != NO_ERROR) {
      state.SkipWithError("the keystroke failed");
      break;
    }
    ++typed;
  }
  state.counters["keystrokes"] = static_cast<double>(typed);
  model.CloseFile();
}
BENCHMARK(TypeNearTheStart)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace docx_typing_bench
