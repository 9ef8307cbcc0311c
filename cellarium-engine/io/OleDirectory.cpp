/*
 * Manages the directory of a compound file, whose fixed-size entries sit in a chain of sectors and
 * whose storages link their children as a binary tree sorted by name. Look-ups flatten the tree
 * into the storage's children list once and then scan that list, reading the entries from the
 * file. Creating a stream writes an unlinked entry and then inserts it into the tree; deleting one
 * relinks the remaining children from the list. Both drop the list, because it no longer matches
 * the links, and the next look-up builds it again.
 */
#include <cstring>

#include "cellarium-engine/io/ByteCursor.h"
#include "cellarium-engine/io/OleInternal.h"

namespace {

constexpr uint32_t kListFirstCapacity = 128;
constexpr uint32_t kListGrowth = 16;

// Every access to a directory entry's bytes goes through these two: bytes [at, at + length) of
// entry index, refused for an index past the directory.
BrmResult ReadEntryBytes(ole_file* f, uint32_t index, unsigned at, uint8_t* bytes, unsigned length) {
  if (index >= OleEntryCount(f)) return oleErrCorruptFile;
  // dir_chain holds the sector numbers of the directory in order, so no chain has to be walked
  // here. With four 128-byte entries to a 512-byte sector, entry 6 lies in dir_chain[1] at byte
  // 256.
  uint32_t sector = f->dir_chain[index / kOleEntriesPerSector];
  return OleReadAt(f, sector, (index % kOleEntriesPerSector) * kOleEntrySize + at, bytes, length);
}

BrmResult WriteEntryBytes(ole_file* f, uint32_t index, unsigned at, const uint8_t* bytes, unsigned length) {
  if (index >= OleEntryCount(f)) return oleErrCorruptFile;
  uint32_t sector = f->dir_chain[index / kOleEntriesPerSector];
  return OleWriteAt(f, sector, (index % kOleEntriesPerSector) * kOleEntrySize + at, bytes, length);
}

// Stops at kOleNameUnits when there is no terminator, so that result means the name is too long to
// store.
unsigned NameLength(const uint16_t* name) {
  unsigned n = 0;
  while (n < kOleNameUnits && name[n]) ++n;
  return n;
}

uint16_t Upper(uint16_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(c - 32);
  // The accented Latin-1 letters also lie 32 above their capitals. 0xF7 is the division sign and
  // has no capital, and the capital of 0xFF lies outside Latin-1, so both stay as they are.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint16_t>(c - 32);
  return c;
}

// The directory's sibling order: shorter names first, then unit by unit, case folded as other
// readers of the format search it.
int CompareNames(const uint16_t* a, const uint16_t* b) {
  unsigned la = NameLength(a), lb = NameLength(b);
  // Length outranks spelling: "zoo" comes before "book" because 3 < 4.
  if (la != lb) return la < lb ? -1 : 1;
  for (unsigned k = 0; k < la; ++k) {
    uint16_t ua = Upper(a[k]), ub = Upper(b[k]);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  return 0;
}

// Exact, unlike CompareNames: a stream "Book" is not found as "BOOK", yet ole_create_stream
// refuses "BOOK" beside it.
bool SameName(const uint16_t* a, const uint16_t* b) {
  unsigned la = NameLength(a);
  return la == NameLength(b) && std::memcmp(a, b, 2 * la) == 0;
}

BrmResult AppendChild(ole_storage* s, uint32_t index) {
  if (s->count == s->capacity) {
    uint32_t capacity = s->capacity ? s->capacity + kListGrowth : kListFirstCapacity;
    auto* grown = static_cast<uint32_t*>(s->file->mem.realloc(s->file->mem.context, s->children, sizeof(uint32_t) * capacity));
    // The old list still belongs to the storage when realloc fails, so children and capacity
    // change only after this test.
    if (!grown) return generalErrMemoryError;
    s->children = grown;
    s->capacity = capacity;
  }
  s->children[s->count++] = index;
  return NO_ERROR;
}

void DropList(ole_storage* s) {
  OleFree(s->file, s->children);
  s->children = nullptr;
  s->count = s->capacity = 0;
  s->built = false;
}

// The pre-order of the storage's tree, walked with an explicit stack; an index outside the
// directory or an entry met twice (a cycle) makes the file corrupt.
BrmResult BuildList(ole_storage* s) {
  // The flag, not the count, tells that the list is ready, so an empty storage is not walked again
  // on each look-up.
  if (s->built) return NO_ERROR;
  ole_file* f = s->file;
  ole_dir_entry self;
  BrmResult rc = OleReadEntry(f, s->entry, &self);
  if (rc != NO_ERROR) return rc;
  uint32_t total = OleEntryCount(f);
  auto* seen = static_cast<uint8_t*>(OleAlloc(f, total));
  // Each entry is expanded at most once and pushes two, so the stack never passes 2 * total + 1.
  auto* stack = static_cast<uint32_t*>(OleAlloc(f, sizeof(uint32_t) * (2 * size_t(total) + 1)));
  if (!seen || !stack) rc = generalErrMemoryError;
  if (rc == NO_ERROR) {
    std::memset(seen, 0, total);
    // Marking the storage's own entry makes a link that leads back to it count as a cycle.
    seen[s->entry] = 1;
    uint32_t depth = 0;
    if (self.child != kOleNoEntry) stack[depth++] = self.child;
    while (rc == NO_ERROR && depth > 0) {
      uint32_t index = stack[--depth];
      if (index >= total || seen[index]) {
        rc = oleErrCorruptFile;
        break;
      }
      seen[index] = 1;
      ole_dir_entry e;
      rc = OleReadEntry(f, index, &e);
      if (rc == NO_ERROR) rc = AppendChild(s, index);
      // The right link is pushed first so that the left subtree is popped and listed before it: B
      // with left A and right C gives B, A, C.
      if (rc == NO_ERROR && e.right != kOleNoEntry) stack[depth++] = e.right;
      if (rc == NO_ERROR && e.left != kOleNoEntry) stack[depth++] = e.left;
    }
  }
  OleFree(f, seen);
  OleFree(f, stack);
  if (rc != NO_ERROR) {
    // AppendChild adds to what is there, so a partial list has to go or the next attempt would
    // list its entries twice.
    DropList(s);
    return rc;
  }
  s->built = true;
  return NO_ERROR;
}

// The entry is overwritten by each child tried, so its content means something only when the
// result is NO_ERROR.
BrmResult FindByName(ole_storage* s, const uint16_t* name, ole_dir_entry* entry) {
  BrmResult rc = BuildList(s);
  for (uint32_t k = 0; rc == NO_ERROR && k < s->count; ++k) {
    rc = OleReadEntry(s->file, s->children[k], entry);
    if (rc == NO_ERROR && entry->type != kOleEntryUnused && SameName(entry->name, name)) return NO_ERROR;
  }
  return rc == NO_ERROR ? oleErrNotFound : rc;
}

// Inserts entry n under the tree rooted at root: when n falls below root's left child's whole right
// spine it takes that child's place, else the insertion continues one level down.
BrmResult InsertIntoTree(ole_file* f, uint32_t root, ole_dir_entry* n) {
  uint32_t limit = OleEntryCount(f);
  // A tree cannot be deeper than the directory has entries, so running out of steps means the
  // links form a loop.
  for (uint32_t steps = 0; steps <= limit; ++steps) {
    ole_dir_entry r;
    BrmResult rc = OleReadEntry(f, root, &r);
    if (rc != NO_ERROR) return rc;
    int order = CompareNames(n->name, r.name);
    if (order == 0) return oleErrStreamWithSameNameExists;
    bool go_left = order < 0;
    uint32_t side = go_left ? r.left : r.right;
    if (side == kOleNoEntry) {
      (go_left ? r.left : r.right) = n->index;
      return OleWriteEntryLinks(f, &r);
    }
    // Walk the spine of the side child that faces n.
    bool n_beyond_spine = true;
    uint32_t at = side;
    for (uint32_t walked = 0; at != kOleNoEntry; ++walked) {
      if (walked > limit) return oleErrCorruptFile;
      ole_dir_entry x;
      rc = OleReadEntry(f, at, &x);
      if (rc != NO_ERROR) return rc;
      int cmp = CompareNames(n->name, x.name);
      if (cmp == 0) return oleErrStreamWithSameNameExists;
      if (go_left ? cmp < 0 : cmp > 0) {
        n_beyond_spine = false;
        break;
      }
      at = go_left ? x.right : x.left;
    }
    if (n_beyond_spine) {
      (go_left ? n->left : n->right) = side;
      (go_left ? r.left : r.right) = n->index;
      // n is written before r: if the second write fails, r still points at the old child and no
      // existing entry is cut off.
      rc = OleWriteEntryLinks(f, n);
      if (rc == NO_ERROR) rc = OleWriteEntryLinks(f, &r);
      return rc;
    }
    root = side;
  }
  return oleErrCorruptFile;
}

BrmResult FindUnusedEntry(ole_file* f, uint32_t* index) {
  // Entry 0 is the root entry, so the search starts at 1. Only the type byte at 66 is read from
  // each entry.
  for (uint32_t k = 1; k < OleEntryCount(f); ++k) {
    uint8_t type = 0;
    BrmResult rc = ReadEntryBytes(f, k, 66, &type, 1);
    if (rc != NO_ERROR) return rc;
    if (type == kOleEntryUnused) {
      *index = k;
      return NO_ERROR;
    }
  }
  return oleErrNotFound;
}

void EmptyEntries(uint8_t* sector, unsigned count) {
  ByteWriter w(sector, count * kOleEntrySize);
  std::memset(sector, 0, count * kOleEntrySize);
  for (unsigned e = 0; e < count; ++e) {
    // Zero is a valid entry index, so the left, right and child links need kOleNoEntry to say that
    // there is none.
    w.U32(e * kOleEntrySize + 68, kOleNoEntry);
    w.U32(e * kOleEntrySize + 72, kOleNoEntry);
    w.U32(e * kOleEntrySize + 76, kOleNoEntry);
  }
}

// Returns in index the first entry of the new sector: with 2 sectors of four entries before the
// call, that is entry 8.
BrmResult AddDirectorySector(ole_file* f, uint32_t* index) {
  uint32_t start = f->first_dir;
  BrmResult rc = OleAllocSectors(f, f->dir_count, 1, &start);
  if (rc != NO_ERROR) return rc;
  uint32_t sector = 0;
  rc = OleWalk(f, f->first_dir, f->dir_count, &sector);
  if (rc != NO_ERROR) return rc;
  uint8_t empty[kOleSector];
  EmptyEntries(empty, kOleEntriesPerSector);
  rc = OleWriteAt(f, sector, 0, empty, kOleSector);
  if (rc != NO_ERROR) return rc;
  auto* grown = static_cast<uint32_t*>(f->mem.realloc(f->mem.context, f->dir_chain, sizeof(uint32_t) * (f->dir_count + 1)));
  if (!grown) return generalErrMemoryError;
  f->dir_chain = grown;
  f->dir_chain[f->dir_count] = sector;
  *index = f->dir_count * kOleEntriesPerSector;
  // Raised last, because OleEntryCount follows from it: the new entries can be addressed only once
  // their sector is blank and listed in dir_chain.
  ++f->dir_count;
  return NO_ERROR;
}

// The links in e are not written; the record starts out with none, and linking is left to the
// caller.
BrmResult WriteNewEntry(ole_file* f, const ole_dir_entry* e) {
  uint8_t record[kOleEntrySize];
  EmptyEntries(record, 1);
  ByteWriter w(record, sizeof record);
  unsigned length = NameLength(e->name);
  for (unsigned k = 0; k < length; ++k) w.U16(2 * k, e->name[k]);
  // The stored length is in bytes and includes the terminator, so "Book" gives 2 * (4 + 1) = 10.
  w.U16(64, static_cast<uint16_t>(2 * (length + 1)));
  w.U8(66, e->type);
  w.U8(67, e->colour);
  w.U32(116, e->start);
  w.U32(120, e->size);
  return WriteEntryBytes(f, e->index, 0, record, sizeof record);
}

BrmResult ZeroEntry(ole_file* f, uint32_t index) {
  uint8_t record[kOleEntrySize];
  EmptyEntries(record, 1);
  return WriteEntryBytes(f, index, 0, record, sizeof record);
}

// The size alone tells which kind of sector holds the stream. With a cutoff of 4096, a 5000-byte
// stream frees 10 sectors of 512 bytes, and a 100-byte stream frees 2 mini sectors of 64.
BrmResult FreeStreamChain(ole_file* f, const ole_dir_entry* e) {
  if (e->start == kOleEndOfChain || e->size == 0) return NO_ERROR;
  if (e->size >= kOleMiniCutoff) return OleFreeChain(f, e->start, OleSectorsFor(e->size, kOleSector), kOleFreeSect);
  return OleFreeMiniChain(f, e->start, OleSectorsFor(e->size, kOleMiniSector), kOleFreeSect);
}

}  // namespace

uint32_t OleEntryCount(const ole_file* f) { return f->dir_count * kOleEntriesPerSector; }

BrmResult OleReadEntry(ole_file* f, uint32_t index, ole_dir_entry* entry) {
  uint8_t record[kOleEntrySize];
  BrmResult rc = ReadEntryBytes(f, index, 0, record, sizeof record);
  if (rc != NO_ERROR) return rc;
  ByteCursor c(record, sizeof record);
  std::memset(entry, 0, sizeof *entry);
  uint16_t name_bytes = 0;
  c.U16(64, &name_bytes);
  // Undoes the stored byte length: 10 gives 4 units. Values above 64 are cut to 31 units, and 0 or
  // 1 gives an empty name instead of wrapping below zero.
  unsigned units = name_bytes > 64 ? 31 : (name_bytes >= 2 ? name_bytes / 2 - 1 : 0);
  for (unsigned k = 0; k < units; ++k) c.U16(2 * k, &entry->name[k]);
  c.U8(66, &entry->type);
  c.U8(67, &entry->colour);
  c.U32(68, &entry->left);
  c.U32(72, &entry->right);
  c.U32(76, &entry->child);
  c.U32(116, &entry->start);
  c.U32(120, &entry->size);
  entry->index = index;
  return NO_ERROR;
}

// Replaces the 13 bytes from 67 on: colour, left, right and child. All four must be set in entry,
// even when just one has changed; name, type, start and size stay as they are in the file.
BrmResult OleWriteEntryLinks(ole_file* f, const ole_dir_entry* entry) {
  uint8_t links[13];
  ByteWriter w(links, sizeof links);
  w.U8(0, entry->colour);
  w.U32(1, entry->left);
  w.U32(5, entry->right);
  w.U32(9, entry->child);
  return WriteEntryBytes(f, entry->index, 67, links, sizeof links);
}

BrmResult OleWriteEntryStream(ole_file* f, const ole_dir_entry* entry) {
  uint8_t fields[8];
  ByteWriter w(fields, sizeof fields);
  w.U32(0, entry->start);
  w.U32(4, entry->size);
  return WriteEntryBytes(f, entry->index, 116, fields, sizeof fields);
}

// The root entry's start and size locate the mini stream. Only these two fields reach the file, so
// the zeroed rest of root does no harm to the stored name and links.
BrmResult OleWriteRootStream(ole_file* f) {
  ole_dir_entry root;
  std::memset(&root, 0, sizeof root);
  root.index = 0;
  root.start = f->mini_start;
  root.size = f->mini_size;
  return OleWriteEntryStream(f, &root);
}

void ole_close_storage(ole_storage* storage) {
  if (!storage) return;
  ole_file* f = storage->file;
  OleFree(f, storage->children);
  OleFree(f, storage);
}

// The index is a position in the flattened list, not a directory entry number. Counting up from 0
// until oleErrNotFound visits the children; creating or deleting a stream may shift the positions.
BrmResult ole_get_dir(ole_storage* storage, unsigned index, ole_dir_entry* entry) {
  if (!storage || !entry) return generalErrNULLPointer;
  BrmResult rc = BuildList(storage);
  if (rc != NO_ERROR) return rc;
  if (index >= storage->count) return oleErrNotFound;
  return OleReadEntry(storage->file, storage->children[index], entry);
}

BrmResult ole_find_entry(ole_storage* storage, const uint16_t* name, ole_dir_entry* entry) {
  if (!storage || !name || !entry) return generalErrNULLPointer;
  return FindByName(storage, name, entry);
}

BrmResult ole_create_stream(ole_storage* storage, const uint16_t* name, ole_stream** stream) {
  if (!storage || !name || !stream) return generalErrNULLPointer;
  unsigned length = NameLength(name);
  // A name of kOleNameUnits units would leave no room for its terminator.
  if (length == 0 || length >= kOleNameUnits) return generalErrInvalidParameter;
  ole_file* f = storage->file;
  BrmResult rc = BuildList(storage);
  // InsertIntoTree meets only the names along its path, so the full list is checked for a
  // duplicate before anything is written.
  for (uint32_t k = 0; rc == NO_ERROR && k < storage->count; ++k) {
    ole_dir_entry other;
    rc = OleReadEntry(f, storage->children[k], &other);
    if (rc == NO_ERROR && other.type != kOleEntryUnused && CompareNames(other.name, name) == 0) {
      rc = oleErrStreamWithSameNameExists;
    }
  }
  if (rc != NO_ERROR) return rc;
  // Dropped before the first change, so even after a failure further down the next look-up reads
  // the links that are in the file.
  DropList(storage);
  uint32_t index = 0;
  rc = FindUnusedEntry(f, &index);
  if (rc == oleErrNotFound) rc = AddDirectorySector(f, &index);
  if (rc != NO_ERROR) return rc;
  ole_dir_entry e;
  std::memset(&e, 0, sizeof e);
  std::memcpy(e.name, name, 2 * length);
  e.type = kOleEntryStream;
  e.colour = 1;
  e.left = e.right = e.child = kOleNoEntry;
  e.start = kOleEndOfChain;
  e.index = index;
  rc = WriteNewEntry(f, &e);
  ole_dir_entry parent;
  if (rc == NO_ERROR) rc = OleReadEntry(f, storage->entry, &parent);
  if (rc == NO_ERROR) {
    if (parent.child == kOleNoEntry) {
      parent.child = index;
      rc = OleWriteEntryLinks(f, &parent);
    } else {
      rc = InsertIntoTree(f, parent.child, &e);
    }
  }
  if (rc != NO_ERROR) return rc;
  return ole_open_stream(storage, &e, stream);
}

BrmResult ole_delete_stream(ole_storage* storage, const uint16_t* name) {
  if (!storage || !name) return generalErrNULLPointer;
  ole_file* f = storage->file;
  ole_dir_entry victim;
  BrmResult rc = FindByName(storage, name, &victim);
  if (rc == NO_ERROR && victim.type != kOleEntryStream) rc = oleErrNotAStream;
  if (rc == NO_ERROR) rc = FreeStreamChain(f, &victim);
  if (rc == NO_ERROR) rc = ZeroEntry(f, victim.index);
  if (rc != NO_ERROR) return rc;
  ole_dir_entry parent;
  rc = OleReadEntry(f, storage->entry, &parent);
  if (rc != NO_ERROR) return rc;
  parent.child = kOleNoEntry;
  // The list from FindByName still holds the children as they were before the delete. It has to
  // last until the loop ends, since the links it was built from are being overwritten.
  for (uint32_t k = 0; rc == NO_ERROR && k < storage->count; ++k) {
    if (storage->children[k] == victim.index) continue;
    ole_dir_entry e;
    rc = OleReadEntry(f, storage->children[k], &e);
    if (rc != NO_ERROR) break;
    // Only the sibling links are cleared. The child link is kept, so a storage among the siblings
    // does not lose its own contents.
    e.left = e.right = kOleNoEntry;
    rc = OleWriteEntryLinks(f, &e);
    if (rc != NO_ERROR) break;
    if (parent.child == kOleNoEntry) {
      parent.child = e.index;
      rc = OleWriteEntryLinks(f, &parent);
    } else {
      rc = InsertIntoTree(f, parent.child, &e);
    }
  }
  // Without remaining children the loop never wrote the parent, which would still point at the
  // deleted entry.
  if (rc == NO_ERROR && parent.child == kOleNoEntry) rc = OleWriteEntryLinks(f, &parent);
  DropList(storage);
  return rc;
}

BrmResult ole_swap_stream(ole_storage* storage, const uint16_t* first, const uint16_t* second) {
  if (!storage || !first || !second) return generalErrNULLPointer;
  ole_dir_entry a, b;
  BrmResult rc = FindByName(storage, first, &a);
  if (rc == NO_ERROR) rc = FindByName(storage, second, &b);
  if (rc == NO_ERROR && (a.type != kOleEntryStream || b.type != kOleEntryStream)) rc = oleErrNotFound;
  if (rc != NO_ERROR) return rc;
  // Names and links stay in place and only start and size change hands, so the tree order and the
  // children list remain valid. a is left untouched because b takes its values from it afterwards.
  ole_dir_entry a2 = a;
  a2.start = b.start;
  a2.size = b.size;
  b.start = a.start;
  b.size = a.size;
  rc = OleWriteEntryStream(storage->file, &a2);
  return rc == NO_ERROR ? OleWriteEntryStream(storage->file, &b) : rc;
}
