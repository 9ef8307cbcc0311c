// Presentation streams built record by record for the tests and fuzz seeds: a small presentation of
// one master, some slides and their notes, and the pieces to change or add to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lanternarium::test {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPlainUserToken = 0xE391C05F;
constexpr uint32_t kEncryptedUserToken = 0xF3D1C4DF;
constexpr uint32_t kFirstSlideId = 256;
constexpr uint32_t kMasterSlideId = 0x80000001;

void Put16(Bytes* out, uint16_t value);
void Put32(Bytes* out, uint32_t value);
void Set32(Bytes* out, size_t at, uint32_t value);
uint32_t Get32(const Bytes& bytes, size_t at);

// A record: header then body.
Bytes Record(uint16_t versionInstance, uint16_t type, const Bytes& body);

// Appends records to a stream and patches container lengths.
class StreamBuilder {
 public:
  uint32_t Atom(uint16_t type, uint16_t instance, const Bytes& body);
  // Starts a container; End patches its length.
  uint32_t Begin(uint16_t type, uint16_t instance);
  void End(uint32_t container);
  uint32_t Append(const Bytes& bytes);
  uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
  Bytes bytes;
};

Bytes SlidePersistBody(uint32_t persistId, uint32_t slideId);
// A DocumentAtom body: slides of 5760 x 4320 master units, notes pages the other way round.
Bytes DocumentAtomBody();
// A NotesAtom body of the slide.
Bytes NotesAtomBody(uint32_t slideId);
Bytes PersistDirectoryBody(uint32_t firstId, const std::vector<uint32_t>& offsets);
Bytes UserEditBody(uint32_t previous, uint32_t persistDirectory, uint32_t documentPersistId, uint32_t seed);
// "Current User": a CurrentUserAtom of the type, token and newest edit offset.
Bytes CurrentUserStream(uint32_t token, uint32_t editOffset, uint16_t type = 0x0FF6);

struct PptShape {
  unsigned slides = 2;
  bool notes = true;
  bool slideshowInfo = true;
};

// A presentation and where its records lie.
struct PptFixture {
  Bytes document;
  Bytes currentUser;
  uint32_t master = 0;
  std::vector<uint32_t> slideContainers;
  std::vector<uint32_t> notesContainers;
  uint32_t documentContainer = 0;
  uint32_t slideList = 0;
  uint32_t masterList = 0;
  uint32_t notesList = 0;
  std::vector<uint32_t> slideAtoms;
  std::vector<uint32_t> masterAtoms;
  std::vector<uint32_t> notesAtoms;
  uint32_t persistDirectory = 0;
  uint32_t userEdit = 0;
  uint32_t documentPersistId = 0;
  std::vector<uint32_t> persistOffsets;  // by persist id - 1
};

PptFixture BuildPresentation(const PptShape& shape);

// A new user edit behind the stream: a persist directory of the given runs and a UserEditAtom pointing
// at the previous edit; "Current User" then names it. Returns the new edit's offset.
uint32_t AppendUserEdit(PptFixture* fixture, uint32_t firstId, const std::vector<uint32_t>& offsets);
// The same with a directory body as given.
uint32_t AppendUserEdit(PptFixture* fixture, const Bytes& directoryBody);

// Writes the presentation as a compound file; extra streams are added as given.
bool WritePresentation(const std::string& path, const Bytes& document, const Bytes& currentUser,
                       bool withCurrentUser = true, bool withPictures = false);

}  // namespace lanternarium::test
