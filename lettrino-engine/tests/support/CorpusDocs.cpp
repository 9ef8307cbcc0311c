/*
 * Collects the corpus's .doc files, has Python scripts report on them and turns the reports into
 * number lists a test can compare with a block in memory. LoadCorpusDocs gathers the paths, puts a
 * decrypted copy in place of the encrypted document and attaches the answers from AskOracle.
 * ParseAnswer and FibFields then yield the two sides of a comparison, so their numbers must stay
 * in the same order.
 */
#include "lettrino-engine/tests/support/CorpusDocs.h"

#include <sstream>

#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {

namespace {

const char kEncrypted[] = "document/password_tika_binaryrc4.doc";
const char kPassword[] = "tika";

std::string Script(const char* name) { return officina::test::SourceDir() + "/lettrino-engine/store/tests/" + name; }

// The path must begin with the corpus folder followed by one of the three names, so files in
// deeper subfolders count too.
bool InFolders(const std::string& path) {
  const std::string corpus = officina::test::CorpusDir();
  for (const char* folder : {"/document/", "/poifs/", "/hpsf/"})
    if (path.compare(0, corpus.size() + std::string(folder).size(), corpus + folder) == 0) return true;
  return false;
}

}  // namespace

std::map<std::string, std::string> AskOracle(const std::vector<std::string>& files) {
  std::map<std::string, std::string> answers;
  std::string out;
  // A failed run gives an empty map, the same as an empty request.
  if (files.empty() || officina::test::RunPythonCached(Script("fib_oracle.py"), files, &out) != 0) return answers;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    // Only the first tab separates path from answer; a line without one is dropped.
    if (tab != std::string::npos) answers[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return answers;
}

std::vector<CorpusDoc> LoadCorpusDocs() {
  std::vector<CorpusDoc> docs;
  if (officina::test::CorpusDir().empty()) return docs;
  std::vector<std::string> files;
  for (const std::string& path : officina::test::CorpusFiles({".doc"}))
    if (InFolders(path)) files.push_back(path);
  const std::string encrypted = officina::test::CorpusDir() + "/" + kEncrypted;
  const std::string decrypted = officina::test::RunPythonCachedFolder(
      Script("decrypt_oracle.py"), {encrypted, kPassword, officina::test::kOracleOutputFolder});
  // The encrypted file stays in the request beside its decryption, so it has its own answer to
  // fall back on when decrypting yields no folder.
  std::vector<std::string> asked = files;
  const std::string decryptedPath = decrypted.empty() ? "" : decrypted + "/password_tika_binaryrc4.doc";
  if (!decryptedPath.empty()) asked.push_back(decryptedPath);
  std::map<std::string, std::string> answers = AskOracle(asked);
  for (const std::string& path : files) {
    const std::string loaded = path == encrypted && !decryptedPath.empty() ? decryptedPath : path;
    // A file without an answer is still listed, with an empty answer, and OpenedCorpusFiles then
    // leaves it out.
    docs.push_back({path, loaded, answers[loaded]});
  }
  return docs;
}

std::vector<long long> FibFields(const wdFIB& fib) {
  std::vector<long long> v = {fib.wIdent, fib.nFib,  fib.nProduct, fib.lid,   fib.pnNext, fib.flags,     fib.nFibBack,
                              fib.lKey,   fib.envr,  fib.flags2,   fib.chs,   fib.chsTables, fib.fcMin, fib.fcMac};
  for (uint16_t w : fib.shortWords) v.push_back(w);
  for (int32_t l : fib.longWords) v.push_back(l);
  v.push_back(fib.storedPairCount);
  // The loop covers the fixed number of pairs whatever storedPairCount says, so this part of the
  // list has a constant length.
  for (uint32_t i = 0; i < wdFIB::kStoredPairs; ++i) {
    v.push_back(fib.defined[i].fc);
    v.push_back(fib.defined[i].lcb);
  }
  for (uint32_t e = 0; e < fib.extendedCount; ++e) {
    v.push_back(fib.extended[e].fc);
    v.push_back(fib.extended[e].lcb);
  }
  return v;
}

// The first word is skipped, and numbers are appended without clearing the vectors: "fib 1 2 dop
// 3" adds 1 and 2 to fields and 3 to dop.
void ParseAnswer(const std::string& answer, std::vector<long long>* fields, std::vector<long long>* dop) {
  std::istringstream in(answer);
  std::string word;
  in >> word;
  std::vector<long long>* into = fields;
  while (in >> word) {
    if (word == "dop") {
      into = dop;
      continue;
    }
    into->push_back(std::stoll(word));
  }
}

std::vector<std::string> OpenedCorpusFiles(const std::vector<CorpusDoc>& docs) {
  std::vector<std::string> files;
  for (const CorpusDoc& d : docs)
    if (d.answer.compare(0, 3, "fib") == 0) files.push_back(d.loaded);
  return files;
}

// A file whose "F" line is followed by no other lines gets no entry.
std::map<std::string, std::vector<std::string>> AnswersPerFile(const std::string& output) {
  std::map<std::string, std::vector<std::string>> answers;
  std::string current;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, 2, "F\t") == 0) current = line.substr(2);
    else answers[current].push_back(line);
  }
  return answers;
}

}  // namespace lettrino::test
