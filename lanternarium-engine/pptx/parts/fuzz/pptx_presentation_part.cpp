// Arbitrary bytes as a presentation part, a view-properties part and a VML drawing: the presentation
// part read and its slide list edited (an entry added, one moved, one removed) in one change, the view
// properties read and a slide's collapsed entry removed in another, the drawing searched for a shape id,
// and the bytes read as a slide part for its title.
// Every answer is a result code; undoing gives back the input's bytes, and a search changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lanternarium-engine/model/DPowerPointState.h"
#include "lanternarium-engine/pptx/files/IXmlChangeFiles.h"
#include "lanternarium-engine/pptx/parts/DXmlDrawingPart.h"
#include "lanternarium-engine/pptx/parts/DXmlPresentationPart.h"
#include "lanternarium-engine/pptx/parts/DXmlRelationshipPart.h"
#include "lanternarium-engine/pptx/parts/DXmlViewPropsPart.h"
#include "lanternarium-engine/pptx/parts/SlideTitleText.h"
#include "lanternarium-engine/pptx/parts/XmlDataLoadParams.h"
#include "lanternarium-engine/pptx/parts/fuzz/FuzzPart.h"
#include "package/workfile/WorkingFile.h"

namespace {

// Fixed and well-formed, unlike the input, so that ids in a fuzzed presentation have something to
// resolve to. With the base folder "ppt/", rId1 leads to ppt/slides/slide1.xml, while rId3 is an
// image, which a slide entry can name wrongly.
constexpr char kRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide\" "
    "Target=\"slides/slide1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide\" "
    "Target=\"slides/slide2.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
    "Target=\"media/image1.png\"/></Relationships>";

// A change file per part stream, created on its first journalled edit.
struct ChangeFiles final : lanternarium::IXmlChangeFiles {
  // One slot for each stream the target opens.
  static constexpr int kCount = 4;
  IPlatformModelExtender* extender = nullptr;
  VFile files[kCount];
  lanternarium::DXmlStream* owners[kCount] = {};
  BrmResult CreateChangeFile(lanternarium::DXmlStream* stream, VFile** changeFile) override {
    for (int k = 0; k < kCount; ++k) {
      if (owners[k] != nullptr) continue;
      const std::string name = "change" + std::to_string(k) + ".chg";
      const BrmResult result = OpenWorkingFile(extender, &files[k], name.c_str(), "fz", true);
      if (result != NO_ERROR) return result;
      // Set after the open has succeeded, so the destructor closes only files that were opened.
      owners[k] = stream;
      *changeFile = &files[k];
      return NO_ERROR;
    }
    return ssdmErrMemoryError;
  }
  BrmResult GetChangeFile(lanternarium::DXmlStream* stream, VFile** changeFile) override {
    for (int k = 0; k < kCount; ++k) {
      if (owners[k] != stream) continue;
      *changeFile = &files[k];
      return NO_ERROR;
    }
    return 0x07372C2A;
  }
  ~ChangeFiles() override {
    for (int k = 0; k < kCount; ++k)
      if (owners[k] != nullptr) CloseWorkingFile(extender, &files[k], true);
  }
};

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

struct Context {
  lanternarium::DataLoadParams data;
  lanternarium::XmlDataLoadParams xml;
  // The xml member points at this object's own data member, so a Context must stay where it was
  // built: a copy would still point into the first one. The active change id keeps its default of
  // 0.
  Context(IPlatformModelExtender* extender, lanternarium::DXmlStream* stream, lanternarium::IXmlChangeJournal* journal,
          lanternarium::IXmlChangeFiles* files, const char* name, bool track) {
    data.extender = extender;
    data.stream = stream;
    xml.dataLoadParams = &data;
    xml.journal = journal;
    xml.changeFiles = files;
    xml.partName = name;
    xml.trackChanges = track;
  }
};

// Single results are ignored, because arbitrary input may make any of these calls fail; the caller
// judges the edit by the bytes after the undo. If all succeed on entries A and B, the list becomes
// A B N, then N A B, then A B again.
void EditSlideList(lanternarium::DXmlPresentationPart* part) {
  const uint32_t count = part->GetSlideCount();
  part->AddSlideEntry(count, "ppt/slides/slide9.xml");
  // Counted again, since the addition may have failed. The guards below rest on this number: with
  // 0 entries, now - 1 would wrap around.
  const uint32_t now = part->GetSlideCount();
  if (now > 1) part->MoveSlideEntry(part->GetSlideEntry(now - 1).id, 0);
  if (now > 0) part->RemoveSlideEntry(0);
  uint32_t id = 0;
  char* path = nullptr;
  part->GetNotesMasterPath(&path);
  std::free(path);
  // The pointer was just freed; unless it is cleared, a presentation without masters would pass it
  // on to GetMasterId and free it again.
  path = nullptr;
  if (part->GetMasterCount() > 0) part->GetMasterPath(part->GetMasterEntry(0).id, &path);
  // Takes the path found from the first master's id back to an id, so the lookup runs in both
  // directions.
  if (path != nullptr) part->GetMasterId(path, &id);
  std::free(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = officina::test::MakeScratchFolder("pptx_presentation_part");
  if (folder.empty()) abort();
  officina::test::FakeExtender extender(folder, false);
  const std::string input(reinterpret_cast<const char*>(data), size);
  using lanternarium::fuzz::NewPartStream;
  // The order matters below: 0 is the presentation, 1 the relationships, 2 the view properties and
  // 3 the drawing. The names must differ because all four files lie in one folder.
  lanternarium::DXmlEditStream* streams[] = {
      NewPartStream(&extender, "presentation.brm", data, size), NewPartStream(&extender, "rels.brm", kRels, sizeof kRels - 1),
      NewPartStream(&extender, "view.brm", data, size), NewPartStream(&extender, "vml.brm", data, size)};
  {
    ChangeFiles files;
    files.extender = &extender;
    lanternarium::fuzz::FuzzJournal journal;
    lanternarium::DPowerPointState saved;
    Check(saved.Init(&extender, "fz", true, true) == NO_ERROR);
    lanternarium::DXmlRelationshipPart rels;
    Context relsContext(&extender, streams[1], &journal, &files, "ppt/_rels/presentation.xml.rels", true);
    // These bytes are fixed, so a failure here does not depend on the input.
    Check(rels.Load(&relsContext.xml, "ppt/") == NO_ERROR);

    lanternarium::DXmlPresentationPart presentation;
    Context presentationContext(&extender, streams[0], &journal, &files, "ppt/presentation.xml", true);
    const bool loaded = presentation.Load(&presentationContext.xml, &rels, &saved) == NO_ERROR;
    journal.active = journal.held = 1;
    presentation.StartChange();
    // The relationships take part in change 1 too, as adding a slide entry may need a
    // relationship. They keep a change file of their own and are undone separately.
    rels.StartChange();
    if (loaded) EditSlideList(&presentation);
    presentation.EndChange();
    rels.EndChange();
    // A presentation that did not load may refuse the undo, but one that loaded has to undo
    // whatever part of the edits succeeded.
    Check(presentation.Undo(nullptr) == NO_ERROR || !loaded);
    Check(rels.Undo(nullptr) == NO_ERROR);
    Check(presentation.Flush() == NO_ERROR);
    // Checked whether or not the part loaded, so a failed load must not alter the stream either.
    Check(lanternarium::fuzz::StreamBytes(streams[0]) == input);

    lanternarium::DXmlViewPropsPart view;
    Context viewContext(&extender, streams[2], &journal, &files, "ppt/viewProps.xml", true);
    // The presentation is passed on even when its own load failed, so the view part also meets a
    // slide list that could not be read.
    const bool viewLoaded = view.Load(&viewContext.xml, &rels, &presentation) == NO_ERROR;
    // A new change id, since change 1 was used for the presentation and its relationships.
    journal.active = journal.held = 2;
    view.StartChange();
    if (viewLoaded) view.RemoveSlideEntry(0);
    view.EndChange();
    // The result is left open because the view may not have loaded; the comparison of bytes
    // decides.
    view.Undo(nullptr);
    Check(view.Flush() == NO_ERROR);
    Check(lanternarium::fuzz::StreamBytes(streams[2]) == input);

    lanternarium::DXmlDrawingPart drawing;
    // Loaded without tracking, as the drawing is only searched and there will be no change to
    // undo.
    Context drawingContext(&extender, streams[3], &journal, &files, "ppt/drawings/vmlDrawing1.vml", false);
    // Unlike the presentation and the view, the drawing must load whatever the bytes are.
    Check(drawing.Load(&drawingContext.xml, &rels) == NO_ERROR);
    char* picture = nullptr;
    drawing.FindShapeImage("_x0000_s1025", &picture);
    std::free(picture);
    Check(lanternarium::fuzz::StreamBytes(streams[3]) == input);
    // The same bytes as a slide part whose title is read.
    std::vector<uint16_t> title;
    // Neither the result nor the title is checked; the call only has to return on arbitrary bytes.
    lanternarium::ReadSlideTitle(streams[3], &title);
    // Comes before the check of the folder, which the saved state shares through the extender.
    saved.UnInit(true);
  }
  // The parts hold these streams, so they are deleted only after the block above has destroyed the
  // parts.
  for (lanternarium::DXmlEditStream* stream : streams) lanternarium::fuzz::DeletePartStream(&extender, stream);
  if (!officina::test::IsFolderEmpty(folder)) abort();
  return 0;
}
