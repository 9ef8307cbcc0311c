// Relationships of a part: its "_rels" part, and targets joined to the part's directory.
#include <cstring>

#include "cellarium-engine/xlsx/XlxPackage.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

// Removes the last component built so far, with its '/'.
void DropLastComponent(string_builder_t* b) {
  // A builder that holds no buffer yet has nothing to drop, and the terminator written below would
  // have nowhere to go.
  if (b->data == nullptr) return;
  while (b->length > 0 && b->data[b->length - 1] != '/') --b->length;
  // The loop stops at the '/' or at an empty builder: "xl/worksheets" shrinks to "xl/" there and
  // to "xl" here. A ".." too many leaves the path empty and goes no higher.
  if (b->length > 0) --b->length;
  b->data[b->length] = 0;
}

// base, '/', target, with "." and empty components dropped and ".." taking the last one away.
BrmResult Joined(string_builder_t* b, const char* target, const char* base) {
  // With base "xl/worksheets", the target "../drawings/drawing1.xml" first drops "worksheets" and
  // then gives "xl/drawings/drawing1.xml".
  BrmResult rc = sb_add(b, base);
  while (rc == NO_ERROR && b->length > 0 && b->data[b->length - 1] == '/') b->data[--b->length] = 0;
  for (const char* p = target; rc == NO_ERROR && *p != 0;) {
    const char* end = std::strchr(p, '/');
    const size_t length = end == nullptr ? std::strlen(p) : static_cast<size_t>(end - p);
    if (length == 2 && p[0] == '.' && p[1] == '.') {
      DropLastComponent(b);
    } else if (length != 0 && !(length == 1 && p[0] == '.')) {
      // The separator goes only between components, so an empty base gives "styles.xml" and not
      // "/styles.xml".
      if (b->length > 0) rc = sb_add(b, "/", 1);
      if (rc == NO_ERROR) rc = sb_add(b, p, static_cast<uint32_t>(length));
    }
    p += length;
    if (*p == '/') ++p;
  }
  if (rc == NO_ERROR) rc = sb_add(b, "", 0);
  return rc;
}

// Copies what a matched element says into the request. The type is reported only when the caller
// gave none to match by, and a result already present is kept, so the first one found wins.
BrmResult TakeMatch(const DXMLTokenizerItem* item, cel_xlx_rel_request_t* request, const char* base) {
  if (request->type == nullptr && request->type_found == nullptr) {
    const char* type = cel_xlx_attribute(item, "Type");
    if (type != nullptr) {
      request->type_found = str8_dup(type);
      if (request->type_found == nullptr) return generalErrMemoryError;
    }
  }
  const char* target = cel_xlx_attribute(item, "Target");
  if (target == nullptr || request->target != nullptr) return NO_ERROR;
  brm_stack_str_t decoded;
  // The target is unescaped before it is split, so a reference such as "&amp;" takes part in the
  // path as its character.
  BrmResult rc = cel_xlx_unescape_text(target, &decoded, false, true);
  if (rc == NO_ERROR) rc = cel_xlx_resolve_target(&request->target, brm_stack_utf8(&decoded), base);
  brm_stack_free(&decoded);
  return rc;
}

// An Id takes precedence: a request holding both is matched by Id alone. One holding neither
// matches nothing.
bool Matches(const DXMLTokenizerItem* item, const cel_xlx_rel_request_t& request) {
  if (request.id != nullptr) {
    const char* id = cel_xlx_attribute(item, "Id");
    return id != nullptr && std::strcmp(id, request.id) == 0;
  }
  if (request.type != nullptr) {
    const char* type = cel_xlx_attribute(item, "Type");
    return type != nullptr && std::strcmp(type, request.type) == 0;
  }
  return false;
}

}  // namespace

