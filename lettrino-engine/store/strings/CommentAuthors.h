// The names of the comments' authors in a Word document: a group of counted UTF-16 strings (a 16-bit
// character count, then the characters) kept in the table stream at data kind 36, without an entry
// count. A comment reference's author index names one of them. The engine reads the group and keeps
// it as it is.
#pragma once

#include <string>
#include <vector>

#include "lettrino-engine/store/DataLoadParams.h"

namespace lettrino {

constexpr uint32_t kCommentAuthorsKind = 36;

// The names in order. A group reaching past the table stream, or a string reaching past the group,
// gives wdmErrUnknown with the names before it.
BrmResult ReadCommentAuthors(const DataLoadParams* params, std::vector<std::u16string>* names);

// The same from the group's bytes.
BrmResult DecodeCommentAuthors(const uint8_t* bytes, size_t size, std::vector<std::u16string>* names);

}  // namespace lettrino
