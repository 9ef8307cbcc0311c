// The ltn_ list functions: a list manager handle owns its manager, a list format handle holds one
// reference of its format, and a list level's character or paragraph format handle points into the
// list format without owning it (it is released before the list format).
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "lettrino-engine/interface/LtnHandles.h"
#include "package/interface/TextBuffer.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/lists/IListManager.h"
#include "platform/core/VString.h"

using lettrino::EngineOf;
using lettrino::IListFormat;
using lettrino::IListManager;
using lettrino::LtnCall;
using lettrino::LtnCheck;
using lettrino::LtnCheckFile;
using lettrino::LtnCheckPointers;

namespace lettrino {

namespace ltn_lists {

// The row's null checks, the record's own object, then its engine's state.
template <typename Record>
ltn_result CheckRecord(LtnCall call, Record* record, std::initializer_list<const void*> required = {}) {
  // The null checks must come first, because the state check below reads record->engine. The first
  // failing check decides the result, and later ones are not run.
  ltn_result result = LtnCheckPointers(call, record, required);
  if (result != NO_ERROR) return result;
  // The engine state to demand comes from the check row for this call, so two functions sharing
  // this helper can require different states.
  return record->engine->VerifyEngineState(LtnCheck(call).state);
}

// The condition groups as (result == NO_ERROR && record->manager == nullptr), so record->manager
// is read only once the record has passed its checks. An earlier error is returned unchanged, and
// a valid handle with an empty manager gives generalErrNULLPointer. Callers can then use
// manager->manager without testing it again.
ltn_result CheckManager(LtnCall call, ltn_list_manager* record, std::initializer_list<const void*> required = {}) {
  const ltn_result result = CheckRecord(call, record, required);
  return result == NO_ERROR && record->manager == nullptr ? generalErrNULLPointer : result;
}

// Does for list formats what CheckManager does for managers: after NO_ERROR, format->format is
// known to be non-null. It covers only the record passed first; a second format handle in the
// required list has just its own pointer checked, not the format inside it.
ltn_result CheckFormat(LtnCall call, ltn_list_format* record, std::initializer_list<const void*> required = {}) {
  const ltn_result result = CheckRecord(call, record, required);
  return result == NO_ERROR && record->format == nullptr ? generalErrNULLPointer : result;
}

// A new list format handle holding the reference the format came with; none gives 0 and a null
// handle.
ltn_result WrapFormat(DLTNEngineBase* engine, IListFormat* format, ltn_list_format** out) {
  *out = nullptr;
  // Having no format is a success here, so a caller that gets NO_ERROR must still test the handle
  // for null.
  if (format == nullptr) return NO_ERROR;
  // The reference passes to this call: the first callback stores it in the record and the second
  // gives it back. Callers must not release the format themselves afterwards. The second callback
  // uses the captured pointer, so it does not depend on the record having been filled.
  return MakeHandle(
      engine, out,
      [format](ltn_list_format* record) {
        record->format = format;
        return ltn_result{NO_ERROR};
      },
      [format](ltn_list_format*) { format->Release(); });
}

// A handle that points at a list level's format, not owned.
template <typename Record, typename Format>
ltn_result LevelFormat(DLTNEngineBase* engine, Record** out, Format* format) {
  // Nothing is released in the second callback, because the pointer is only borrowed from the list
  // format.
  return MakeHandle(
      engine, out,
      [format](Record* record) {
        // Unlike WrapFormat, a null format is an error here. The fields are set before that test,
        // so notOwned already marks the record when the callback fails.
        record->format = format;
        record->notOwned = true;
        return format == nullptr ? ltn_result{generalErrNULLPointer} : ltn_result{NO_ERROR};
      },
      [](Record*) {});
}

}  // namespace ltn_lists

}  // namespace lettrino

using lettrino::ltn_lists::CheckFormat;
using lettrino::ltn_lists::CheckManager;
using lettrino::ltn_lists::WrapFormat;