// "xl/worksheets/sheet1.xml" gives "xl/worksheets/_rels/sheet1.xml.rels". Whatever the builder
// held before is overwritten.
BrmResult cel_xlx_rels_path(string_builder_t* builder, const char* part) {
  if (builder == nullptr || part == nullptr) return generalErrNULLPointer;
  builder->length = 0;
  const char* slash = std::strrchr(part, '/');
  const uint32_t directory = slash == nullptr ? 0 : static_cast<uint32_t>(slash - part + 1);
  BrmResult rc = sb_add(builder, part, directory);
  if (rc == NO_ERROR) rc = sb_add(builder, "_rels/");
  if (rc == NO_ERROR) rc = sb_add(builder, part + directory);
  if (rc == NO_ERROR) rc = sb_add(builder, ".rels");
  return rc;
}

// The directory comes without its last '/', and is empty for a path that has none. The caller owns
// the string.
BrmResult cel_xlx_part_directory(brm_str8_t** out, const char* path) {
  if (out == nullptr || path == nullptr) return generalErrNULLPointer;
  const char* slash = std::strrchr(path, '/');
  *out = str8_ndup(path, slash == nullptr ? 0 : static_cast<size_t>(slash - path));
  return *out == nullptr ? generalErrMemoryError : NO_ERROR;
}

BrmResult cel_xlx_resolve_target(brm_str8_t** out, const char* target, const char* base) {
  if (out == nullptr || target == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  string_builder_t b{};
  // A leading '/' means the package root: the base is ignored, and "." or ".." components are left
  // as they stand.
  const BrmResult rc = target[0] == '/' ? sb_add(&b, target + 1) : Joined(&b, target, base == nullptr ? "" : base);
  if (rc == NO_ERROR) {
    *out = str8_dup(b.data == nullptr ? "" : b.data);
  }
  sb_free(&b);
  if (rc != NO_ERROR) return rc;
  return *out == nullptr ? generalErrMemoryError : NO_ERROR;
}

// Answers several requests in one pass. A request that finds no element keeps its null target and
// the result is still NO_ERROR, so callers must test the target.
BrmResult cel_xlx_read_relationships(cel_zfile_ident_t* ident, const char* part, const char* base,
                                     cel_xlx_rel_request_t* requests, uint16_t count) {
  if (ident == nullptr || part == nullptr || (requests == nullptr && count != 0)) return generalErrNULLPointer;
  BrmResult rc = cel_xlx_rels_path(&ident->scratch, part);
  if (rc != NO_ERROR) return rc;
  cel_xlx_part_context context{};
  rc = cel_xlx_reset_on_part(ident, &context, ident->scratch.data);
  if (rc != NO_ERROR) return rc;
  // One bit of the 64-bit mask below marks each answered request.
  if (count > 64) return generalErrInvalidParameter;
  uint32_t open = count;
  uint64_t done = 0;
  DXMLTokenizerItem item{};
  item.depth = -1;
  rc = cel_xlx_query_element(ident->tokenizer, &item, nullptr, "/Relationships/Relationship");
  while (rc == NO_ERROR) {
    for (uint16_t k = 0; k < count; ++k) {
      // An answered request is not tried again, so of several matching elements the first counts.
      if ((done >> k & 1) != 0 || !Matches(&item, requests[k])) continue;
      done |= uint64_t{1} << k;
      --open;
      rc = TakeMatch(&item, &requests[k], base);
      if (rc != NO_ERROR) return rc;
    }
    if (open == 0) return NO_ERROR;
    rc = cel_xlx_query_element(ident->tokenizer, &item, nullptr, "Relationship");
  }
  // Running out of elements is the normal end of the walk.
  return rc == generalErrItemNotFound ? NO_ERROR : rc;
}

BrmResult cel_xlx_resolve_relationship(cel_zfile_ident_t* ident, const char* part, const char* id,
                                       const char* base, brm_str8_t** target) {
  if (target == nullptr || id == nullptr) return generalErrNULLPointer;
  *target = nullptr;
  cel_xlx_rel_request_t request{id, nullptr, nullptr, nullptr};
  const BrmResult rc = cel_xlx_read_relationships(ident, part, base, &request, 1);
  // The request names no type, so the reader reports one; it is not wanted here and is released on
  // success and failure alike.
  str8_unuse(&request.type_found);
  if (rc != NO_ERROR) {
    str8_unuse(&request.target);
    return rc;
  }
  *target = request.target;
  return NO_ERROR;
}
