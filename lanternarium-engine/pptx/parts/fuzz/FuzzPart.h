// What the part fuzz targets share: a scratch working folder, a part stream holding given bytes, its
// bytes read back, and a journal that answers every change id.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <string>

#include "lanternarium-engine/pptx/files/DXmlEditStream.h"
#include "lanternarium-engine/pptx/parts/IXmlChangeJournal.h"
#include "package/tests/FakeExtender.h"
#include "testsupport/ScratchFolder.h"

namespace lanternarium::fuzz {

// Change n has GUID 1000 + n; the journal holds the changes up to `held`.
struct FuzzJournal final : IXmlChangeJournal {
  uint32_t active = 0;
  uint32_t held = 0;
  bool open = false;
  uint32_t GetActiveChangeId() const override { return active; }
  uint32_t GetActiveChangeGuid() const override { return 1000 + active; }
  uint32_t GetExistingChangeGuid(uint32_t id) const override { return id <= held ? 1000 + id : kNoChangeGuid; }
  bool IsNewChangeOpen() const override { return open; }
};

// An edit stream over a working file of the scratch folder holding the bytes.
inline DXmlEditStream* NewPartStream(IPlatformModelExtender* extender, const char* name, const void* bytes,
                                     size_t size) {
  auto* stream = new DXmlEditStream;
  unsigned written = 0;
  if (stream->Init(extender, "fz", name) != NO_ERROR ||
      (size > 0 && stream->Write(static_cast<unsigned>(size), bytes, &written) != NO_ERROR) ||
      stream->Seek(0, IBrmStream::kFromStart) != NO_ERROR)
    abort();
  return stream;
}

inline void DeletePartStream(IPlatformModelExtender* extender, DXmlEditStream* stream) {
  stream->Close(extender, true);
  stream->ReleaseStream();
}

inline std::string StreamBytes(IBrmStream* stream) {
  std::string out;
  if (stream->Seek(0, IBrmStream::kFromStart) != NO_ERROR) abort();
  char buffer[4096];
  for (;;) {
    unsigned got = 0;
    const BrmResult result = stream->Read(sizeof buffer, buffer, &got);
    out.append(buffer, got);
    if (result != NO_ERROR || got == 0) break;
  }
  return out;
}

}  // namespace lanternarium::fuzz
