// The kind of one edit of a word document, as the change log records it and the views learn it.
#pragma once

#include <cstdint>

namespace lettrino {

enum DataChangeType : uint32_t {
  kChangeText = 0,            // typing, deleting, plain-text paste, the text part of other edits
  kChangeFormat = 1,          // character or paragraph formatting, list formats, bookmarks
  kChangeReplace = 2,         // find and replace
  kChangeTableStructure = 3,  // inserting or deleting tables and rows
  kChangeTableColumns = 4,    // table column changes
  kChangeHyperlink = 5,       // hyperlinks
};

// Formatting kinds record the end of the formatted range where text kinds record characters removed.
inline bool IsFormattingChange(uint32_t kind) { return kind == kChangeFormat || kind == kChangeTableColumns; }

// The kind of the record a text edit links after the open record of the given kind: a text edit
// never goes into a formatting record (its start and end name the formatted range, and its undo
// restores formats, not text), so after one the command goes on in a text record.
inline DataChangeType TextEditKindAfter(uint32_t kind) {
  return IsFormattingChange(kind) ? kChangeText : static_cast<DataChangeType>(kind);
}

}  // namespace lettrino
