// The whole life of a word document (open, suspend, save, close) and every edit the engine interface
// forwards, on top of the read side. The engine interface holds the model only as an IModel.
#pragma once

#include "lettrino-engine/model/IDataProvider.h"

// Adds to the read side the operations that open, save, edit and search a document, again as pure
// virtual methods. Edits such as SetText, DeleteRows or RemoveHyperlink take no position: they
// work from the selection, which is placed through the changer that GetSelectionChanger returns.
// Searching and spell checking are conversations of several calls, each with its own begin and
// end, and each comes in a form with a callback and a form without. Outcomes such as a search
// status are written through pointers, apart from the BrmResult.
class IPlatformExtender;
class VFile;
struct doc_props_t;

namespace lettrino {

class DCharFormat;
class DParaFormat;
class DSectionFormat;
class IFindCallback;
class IOpenFileParams;
class ISelectionChanger;
class ISpellCheckCallback;
class IViewSuspender;
class LTNLocale;
struct SpellCheckResult;

class IModel : public IDataProvider {
 public:
  using IDataProvider::GetCharacterFormat;
  using IDataProvider::GetParagraphFormat;

  // Public and virtual, so the owner can delete a concrete model through an IModel pointer.
  virtual ~IModel() = default;
  virtual BrmResult OpenFile(VFile* file, IPlatformExtender* extender, VString* password, VString* password2,
                             const IOpenFileParams* params, unsigned* openFlags) = 0;
  virtual BrmResult CloseFile() = 0;
  virtual BrmResult SuspendFile(const IViewSuspender* suspender) = 0;
  // The suspender is const in SuspendFile but not here, because writing the view's state leaves
  // the view alone while SerializeIn changes it.
  virtual BrmResult UnsuspendFile(VFile* file, IPlatformExtender* extender, const ltn_file_signature& signature,
                                  IViewSuspender* suspender, ltn_data_recovery_preference preference, VString* password,
                                  bool* reopenedFresh, bool* needsSave) = 0;
  // No VFile is passed; the signature is what ties the call to the suspended document.
  virtual BrmResult CloseSuspendedFile(IPlatformExtender* extender, const ltn_file_signature& signature,
                                       bool keepLeak) = 0;
  virtual BrmResult GetFileEdited(bool* edited) = 0;
  virtual BrmResult GetFileSignature(ltn_file_signature* signature) = 0;
  // Returns the pointer itself instead of a BrmResult, so no reason can be reported with it.
  virtual VFile* GetFile() = 0;
  virtual BrmResult Repoint(const VFile* file) = 0;
  virtual BrmResult GetDisplayableSelectedText(VString* text) = 0;
  // Shares its name with the read side's query by position. Declaring it would hide the inherited
  // overload, so the using declarations above are needed to keep both callable through IModel.
  virtual BrmResult GetCharacterFormat(DomainType story, DCharFormat* format) = 0;
  virtual BrmResult GetParagraphFormat(DomainType story, DParaFormat* format) = 0;
  virtual BrmResult GetSectionFormat(DomainType story, DSectionFormat* format) = 0;
  virtual BrmResult GetAutoNumberFormat(IListFormat** format, bool* indeterminate, bool* listStart) = 0;
  // No length goes with levels, so the size of the caller's array is an agreement the compiler
  // cannot check.
  virtual BrmResult GetSelectedListLevels(bool* levels) = 0;
  virtual BrmResult GetNumBookmarks(unsigned* count) = 0;
  virtual BrmResult GetBookmarkName(unsigned index, VString* name) = 0;
  virtual BrmResult SelectBookmark(unsigned index) = 0;
  virtual BrmResult GetWordCount(WordCountInfo* info) = 0;
  // Each entry pairs a format with a file of the caller's, so one copy can give several
  // representations; Paste takes a single one.
  virtual BrmResult Copy(DVector<CoreClipboard>* clipboard) = 0;
  // The changer's destructor is protected, so the caller can use the pointer but not delete it.
  virtual ISelectionChanger* GetSelectionChanger() = 0;
  virtual BrmResult GetDocProperties(doc_props_t* properties) = 0;
  virtual BrmResult ScanForTable(bool* found) = 0;
  virtual BrmResult GetNumStyles(unsigned* count) = 0;
  virtual BrmResult GetStyleInformation(unsigned index, VString* name, ltn_style_type* type) = 0;
  virtual BrmResult ClearStyles() = 0;
  virtual BrmResult GetStyleIndexFromLocaleStyleId(uint32_t styleId, unsigned* index) = 0;
  virtual BrmResult SaveFile() = 0;
  virtual BrmResult SaveFileAs(VFile* file, bool deleteOld) = 0;
  virtual BrmResult CopyFileAs(VFile* file) = 0;
  virtual BrmResult SetText(const VString* text, unsigned flags) = 0;
  virtual BrmResult InsertTable(unsigned rows, unsigned columns) = 0;
  virtual BrmResult DeleteTable() = 0;
  virtual BrmResult InsertRows(ltn_insertion_location_type location) = 0;
  virtual BrmResult DeleteRows() = 0;
  virtual BrmResult InsertColumns(ltn_insertion_location_type location) = 0;
  virtual BrmResult DeleteColumns() = 0;
  virtual BrmResult SetCharacterFormat(DCharFormat* format) = 0;
  virtual BrmResult SetParagraphFormat(DParaFormat* format) = 0;
  virtual BrmResult SetAutoNumberFormat(IListFormat* format, IListManager* manager, bool apply) = 0;
  virtual BrmResult IncreaseIndent() = 0;
  virtual BrmResult DecreaseIndent() = 0;
  // Two answers, because a well-formed name can still be taken: valid and used may both be true.
  virtual BrmResult IsValidBookmarkName(const VString* name, bool* valid, bool* used) = 0;
  virtual BrmResult AddBookmark(const VString* name) = 0;
  virtual BrmResult RenameBookmark(unsigned index, const VString* name) = 0;
  virtual BrmResult DeleteBookmark(unsigned index) = 0;
  virtual BrmResult GetHyperlink(VString* address, VString* text, unsigned* status) = 0;
  virtual BrmResult SetHyperlink(const VString* address, const VString* text) = 0;
  virtual BrmResult RemoveHyperlink() = 0;
  virtual BrmResult Cut(DVector<CoreClipboard>* clipboard) = 0;
  virtual BrmResult Paste(const CoreClipboard* clipboard) = 0;
  virtual BrmResult Undo() = 0;
  virtual BrmResult Redo() = 0;
  virtual BrmResult IsEditTypePossible(ltn_conditional_edit_type type, bool* possible) = 0;
  // The callback form, told from the other BeginSpellCheck by its arguments. A SpellCheckResult
  // starts as kComplete, so check the BrmResult before reading it.
  virtual BrmResult BeginSpellCheck(ISpellCheckCallback* callback, SpellCheckResult* result) = 0;
  virtual BrmResult ContinueSpellCheck(ISpellCheckCallback* callback, SpellCheckResult* result) = 0;
  virtual BrmResult EndSpellCheck() = 0;
  virtual BrmResult BeginSpellCheck() = 0;
  virtual BrmResult SpellCheckGetNextWord(ltn_spell_check_result* result, VString** word, ltn_find_result* found) = 0;
  virtual BrmResult CorrectWord(VString* word) = 0;
  virtual BrmResult SpellCheckSelectWord() = 0;
  // Starts the form without a callback: the texts are set by SetFindReplaceParameters, and the
  // calls that take only outputs then work from them.
  virtual BrmResult InitializeFindReplace(unsigned start, unsigned flags) = 0;
  virtual BrmResult SetFindReplaceParameters(const VString* find, const VString* replace, unsigned flags) = 0;
  virtual BrmResult FindNext(unsigned* status) = 0;
  virtual BrmResult Replace(unsigned* status) = 0;
  virtual BrmResult ReplaceAll(unsigned* status, unsigned* count) = 0;
  virtual bool IsFindReplaceInitialized() = 0;
  virtual BrmResult GetDefaultFindString(VString* text) = 0;
  virtual BrmResult Find(const VString& text, unsigned flags, IFindCallback* callback, unsigned* status) = 0;
  // Takes no search text, so it depends on the text given earlier.
  virtual BrmResult FindNext(unsigned flags, IFindCallback* callback, unsigned* status) = 0;
  // replace is a reference to non-const, so a temporary cannot be passed for it.
  virtual BrmResult Replace(const VString& find, VString& replace, unsigned flags, IFindCallback* callback,
                            unsigned* status) = 0;
  // count comes before status here, but after it in the ReplaceAll without a callback. Both are
  // unsigned pointers, so swapping them compiles.
  virtual BrmResult ReplaceAll(const VString& find, VString& replace, unsigned flags, IFindCallback* callback,
                               unsigned* count, unsigned* status) = 0;
  virtual BrmResult EndFindReplace() = 0;
  // start and end are pointers, so the range can be changed by the call; pass copies if the
  // originals are still needed.
  virtual BrmResult MultiFind(const VString& text, DomainType story, unsigned* start, unsigned* end,
                              ltn_find_result** results, unsigned* count) = 0;
  virtual BrmResult EndMultiFind() = 0;
  virtual BrmResult GetNextRevision(Revision* revision) = 0;
  virtual BrmResult GetPreviousRevision(Revision* revision) = 0;
  virtual BrmResult ShowRevision(const Revision& revision) = 0;
  virtual BrmResult SetShowTrackDeletions(bool show) = 0;
  virtual BrmResult SetPredictiveTextMode(bool on) = 0;
  virtual BrmResult VerifyData() = 0;
  virtual BrmResult SetLTNLocale(LTNLocale* locale) = 0;
};

}  // namespace lettrino
