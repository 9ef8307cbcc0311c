// antiword's reading of the main text of word documents, and the normalisation both sides of a
// comparison go through: the ASCII letters and digits of the text, without field instructions.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace lettrino::test {

// File to antiword's letters and digits ("[pic]" marks dropped); one cached oracle run for all
// files. A file antiword refuses is left out.
std::map<std::string, std::string> AntiwordLetters(const std::vector<std::string>& files);

// The letters and digits of a text, without field instructions (from a field's begin mark 0x13 to
// its separator 0x14 or end 0x15, nested fields counted).
std::string LettersOutsideFieldCodes(const std::u16string& text);

// Why antiword's main text of a corpus document (its path below the corpus folder) differs from the
// document's main story; null when it should not.
const char* KnownAntiwordDifference(const std::string& corpusPath);

}  // namespace lettrino::test
