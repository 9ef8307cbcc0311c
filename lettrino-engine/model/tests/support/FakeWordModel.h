// Test support: a format model over fake stories, for driving the format-independent word model.
// Its stories are one data object that keeps each story's characters and their formatting and logs
// its edits per change number; a real save state comes last behind a real data messenger, and the
// general change log and selection files are the model's own working files.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DDataMessenger.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/tests/support/FakeFib.h"
#include "lettrino-engine/store/DDataObject.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"

namespace lettrino::test {

// The characters of the seven stories, one formatting byte per character, and what each change did
// to them. It reads the change numbers through the change log, as every data object does.
class FakeStories : public DDataObject {
 public:
  // One reversible step. It holds enough to run in both directions without consulting the story,
  // which by then may look different.
  struct Edit {
    // Decides which of the strings below are filled and how Apply reads them.
    enum Kind { kInsert, kRemove, kFormat } kind;
    // Index into the text and format arrays, 0 to 6; it is not checked.
    uint32_t story;
    // Offset within the story as it stood when the edit was made, after the earlier edits of the
    // same change. It is therefore right only if the edits are replayed in order, or undone in
    // reverse order.
    uint32_t position;
    // The characters put in or taken out; its size is also the number of characters erased when
    // the edit runs the other way. Empty for a format edit.
    std::u16string text;
    // Format bytes that undo puts back. Empty for an insertion, which had nothing there before.
    std::string formatBefore;
    // Format bytes that hold once the edit is made. Empty for a removal. For a format edit it must
    // be as long as formatBefore.
    std::string formatAfter;
  };

  // Keeps the log pointer without owning it. The log is first read when an edit, a new change, an
  // undo or a redo comes in, so it must be valid by then.
  explicit FakeStories(DGenericChange* log) : log(log) {}
  // After the model's change objects were loaded again.
  void SetChangeLog(DGenericChange* changeLog) { log = changeLog; }

  // Position may equal the story's length, which appends; beyond that the string operation throws
  // std::out_of_range before the edit is filed.
  void Insert(uint32_t story, uint32_t position, const std::u16string& text, char format);
  // Position must not lie beyond the end of the story.
  void Remove(uint32_t story, uint32_t position, uint32_t count);
  // Changes the format bytes of from up to but not including to; the characters stay as they are.
  void Format(uint32_t story, uint32_t from, uint32_t to, char format);

  // The stories live in memory only, so there is nothing to write out.
  BrmResult Flush() override { return NO_ERROR; }
  // No stream positions are kept here, so a shift of the stream has nothing to correct.
  BrmResult ShiftDataPosition(unsigned, int, const IBrmShiftStream*) override { return NO_ERROR; }
  // Has to run before the first edit of a new change, because edits are appended to whatever list
  // already stands under that number.
  BrmResult StartChange() override;
  // Relies on the log's number at the time of the call, as Redo does. Neither removes the entry
  // from the map, which is why a change can be undone and redone repeatedly.
  BrmResult Undo() override;
  BrmResult Redo() override;

  // Indexed by story. For a given story this and the format string must have the same length, as
  // one offset is used for both. Code that writes here directly bypasses the edit list, and undo
  // then works on text it does not expect.
  std::array<std::u16string, 7> text;
  // One byte per character at the same offset; the model's constructor fills it with '0'.
  std::array<std::string, 7> format;

 private:
  // Runs an edit as made when forward is true and reverses it when false. It does not file
  // anything, so undo and redo can use it without adding to the map.
  void Apply(const Edit& edit, bool forward);

  // Not owned. It goes stale when the model's change objects are unloaded, so SetChangeLog must
  // follow a reload before the next edit.
  DGenericChange* log;
  // Keyed by change number, with the edits of a change in the order they were made. The ordered
  // map lets StartChange drop a number and those after it in one erase.
  std::map<uint32_t, std::vector<Edit>> changes;
};

// Supplies what the base asks of a concrete format. The constructor does the setup that the
// opening methods would do, and those methods answer not implemented. The using lines bring back
// base overloads that overrides of the same name in this class would otherwise hide. Members are
// public so that tests can reach the parts directly.
class FakeWordModel : public DWordModelBase {
 public:
  using DWordModelBase::GetCellRange;
  using DWordModelBase::GetCharacterFormat;
  using DWordModelBase::GetParagraphFormat;
  using DWordModelBase::GetRowFormat;
  using DWordModelBase::GetSectionProperties;
  using DWordModelBase::SetSelection;

