// The ltn_ tracked-change preference functions: every preferences handle of an instance points at
// the instance's one preferences object; the document takes them over only when they are set on it.
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/host/DAppPreferences.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "lettrino-engine/interface/LtnHandles.h"
#include "lettrino-engine/model/DTrackChangeOptions.h"

using lettrino::DTrackChangeOptions;
using lettrino::EngineOf;
using lettrino::LtnCall;
using lettrino::LtnCheck;
using lettrino::LtnCheckFile;
using lettrino::LtnCheckPointers;

namespace lettrino {

namespace ltn_preferences {

// Lets a caller read and edit how tracked changes are shown, through typed getters and setters on
// a preferences handle. Fetching a handle copies the document's current options into the engine's
// preferences object; the setters then change that object, and
// ltn_file_set_application_preferences carries the result back to the document. Edits made without
// that last call stay in the preferences object. Each typed accessor goes through CheckPrefs for
// its options and accepts just the preference types that fit its value. The balloon switch skips
// the handle and goes straight to the action manager.
constexpr uint32_t kDisplayTypeMax = 15;

// The row's null checks, the preferences object, then the engine's state; the record's options.
ltn_result CheckPrefs(LtnCall call, ltn_prefs* record, std::initializer_list<const void*> required,
                      DTrackChangeOptions** options) {
  // Each step runs only while the result is still NO_ERROR, so the record is not followed until
  // its null check has passed, and the first failure is the one returned.
  ltn_result result = LtnCheckPointers(call, record, required);
  if (result == NO_ERROR && record->preferences == nullptr) result = generalErrNULLPointer;
  if (result == NO_ERROR) result = record->engine->VerifyEngineState(LtnCheck(call).state);
  // Points into the shared preferences object rather than at a copy, so a setter that writes
  // through it is seen by the other handles of the same engine. On failure options is left alone,
  // so callers must test the result before using it.
  if (result == NO_ERROR) *options = &record->preferences->GetTrackChangeOptions();
  return result;
}

}  // namespace ltn_preferences

}  // namespace lettrino

using lettrino::ltn_preferences::CheckPrefs;

extern "C" {

// Takes effect on the document at once, with no preferences handle and no separate step to apply
// it.
ltn_result ltn_file_set_show_track_changes(ltn_file* file, bool show) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileSetShowTrackChanges, file, {});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->SetShowTrackChangeBalloons(show);
}

ltn_result ltn_file_get_show_track_changes(ltn_file* file, bool* show) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileGetShowTrackChanges, file, {show});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->GetShowTrackChanges(show);
}

ltn_result ltn_file_get_application_preferences(ltn_file* file, ltn_prefs** out) {
  // The file and out are checked for null on their own first, so that out can be cleared before
  // the fuller check. Any later failure then leaves the caller with a null handle rather than an
  // old pointer.
  ltn_result result = LtnCheckPointers(LtnCall::kFileGetApplicationPreferences, file, {out});
  if (result != NO_ERROR) return result;
  *out = nullptr;
  // Repeats the pointer checks as part of the full file check. It cannot be merged with the call
  // above, as out would then keep its old value when this check fails.
  result = LtnCheckFile(LtnCall::kFileGetApplicationPreferences, file, {out});
  if (result != NO_ERROR) return result;
  return lettrino::MakeHandle(
      EngineOf(file), out,
      [](ltn_prefs* record) {
        // The options are read into a local first, so a failed read returns before the shared
        // preferences object is touched.
        DTrackChangeOptions options;
        const ltn_result got = record->engine->GetActionManager()->GetTrackChangeOptions(&options);
        if (got != NO_ERROR) return got;
        record->preferences = record->engine->GetAppPreferences();
        // Loads the document's options into the shared object, replacing what was there. Fetching
        // a second handle therefore discards edits made through the first that have not yet been
        // set on the file.
        record->preferences->SetTrackChangeOptions(&options);
        // Written as ltn_result so that this return has the same type as the error returns above;
        // a lambda without a declared return type needs them to agree.
        return ltn_result{NO_ERROR};
      },
      [](ltn_prefs*) {});
}

ltn_result ltn_file_set_application_preferences(ltn_file* file, ltn_prefs* prefs) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileSetApplicationPreferences, file, {prefs});
  if (result != NO_ERROR) return result;
  // LtnCheckFile sees only that the handle itself is not null, so the object inside it is tested
  // separately before its options are read.
  if (prefs->preferences == nullptr) return generalErrNULLPointer;
  // Hands over the whole set of options, not just the ones changed since the handle was fetched.
  return EngineOf(file)->GetActionManager()->SetTrackChangeOptions(prefs->preferences->GetTrackChangeOptions());
}

// Releases the handle alone. The preferences object came from the engine and is used by its other
// handles, so the step has nothing to free.
ltn_result ltn_release_application_preferences(ltn_prefs** prefs) {
  return lettrino::ReleaseHandle(prefs, [](ltn_prefs*) { return ltn_result{NO_ERROR}; });
}

