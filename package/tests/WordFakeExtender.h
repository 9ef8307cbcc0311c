// The package tests' extender as the word engine's extender, for the word parts kept in package/.
#pragma once

#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/tests/FakeExtender.h"

namespace officina::test {

// Answers the engine's calls with fixed values and no-ops, while construction comes from
// BasicFakeExtender. Both engine objects are null, so code run against this class must not
// dereference them.
class WordFakeExtender final : public BasicFakeExtender<IPlatformExtender> {
 public:
  using BasicFakeExtender::BasicFakeExtender;

  lettrino::DAppState* GetAppState() override { return nullptr; }
  lettrino::DResourceManager* GetResourceManager() override { return nullptr; }
  // A file counts as in use as soon as it exists, and the result of the existence check is passed
  // on. The file pointer must not be null.
  BrmResult WorkingFileInUse(VFile* file, bool* inUse) override { return file->Exists(inUse); }
  BrmResult RenameWorkingFile(const char*, const char*) override { return generalErrNotImplemented; }
  ltn_file_format_type GetDefaultTextFormat() override { return static_cast<ltn_file_format_type>(0); }
  LineEndingType GetDefaultLineEnding() override { return kLineEndingLf; }
  VString::EncodeType GetDefaultNarrowEncodingTypeForTextFile() override { return VString::kEncodingUTF8; }
  void ProfileStart() override {}
  void ProfileStop() override {}
  void ProfileTraceBegin(const char*) override {}
  void ProfileTraceEnd(const char*) override {}
  void PasteProgressStart(bool) override {}
  // The flag is left unwritten, so a caller must give it a value beforehand.
  void PasteProgressDialogUpdate(uint32_t, bool*) override {}
  void PasteProgressEnd() override {}
};

}  // namespace officina::test