  // A fresh document with the story lengths given, its working files in a private (0700) folder.
  FakeWordModel(std::array<int32_t, 7> lengths, const std::string& folder);
  // Unloads the general change objects and the state before deleting the stories; members such as
  // the messenger and the extender go after that.
  ~FakeWordModel() override;

  // Must stay declared ahead of domains, which takes its address. It starts with the same lengths
  // as the stories, but FakeStories does not touch it, so code that edits a story must also report
  // the new size to the domain manager.
  FakeFib fib;
  // Holds the listener manager the messenger is registered with. It is declared before the
  // messenger and so outlives it.
  FakeExtender extender;
  // Holds the current story, which SetDataDomain changes and GetSubdocEntryRange reads.
  DDomainManager domains{&fib};
  // Loaded in the constructor and unloaded in the destructor; it gets the change log only once
  // that has been loaded.
  DWordState state;
  // Owned: created in the constructor and deleted in the destructor. It cannot be a plain member
  // initialised up front, because it needs the change log, which is loaded in the constructor's
  // body.
  FakeStories* stories = nullptr;
  // The paragraph-level cache the model answers with; none by default (not owned).
  DLvc* lvc = nullptr;
  // Registered by address on two channels, so the model must unregister it before it is destroyed.
  DDataMessenger messenger;
  // Stories first, state last, handed to the messenger in that order. The pointers are borrowed
  // from the two members above.
  DDataObject* objects[2] = {};
  // Its prefix must match the one given to LoadGeneralChangeObjects; the constructor uses "7" for
  // both.
  DataLoadParams params;

  BrmResult GetEditableRange(DomainType story, unsigned cp, unsigned* start, unsigned* end, bool* plain) override;
  // Reports id 0 for whatever offset is asked, so a story is not divided into separate text boxes.
  BrmResult GetTextboxIDByOffset(DomainType, unsigned, int* id) override {
    *id = 0;
    return NO_ERROR;
  }
  BrmResult SetDataDomain(DomainType story) override {
    domains.SetCurrentDomain(story, nullptr);
    return NO_ERROR;
  }
  BrmResult SetSelectionInternal(unsigned count, const DSelection* selections, bool userChange) override;
  // Hands out the member itself; the caller must not delete it or keep it beyond the model's life.
  BrmResult GetWordStatePointer(DWordState** out) override {
    *out = &state;
    return NO_ERROR;
  }
  // Lent in the same way as the state.
  BrmResult GetDataMessengerPointer(DDataMessenger** out) override {
    *out = &messenger;
    return NO_ERROR;
  }
  // This hook and the two after it report success without doing anything, so that a caller
  // checking the result can carry on.
  BrmResult ClearCachesAfterUndo() override { return NO_ERROR; }
  BrmResult ClearPropogatedEdits() override { return NO_ERROR; }
  BrmResult ForceChangeState(unsigned, unsigned) override { return NO_ERROR; }
  BrmResult GetSubdocEntryRange(unsigned cp, unsigned* start, unsigned* end) override;
  // Answers from the stored lengths, not from the strings in stories, so it shows a new size only
  // once the fib has been adjusted.
  BrmResult GetFibTotalTextCount(unsigned* count) const override {
    *count = static_cast<unsigned>(fib.GetTotalTextCount());
    return NO_ERROR;
  }

