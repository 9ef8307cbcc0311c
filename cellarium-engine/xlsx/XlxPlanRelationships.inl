// The relationship walk of XlxPlan.h, a template so that each caller's visitor stays inline.
#pragma once

#include <cstring>

#include "cellarium-engine/xlsx/XlxXml.h"

template <typename Visit>
BrmResult cel_xlx_for_each_relationship(cel_zfile_ident_t* old, const char* rels_part, Visit visit) {
  if (old == nullptr || rels_part == nullptr || !cel_xlx_has_part(old, rels_part)) return NO_ERROR;
  cel_xlx_part_context context{};
  BrmResult rc = cel_xlx_reset_on_part(old, &context, rels_part);
  if (rc != NO_ERROR) return rc;
  DXMLTokenizerItem item{};
  for (;;) {
    const unsigned parsed = old->tokenizer->ParseItem(&item);
    if (parsed == xmlTokenizerEndOfInput) return NO_ERROR;
    if (parsed != xmlTokenizerOK) return parsed;
    if (item.type != xmlItemEmptyElementTag && item.type != xmlItemStartTag) continue;
    if (std::strcmp(item.text, "Relationship") != 0) continue;
    const char* id = cel_xlx_attribute(&item, "Id");
    const char* type = cel_xlx_attribute(&item, "Type");
    const char* target = cel_xlx_attribute(&item, "Target");
    const char* mode = cel_xlx_attribute(&item, "TargetMode");
    // A relationship without an id, a type or a target reaches no part of the package (producers
    // leave such ones behind): it is visited as an external one, so that walks pass it by and
    // writers of relationship parts keep it as read.
    if (id == nullptr || type == nullptr || target == nullptr) {
      id = id != nullptr ? id : "";
      type = type != nullptr ? type : "";
      target = target != nullptr ? target : "";
      mode = "External";
    }
    rc = visit(id, type, target, mode, &item);
    if (rc != NO_ERROR) return rc;
  }
}