extern "C" {

ltn_result ltn_file_get_list_manager(ltn_file* file, ltn_list_manager** out) {
  // Checking happens in two steps so that *out can be cleared in between. If this first check
  // fails, *out is untouched; if the fuller file check fails, the caller already has a null
  // handle.
  ltn_result result = LtnCheckPointers(LtnCall::kFileGetListManager, file, {out});
  if (result != NO_ERROR) return result;
  *out = nullptr;
  result = LtnCheckFile(LtnCall::kFileGetListManager, file, {out});
  if (result != NO_ERROR) return result;
  // The first callback reads record->engine, so it relies on MakeHandle having set the engine
  // before calling it. The manager is written straight into the record, which then owns it, and
  // the second callback deletes it from there.
  return lettrino::MakeHandle(
      EngineOf(file), out,
      [](ltn_list_manager* record) { return record->engine->GetActionManager()->GetListManager(&record->manager); },
      [](ltn_list_manager* record) { delete record->manager; });
}

ltn_result ltn_release_list_manager(ltn_list_manager** manager) {
  return lettrino::ReleaseHandle(manager, [](ltn_list_manager* record) {
    // No null test is needed, since deleting a null pointer does nothing.
    delete record->manager;
    return ltn_result{NO_ERROR};
  });
}

ltn_result ltn_list_manager_get_unique_list_count(ltn_list_manager* manager, ltn_list_format_type type,
                                                  uint32_t* count) {
  const ltn_result result = CheckManager(LtnCall::kListManagerGetUniqueListCount, manager, {count});
  return result != NO_ERROR ? result : manager->manager->GetUniqueListCount(type, count);
}

ltn_result ltn_list_manager_get_unique_list_format(ltn_list_manager* manager, ltn_list_format_type type,
                                                   uint32_t index, ltn_list_format** out) {
  // If this check fails, *out keeps its old value, because it is cleared only afterwards. A
  // failure from the manager itself comes later and leaves *out null.
  ltn_result result = CheckManager(LtnCall::kListManagerGetUniqueListFormat, manager, {out});
  if (result != NO_ERROR) return result;
  *out = nullptr;
  IListFormat* format = nullptr;
  // The index is passed on as given, and an error from the manager is returned without making a
  // handle.
  result = manager->manager->GetUniqueListFormat(type, index, &format);
  return result != NO_ERROR ? result : WrapFormat(manager->engine, format, out);
}

ltn_result ltn_list_manager_get_default_list_format(ltn_list_manager* manager, ltn_list_format_type type,
                                                    ltn_list_format** out) {
  ltn_result result = CheckManager(LtnCall::kListManagerGetDefaultListFormat, manager, {out});
  if (result != NO_ERROR) return result;
  *out = nullptr;
  IListFormat* format = nullptr;
  result = manager->manager->GetDefaultListFormat(type, &format);
  // When the manager succeeds but supplies no format, the result is NO_ERROR with a null handle.
  return result != NO_ERROR ? result : WrapFormat(manager->engine, format, out);
}

ltn_result ltn_file_get_list_format(ltn_file* file, ltn_list_format** out, bool* flag, bool* uniform) {
  ltn_result result = LtnCheckPointers(LtnCall::kFileGetListFormat, file, {out});
  if (result != NO_ERROR) return result;
  *out = nullptr;
  result = LtnCheckFile(LtnCall::kFileGetListFormat, file, {out});
  if (result != NO_ERROR) return result;
  IListFormat* format = nullptr;
  // Locals take the answers because flag and uniform are optional, while GetAutoNumberFormat is
  // always given somewhere to write.
  bool inList = false, same = false;
  result = EngineOf(file)->GetActionManager()->GetAutoNumberFormat(&format, &inList, &same);
  if (result != NO_ERROR) return result;
  // Both flags are written before the handle is made, so they are filled even when there is no
  // format to wrap. If GetAutoNumberFormat fails, neither is touched.
  if (flag != nullptr) *flag = inList;
  if (uniform != nullptr) *uniform = same;
  return WrapFormat(EngineOf(file), format, out);
}

ltn_result ltn_file_set_list_format(ltn_file* file, ltn_list_format* format, ltn_list_manager* manager, bool flag) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileSetListFormat, file, {manager});
  if (result != NO_ERROR) return result;
  // The file check covers the manager handle only, so the manager inside it is tested here.
  if (manager->manager == nullptr) return generalErrNULLPointer;
  // The format is optional: a null handle is passed on as a null format, whereas the manager is
  // required.
  return EngineOf(file)->GetActionManager()->SetAutoNumberFormat(format != nullptr ? format->format : nullptr,
                                                                 manager->manager, flag);
}