  // The overrides that answer generalErrNotImplemented leave their output arguments untouched, so
  // a caller must check the result before reading them.
  BrmResult GetDomainRange(DomainType, unsigned*, unsigned*) override { return generalErrNotImplemented; }
  BrmResult GetText(DomainType, unsigned, unsigned, VString*) override { return generalErrNotImplemented; }
  BrmResult GetDisplayableRange(DomainType, unsigned, unsigned*, unsigned*, bool*, unsigned*) override {
    return generalErrNotImplemented;
  }
  BrmResult GetCharType(DomainType, unsigned, DCharType*, unsigned*) override { return generalErrNotImplemented; }
  BrmResult GetNumFonts(unsigned*) override { return generalErrNotImplemented; }
  BrmResult GetFont(unsigned, wdSmallFFN*) override { return generalErrNotImplemented; }
  BrmResult GetFieldInformation(DomainType, unsigned, DFieldInfo*) override { return generalErrNotImplemented; }
  BrmResult GetShapeInformation(DomainType, unsigned, DShapeType*) override { return generalErrNotImplemented; }
  BrmResult GetTextboxRange(DomainType, unsigned, unsigned*, unsigned*) override { return generalErrNotImplemented; }
  BrmResult GetTextboxRangeByOffset(DomainType, unsigned, unsigned*, unsigned*) override {
    return generalErrNotImplemented;
  }
  BrmResult GetTextboxRangeByID(DomainType, int, unsigned*, unsigned*) override { return generalErrNotImplemented; }
  BrmResult DoesTextboxExist(DomainType, int, bool*) override { return generalErrNotImplemented; }
  BrmResult GetAutoNumberCharacterFormat(DomainType, unsigned, unsigned, unsigned, wdSmallCHP*) override {
    return generalErrNotImplemented;
  }
  BrmResult GetListManager(IListManager**) override { return generalErrNotImplemented; }
  BrmResult GetFootnoteReferenceText(DomainType, unsigned, VString*) override { return generalErrNotImplemented; }
  BrmResult GetFootnoteRange(DomainType, unsigned, unsigned*, unsigned*) override { return generalErrNotImplemented; }
  BrmResult GetFootnoteReferenceOffset(DomainType, unsigned, unsigned*) override { return generalErrNotImplemented; }
  BrmResult GetEndnoteReferenceText(DomainType, unsigned, VString*) override { return generalErrNotImplemented; }
  BrmResult GetEndnoteRange(DomainType, unsigned, unsigned*, unsigned*) override { return generalErrNotImplemented; }
  BrmResult GetEndnoteReferenceOffset(DomainType, unsigned, unsigned*) override { return generalErrNotImplemented; }
  BrmResult GetAnnotationReferenceText(DomainType, unsigned, VString*) override { return generalErrNotImplemented; }
  BrmResult GetAnnotationRange(DomainType, unsigned, unsigned*, unsigned*) override { return generalErrNotImplemented; }
  BrmResult GetAnnotationReferenceOffset(DomainType, unsigned, unsigned*) override { return generalErrNotImplemented; }
  BrmResult GetSymbolInfo(DomainType, unsigned, VString*, unsigned*) override { return generalErrNotImplemented; }
  BrmResult GetAbsolutelyPositionedTabInfo(DomainType, unsigned, unsigned*, unsigned*) override {
    return generalErrNotImplemented;
  }
  BrmResult GetGraphic(DomainType, unsigned, bool, GraphicType*) override { return generalErrNotImplemented; }
  BrmResult GetNumStyles(unsigned*) override { return generalErrNotImplemented; }
  BrmResult GetStyleInformation(unsigned, VString*, ltn_style_type*) override { return generalErrNotImplemented; }
  BrmResult GetStyleIndexFromLocaleStyleId(uint32_t, unsigned*) override { return generalErrNotImplemented; }
  BrmResult InsertTable(unsigned, unsigned) override { return generalErrNotImplemented; }
  BrmResult InsertRows(ltn_insertion_location_type) override { return generalErrNotImplemented; }
  BrmResult InsertColumns(ltn_insertion_location_type) override { return generalErrNotImplemented; }
  BrmResult DeleteColumns() override { return generalErrNotImplemented; }
  BrmResult IsEditTypePossible(ltn_conditional_edit_type, bool*) override { return generalErrNotImplemented; }
  BrmResult VerifyData() override { return generalErrNotImplemented; }
  BrmResult GetStyleIndexFromIstd(unsigned, unsigned*) override { return generalErrNotImplemented; }
  // Returns a plain number with no room for an error code, so it gives 0 for whatever index is
  // passed.
  unsigned GetIstdFromStyleIndex(unsigned) override { return 0; }
  BrmResult InitModelSpecificData() override { return generalErrNotImplemented; }
  // A test document comes from the lengths passed to the constructor, not from a file.
  BrmResult OpenModelSpecificFile(VFile*, unsigned*, unsigned*, VString*, VString*) override {
    return generalErrNotImplemented;
  }
  BrmResult AreRequiredTempFilesPresent(IPlatformExtender*, bool*) override { return generalErrNotImplemented; }
  BrmResult PurgeTempFiles(bool) override { return generalErrNotImplemented; }
  BrmResult CheckProtection(VFile*, unsigned*) override { return generalErrNotImplemented; }
  BrmResult CheckPassword(VString*) override { return generalErrNotImplemented; }
  BrmResult OpenWorkingFiles(unsigned*, unsigned*, bool*) override { return generalErrNotImplemented; }
  BrmResult CloseWorkingFiles(bool) override { return generalErrNotImplemented; }
  // The fib is a member that exists from construction on, so none is made on request.
  BrmResult CreateFib(IFib**) override { return generalErrNotImplemented; }
  BrmResult LoadFileObjects(unsigned, bool) override { return generalErrNotImplemented; }
  // The messenger is set up and registered in the constructor instead.
  BrmResult InitMessagingObjects() override { return generalErrNotImplemented; }
  BrmResult ConcludeModelSpecificFileOpening(unsigned, bool) override { return generalErrNotImplemented; }
  // Tests read characters straight from the stories' text.
  BrmResult PeekText(unsigned, unsigned short*, bool) override { return generalErrNotImplemented; }
  BrmResult IsEndOfCell(unsigned, bool*) override { return generalErrNotImplemented; }
  // The format bytes in stories are likewise read and written directly, not through this pair.
  BrmResult GetRawCharFormat(unsigned, char*, unsigned*) override { return generalErrNotImplemented; }
  BrmResult SetRawCharFormat(unsigned, const char*, unsigned) override { return generalErrNotImplemented; }
  BrmResult GetParagraphFormat(unsigned, unsigned*, unsigned*, wdSmallPAP*) override {
    return generalErrNotImplemented;
  }
  BrmResult GetCharacterFormat(unsigned, unsigned*, unsigned*, wdSmallCHP*) override {
    return generalErrNotImplemented;
  }
  BrmResult GetSectionProperties(unsigned, unsigned*, unsigned*, wdSmallSEP*) override {
    return generalErrNotImplemented;
  }
  BrmResult GetRowFormat(unsigned, unsigned, unsigned*, unsigned*, wdSmallTAP*) override {
    return generalErrNotImplemented;
  }
  BrmResult GetCellRange(unsigned, unsigned, unsigned*, unsigned*) override { return generalErrNotImplemented; }
  BrmResult GetFullLevelData(unsigned, unsigned, wdLVLF*, uint16_t**, uint16_t*, bool*) override {
    return generalErrNotImplemented;
  }
  BrmResult GetBasicLevelData(unsigned, unsigned, BasicAutoNumberData*) override { return generalErrNotImplemented; }
  BrmResult GetRestartAfterLevel(unsigned, const BasicAutoNumberData&, unsigned*) override {
    return generalErrNotImplemented;
  }
  // The fib is not handed out here, although the model has one; the total length is available
  // through GetFibTotalTextCount.
  BrmResult GetFibPointer(IFib**) override { return generalErrNotImplemented; }
  // The answer depends on the lvc member: while it is null the call fails and leaves the output
  // alone. A test that sets it must keep the object alive as long as the model may use it.
  BrmResult GetLvcPointer(DLvc** out) override {
    if (out == nullptr || lvc == nullptr) return generalErrNotImplemented;
    *out = lvc;
    return NO_ERROR;
  }
  // Succeeds with a null plex, unlike the calls that fail, so a caller has to test the pointer as
  // well as the result.
  BrmResult GetFieldPlex(DomainType, DPointPlex** plex) override {
    *plex = nullptr;
    return NO_ERROR;
  }
  BrmResult GetBookmarkManagerPointer(DBkmkMgr**) override { return generalErrNotImplemented; }
  BrmResult GetRevisionObjects(DTrackChangePlex**, DTrackChangePlex**, DSttbfRMark**) override {
    return generalErrNotImplemented;
  }
  BrmResult InsertHyperlinkInternal(unsigned, unsigned, const VString&, bool) override {
    return generalErrNotImplemented;
  }
  BrmResult RemoveHyperlinkInternal(unsigned, bool, unsigned*) override { return generalErrNotImplemented; }
  BrmResult AddBookmarkInternal(unsigned, unsigned, const VString*) override { return generalErrNotImplemented; }
  BrmResult RenameBookmarkInternal(unsigned, const VString*) override { return generalErrNotImplemented; }
  BrmResult DeleteBookmarkInternal(unsigned) override { return generalErrNotImplemented; }
  // Appends the main story's characters to the file; the check is their count. With saveFailure set
  // it writes half of them and fails with that code.
  BrmResult ModelSpecificSave(VFile* file, unsigned char inPlace, unsigned* check) override;
  BrmResult CleanUpMarkers() override { return NO_ERROR; }
  // Stays in force until it is set back to NO_ERROR, so repeated saves keep failing. A failing
  // save has already appended its bytes by then, unless the main story is empty.
  BrmResult saveFailure = NO_ERROR;
  // What the check of the written copy answers.
  BrmResult CheckSavedCopy(VFile*) override { return copyFailure; }
  // Independent of saveFailure: with only this one set, the write succeeds in full and the check
  // of the copy fails.
  BrmResult copyFailure = NO_ERROR;
  // Text edits are made by the Editor helper, which changes the stories, the change log and the
  // domain size itself.
  BrmResult EditText(DSelection*, DSelection*, const VString*, DDataChangeMessage*, unsigned) override {
    return generalErrNotImplemented;
  }
  BrmResult RemoveText(unsigned, unsigned, unsigned, unsigned, int, DDataChangeMessage*, unsigned) override {
    return generalErrNotImplemented;
  }
  BrmResult CheckPreserveAutoNumberFormatRule(const DSelection*, bool*, char**, unsigned*) override {
    return generalErrNotImplemented;
  }
  BrmResult ApplyPreserveAutoNumberFormatRule(unsigned, char*, unsigned) override { return generalErrNotImplemented; }
  // Formatting is also applied from outside, as format bytes written through FakeStories::Format.
  BrmResult SetCharacterFormatSingleSelection(DCharFormat*, const DSelection*) override {
    return generalErrNotImplemented;
  }
  BrmResult SetParagraphFormatSingleSelection(DParaFormat*, const DSelection*, bool, bool) override {
    return generalErrNotImplemented;
  }
  BrmResult UpdateRowFormat(wdSmallTAP*, unsigned, unsigned) override { return generalErrNotImplemented; }
  BrmResult GetFollowStyle(unsigned short, unsigned*) override { return generalErrNotImplemented; }
  BrmResult PrepareAutoNumberFormat(unsigned short, bool, unsigned char, bool, DParaFormat*) override {
    return generalErrNotImplemented;
  }
  BrmResult CreateListDefinition(IListFormat*, unsigned*) override { return generalErrNotImplemented; }
  BrmResult PrepareForPaste() override { return generalErrNotImplemented; }
  BrmResult ClearInsertionPointFormatting() override { return generalErrNotImplemented; }
  BrmResult GetCharacterRun(DomainType, unsigned, DRange*) override { return generalErrNotImplemented; }
};

}  // namespace lettrino::test
