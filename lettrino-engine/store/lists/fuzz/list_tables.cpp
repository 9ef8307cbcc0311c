// Loads the three list tables from a table stream built from the input, repairs included, then asks
// every level of the first overrides, the distinct custom formats and their previews.
// Input: u16 length of the definitions (at offset 0 of the table), u16 position of the overrides
// (which run to the end), then the table stream's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/format/FormatConverters.h"
#include "lettrino-engine/store/lists/DLfo.h"
#include "lettrino-engine/store/lists/DListManagerWord.h"
#include "lettrino-engine/store/lists/DLst.h"
#include "lettrino-engine/store/lists/DLvl.h"
#include "lettrino-engine/store/lists/IListInfoProvider.h"
#include "lettrino-engine/store/sprm/ApplySprm.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/store/tests/support/ListTableStreams.h"
#include "package/messages/IListener.h"
#include "package/messages/MessageTypes.h"
#include "package/stream/DStreamNotifyMessage.h"
#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"

namespace {

// The folder is made once per process, on the first call, and shared by all later inputs. mkdtemp
// writes the final name into the pattern, which is why the pattern is a local array; the name is
// copied into a string before that array goes away.
const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/list-tables-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

// A working stream holding the bytes; null when the file cannot be made.
lettrino::DStream* StreamOf(const uint8_t* data, size_t size) {
  auto* stream = new lettrino::DStream;
  VFile* file = stream->GetFile();
  unsigned written = 0;
  if (file->Init() != NO_ERROR || file->Create() != NO_ERROR || file->Open(VFile::kReadWrite) != NO_ERROR ||
      (size != 0 && file->Write(static_cast<unsigned>(size), data, &written) != NO_ERROR)) {
    // The file belongs to the stream, so it has to be destroyed before the stream is released.
    file->Destroy();
    stream->ReleaseStream();
    return nullptr;
  }
  return stream;
}

// Accepts null, so the caller can pass both streams without knowing which of them could be made.
void Discard(lettrino::DStream* stream) {
  if (stream == nullptr) return;
  stream->GetFile()->Destroy();
  stream->ReleaseStream();
}

// Stands in for the document model: grpprls are applied to a fresh record and converted with the
// store's own functions, while the writing direction reports empty grpprls.
class Provider : public lettrino::IListInfoProvider {
 public:
  BrmResult CreateParaFormat(const uint8_t* grpprl, uint32_t length, lettrino::DParaFormat* format) override {
    lettrino::wdSmallPAP pap;
    // With no sprms the freshly constructed record goes straight to the conversion, which gives
    // the defaults the interface promises for an empty grpprl.
    if (length != 0) lettrino::ApplyGrpprl(nullptr, grpprl, length, &pap, nullptr, nullptr, nullptr);
    return lettrino::ConvertPapToParaFormat(&pap, format, false, nullptr);
  }
  BrmResult CreateCharFormat(const uint8_t* grpprl, uint32_t length, lettrino::DCharFormat* format) override {
    lettrino::wdSmallCHP chp;
    if (length != 0) lettrino::ApplyGrpprl(nullptr, grpprl, length, nullptr, &chp, nullptr, nullptr);
    return lettrino::ConvertChpToCharFormat(&chp, format, false, nullptr);
  }
  // A length of zero tells the caller that nothing was put into the buffer, which is left
  // untouched.
  BrmResult CreateChpx(const lettrino::DCharFormat*, uint8_t*, uint32_t* length) override {
    *length = 0;
    return NO_ERROR;
  }
  BrmResult CreatePapx(const lettrino::DParaFormat*, uint8_t*, uint32_t* length) override {
    *length = 0;
    return NO_ERROR;
  }
};

// Passes the moves of the table stream's bytes on to the three tables, as the model's messenger does.
class Messenger : public IListener {
 public:
  Messenger(lettrino::DLfo* lfo, lettrino::DLst* lst, lettrino::DLvl* lvl) : objects{lfo, lst, lvl} {}
  BrmResult HandleMessage(uint32_t, IMessage* message) override {
    // Only a shift notice may be cast to DStreamNotifyMessage below, so other messages are
    // accepted and ignored.
    if (message == nullptr || message->GetType() != kMessageShiftNotify) return NO_ERROR;
    auto* notice = static_cast<DStreamNotifyMessage*>(message);
    for (lettrino::DDataObject* object : objects) {
      // The first table that fails ends the round, and the tables after it are not told of the
      // move.
      BrmResult result = object->ShiftDataPosition(notice->GetOrigin(), notice->GetChange(), notice->GetStream());
      if (result != NO_ERROR) return result;
    }
    return NO_ERROR;
  }