// Accepts the two colour-by-author preferences. Any other type gives generalErrInvalidParameter
// and changes nothing, a rule the other typed setters share.
ltn_result ltn_prefs_set_boolean_value(ltn_prefs* prefs, ltn_preference_type type, bool value) {
  DTrackChangeOptions* options = nullptr;
  const ltn_result result = CheckPrefs(LtnCall::kPrefsSetBooleanValue, prefs, {}, &options);
  if (result != NO_ERROR) return result;
  switch (type) {
    case LTN_PREF_INSERTION_COLOR_BY_AUTHOR: options->SetInsertionColorByAuthor(value); return NO_ERROR;
    case LTN_PREF_DELETION_COLOR_BY_AUTHOR: options->SetDeletionColorByAuthor(value); return NO_ERROR;
    default: return generalErrInvalidParameter;
  }
}

// Value is on the required list here, unlike in the setter, because it is written through. An
// unsuitable type leaves it untouched.
ltn_result ltn_prefs_get_boolean_value(ltn_prefs* prefs, ltn_preference_type type, bool* value) {
  DTrackChangeOptions* options = nullptr;
  const ltn_result result = CheckPrefs(LtnCall::kPrefsGetBooleanValue, prefs, {value}, &options);
  if (result != NO_ERROR) return result;
  switch (type) {
    case LTN_PREF_INSERTION_COLOR_BY_AUTHOR: *value = options->IsInsertionColorByAuthor(); return NO_ERROR;
    case LTN_PREF_DELETION_COLOR_BY_AUTHOR: *value = options->IsDeletionColorByAuthor(); return NO_ERROR;
    default: return generalErrInvalidParameter;
  }
}

ltn_result ltn_prefs_set_uint_value(ltn_prefs* prefs, ltn_preference_type type, uint32_t value) {
  DTrackChangeOptions* options = nullptr;
  const ltn_result result = CheckPrefs(LtnCall::kPrefsSetUintValue, prefs, {}, &options);
  if (result != NO_ERROR) return result;
  // One limit serves both display types, and it is tested before the type: 15 goes on to the
  // switch, while 16 is refused whatever the type is.
  if (value > lettrino::ltn_preferences::kDisplayTypeMax) return generalErrInvalidParameter;
  switch (type) {
    case LTN_PREF_INSERTION_DISPLAY_TYPE: options->SetInsertionType(value); return NO_ERROR;
    case LTN_PREF_DELETION_DISPLAY_TYPE: options->SetDeletionType(value); return NO_ERROR;
    default: return generalErrInvalidParameter;
  }
}

// Returns the stored number as it is; the limit is applied when a value is set, not when it is
// read.
ltn_result ltn_prefs_get_uint_value(ltn_prefs* prefs, ltn_preference_type type, uint32_t* value) {
  DTrackChangeOptions* options = nullptr;
  const ltn_result result = CheckPrefs(LtnCall::kPrefsGetUintValue, prefs, {value}, &options);
  if (result != NO_ERROR) return result;
  switch (type) {
    case LTN_PREF_INSERTION_DISPLAY_TYPE: *value = options->GetInsertionType(); return NO_ERROR;
    case LTN_PREF_DELETION_DISPLAY_TYPE: *value = options->GetDeletionType(); return NO_ERROR;
    default: return generalErrInvalidParameter;
  }
}

ltn_result ltn_prefs_set_rgb_value(ltn_prefs* prefs, ltn_preference_type type, ofc_rgb_value value) {
  DTrackChangeOptions* options = nullptr;
  const ltn_result result = CheckPrefs(LtnCall::kPrefsSetRgbValue, prefs, {}, &options);
  if (result != NO_ERROR) return result;
  // DRGBValue has a field ahead of red that the caller's colour lacks, so it is set to 0. Red 10,
  // green 20, blue 30 becomes {0, 10, 20, 30}; leaving out the 0 would shift each component by one
  // place.
  const DRGBValue colour{0, value.red, value.green, value.blue};
  switch (type) {
    case LTN_PREF_INSERTION_COLOR: options->SetInsertionColor(colour); return NO_ERROR;
    case LTN_PREF_DELETION_COLOR: options->SetDeletionColor(colour); return NO_ERROR;
    default: return generalErrInvalidParameter;
  }
}

ltn_result ltn_prefs_get_rgb_value(ltn_prefs* prefs, ltn_preference_type type, ofc_rgb_value* value) {
  DTrackChangeOptions* options = nullptr;
  ltn_result result = CheckPrefs(LtnCall::kPrefsGetRgbValue, prefs, {value}, &options);
  if (result != NO_ERROR) return result;
  // The getters fill this local and can fail, unlike the boolean and number getters, so their code
  // is kept in result.
  DRGBValue colour{};
  switch (type) {
    case LTN_PREF_INSERTION_COLOR: result = options->GetInsertionColor(&colour); break;
    case LTN_PREF_DELETION_COLOR: result = options->GetDeletionColor(&colour); break;
    default: return generalErrInvalidParameter;
  }
  // The leading field is dropped again on the way out, and the caller's value is written only when
  // the read succeeded.
  if (result == NO_ERROR) *value = ofc_rgb_value{colour.red, colour.green, colour.blue};
  return result;
}

}  // extern "C"
