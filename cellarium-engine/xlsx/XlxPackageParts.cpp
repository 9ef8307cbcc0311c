// The package-level parts of a save: content types, the workbook's, the package's and a sheet's
// relationships, and the byte-for-byte copy of a carried-over part.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cellarium-engine/xlsx/XlxPlan.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"

namespace {

// Size of one step when a part is copied, so that a large part is never held in memory whole.
constexpr uint32_t kCopyPiece = 16384;
const char kRelationshipsNamespace[] = "http://schemas.openxmlformats.org/package/2006/relationships";

// A part that is not in the plan counts as not kept, the same as one the plan omits.
bool Kept(const cel_xlx_plan_entry_t* entry) { return entry != nullptr && entry->action != cel_xlx_action_omit; }

// The number after "rId", plus one; 1 for any other id.
uint32_t NextAfter(const char* id, uint32_t next) {
  // The result is a running maximum and never falls below next: "rId7" with next 3 gives 8, "rId2"
  // with next 8 stays 8, and "rId" or "abc" leaves next as it was.
  if (std::strlen(id) <= 3 || std::strncmp(id, "rId", 3) != 0) return next;
  const unsigned long n = std::strtoul(id + 3, nullptr, 10);
  // The upper bound keeps n + 1 well inside 32 bits; a larger number is ignored.
  return n < 0xFFFFFFF && n + 1 > next ? static_cast<uint32_t>(n + 1) : next;
}

// The copy comes from std::malloc and belongs to the caller; null means out of memory.
char* Dup(const char* text) {
  const size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return text;
}

// The extension of a part name, lower-cased in ASCII as package readers compare them; empty when
// its last segment has none.
std::string ExtensionOf(const char* name) {
  // Searching from the last slash keeps a dot in a folder name from counting: "xl/a.b/c" has no
  // extension, while "xl/worksheets/sheet1.xml" gives "xml".
  const char* slash = std::strrchr(name, '/');
  const char* dot = std::strrchr(slash != nullptr ? slash : name, '.');
  return Lower(dot != nullptr ? dot + 1 : "");
}

// The extension must be lower-cased already, as ExtensionOf and WriteDefaults do with theirs.
bool Covers(const std::vector<std::string>& defaults, const std::string& extension) {
  return std::find(defaults.begin(), defaults.end(), extension) != defaults.end();
}

// Writes the old package's Default elements and lists their extensions.
BrmResult WriteDefaults(cel_xlx_writer_t* w, cel_zfile_ident_t* old, std::vector<std::string>* defaults) {
  string_builder_t* b = &w->builder;
  // Without an old package there is nothing to carry over, so the two basic defaults are written
  // and listed.
  if (old == nullptr) {
    *defaults = {"rels", "xml"};
    return sb_add(b,
                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
  }
  // This takes over the old package's single tokenizer, so no other part of it may be in the
  // middle of parsing.
  cel_xlx_part_context context{};
  BrmResult rc = cel_xlx_reset_on_part(old, &context, "[Content_Types].xml");
  DXMLTokenizerItem item{};
  item.depth = -1;
  if (rc == NO_ERROR) rc = cel_xlx_query_element(old->tokenizer, &item, nullptr, "/Types");
  while (rc == NO_ERROR) {
    const unsigned parsed = old->tokenizer->ParseItem(&item);
    // Input that ends before the closing tag is accepted, and the defaults found so far stand.
    if (parsed == xmlTokenizerEndOfInput) break;
    if (parsed != xmlTokenizerOK) return parsed;
    if (item.type == xmlItemEndTag && std::strcmp(item.text, "Types") == 0) break;
    // Override elements are passed over here; cel_xlx_write_content_types makes them anew from the
    // plan, so parts that were dropped leave none behind.
    if (item.type != xmlItemEmptyElementTag || std::strcmp(item.text, "Default") != 0) continue;
    const char* extension = cel_xlx_attribute(&item, "Extension");
    if (extension != nullptr) defaults->push_back(Lower(extension));
    rc = cel_xlx_write_item(&item, b, nullptr);
    // The builder is emptied into the output as it fills, so the text need not fit in memory at
    // once.
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, b);
  }
  return rc;
}

// The content type an Override gives a kept part: the one it had, or, for a part of a known kind
// that neither an Override nor a Default typed (a package may name a worksheet by relationship
// alone), its kind's; readers that go by content types would not find it otherwise.
const char* OverrideType(const cel_xlx_plan_entry_t* entry, const std::vector<std::string>& defaults) {
  if (!Kept(entry)) return nullptr;
  if (entry->content_type != nullptr) return entry->content_type;
  // With "vml" among the defaults, a kept "xl/drawings/a.vml" without a type of its own gets no
  // Override. Without that default it gets the type of its kind, which may be null, and then the
  // part is skipped.
  return Covers(defaults, ExtensionOf(entry->name)) ? nullptr : cel_xlx_content_type_of_kind(entry->kind);
}

}  // namespace

