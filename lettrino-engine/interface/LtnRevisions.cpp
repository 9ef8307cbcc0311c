// The ltn_ revision functions: a revision handle holds a copy of one tracked change.
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "lettrino-engine/interface/LtnHandles.h"
#include "package/interface/TextBuffer.h"
#include "lettrino-engine/view/ViewUtilities.h"

using lettrino::DActionManager;
using lettrino::EngineOf;
using lettrino::LtnCall;
using lettrino::LtnCheck;
using lettrino::LtnCheckFile;
using lettrino::LtnCheckPointers;
using lettrino::Revision;

namespace lettrino {

namespace ltn_revisions {

// A new revision handle filled by the action manager's step; a failure leaves the out null.
ltn_result GetRevision(LtnCall call, ltn_file* file, ltn_revision** out,
                       BrmResult (DActionManager::*step)(Revision*)) {
  // Checks just the pointers at first, so that out can be cleared before anything else can fail.
  // The full file check follows and finds out already null.
  ltn_result result = LtnCheckPointers(call, file, {out});
  if (result != NO_ERROR) return result;
  *out = nullptr;
  result = LtnCheckFile(call, file, {out});
  if (result != NO_ERROR) return result;
  // The step is a pointer to a member of DActionManager, called on the manager of the record's
  // engine. MakeHandle must therefore have set record->engine before it runs the lambda. The step
  // writes into the record's own Revision, which is why the handle holds a copy.
  return MakeHandle(
      EngineOf(file), out,
      [step](ltn_revision* record) { return (record->engine->GetActionManager()->*step)(&record->revision); },
      [](ltn_revision*) {});
}

// Used by the getters that need only the handle. They read the stored copy, so the engine's state
// is verified but LtnCheckFile is not involved.
ltn_result CheckRevision(LtnCall call, ltn_revision* record, std::initializer_list<const void*> required) {
  const ltn_result result = LtnCheckPointers(call, record, required);
  return result != NO_ERROR ? result : record->engine->VerifyEngineState(LtnCheck(call).state);
}

}  // namespace ltn_revisions

}  // namespace lettrino

using lettrino::ltn_revisions::CheckRevision;
using lettrino::ltn_revisions::GetRevision;

extern "C" {

// The current, next and previous getters differ only in the step and the LtnCall value they pass.
// Each success makes a separate handle, so a caller walking through the changes must release each
// one.
ltn_result ltn_file_get_current_revision(ltn_file* file, ltn_revision** out) {
  return GetRevision(LtnCall::kFileGetCurrentRevision, file, out, &DActionManager::GetCurrentRevision);
}

ltn_result ltn_file_get_next_revision(ltn_file* file, ltn_revision** out) {
  return GetRevision(LtnCall::kFileGetNextRevision, file, out, &DActionManager::GetNextRevision);
}

ltn_result ltn_file_get_previous_revision(ltn_file* file, ltn_revision** out) {
  return GetRevision(LtnCall::kFileGetPreviousRevision, file, out, &DActionManager::GetPreviousRevision);
}

// The revision lives inside the record, so no extra step is needed to give anything back to the
// engine.
ltn_result ltn_release_revision(ltn_revision** revision) {
  return lettrino::ReleaseHandle(revision, [](ltn_revision*) { return ltn_result{NO_ERROR}; });
}

ltn_result ltn_revision_get_type(ltn_revision* revision, ltn_revision_type* type) {
  const ltn_result result = CheckRevision(LtnCall::kRevisionGetType, revision, {type});
  if (result != NO_ERROR) return result;
  // The kind is read as a plain number so that Revision::kNone can be mapped on its own to
  // LTN_REVISION_NONE. The other kinds are cast unchanged, so their numbers must stay equal to
  // those of ltn_revision_type.
  const uint32_t kind = revision->revision.kind;
  *type = kind == Revision::kNone ? LTN_REVISION_NONE : static_cast<ltn_revision_type>(kind);
  return NO_ERROR;
}

// The author's name comes from the handle's copy. As with the document's text properties, buffer
// and needed are left to VstringToBuffer.
ltn_result ltn_revision_get_author(ltn_revision* revision, uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
  const ltn_result result = CheckRevision(LtnCall::kRevisionGetAuthor, revision, {});
  return result != NO_ERROR ? result : ::VstringToBuffer(revision->revision.authorName, buffer, capacity, needed);
}

// All five outputs are required, even if the caller wants just the date. They are checked before
// the first is written, so a null among them leaves the others unchanged.
ltn_result ltn_revision_get_date_time(ltn_revision* revision, int32_t* minute, int32_t* hour, int32_t* day,
                                      int32_t* month, int32_t* year) {
  const ltn_result result = CheckRevision(LtnCall::kRevisionGetDateTime, revision, {minute, hour, day, month, year});
  if (result != NO_ERROR) return result;
  const Revision& source = revision->revision;
  *minute = source.minute;
  *hour = source.hour;
  *day = source.day;
  *month = source.month;
  *year = source.year;
  return NO_ERROR;
}

// Takes a file as well as the revision because showing it acts on the document. The stored copy is
// passed on, so the handle itself does not change.
ltn_result ltn_file_show_revision(ltn_file* file, ltn_revision* revision) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileShowRevision, file, {revision});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->ShowRevision(revision->revision);
}

