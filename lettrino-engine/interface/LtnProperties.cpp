// The ltn_ document-property getters: the properties read after the last open, or the code of that
// read when it failed; and the document's counts, tables and widest page asked of the model.
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "package/interface/TextBuffer.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/view/ViewUtilities.h"

using lettrino::EngineOf;
using lettrino::LtnCall;
using lettrino::LtnCheck;
using lettrino::LtnCheckFile;
using lettrino::LtnCheckPointers;

namespace lettrino {

namespace ltn_properties {

// The read's failure first, then the engine state (no open-document check).
ltn_result CheckProperty(LtnCall call, ltn_file* file, std::initializer_list<const void*> required) {
  // The pointers are checked first because EngineOf needs the file.
  ltn_result result = LtnCheckPointers(call, file, required);
  if (result != NO_ERROR) return result;
  const DLTNEngineBase* engine = EngineOf(file);
  // The stored result of reading the properties is returned as it stands, ahead of any state
  // error, so a caller learns why the properties are not available.
  result = engine->GetDocPropertiesResult();
  if (result != NO_ERROR) return result;
  return engine->VerifyEngineState(LtnCheck(call).state);
}

// Serves the three text getters. The pointer to member picks the string, so title, author and
// description share one path of checks and copying. To add another text property, pass its field
// and its own LtnCall value.
ltn_result TextProperty(LtnCall call, ltn_file* file, VString doc_props_t::*field, uint16_t* buffer,
                        uint32_t capacity, uint32_t* needed) {
  const ltn_result result = CheckProperty(call, file, {});
  if (result != NO_ERROR) return result;
  // Buffer, capacity and needed go to VstringToBuffer unchecked by this function, so how a null or
  // short buffer is treated is settled there.
  return VstringToBuffer(EngineOf(file)->GetDocProperties().*field, buffer, capacity, needed);
}

// The same pattern for dates, but time is required because it is written directly. The stored
// field is unsigned and the output signed, so values up to 2147483647 keep their meaning in the
// cast. On failure time is not written.
ltn_result TimeProperty(LtnCall call, ltn_file* file, uint32_t doc_props_t::*field, int32_t* time) {
  const ltn_result result = CheckProperty(call, file, {time});
  if (result != NO_ERROR) return result;
  *time = static_cast<int32_t>(EngineOf(file)->GetDocProperties().*field);
  return NO_ERROR;
}

}  // namespace ltn_properties

}  // namespace lettrino

using lettrino::ltn_properties::TextProperty;
using lettrino::ltn_properties::TimeProperty;

extern "C" {

// The document's name is its title property, not the name of a file.
ltn_result ltn_file_get_document_name(ltn_file* file, uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
  return TextProperty(LtnCall::kFileGetDocumentName, file, &doc_props_t::title, buffer, capacity, needed);
}

ltn_result ltn_file_get_document_author(ltn_file* file, uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
  return TextProperty(LtnCall::kFileGetDocumentAuthor, file, &doc_props_t::author, buffer, capacity, needed);
}

ltn_result ltn_file_get_document_description(ltn_file* file, uint16_t* buffer, uint32_t capacity,
                                             uint32_t* needed) {
  return TextProperty(LtnCall::kFileGetDocumentDescription, file, &doc_props_t::description, buffer, capacity,
                      needed);
}

// Together with the last-saved date, this differs from the text getters in handing back one
// number, so there is no buffer to size.
ltn_result ltn_file_get_document_creation_date(ltn_file* file, int32_t* time) {
  return TimeProperty(LtnCall::kFileGetDocumentCreationDate, file, &doc_props_t::created, time);
}

ltn_result ltn_file_get_document_last_saved_date(ltn_file* file, int32_t* time) {
  return TimeProperty(LtnCall::kFileGetDocumentLastSavedDate, file, &doc_props_t::last_saved, time);
}

// Gives a first and a last position for one view rather than a single total. Neither output is on
// the required list, so both pass to GetDomainRange as given.
ltn_result ltn_file_get_character_count(ltn_file* file, ltn_view_mode view, uint32_t* first, uint32_t* last) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileGetCharacterCount, file, {});
  if (result != NO_ERROR) return result;
  // The model works in domains, not views, so the view is mapped before the range is asked for.
  return EngineOf(file)->GetActionManager()->GetDomainRange(lettrino::MapViewModeToDomain(view), first, last);
}

ltn_result ltn_file_word_count(ltn_file* file, int32_t* count) {
  ltn_result result = LtnCheckFile(LtnCall::kFileWordCount, file, {count});
  if (result != NO_ERROR) return result;
  // The model fills a whole record of counts, of which just the words are handed out. The local
  // keeps the caller's count unchanged if the request fails.
  lettrino::WordCountInfo info{};
  result = EngineOf(file)->GetActionManager()->GetWordCount(&info);
  if (result == NO_ERROR) *count = static_cast<int32_t>(info.words);
  return result;
}

// Asks the model on each call, as the page width getter does, so unlike the property getters it
// needs an open-time read of the properties neither to exist nor to have succeeded.
ltn_result ltn_file_has_tables(ltn_file* file, bool* has_tables) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileHasTables, file, {has_tables});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->HasTables(has_tables);
}

// The answer belongs to the document as a whole, so no pagination or view is needed.
ltn_result ltn_file_get_maximum_page_width(ltn_file* file, int32_t* width) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileGetMaximumPageWidth, file, {width});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->GetMaximumPageWidth(width);
}

}  // extern "C"
