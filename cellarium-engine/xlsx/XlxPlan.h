// The part plan of a save: every part of the new package in writing order, with what happens to
// each part of the old one.
#pragma once

#include "cellarium-engine/xlsx/XlxPackageWriter.h"

BrmResult cel_xlx_plan_parts(cel_xlx_writer_t* writer, xls_file* wb, cel_zfile_ident_t* old);
void cel_xlx_free_plan(cel_xlx_writer_t* writer);

// The package-level writers.
BrmResult cel_xlx_write_content_types(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part, xls_file* wb);
BrmResult cel_xlx_write_workbook_rels(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part, xls_file* wb);
BrmResult cel_xlx_write_package_rels(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part, xls_file* wb);
BrmResult cel_xlx_write_sheet_rels(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part, xls_file* wb);

// What the relationship parts are written from: the root start tag after the declaration, one
// relationship (its target escaped), and one to a planned part of a kind known to the package, its
// target relative to a part one folder below "xl" (its relationship parts included).
BrmResult cel_xlx_start_relationships(string_builder_t* b);
BrmResult cel_xlx_write_relationship(string_builder_t* b, const char* id, const char* type, const char* target);
BrmResult cel_xlx_write_planned_relationship(string_builder_t* b, const char* id, const cel_xlx_plan_entry_t* target);

// Walks the relationships of an old relationship part: visit(Id, Type, Target, TargetMode, item)
// for each "Relationship" element; one missing its Id, Type or Target is visited with "" for each
// missing one and TargetMode "External", as one naming no part. A part that is not in the package
// has none.
template <typename Visit>
BrmResult cel_xlx_for_each_relationship(cel_zfile_ident_t* old, const char* rels_part, Visit visit);

// The resolved part a relationship target names from a source directory (external targets: null).
BrmResult cel_xlx_relationship_part(const char* target, const char* mode, const char* base, brm_str8_t** part);

#include "cellarium-engine/xlsx/XlxPlanRelationships.inl"
