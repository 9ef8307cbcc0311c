// Test support for the open fuzz targets of the word models: every story read through the
// format-independent read accessors of a model, with the checks every answer must pass (ranges that
// move on, words holding their character); a failing check aborts, which the fuzzer reports.
#pragma once

#include "lettrino-engine/model/DWordModelBase.h"

namespace lettrino::test {

// Characters whose kind and entries are asked for per story, and runs and paragraphs stepped through:
// enough to pass pieces, not so many that a long story makes a slow input.
constexpr unsigned kKindsPerStory = 4096;

// The displayable text of the story, its runs' and paragraphs' formats, the kind of each character
// with its editable range, and at those characters the notes, comments, symbols, text boxes and words;
// at most kinds characters, runs and paragraphs.
void ReadStory(DWordModelBase* model, DomainType story, unsigned kinds = kKindsPerStory);

// At most steps revisions walked forwards from the start of the main story and back from its end,
// each shown and its story range and text read; every revision must lie inside the document and the
// walks must move on.
void ReadRevisions(DWordModelBase* model, unsigned steps);

}  // namespace lettrino::test
