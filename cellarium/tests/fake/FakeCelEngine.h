// A stand-in for libCellariumModule in the window's tests: every cel_ entry point the program calls
// records its name, answers a scripted result code when one is set for it, and otherwise behaves as
// a small engine would over a grid of equal cells.
#pragma once

#include <QString>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelInterface.h"

namespace fake {

struct Merge {
  cel_cell_reference first;
  cel_cell_reference last;
};

// Scripted answers: the code an entry point returns instead of running. A test scripts them while a
// view's renderer thread may be asking, so every use holds the lock.
class Failures {
 public:
  struct Slot {
    Failures* owner;
    std::string name;
    Slot& operator=(uint32_t code) {
      owner->set(name, code);
      return *this;
    }
  };
  Slot operator[](const std::string& name) { return Slot{this, name}; }
  Failures& operator=(std::initializer_list<std::pair<const std::string, uint32_t>> entries) {
    std::lock_guard<std::mutex> lock(mutex_);
    codes_ = entries;
    return *this;
  }
  void set(const std::string& name, uint32_t code) {
    std::lock_guard<std::mutex> lock(mutex_);
    codes_[name] = code;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    codes_.clear();
  }
  // 0 when nothing is scripted for the entry point.
  uint32_t codeFor(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = codes_.find(name);
    return found == codes_.end() ? 0 : found->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, uint32_t> codes_;
};

struct Engine {
  Failures failures;
  std::vector<std::string> calls;

  int instances = 0;
  int localeIndex = -1;
  QString overlayPath;
  QString fontFolder;
  QString workingFolder;

  bool open = false;
  QString path;
  QString password;  // the workbook's password; empty for none
  QString passwordGiven;
  bool passwordWasNull = true;
  int dpi = 144;

  // Edits move the journal position; the document is changed when it is not the saved one.
  int position = 0;
  int savedPosition = 0;
  int redoable = 0;
  std::vector<int32_t> contentLengths;

  int sheetCount = 1;
  int activeSheet = 0;
  std::vector<QString> titles{"Sheet1"};
  std::set<int> chartSheets;
  cel_cell_reference selectionStart{0, 0};
  cel_cell_reference selectionEnd{0, 0};
  std::vector<Merge> merges;
  cel_frozen_pane_rect frozen{0, 0, 0, 0};
  // Saved top-left cells by the workbook's own sheet index, which also counts the sheets the listed
  // numbering skips (their workbook indexes in unlistedSheets).
  std::map<int, cel_cell_reference> savedOffsets;
  std::set<int> unlistedSheets;
  std::vector<cel_cell_info> commentMarks;
  std::vector<cel_cell_info> unsupported;
  bool locked = false;
  bool writeProtected = false;

  // Rendering: the colour every drawn pixel gets, and where the last render went.
  uint32_t fill = 0xFFFFFFFF;
  void* buffer = nullptr;
  int bufferWidth = 0;
  int bufferHeight = 0;
  int renderedSheet = -1;
  int renderedX = -1;
  int renderedY = -1;

  // What a copy writes to a text target.
  QString copiedText = "1\t2\n";

  // Cell contents by (column, row) as typed; the error span a scripted failure of
  // cel_set_cell_contents reports.
  std::map<std::pair<int, int>, QString> contents;
  int32_t errorSpan[2] = {0, 0};
  // Font flags by (column, row): bold 1, italic 2, underline 4.
  std::map<std::pair<int, int>, int> fonts;
  bool formattingPossible = true;

  // Cell sizes at 100 % (144 dots per inch); hidden columns and rows have none.
  int columnWidth = 128;
  int rowHeight = 40;
  std::set<int> hiddenColumns;
  std::set<int> hiddenRows;
  // The last used column and row.
  cel_cell_reference usedLast{0, 0};
  // Label arrays handed out and not yet released.
  int liveLabelArrays = 0;

  // Structure edits as "entry first second", e.g. "cel_insert_cols 3 1".
  std::vector<std::string> structureEdits;
  // Comments of the active sheet by (column, row).
  std::map<std::pair<int, int>, QString> comments;
  // The document's summary: author, description, and the two dates in seconds since 1970.
  QString author;
  QString description;
  uint32_t created = 0;
  uint32_t lastSaved = 0;

  // What the format dialog reads and writes besides the font flags, by (column, row); number
  // formats are written in the fake's own notation (FakeCelFormat.cpp).
  struct CellStyle {
    QString font = "Arial";
    uint32_t size = 10;
    uint32_t alignment = 0;
    uint32_t textColour = 0x000000;  // 0x00BBGGRR
    uint32_t fillColour = 0xFFFFFF;
    QString numberFormat = "c1";
  };
  std::map<std::pair<int, int>, CellStyle> styles;
  // The locale's currency among the fake's three, and what the active cell previews as.
  int localeCurrency = 2;
  QString previewText = "1234";
  bool previewNegative = false;
  // The chart of a chart sheet: its title and its series' titles and colours (0xRRGGBB).
  QString chartTitle;
  std::vector<QString> seriesTitles;
  std::vector<uint32_t> seriesColours;
  // The cell-format values the program asked to change, in order of asking (kinds).
  std::vector<uint32_t> formatWrites;
  int liveChartInfos = 0;
  int liveNumberFormats = 0;

  // Find and replace: every search begun, the parameters last set, and the matches the steps
  // report in turn (state 0 with the cell; an entry of sheet -1 reports the first pass done, 2, as
  // does a step with none left).
  struct FindStart {
    int sheet;
    int row;
    int column;
    uint32_t flags;
  };
  std::vector<FindStart> findStarts;
  bool searching = false;
  QString findText;
  QString replaceText;
  uint32_t findOptions = 0;
  std::deque<cel_cell_info> findMatches;
  // What replace all reports as replaced.
  uint32_t replaceAllCount = 0;

  bool changed() const { return position != savedPosition; }
  int called(const std::string& name) const;
  // A copy of the record of calls, and its clearing, under the record's lock.
  std::vector<std::string> recordedCalls() const;
  void clearCalls();
};

Engine& engine();
// Records a call of the entry point; the code scripted for it, or 0 to go on.
uint32_t enter(const char* name);
// A fresh engine for the next test.
void reset();

}  // namespace fake
