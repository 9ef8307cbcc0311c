// Corpus walking shared by the story corpus tests (defined in StoryCorpusTest.cpp).
#pragma once

#include <string>
#include <vector>

#include "package/zip/Unzip.h"

namespace story_test {

// The .docx, .docm and .dotx packages of the folder, sorted.
std::vector<std::string> StoryCorpusPackages(const std::string& folder);
// The bytes of a zip entry.
bool EntryBytes(BrmZip::unzFile zip, const std::string& entry, std::string* bytes);
// The package's main part entry and bytes when the package rule recognises it; with other, that entry's
// bytes as well.
bool RecognisedMainPart(const std::string& path, std::string* entry, std::string* bytes,
                        const std::string& other = std::string(), std::string* otherBytes = nullptr);
// The words of a line of an oracle's answer.
std::vector<std::string> Words(const std::string& line);
// A line without its two-character tag.
std::string Rest(const std::string& line);

}  // namespace story_test
