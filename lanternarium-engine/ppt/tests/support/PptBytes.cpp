/*
 * Builds presentation streams as plain byte vectors for tests. Put16, Put32 and Record make the
 * pieces, StreamBuilder strings records together and returns their offsets, and the body functions
 * fill in single record types. BuildPresentation combines them into one whole document with its
 * first user edit, while AppendUserEdit adds later edits behind it. Offsets are handed from each
 * record to the ones that point at it, so a record must be appended before anything that refers to
 * it.
 */
#include "lanternarium-engine/ppt/tests/support/PptBytes.h"

#include <utility>

#include "package/tests/CompoundFile.h"

namespace lanternarium::test {

void Put16(Bytes* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(Bytes* out, uint32_t value) {
  for (int k = 0; k < 4; ++k) out->push_back(static_cast<uint8_t>(value >> (8 * k)));
}

// Overwrites in place, low byte first, and does not grow the vector, so at + 4 must not exceed its
// size.
void Set32(Bytes* out, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) (*out)[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

uint32_t Get32(const Bytes& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

Bytes Record(uint16_t versionInstance, uint16_t type, const Bytes& body) {
  Bytes out;
  Put16(&out, versionInstance);
  Put16(&out, type);
  Put32(&out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The low four bits stay 0, which sets an atom apart from a container: instance 1 gives 0x0010
// here, while Begin gives 0x001F. Only 12 bits of the instance fit.
uint32_t StreamBuilder::Atom(uint16_t type, uint16_t instance, const Bytes& body) {
  return Append(Record(static_cast<uint16_t>(instance << 4), type, body));
}

uint32_t StreamBuilder::Begin(uint16_t type, uint16_t instance) {
  return Append(Record(static_cast<uint16_t>(instance << 4 | 0xF), type, {}));
}

// Call it after the last child and before the next sibling, because everything appended so far
// counts as content. A container at 0 holding one atom with a 2-byte body has Size() 18 and gets
// length 18 - 0 - 8 = 10.
void StreamBuilder::End(uint32_t container) { Set32(&bytes, container + 4, Size() - container - 8); }

uint32_t StreamBuilder::Append(const Bytes& more) {
  const uint32_t at = Size();
  bytes.insert(bytes.end(), more.begin(), more.end());
  return at;
}

Bytes SlidePersistBody(uint32_t persistId, uint32_t slideId) {
  Bytes body;
  Put32(&body, persistId);
  Put32(&body, 4);  // flags
  Put32(&body, 2);  // placeholder texts
  Put32(&body, slideId);
  Put32(&body, 0);
  return body;
}

Bytes DocumentAtomBody() {
  Bytes body;
  for (uint32_t word : {5760u, 4320u, 4320u, 5760u, 1u, 2u, 0u, 0u}) Put32(&body, word);
  Put16(&body, 1);
  Put16(&body, 0);
  body.insert(body.end(), {0, 0, 0, 1});
  return body;
}

Bytes NotesAtomBody(uint32_t slideId) {
  Bytes body;
  Put32(&body, slideId);
  Put32(&body, 0);
  return body;
}

// Writes a single run: the low 20 bits of the first word hold the first id and the upper 12 the
// count, so id 1 with 6 offsets gives 0x00600001. The first id must stay below 1 << 20 and the
// count below 4096, or they spill out of their bits.
Bytes PersistDirectoryBody(uint32_t firstId, const std::vector<uint32_t>& offsets) {
  Bytes body;
  Put32(&body, firstId | static_cast<uint32_t>(offsets.size()) << 20);
  for (uint32_t offset : offsets) Put32(&body, offset);
  return body;
}

Bytes UserEditBody(uint32_t previous, uint32_t persistDirectory, uint32_t documentPersistId, uint32_t seed) {
  Bytes body;
  Put32(&body, kFirstSlideId);
  Put32(&body, 0x030003F4);
  Put32(&body, previous);
  Put32(&body, persistDirectory);
  Put32(&body, documentPersistId);
  Put32(&body, seed);
  Put16(&body, 1);
  Put16(&body, 0);
  return body;
}

Bytes CurrentUserStream(uint32_t token, uint32_t editOffset, uint16_t type) {
  Bytes body;
  Put32(&body, 20);
  Put32(&body, token);
  Put32(&body, editOffset);
  Put16(&body, 0);       // user name length
  Put16(&body, 0x03F4);  // document version
  body.push_back(3);
  body.push_back(0);
  Put16(&body, 0);
  return Record(0, type, body);
}

PptFixture BuildPresentation(const PptShape& shape) {
  PptFixture f;
  StreamBuilder s;
  // Persist ids: 1 the master, then the slides, then the notes, then the document.
  f.master = s.Begin(0x03F8, 0);
  s.Atom(0x0FA3, 0, {0, 0});
  s.End(f.master);
  f.persistOffsets.push_back(f.master);
  for (unsigned k = 0; k < shape.slides; ++k) {
    const uint32_t slide = s.Begin(0x03EE, 0);
    s.Atom(0x03EF, 0, Bytes(24, 0));
    s.End(slide);
    f.slideContainers.push_back(slide);
    f.persistOffsets.push_back(slide);
  }
  for (unsigned k = 0; shape.notes && k < shape.slides; ++k) {
    const uint32_t notes = s.Begin(0x03F0, 0);
    s.Atom(0x03F1, 0, NotesAtomBody(kFirstSlideId + k));
    s.End(notes);
    f.notesContainers.push_back(notes);
    f.persistOffsets.push_back(notes);
  }
  // The document's own id has to be known before its offset is added to persistOffsets below. With
  // two slides and notes, five offsets are in the list and the document gets id 6.
  f.documentPersistId = static_cast<uint32_t>(f.persistOffsets.size()) + 1;
  f.documentContainer = s.Begin(0x03E8, 0);
  s.Atom(0x03E9, 1, DocumentAtomBody());
  const uint32_t environment = s.Begin(0x03F2, 0);
  s.End(environment);
  f.masterList = s.Begin(0x0FF0, 1);
  f.masterAtoms.push_back(s.Atom(0x03F3, 0, SlidePersistBody(1, kMasterSlideId)));
  s.End(f.masterList);
  f.slideList = s.Begin(0x0FF0, 0);
  for (unsigned k = 0; k < shape.slides; ++k) {
    // Slide k has persist id 2 + k because the master took 1. The notes follow the slides, so with
    // two slides their ids are 4 and 5. Changing the order of the containers above means changing
    // these sums.
    f.slideAtoms.push_back(s.Atom(0x03F3, 0, SlidePersistBody(2 + k, kFirstSlideId + k)));
    s.Atom(0x0F9F, 0, {0, 0, 0, 0});  // a text header between the entries
  }
  s.End(f.slideList);
  if (shape.notes) {
    f.notesList = s.Begin(0x0FF0, 2);
    for (unsigned k = 0; k < shape.slides; ++k)
      f.notesAtoms.push_back(s.Atom(0x03F3, 0, SlidePersistBody(2 + shape.slides + k, kFirstSlideId + k)));
    s.End(f.notesList);
  }
  if (shape.slideshowInfo) {
    Bytes info(80, 0);
    info[8] = 2;   // start slide
    info[10] = 3;  // end slide
    info[76] = 4;  // flags: use the slide range, no auto advance
    s.Atom(0x0401, 0, info);
  }
  s.Atom(0x03EA, 0, {});  // end of the document
  s.End(f.documentContainer);
  f.persistOffsets.push_back(f.documentContainer);
  // Comes after the document container is closed, when all offsets are known. The user edit then
  // needs the directory's offset, and "Current User" needs the edit's.
  f.persistDirectory = s.Atom(0x1772, 0, PersistDirectoryBody(1, f.persistOffsets));
  f.userEdit = s.Atom(0x0FF5, 0, UserEditBody(0, f.persistDirectory, f.documentPersistId, f.documentPersistId));
  f.document = std::move(s.bytes);
  f.currentUser = CurrentUserStream(kPlainUserToken, f.userEdit);
  return f;
}

uint32_t AppendUserEdit(PptFixture* fixture, uint32_t firstId, const std::vector<uint32_t>& offsets) {
  return AppendUserEdit(fixture, PersistDirectoryBody(firstId, offsets));
}

uint32_t AppendUserEdit(PptFixture* fixture, const Bytes& directoryBody) {
  StreamBuilder s;
  // New records go behind a copy of the old stream, so every offset already in the fixture stays
  // valid.
  s.bytes = fixture->document;
  const uint32_t directory = s.Atom(0x1772, 0, directoryBody);
  const uint32_t edit =
      s.Atom(0x0FF5, 0, UserEditBody(fixture->userEdit, directory, fixture->documentPersistId, fixture->documentPersistId));
  // The edit above was built with the old userEdit as its previous one, so the field may change
  // only now. persistDirectory and persistOffsets are not updated and go on describing the first
  // edit.
  fixture->document = std::move(s.bytes);
  fixture->userEdit = edit;
  fixture->currentUser = CurrentUserStream(kPlainUserToken, edit);
  return edit;
}

bool WritePresentation(const std::string& path, const Bytes& document, const Bytes& currentUser,
                       bool withCurrentUser, bool withPictures) {
  // The stream for the document is always written; the flags let a test leave out "Current User"
  // or add a "Pictures" stream of 16 zero bytes.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> streams = {{"PowerPoint Document", document}};
  if (withCurrentUser) streams.emplace_back("Current User", currentUser);
  if (withPictures) streams.emplace_back("Pictures", Bytes(16, 0));
  return officina::test::BuildCompoundFile(path, streams);
}

}  // namespace lanternarium::test
