// Fuzzes the canvas cache's loading with the input as the store, handed out in pieces whose size the
// first byte chooses.
#include <algorithm>

#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/canvas/ICanvasCacheItem.h"

namespace {

// Runs cache loading over arbitrary bytes: the store hands out pointers into the input rather than
// copies, and the entry point loads a small canvas from it. It then rewinds and saves to the same
// store, whose Write refuses everything, so the saving path meets a failing store.
class InputStore : public ICanvasCacheItem {
 public:
  InputStore(const uint8_t* data, size_t size, unsigned piece) : data(data), size(size), piece(piece) {}
  BrmResult Write(const unsigned char*, unsigned) override { return generalErrNotImplemented; }
  BrmResult Read(unsigned char** out, unsigned* length) override {
    // at never passes size, so the subtraction cannot wrap. With 5 bytes left, 100 wanted and
    // pieces of 3, the reads give 3, 2, then 0, which marks the end.
    const size_t take = std::min<size_t>({size - at, *length, piece});
    *out = const_cast<unsigned char*>(data + at);
    *length = static_cast<unsigned>(take);
    at += take;
    return NO_ERROR;
  }
  BrmResult Seek(unsigned position) override {
    at = std::min<size_t>(position, size);
    return NO_ERROR;
  }
  BrmResult MinimizeMemoryUsage() override { return NO_ERROR; }

 private:
  const uint8_t* data;
  size_t size;
  unsigned piece;
  size_t at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  InputStore store(data + 1, size - 1, data[0] == 0 ? 30000u : data[0]);
  auto* canvas = new DCanvasOrlaCairo();
  if (canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, 37, 9}, 32, nullptr) == NO_ERROR) {
    canvas->LoadFromCache(&store);
    store.Seek(0);
    canvas->SaveToCache(&store);
  }
  canvas->ReleaseCanvas();
  return 0;
}
