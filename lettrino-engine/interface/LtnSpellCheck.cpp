// The ltn_ spell-check functions: pass-throughs to the action manager's spell check.
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "platform/core/VString.h"

using lettrino::EngineOf;
using lettrino::LtnCall;
using lettrino::LtnCheckFile;

extern "C" {

ltn_result ltn_file_begin_spell_check(ltn_file* file) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileBeginSpellCheck, file, {});
  // A failed check returns at once, so the engine is not looked up from the handle until
  // LtnCheckFile has accepted it.
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->BeginSpellCheck();
}

// Hands out the word as a pointer into the VString the action manager supplies; no copy is made
// here. Once the checks pass, word and length are null and 0 until a word is found, so a failing
// or finished search leaves no old word behind.
ltn_result ltn_file_spell_check_get_next_word(ltn_file* file, ltn_spell_check_result* found, const uint16_t** word,
                                              uint32_t* length, ltn_find_result* position) {
  ltn_result result = LtnCheckFile(LtnCall::kFileSpellCheckGetNextWord, file, {found, word, length, position});
  if (result != NO_ERROR) return result;
  *word = nullptr;
  *length = 0;
  VString* text = nullptr;
  result = EngineOf(file)->GetActionManager()->SpellCheckGetNextWord(found, &text, position);
  // A NO_ERROR answer can still come without a word, so callers must look at found before they use
  // word.
  if (result != NO_ERROR || *found != LTN_SPELL_CHECK_WORD_FOUND || text == nullptr) return result;
  *word = text->GetWideStringPointer();
  *length = text->GetNumChars();
  return NO_ERROR;
}

ltn_result ltn_file_spell_check_select_word(ltn_file* file) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileSpellCheckSelectWord, file, {});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->SpellCheckSelectWord();
}

ltn_result ltn_file_spell_check_correct_word(ltn_file* file, const uint16_t* correction) {
  ltn_result result = LtnCheckFile(LtnCall::kFileSpellCheckCorrectWord, file, {correction});
  if (result != NO_ERROR) return result;
  VString text;
  // The correction is converted before the action manager is reached, so a failed conversion
  // changes nothing in the document. The local VString lives only until this call returns.
  result = text.Copy(correction, VString::kEncodingUTF16LE);
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->SpellCheckCorrectWord(&text);
}

ltn_result ltn_file_end_spell_check(ltn_file* file) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileEndSpellCheck, file, {});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->EndSpellCheck();
}

}  // extern "C"
