// The program's one gateway to the spreadsheet engine: owns the engine file instance of the open
// document and serialises every engine call of the GUI thread and the tile renderer thread under
// one recursive mutex. It is the framework's pthread-based DMutex rather than Qt's, whose locking
// the thread checker cannot see.
//
// Each operation takes the mutex for its engine calls; other objects check the instance out with
// lockEngine and give it back with unlockEngine around calls of their own. Every operation returns
// the engine's result code unchanged (0 success) and writes its out-parameters only on success.
//
// Changes are announced by six signals, emitted only on success and always after the operation has
// released the mutex (a slot that reaches the tile cache while the bridge is held would deadlock
// against the renderer, which takes the cache before the bridge).
#pragma once

#include <QColor>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <mutex>

#include "cellarium-engine/interface/CelInterface.h"
#include "framework/tiles/DMutex.h"

Q_DECLARE_METATYPE(cel_cell_reference)
Q_DECLARE_METATYPE(cel_cell_info*)

class DCELFile : public QObject {
  Q_OBJECT

 public:
  // Takes ownership of the instance; the destructor releases it.
  explicit DCELFile(cel_file* instance);
  ~DCELFile() override;

  // Registers the engine types that travel in signals; called once by the program and the tests.
  static void registerMetaTypes();

  // Lock protocol. lockEngine returns the instance with the mutex taken (null and nothing taken
  // without one); unlockEngine gives one checkout back and nulls *handle when the last one goes.
  cel_file* lockEngine();
  void unlockEngine(cel_file** handle);
  int ownerCount() const { return owners; }

  // The engine's locale from the process locale, and the overlay file of its strings.
  uint32_t initLocale();

  // Documents. zoomPercent sets the resolution, 144 × zoom / 100 dots per inch.
  uint32_t createFile(const QString& path, int format, int zoomPercent);
  uint32_t openFile(const QString& path, const QString& password, int zoomPercent);
  uint32_t saveFile();
  uint32_t saveFileAs(const QString& path);
  void closeFile();
  uint32_t isFileChanged(bool* changed);

  QString fileName() const { return path; }
  QString folderPath() const;
  QString fileSuffix() const;
  // The file's name, or "Book1." and the suffix for a new workbook.
  QString displayName() const;
  bool isNewFile() const { return newFile; }
  bool isWriteProtected();

  // Queries.
  uint32_t activeSheet(int* sheet);
  uint32_t sheetCount(int* count);
  uint32_t sheetTitle(int sheet, QString* title);
  uint32_t selection(cel_cell_reference* start, cel_cell_reference* end);
  uint32_t cellAtLocation(int sheet, int x, int y, cel_cell_reference* cell);
  uint32_t cellBounds(int sheet, const cel_cell_reference* cell, int* x, int* y, int* width, int* height);
  // The last column and row of the sheet's grid.
  uint32_t sheetMaximum(int sheet, cel_cell_reference* maximum);
  // The last used column and row of the sheet.
  uint32_t sheetUsedLast(int sheet, cel_cell_reference* last);
  // Where the cell ends: its right edge and bottom edge in content pixels.
  uint32_t cellEnd(int sheet, const cel_cell_reference& cell, int* right, int* bottom);
  // The size of the sheet's whole grid in content pixels.
  uint32_t contentExtent(int sheet, int* width, int* height);
  uint32_t frozenPaneInfo(int sheet, cel_frozen_pane_rect* rect);
  // The top-left cell kept for the sheet in the workbook; sheet is listed, as everywhere here.
  uint32_t savedSheetViewOffset(int sheet, cel_cell_reference* cell);
  uint32_t setSavedSheetViewOffset(int sheet, const cel_cell_reference& cell);
  uint32_t isChartSheet(bool* chart);
  uint32_t isSheetChartSheet(int sheet, bool* chart);
  uint32_t commentMarkRects(cel_cell_info** marks, int* count);
  uint32_t isLockedByUnsupportedFeature(bool* locked);
  uint32_t unsupportedFormulas(int* count, cel_cell_info** cells);
  uint32_t copy(int count, const cel_copy_target* targets);
  // Find and replace: a search begun at a cell of a sheet (scope 1 that sheet, 2 the workbook),
  // stepped by findNext, replace and replaceAll. The caller presets *status; 0 after a step means a
  // match located in *cell, anything else the end of the search. Replacements are edits.
  uint32_t initializeFindReplace(int sheet, int row, int column, int scope, int limit);
  uint32_t setFindReplaceParameters(const QString& find, const QString& replace, int options);
  uint32_t findNext(int* status, cel_cell_info* cell);
  uint32_t replace(int* status, cel_cell_info* cell);
  uint32_t replaceAll(int* status, int* count);
  uint32_t endFindReplace();
  // A cell's comment on the active sheet.
  uint32_t comment(const cel_cell_reference* cell, QString* text);
  // The active cell's formula-bar text.
  uint32_t cellContents(QString* text);
  uint32_t moreToUndo(bool* more);
  uint32_t moreToRedo(bool* more);
  // Whether an edit of the kind (2: formatting the selection) is possible now.
  uint32_t isEditTypePossible(int kind, bool* possible);
  // The selection's cell format; the caller gives it back with releaseCellFormat.
  uint32_t cellFormat(cel_cell_format** format);
  uint32_t releaseCellFormat(cel_cell_format** format);
  // Number formats (DCELFileFormats.cpp). Each object handed out is given back with
  // releaseNumberFormat. The selection's current format, a category's default-list entry, and the
  // locale's own currency (the currency of the first default currency format).
  uint32_t cellNumberFormat(cel_cell_format* format, cel_number_format** numberFormat);
  uint32_t createNumberFormatFromDefault(int category, int index, cel_number_format** numberFormat);
  uint32_t releaseNumberFormat(cel_number_format** numberFormat);
  uint32_t getLocaleCurrencyIndex(int* index);
  // The active cell's value under the format, and the colour the format gives it (black for none).
  uint32_t numberFormatPreview(cel_number_format* numberFormat, QString* text, QColor* colour);
  // The typed sample under every default format of the category, in list order.
  uint32_t numberFormatSamples(const QString& sample, int category, QStringList* samples);
  // The currencies' descriptions in the engine's order.
  uint32_t currencyDescriptions(QStringList* descriptions);
  // The description of the active sheet's chart; the caller releases it with
  // cel_chart_release_chart_info. A worksheet gives 0x07370004.
  uint32_t chartInfo(cel_chart_info** info);