ltn_result ltn_file_is_matching_list_above(ltn_file* file, ltn_list_format* format, ltn_list_manager* manager,
                                           bool* matching) {
  // Here the format handle is required too, unlike in ltn_file_set_list_format.
  const ltn_result result = LtnCheckFile(LtnCall::kFileIsMatchingListAbove, file, {format, manager, matching});
  if (result != NO_ERROR) return result;
  return EngineOf(file)->GetActionManager()->IsMatchingListAbove(format->format, manager->manager, matching);
}

ltn_result ltn_release_list_format(ltn_list_format** format) {
  return lettrino::ReleaseHandle(format, [](ltn_list_format* record) {
    // The guard is needed because Release is a method call, unlike the delete used for managers.
    // Only this handle's reference is dropped.
    if (record->format != nullptr) record->format->Release();
    return ltn_result{NO_ERROR};
  });
}

ltn_result ltn_list_format_are_equal(ltn_list_format* format, ltn_list_format* other, bool* equal) {
  const ltn_result result = CheckFormat(LtnCall::kListFormatAreEqual, format, {other, equal});
  if (result != NO_ERROR) return result;
  // CheckFormat looked inside the first handle only, and the comparison below dereferences both
  // formats. It compares the objects, not their addresses, so two separate handles can be equal.
  if (other->format == nullptr) return generalErrNULLPointer;
  *equal = *format->format == *other->format;
  return NO_ERROR;
}

ltn_result ltn_list_format_get_preview_string(ltn_list_format* format, uint32_t level, uint32_t number,
                                              uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
  // The buffer and needed pointers are not among the required ones; they go to VstringToBuffer as
  // the caller gave them.
  ltn_result result = CheckFormat(LtnCall::kListFormatGetPreviewString, format);
  if (result != NO_ERROR) return result;
  VString text;
  result = format->format->GetPreviewString(level, number, &text);
  return result != NO_ERROR ? result : ::VstringToBuffer(text, buffer, capacity, needed);
}

ltn_result ltn_list_format_get_list_format_type(ltn_list_format* format, ltn_list_format_type* type) {
  const ltn_result result = CheckFormat(LtnCall::kListFormatGetListFormatType, format, {type});
  if (result != NO_ERROR) return result;
  *type = static_cast<ltn_list_format_type>(format->format->GetListFormatType());
  return NO_ERROR;
}

ltn_result ltn_list_format_get_number_format_type(ltn_list_format* format, uint32_t level,
                                                  ltn_list_numbering_type* type) {
  ltn_result result = CheckFormat(LtnCall::kListFormatGetNumberFormatType, format, {type});
  if (result != NO_ERROR) return result;
  // The numbering is read into a byte first and copied to the caller's type only on success, so
  // *type is unchanged after an error.
  uint8_t numbering = 0;
  result = format->format->GetNumberFormatType(level, &numbering);
  if (result == NO_ERROR) *type = numbering;
  return result;
}

ltn_result ltn_list_format_get_char_format(ltn_list_format* format, uint32_t level, ltn_char_format** out) {
  ltn_result result = CheckFormat(LtnCall::kListFormatGetCharFormat, format, {out});
  if (result != NO_ERROR) return result;
  *out = nullptr;
  lettrino::DCharFormat* levelFormat = nullptr;
  result = format->format->GetCharFormat(level, &levelFormat);
  // A level without a character format gives generalErrNULLPointer through LevelFormat, not an
  // empty success.
  return result != NO_ERROR ? result : lettrino::ltn_lists::LevelFormat(format->engine, out, levelFormat);
}

ltn_result ltn_list_format_get_para_format(ltn_list_format* format, uint32_t level, ltn_para_format** out) {
  ltn_result result = CheckFormat(LtnCall::kListFormatGetParaFormat, format, {out});
  if (result != NO_ERROR) return result;
  *out = nullptr;
  lettrino::DParaFormat* levelFormat = nullptr;
  result = format->format->GetParaFormat(level, &levelFormat);
  // The engine comes from the list format's handle, so both handles belong to the same engine.
  return result != NO_ERROR ? result : lettrino::ltn_lists::LevelFormat(format->engine, out, levelFormat);
}

}  // extern "C"
