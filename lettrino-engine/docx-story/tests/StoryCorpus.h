// The corpus walk the story corpus tests share: the word packages of a folder, and the main part of
// each package the package rule recognises.
#pragma once

#include <string>
#include <vector>

namespace story_test {

// The .docx, .docm and .dotx files of folder, sorted.
std::vector<std::string> StoryCorpusPackages(const std::string& folder);

// The package's main part entry and bytes when the package rule recognises it; with other, that entry's
// bytes as well.
bool RecognisedMainPart(const std::string& path, std::string* entry, std::string* bytes,
                        const std::string& other = std::string(), std::string* otherBytes = nullptr);

// The words of a line of an oracle's answer.
std::vector<std::string> Words(const std::string& line);

}  // namespace story_test