// Tells a caller which view the change is in, which is useful before asking a pagination where to
// find it.
ltn_result ltn_file_get_revision_view(ltn_file* file, ltn_revision* revision, ltn_view_mode* view) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileGetRevisionView, file, {revision, view});
  if (result != NO_ERROR) return result;
  return EngineOf(file)->GetActionManager()->GetRevisionView(revision->revision, view);
}

ltn_result ltn_file_get_revision_balloon_color(ltn_file* file, ltn_revision* revision, ofc_rgb_value* color) {
  ltn_result result = LtnCheckFile(LtnCall::kFileGetRevisionBalloonColor, file, {revision, color});
  if (result != NO_ERROR) return result;
  DRGBValue colour{};
  const Revision& source = revision->revision;
  // The balloon colour depends on the author's index and the kind of change, not on the whole
  // revision. The kind is mapped as in ltn_revision_get_type, with the none value handled apart.
  result = EngineOf(file)->GetActionManager()->GetRevisionBalloonColor(
      source.authorIndex, source.kind == Revision::kNone ? LTN_REVISION_NONE : static_cast<ltn_revision_type>(source.kind),
      &colour);
  // The colour loses its leading field here, and the caller's colour is written only on success.
  if (result == NO_ERROR) *color = ofc_rgb_value{colour.red, colour.green, colour.blue};
  return result;
}

ltn_result ltn_file_has_tracked_change(ltn_file* file, bool* has_change) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileHasTrackedChange, file, {has_change});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->HasTrackedChange(has_change);
}

ltn_result ltn_pagination_get_revision_location(ltn_pagination* pagination, ltn_revision* revision, ofc_rect* rect,
                                                uint32_t* count) {
  // Count must pass the check before it is reset to 0 below. From then on, 0 means that no
  // rectangle was written.
  ltn_result result = lettrino::LtnCheckPagination(LtnCall::kPaginationGetRevisionLocation, pagination,
                                                   {revision, rect, count});
  if (result != NO_ERROR) return result;
  *count = 0;
  // The caller gives one rectangle: it receives the bounds of all the revision's rectangles.
  ofc_rect found[3] = {};
  // Receives how many rectangles were located, kept apart from the caller's count, which reports 0
  // or 1.
  uint32_t located = 0;
  result = pagination->engine->GetActionManager()->GetRevisionLocation(pagination->pagination, revision->revision,
                                                                       found, &located);
  // Finding no rectangle is not an error: the code is NO_ERROR, count stays 0 and rect is
  // untouched. Otherwise at most the three entries of found are joined, so located 2 uses two and
  // located 5 uses three, which keeps the read inside the array.
  if (result != NO_ERROR || located == 0) return result;
  *rect = lettrino::BoundsOfRects(found, located < 3 ? located : 3);
  *count = 1;
  return NO_ERROR;
}

// Finds the balloon, not the changed text, and has no count: the return code alone tells the
// caller how the request went.
ltn_result ltn_pagination_get_revision_balloon_location(ltn_pagination* pagination, ltn_revision* revision,
                                                        ofc_rect* rect) {
  const ltn_result result =
      lettrino::LtnCheckPagination(LtnCall::kPaginationGetRevisionBalloonLocation, pagination, {revision, rect});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->GetRevisionBalloonLocation(pagination->pagination,
                                                                            revision->revision, rect);
}

}  // extern "C"