 private:
  lettrino::DDataObject* objects[3];
};

void AskLevels(lettrino::DLfo* lfo, lettrino::DLvl* lvl) {
  // The loop below includes this bound. Three overrides give ilfo 0 to 4, which takes in numbers
  // on both sides of 1 to 3; with twelve or more it stops at 12.
  const uint32_t overrides = lfo->GetCount() < 12 ? lfo->GetCount() + 1 : 12;
  for (uint32_t ilfo = 0; ilfo <= overrides; ++ilfo) {
    // Levels run from 0 to 8, so the last round asks for one that does not exist.
    for (uint32_t level = 0; level < 10; ++level) {
      lettrino::wdLVLF lvlf;
      uint8_t papx[lettrino::lists::kLvlGrpprlBuffer];
      uint8_t chpx[lettrino::lists::kLvlGrpprlBuffer];
      // Starts as null so that the delete[] below is harmless when no text was handed out. The
      // result of the call is ignored, since refusing damaged data is a valid outcome here.
      uint16_t* text = nullptr;
      uint16_t length = 0;
      bool started = false;
      lvl->GetFullLevelData(ilfo, level, &lvlf, papx, chpx, &text, &length, &started);
      delete[] text;
      lettrino::BasicAutoNumberData basic;
      // The restart level is computed only from data that was really filled in, and its value is
      // not checked.
      if (lvl->GetBasicLevelData(ilfo, level, &basic) == NO_ERROR) lettrino::DLvl::GetRestartAfterLevel(level, basic);
      uint8_t* grpprl = nullptr;
      uint16_t grpprlLength = 0;
      // On success the block belongs to the caller, so it is freed right away.
      if (lvl->GetGrpprlPapx(ilfo, level, &grpprl, &grpprlLength) == NO_ERROR) delete[] grpprl;
    }
  }
}

void AskFormats(lettrino::DLfo* lfo, lettrino::DLst* lst, lettrino::DLvl* lvl) {
  Provider provider;
  lettrino::DListManagerWord manager;
  manager.Init(lfo, lst, lvl, nullptr, &provider);
  uint32_t count = 0;
  // Type 3 is kListFormatCustom, the formats read from the document rather than the predefined
  // ones.
  manager.GetUniqueListCount(3, &count);
  lettrino::IListFormat* format = nullptr;
  // A document without custom formats hands out none, and there is nothing to preview.
  if (manager.GetUniqueListFormat(3, 0, &format) != NO_ERROR || format == nullptr) return;
  for (uint32_t level = 0; level < 9; ++level) {
    VString text;
    format->GetPreviewString(level, 1, &text);
    // Added to a start value from the input, a count this large can pass the 32-bit range: a start
    // of 200000000 would give 2199999999.
    format->GetPreviewString(level, 2000000000u, &text);
  }
  // Gives back the reference that GetUniqueListFormat took for the caller.
  format->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The two 16-bit numbers in front of the table must be there before they are read.
  if (size < 4) return 0;
  const DByteView head(data, 4);
  const size_t tableSize = size - 4;
  const uint32_t lstLength = head.U16(0);
  const uint32_t lfoPosition = head.U16(2);
  // A position beyond the table gives no overrides instead of a wrapped length. With 100 input
  // bytes the table has 96, so position 40 leaves 56 for the overrides. The length of the
  // definitions is not limited this way and may run past the table.
  const uint32_t lfoLength = lfoPosition <= tableSize ? static_cast<uint32_t>(tableSize - lfoPosition) : 0;
  const std::vector<uint8_t> fibBytes = lettrino::test::FibWithLists(0, lstLength, lfoPosition, lfoLength);
  lettrino::DStream* word = StreamOf(fibBytes.data(), fibBytes.size());
  lettrino::DStream* table = StreamOf(data + 4, tableSize);
  lettrino::test::FakeExtender extender(Folder());
  lettrino::DFib fib;
  lettrino::DLfo lfo;
  lettrino::DLst lst;
  lettrino::DLvl lvl;
  // Declared after the three tables it points to, so it is destroyed before them.
  Messenger messenger(&lfo, &lst, &lvl);
  DListenerManager* listeners = extender.GetListenerManager();
  // Both listeners are registered before any table loads, so that moves made by repairs during the
  // load reach the file positions and the tables.
  if (word != nullptr && table != nullptr && fib.Read(word, 0) == NO_ERROR &&
      listeners->RegisterListener(kChannelStreamShift, &fib) == NO_ERROR &&
      listeners->RegisterListener(kChannelStreamShift, &messenger) == NO_ERROR) {
    lettrino::DataLoadParams params;
    params.fib = &fib;
    params.listenerManager = listeners;
    params.extender = &extender;
    params.tableStream = table;
    params.workingFilePrefix = "3";
    // The siblings have to be set before the levels load. The levels also load last, because they
    // rely on the definitions and overrides being there.
    lvl.SetSiblings(&lst, &lfo);
    if (lfo.Load(&params) == NO_ERROR && lst.Load(&params) == NO_ERROR && lvl.Load(&params) == NO_ERROR) {
      AskLevels(&lfo, &lvl);
      AskFormats(&lfo, &lst, &lvl);
      lfo.Flush();
      lst.Flush();
      lvl.Flush();
    }
    // Runs whether or not the loads succeeded, since both listeners are locals that end with this
    // call.
    listeners->UnregisterListener(kChannelStreamShift, &messenger);
    listeners->UnregisterListener(kChannelStreamShift, &fib);
  }
  Discard(word);
  Discard(table);
  return 0;
}