// Leaves the root element open: the caller adds its relationships and then "</Relationships>".
BrmResult cel_xlx_start_relationships(string_builder_t* b) {
  BrmResult rc = sb_add(b, kXlxDeclaration);
  cel_xlx_attr_text xmlns{"xmlns", kRelationshipsNamespace, nullptr};
  if (rc == NO_ERROR) rc = cel_xlx_write_tag(b, false, "Relationships", "%s", &xmlns);
  return rc;
}

BrmResult cel_xlx_write_relationship(string_builder_t* b, const char* id, const char* type, const char* target) {
  if (b == nullptr || id == nullptr || type == nullptr || target == nullptr) return generalErrNULLPointer;
  brm_stack_str_t escaped;
  // Just the target is escaped, since it comes from a part name; the id and type go to the tag
  // writer as given.
  BrmResult rc = cel_xlx_escape_text(target, &escaped);
  if (rc != NO_ERROR) return rc;
  cel_xlx_attr_text a_id{"Id", id, nullptr};
  cel_xlx_attr_text a_type{"Type", type, nullptr};
  // The attribute points into the escaped text, so that text is freed after the tag is written.
  cel_xlx_attr_text a_target{"Target", brm_stack_utf8(&escaped), nullptr};
  rc = cel_xlx_write_tag(b, true, "Relationship", "%s%s%s", &a_id, &a_type, &a_target);
  brm_stack_free(&escaped);
  return rc;
}

BrmResult cel_xlx_write_planned_relationship(string_builder_t* b, const char* id, const cel_xlx_plan_entry_t* target) {
  // The relative path is built by dropping the leading "xl", so a part elsewhere in the package
  // cannot be expressed and is refused.
  if (target == nullptr || std::strncmp(target->name, "xl/", 3) != 0) return generalErrUnknownError;
  // "xl/comments1.xml" seen from "xl/worksheets/": "../comments1.xml".
  string_builder_t path{};
  BrmResult rc = sb_add(&path, "..");
  // Skipping two characters keeps the slash, so "xl/drawings/a.vml" becomes "../drawings/a.vml".
  // That is right for a source part one folder below "xl".
  if (rc == NO_ERROR) rc = sb_add(&path, target->name + 2);
  if (rc == NO_ERROR) rc = cel_xlx_write_relationship(b, id, cel_xlx_relationship_type_of_kind(target->kind), path.data);
  sb_free(&path);
  return rc;
}

BrmResult cel_xlx_write_content_types(cel_xlx_writer_t* w, cel_zfile_ident_t* old, const char*, xls_file* wb) {
  string_builder_t* b = &w->builder;
  BrmResult rc = sb_add(b, kXlxDeclaration);
  cel_xlx_attr_text xmlns{"xmlns", "http://schemas.openxmlformats.org/package/2006/content-types", nullptr};
  if (rc == NO_ERROR) rc = cel_xlx_write_tag(b, false, "Types", "%s", &xmlns);
  // Collects the extensions that have a Default; the steps below decide by it what still has to be
  // written, so it must be filled first.
  std::vector<std::string> defaults;
  if (rc == NO_ERROR) rc = WriteDefaults(w, old, &defaults);
  // Relationship parts without a content type make a package that strict readers refuse.
  if (rc == NO_ERROR && !Covers(defaults, "rels")) {
    rc = sb_add(b, "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>");
    defaults.push_back("rels");
  }
  // One Default serves the kept VML parts together, so the plan is scanned for at least one before
  // the Overrides are written.
  bool needs_vml = false;
  for (uint32_t k = 0; k < w->plan.count; ++k) {
    const cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(w, k);
    needs_vml = needs_vml || (entry->kind == XLX_PART_VML_DRAWING && Kept(entry));
  }
  if (rc == NO_ERROR && needs_vml && !Covers(defaults, "vml")) {
    rc = sb_add(b, "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>");
    defaults.push_back("vml");
  }
  for (uint32_t k = 0; rc == NO_ERROR && k < w->plan.count; ++k) {
    const cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(w, k);
    const char* content_type = OverrideType(entry, defaults);
    if (content_type == nullptr) continue;
    string_builder_t name{};
    // Part names in the plan have no leading slash, but PartName needs one: "xl/styles.xml" is
    // written as "/xl/styles.xml".
    rc = sb_add(&name, "/");
    if (rc == NO_ERROR) rc = sb_add(&name, entry->name);
    brm_stack_str_t escaped;
    // Initialised here because the text is read and freed below even when an earlier step failed.
    brm_stack_init(&escaped);
    if (rc == NO_ERROR) rc = cel_xlx_escape_text(name.data, &escaped);
    cel_xlx_attr_text part{"PartName", brm_stack_utf8(&escaped), nullptr};
    cel_xlx_attr_text type{"ContentType", content_type, nullptr};
    if (rc == NO_ERROR) rc = cel_xlx_write_tag(b, true, "Override", "%s%s", &part, &type);
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, b);
    brm_stack_free(&escaped);
    sb_free(&name);
  }
  (void)wb;
  return rc == NO_ERROR ? sb_add(b, "</Types>") : rc;
}

