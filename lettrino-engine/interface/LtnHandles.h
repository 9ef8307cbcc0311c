// The handle records the interface hands out, and the one way they are made and released.
#pragma once

#include <new>

#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino-engine/store/format/Revision.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {
class DAppPreferences;
class DCharFormat;
class DLTNEngineBase;
class DPagination;
class DParaFormat;
class IListFormat;
class IListManager;
}  // namespace lettrino

// The pagination belongs to the document's view; the record's address is the pagination id the
// callbacks report.
struct ltn_pagination {
  lettrino::DLTNEngineBase* engine;
  lettrino::DPagination* pagination;
};

// An owned format is a value object the release deletes; a not-owned one is a list level's format.
struct ltn_char_format {
  lettrino::DLTNEngineBase* engine;
  lettrino::DCharFormat* format;
  bool notOwned;
};

struct ltn_para_format {
  lettrino::DLTNEngineBase* engine;
  lettrino::DParaFormat* format;
  bool notOwned;
};

// Owns its list manager.
struct ltn_list_manager {
  lettrino::DLTNEngineBase* engine;
  lettrino::IListManager* manager;
};

// Holds one reference of the list format.
struct ltn_list_format {
  lettrino::DLTNEngineBase* engine;
  lettrino::IListFormat* format;
};

// A copy of one tracked change.
struct ltn_revision {
  lettrino::DLTNEngineBase* engine;
  lettrino::Revision revision;
};

// Points at the engine's one preferences object.
struct ltn_prefs {
  lettrino::DLTNEngineBase* engine;
  lettrino::DAppPreferences* preferences;
};

namespace lettrino {

// A new record holding the engine goes into *out at once; fill (record) then does the engine's
// work. When fill fails, undo (record) frees what fill made, the record is freed and *out is null.
template <typename Record, typename Fill, typename Undo>
ltn_result MakeHandle(DLTNEngineBase* engine, Record** out, Fill fill, Undo undo) {
  Record* record = new (std::nothrow) Record{};
  *out = record;
  if (record == nullptr) return generalErrMemoryError;
  record->engine = engine;
  const ltn_result result = fill(record);
  if (result != NO_ERROR) {
    undo(record);
    delete record;
    *out = nullptr;
  }
  return result;
}

// Frees what the record owns (release (record) answers the result), then the record, and nulls
// the caller's variable. A null address or variable does nothing and gives 0.
template <typename Record, typename Release>
ltn_result ReleaseHandle(Record** handle, Release release) {
  if (handle == nullptr || *handle == nullptr) return NO_ERROR;
  const ltn_result result = release(*handle);
  delete *handle;
  *handle = nullptr;
  return result;
}

}  // namespace lettrino