  // Sheets and selection.
  uint32_t setActiveSheet(int sheet);
  uint32_t selectArea(const cel_cell_reference* start, const cel_cell_reference* end, bool notify);
  // Moves (row, column) to the neighbour in the step's direction, past the current merged area.
  uint32_t adjacentCell(int sheet, int* row, int* column, bool horizontal, int step);
  // Sheet structure. Each announces the change state when it flips, then the sheet now shown.
  uint32_t insertSheet(int position);
  uint32_t deleteSheet(int sheet);
  uint32_t renameSheet(int sheet, const QString& name);

  // Edits, each with the unsaved-changes check around it.
  // errorSpan (two positions, may be null) keeps what it held unless the engine reports a span.
  uint32_t setCellContents(const QString& text, int* errorSpan);
  uint32_t clearCells();
  uint32_t cut(int count, const cel_copy_target* targets);
  uint32_t setCellFormat(cel_cell_format* format);
  uint32_t paste(const int* source);
  uint32_t undo();
  uint32_t redo();
  // Rows and columns of the active sheet.
  uint32_t insertRows(int row, int count);
  uint32_t deleteRows(int row, int count);
  uint32_t hideRows(int first, int last);
  uint32_t unhideRows(int first, int last);
  uint32_t insertColumns(int column, int count);
  uint32_t deleteColumns(int column, int count);
  uint32_t hideColumns(int first, int last);
  uint32_t unhideColumns(int first, int last);
  uint32_t autofitColumn(int column);

 signals:
  void sheetChangedSignal(int32_t previous, int32_t current);
  void fileEditedSignal();
  void fileChangedStateChangedSignal(uint32_t changed);
  void selectionChangedSignal(cel_cell_reference start, cel_cell_reference end);
  void findReplaceSelectionChangedSignal(cel_cell_info* cell, bool replacing);
  void filenameChangedSignal(QString path);

 private:
  // What an operation announces once it has released the mutex, in this order.
  struct Announcements {
    bool stateChanged = false;
    uint32_t state = 0;
    bool edited = false;
    bool renamed = false;
  };

  uint32_t saveFileLocked(Announcements* out);
  // Asks whether the document has unsaved changes; notes a flip from previous for announcing.
  uint32_t checkFileChanged(uint32_t previous, Announcements* out);
  uint32_t runEdit(const char* name, const std::function<uint32_t()>& edit);
  // The change-state check around edit; fileEditedSignal follows a success when edited is set.
  uint32_t runChecked(const char* name, const std::function<uint32_t()>& edit, bool edited);
  // A sheet edit: the change-state check around edit, which leaves in *shown the sheet to announce
  // as current; then sheetChangedSignal (previous, shown).
  uint32_t runSheetEdit(const char* name, const std::function<uint32_t(int32_t* previous, int32_t* shown)>& edit);
  void announce(const Announcements& a);
  void removeNewFile();

  cel_file* file;
  using Locker = std::unique_lock<DMutex>;
  DMutex mutex{DMutex::Recursive};
  int owners = 0;
  uint32_t journal[2] = {0, 0};
  QString path;
  bool newFile = false;
};