BrmResult cel_xlx_write_workbook_rels(cel_xlx_writer_t* w, cel_zfile_ident_t* old, const char*, xls_file*) {
  string_builder_t* b = &w->builder;
  BrmResult rc = cel_xlx_start_relationships(b);
  // Becomes one more than the largest "rId" number written back, so that new ids do not collide
  // with kept ones.
  uint32_t next = 1;
  // Two passes: the old relationships are filtered and keep their ids, because other parts may
  // refer to them. The second pass then gives new parts the ids that follow.
  if (rc == NO_ERROR) {
    rc = cel_xlx_for_each_relationship(old, "xl/_rels/workbook.xml.rels", [&](const char* id, const char*,
                                                                               const char* target, const char* mode,
                                                                               const DXMLTokenizerItem* item) {
      brm_str8_t* resolved = nullptr;
      BrmResult r = cel_xlx_relationship_part(target, mode, "xl", &resolved);
      // A null path without an error stands for an external target, which has no plan entry to
      // look up.
      if (r != NO_ERROR) return r;
      // External relationships and those of parts that stay are written back as they were.
      cel_xlx_plan_entry_t* entry = resolved == nullptr ? nullptr : cel_xlx_plan_find(w, str8_text(resolved));
      // Noted before the path is released, since the test depends on it.
      const bool external = resolved == nullptr;
      str8_unuse(&resolved);
      // An internal target that the plan omits or does not know loses its relationship, so that
      // none points at a part the new package lacks.
      if (!external && !Kept(entry)) return NO_ERROR;
      next = NextAfter(id, next);
      // The first id found for a part wins. Recording it also keeps the second pass from adding
      // another relationship for the same part.
      if (entry != nullptr && entry->relationship_id == nullptr) {
        entry->relationship_id = Dup(id);
        if (entry->relationship_id == nullptr) return generalErrMemoryError;
      }
      r = cel_xlx_write_item(item, b, nullptr);
      return r == NO_ERROR ? cel_xlx_flush_if_full(w, b) : r;
    });
  }
  for (uint32_t k = 0; rc == NO_ERROR && k < w->plan.count; ++k) {
    cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(w, k);
    const bool workbook_level = entry->kind == XLX_PART_STYLES || entry->kind == XLX_PART_SHARED_STRINGS ||
                                entry->kind == XLX_PART_CALC_CHAIN || entry->kind == XLX_PART_WORKSHEET ||
                                entry->kind == XLX_PART_CHARTSHEET;
    // Parts carried over need nothing here, as the first pass wrote them. With kept ids "rId1" and
    // "rId5", next is 6, so the first new part becomes "rId6".
    if (!workbook_level || entry->action != cel_xlx_action_new || entry->relationship_id != nullptr) continue;
    const char* type = cel_xlx_relationship_type_of_kind(entry->kind);
    if (type == nullptr) return generalErrNotImplemented;
    char id[24];
    std::snprintf(id, sizeof id, "rId%u", next++);
    // The plan entry keeps the id, so it is a heap copy and not the local buffer.
    entry->relationship_id = Dup(id);
    if (entry->relationship_id == nullptr) return generalErrMemoryError;
    // Targets are relative to the workbook's folder "xl", so "xl/worksheets/sheet4.xml" becomes
    // "worksheets/sheet4.xml".
    const char* target = std::strncmp(entry->name, "xl/", 3) == 0 ? entry->name + 3 : entry->name;
    rc = cel_xlx_write_relationship(b, id, type, target);
  }
  return rc == NO_ERROR ? sb_add(b, "</Relationships>") : rc;
}

BrmResult cel_xlx_write_package_rels(cel_xlx_writer_t* w, cel_zfile_ident_t* old, const char* part, xls_file* wb) {
  // An existing part is copied unchanged, which keeps relationships this code knows nothing of.
  if (old != nullptr && cel_xlx_has_part(old, part)) return cel_xlx_copy_part(w, old, part, wb);
  string_builder_t* b = &w->builder;
  BrmResult rc = cel_xlx_start_relationships(b);
  if (rc == NO_ERROR) {
    // A package without the part gets the one relationship through which readers find the
    // workbook.
    rc = cel_xlx_write_relationship(b, "rId1", cel_xlx_relationship_type_of_kind(XLX_PART_WORKBOOK), "xl/workbook.xml");
  }
  return rc == NO_ERROR ? sb_add(b, "</Relationships>") : rc;
}

