// Helpers every test program shares: where the fixtures and the shared corpus are, private scratch
// folders inside the build tree, and running the Python oracles.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace officina::test {

// The repository's root folder (for committed fixtures).
std::string SourceDir();

// The shared corpus folder, or "" when it is absent.
std::string CorpusDir();

// Every file below the corpus whose name ends with one of the given extensions (".xls"), sorted.
std::vector<std::string> CorpusFiles(const std::vector<std::string>& extensions);

// A fresh private (0700) folder for the calling test, inside the build tree.
std::string MakeTempDir();

// A folder of a fixed name in the build tree (0700), for copies whose oracle answers should be
// cached: the same name gives the same folder on every run.
std::string StableTempDir(const std::string& name);

// Reads or writes a whole file; false when that fails.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* out);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& data);

// Runs argv (no shell), returns its exit status and stores its standard output.
int RunCommand(const std::vector<std::string>& argv, std::string* output);

// Runs Debian's own python3 (it sees the python3-* packages) on a script with arguments.
int RunPython(const std::string& script, const std::vector<std::string>& args, std::string* output);

// True when Debian's python3 can import every module named.
bool PythonHasModules(const std::vector<std::string>& modules);

// UTF-8 of a UTF-16 text as Python prints it, surrogate pairs joined (an unpaired half stays alone).
std::string Utf8(const std::u16string& text);

// Runs act while writes past the given size fail as they do on a full disk (SIGXFSZ ignored); the
// limit and the signal's handling are restored afterwards.
void UnderFileSizeLimit(uint64_t bytes, const std::function<void()>& act);

// UTF-16 of a UTF-8 text (paths and texts for the engines' wide-string calls); a malformed byte
// stands for itself, as Latin-1.
std::u16string Wide(const std::string& text);

// A UTF-16 text as the engines' calls take it.
inline const uint16_t* U16(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

// The names in a folder, hidden ones left out, sorted; empty when it cannot be read.
std::vector<std::string> FilesIn(const std::string& dir);

}  // namespace officina::test
