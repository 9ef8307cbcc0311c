// The bridge's number-format and chart-description operations, which the format and legend
// dialogs use: each takes the bridge's lock for its engine calls.
#include "cellarium/DCELFile.h"

#include <QtDebug>

#include "cellarium/EngineResults.h"
#include "framework/bridge/EngineText.h"

namespace {

// What the engine's preview and sample texts are read with.
const uint16_t kPreviewCapacity = 40;
const uint16_t kSampleCapacity = 128;

}  // namespace

// The engine writes the format straight into the caller's pointer. The mutex is recursive, so a
// thread that has already checked the instance out with lockEngine can call this without blocking
// itself.
uint32_t DCELFile::cellNumberFormat(cel_cell_format* format, cel_number_format** numberFormat) {
  Locker locker(mutex);
  return cel_cell_format_get_number_format(file, format, numberFormat);
}

uint32_t DCELFile::createNumberFormatFromDefault(int category, int index, cel_number_format** numberFormat) {
  Locker locker(mutex);
  return cel_file_number_format_create_from_default(file, category, index, numberFormat);
}

uint32_t DCELFile::releaseNumberFormat(cel_number_format** numberFormat) {
  // A null handle, or one already holding null, counts as success before the mutex is taken, so
  // callers can release unconditionally in their cleanup.
  if (numberFormat == nullptr || *numberFormat == nullptr) {
    return celOk;
  }
  Locker locker(mutex);
  return cel_number_format_release(numberFormat);
}

uint32_t DCELFile::getLocaleCurrencyIndex(int* index) {
  Locker locker(mutex);
  const int32_t currencyCategory = 3;
  cel_number_format* format = nullptr;
  // Entry 0 of the currency category stands for the locale's own currency; the index is read off
  // that temporary format object.
  uint32_t result = cel_file_number_format_create_from_default(file, currencyCategory, 0, &format);
  int32_t found = 0;
  if (result == celOk) {
    result = cel_number_format_get_currency(format, &found);
  }
  // Runs before the result is checked, so a format that was created is given back even when
  // reading its currency failed. The release's own result is dropped and the earlier code is kept.
  cel_number_format_release(&format);
  if (result != celOk) {
    qDebug() << "DCELFile::getLocaleCurrencyIndex() left with error code " << result;
    return result;
  }
  if (index != nullptr) {
    *index = found;
  }
  return celOk;
}

uint32_t DCELFile::numberFormatPreview(cel_number_format* numberFormat, QString* text, QColor* colour) {
  Locker locker(mutex);
  // Starts as black, which is what the caller receives if the engine succeeds without setting a
  // colour.
  uint8_t rgb[3] = {0, 0, 0};
  QString shown;
  uint32_t result = readEngineText(
      kPreviewCapacity,
      [&](uint16_t* buffer, uint16_t* capacity) {
        return cel_file_generate_active_cell_number_format_preview(file, numberFormat, buffer, capacity, rgb);
      },
      &shown);
  if (result != celOk) {
    return result;
  }
  if (text != nullptr) {
    *text = shown;
  }
  if (colour != nullptr) {
    *colour = QColor(rgb[0], rgb[1], rgb[2], 255);
  }
  return celOk;
}

uint32_t DCELFile::numberFormatSamples(const QString& sample, int category, QStringList* samples) {
  if (samples == nullptr) {
    return celErrNullPointer;
  }
  Locker locker(mutex);
  uint32_t count = 0;
  uint32_t result = cel_file_get_number_format_default_list_count(file, category, &count);
  QStringList found;
  // The result is part of the loop condition, so a failed count skips the loop and a failed entry
  // ends it. A count of 0 succeeds with an empty list.
  for (uint32_t index = 0; result == celOk && index < count; ++index) {
    cel_number_format* format = nullptr;
    result = cel_file_number_format_create_from_default(file, category, static_cast<int32_t>(index), &format);
    QString shown;
    if (result == celOk) {
      result = readEngineText(
          kSampleCapacity,
          [&](uint16_t* buffer, uint16_t* capacity) {
            // The length is in UTF-16 units, so a character outside the basic plane counts as two.
            // The last argument is where the preview passes its colour array; samples need only
            // the text.
            return cel_file_generate_number_format_sample(file, format, engineUnits(sample),
                                                          static_cast<int32_t>(sample.size()), buffer, capacity,
                                                          nullptr);
          },
          &shown);
    }
    cel_number_format_release(&format);
    // Appended even after a failure, which is harmless because the list is then discarded. With
    // five formats and a failure at index 2, found holds three entries and *samples keeps its old
    // value.
    found << shown;
  }
  if (result == celOk) {
    *samples = found;
  }
  return result;
}

uint32_t DCELFile::currencyDescriptions(QStringList* descriptions) {
  if (descriptions == nullptr) {
    return celErrNullPointer;
  }
  Locker locker(mutex);
  uint32_t count = 0;
  uint32_t result = cel_file_get_currency_default_list_count(file, &count);
  QStringList found;
  // The list position equals the engine's currency index, so a failure ends the loop rather than
  // skipping an entry and shifting the later ones.
  for (uint32_t index = 0; result == celOk && index < count; ++index) {
    QString description;
    result = readWholeEngineText(
        [&](uint16_t* buffer, uint16_t* capacity) {
          return cel_file_get_currency_description(file, static_cast<int32_t>(index), buffer, capacity);
        },
        &description);
    found << description;
  }
  if (result == celOk) {
    *descriptions = found;
  }
  return result;
}

uint32_t DCELFile::chartInfo(cel_chart_info** info) {
  if (info == nullptr) {
    return celErrNullPointer;
  }
  // One lock spans both engine calls, so no other thread can switch sheets through the bridge
  // between finding the active sheet and describing its chart.
  Locker locker(mutex);
  int32_t sheet = 0;
  uint32_t result = cel_get_active_sheet(file, &sheet);
  cel_chart_info* described = nullptr;
  if (result == celOk) {
    result = cel_chart_get_chart_info(file, sheet, &described);
  }
  if (result != celOk) {
    // The engine may hand out an object with its failure; the caller gets nothing to release.
    if (described != nullptr) {
      cel_chart_release_chart_info(&described);
    }
    return result;
  }
  *info = described;
  return celOk;
}
