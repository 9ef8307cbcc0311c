// The Word 97-2003 documents of the shared corpus and what python3-olefile reads of them, shared by
// the corpus suites of the store and the model.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/store/wdFIB.h"

namespace lettrino::test {

struct CorpusDoc {
  std::string path;    // the corpus file
  std::string loaded;  // what the store opens: the file itself, or its decryption
  std::string answer;  // the oracle's answer: "refused <reason>" or "fib <fields> dop <words>"
};

// Every .doc of document/, poifs/ and hpsf/, with the oracle's answers (one oracle run for all);
// empty when the corpus is absent. The RC4 document with the password in the corpus's README is
// replaced by its decryption.
std::vector<CorpusDoc> LoadCorpusDocs();

// The fields as the oracle prints them, from the block in memory.
std::vector<long long> FibFields(const wdFIB& fib);

// The oracle's fields and DOP words of an answer beginning "fib".
void ParseAnswer(const std::string& answer, std::vector<long long>* fields, std::vector<long long>* dop);

// The files the store opens (the oracle answered "fib"), as loaded.
std::vector<std::string> OpenedCorpusFiles(const std::vector<CorpusDoc>& docs);

// An oracle's output that starts each file's lines with "F\t<path>": the lines after it, by path.
std::map<std::string, std::vector<std::string>> AnswersPerFile(const std::string& output);

// Asks the oracle about files not in the corpus (written copies); path to answer.
std::map<std::string, std::string> AskOracle(const std::vector<std::string>& files);

}  // namespace lettrino::test