BrmResult cel_xlx_write_sheet_rels(cel_xlx_writer_t* w, cel_zfile_ident_t* old, const char* part, xls_file*) {
  string_builder_t* b = &w->builder;
  // The sheet's directory: the relationship part's less its "_rels" folder.
  brm_str8_t* rels_directory = nullptr;
  brm_str8_t* base = nullptr;
  BrmResult rc = cel_xlx_part_directory(&rels_directory, part);
  // For "xl/worksheets/_rels/sheet1.xml.rels" the first step leads to the "_rels" folder and the
  // second to "xl/worksheets", against which the targets are resolved.
  if (rc == NO_ERROR) rc = cel_xlx_part_directory(&base, str8_text(rels_directory));
  str8_unuse(&rels_directory);
  if (rc == NO_ERROR) rc = cel_xlx_start_relationships(b);
  if (rc == NO_ERROR && old != nullptr) {
    rc = cel_xlx_for_each_relationship(old, part, [&](const char*, const char*, const char* target, const char* mode,
                                                      const DXMLTokenizerItem* item) {
      brm_str8_t* resolved = nullptr;
      BrmResult r = cel_xlx_relationship_part(target, mode, str8_text(base), &resolved);
      if (r != NO_ERROR) return r;
      const cel_xlx_plan_entry_t* entry = resolved == nullptr ? nullptr : cel_xlx_plan_find(w, str8_text(resolved));
      str8_unuse(&resolved);
      // Looser than for the workbook: a relationship is dropped only when the plan knows its
      // target and omits it. External targets and parts the plan does not list are written back.
      if (entry != nullptr && !Kept(entry)) return NO_ERROR;
      r = cel_xlx_write_item(item, b, nullptr);
      return r == NO_ERROR ? cel_xlx_flush_if_full(w, b) : r;
    });
  }
  for (uint32_t k = 0; rc == NO_ERROR && k < w->plan.count; ++k) {
    const cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(w, k);
    const bool per_sheet = entry->kind == XLX_PART_COMMENTS || entry->kind == XLX_PART_VML_DRAWING;
    // New comments and VML parts of the current sheet are added here. Their ids were set in the
    // plan beforehand, and an entry without one is skipped instead of being numbered here.
    if (!per_sheet || entry->owner_sheet != w->current_owner_sheet || entry->action != cel_xlx_action_new ||
        entry->relationship_id == nullptr) {
      continue;
    }
    rc = cel_xlx_write_planned_relationship(b, entry->relationship_id, entry);
  }
  // Released after the loop over the old relationships, whose callback resolves targets against
  // it.
  str8_unuse(&base);
  return rc == NO_ERROR ? sb_add(b, "</Relationships>") : rc;
}

BrmResult cel_xlx_copy_part(cel_xlx_writer_t* w, cel_zfile_ident_t* old, const char* part, xls_file*) {
  if (w == nullptr || part == nullptr) return generalErrNULLPointer;
  // Without an old package the copy succeeds and writes nothing. The upper bound stands for the
  // whole part, since copying ends at the first short read.
  return old == nullptr ? NO_ERROR : cel_xlx_copy_part_bytes(w, old, part, 0, UINT32_MAX);
}

BrmResult cel_xlx_copy_part_bytes(cel_xlx_writer_t* w, cel_zfile_ident_t* old, const char* part, uint32_t from,
                                  uint32_t to) {
  if (w == nullptr || old == nullptr || part == nullptr) return generalErrNULLPointer;
  string_builder_t* b = &w->builder;
  // The builder's buffer serves as the copy buffer, so text waiting in it must go out first or it
  // would be overwritten.
  BrmResult rc = cel_xlx_flush_builder(w, b);
  if (rc == NO_ERROR) rc = sb_reserve_min(b, kCopyPiece + 1);
  for (uint32_t offset = from; rc == NO_ERROR && offset < to;) {
    // The range is half open: with from 100 and to 20000 the steps are 16384 and 3516 bytes, and
    // the byte at 20000 is not copied.
    const uint32_t want = to - offset < kCopyPiece ? to - offset : kCopyPiece;
    BrmResult read = NO_ERROR;
    const uint32_t got = cel_xlx_read_part_bytes(old, part, b->data, want, offset, &read);
    // The end of the part is an expected outcome here; what was read before it is still written.
    if (read != NO_ERROR && read != vfileErrEOF) return read;
    // The bytes went straight into the buffer, so the length is set by hand for the flush to see
    // them.
    b->length = got;
    offset += got;
    rc = cel_xlx_flush_builder(w, b);
    // A short read means the part has ended. A part of 40000 bytes gives 16384, 16384 and 7232,
    // and stops there; one of exactly 32768 takes a third read that gets 0.
    if (got < want) break;
  }
  return rc;
}
