// Reads arbitrary bytes as a "WordDocument" stream's file information block, asks every question of
// it, lets the last bytes drive stream notices, and writes it back.
#include <cstddef>
#include <cstdint>

#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "platform/core/DByteView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using lettrino::DFib;
  auto* stream = new lettrino::DStream;
  VFile* file = stream->GetFile();
  unsigned written = 0;
  if (file->Init() == NO_ERROR && file->Create() == NO_ERROR && file->Open(VFile::kReadWrite) == NO_ERROR &&
      (size == 0 || file->Write(static_cast<unsigned>(size), data, &written) == NO_ERROR)) {
    DFib fib;
    if (fib.Read(stream, 0) == NO_ERROR) {
      volatile int64_t sink = int64_t{fib.GetMainTextCount()} + fib.GetFootnoteTextCount();
      sink = sink + fib.GetEndnoteTextCount() + fib.GetCommentTextCount() + fib.GetTextboxTextCount();
      sink = sink + fib.GetHeaderTextCount() + fib.GetHeaderTextboxTextCount() + fib.GetTotalTextCount();
      sink = sink + fib.HasSubDocuments();
      for (uint32_t kind = 0; kind < 98; ++kind) sink = sink + fib.GetDataPos(kind) + fib.GetDataLength(kind);
      uint32_t fc = 0, lcb = 0;
      for (uint32_t e = 0; e < 300; ++e) fib.get_fc_lcb(static_cast<lettrino::IFib::FcLcbExtended>(e), &fc, &lcb);
      (void)sink;
      // The last twelve bytes, when there are that many, give a position, a change and a story delta.
      const DByteView tail(data + (size >= 12 ? size - 12 : 0), size >= 12 ? 12 : 0);
      const auto position = static_cast<int32_t>(tail.U32(0));
      const auto change = static_cast<int32_t>(tail.U32(4));
      fib.UpdateDataLengths(position, change);
      fib.ShiftOffsets(position, change);
      fib.AdjustMainTextCount(static_cast<int32_t>(tail.U32(8)));
      unsigned streamSize = 0;
      stream->GetSize(&streamSize);
      for (uint32_t kind = 0; kind < 98; ++kind) (void)fib.CheckDataRange(kind, streamSize);
      fib.Flush();
    }
  }
  file->Destroy();
  stream->ReleaseStream();
  return 0;
}
