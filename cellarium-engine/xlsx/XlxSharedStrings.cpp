// The shared-strings and theme parts, read for the workbook reader.
#include "cellarium-engine/xlsx/XlxWorkbookReader.h"

#include <cstdlib>
#include <cstring>

#include "cellarium-engine/util/StringBuilder.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx/XlxColours.h"
#include "cellarium-engine/xlsx/XlxWalk.h"
#include "cellarium-engine/xlsx/XlxXml.h"

BrmResult cel_xlx_find_root(cel_xlx_walker* w, const char* name) {
  for (;;) {
    const BrmResult rc = cel_xlx_next(w);
    if (rc != NO_ERROR) return rc;
    if (cel_xlx_is_tag(w->item)) return xml_is_local(w->item, name) ? NO_ERROR : generalErrItemNotFound;
  }
}

bool cel_xlx_read_main_prefix(const DXMLTokenizerItem& root, cel_xlx_main_prefix* out) {
  out->text[0] = 0;
  const char* colon = std::strchr(root.text, ':');
  if (colon == nullptr) return true;
  const size_t length = static_cast<size_t>(colon - root.text);
  if (length == 0 || length >= sizeof out->text) return false;
  char declaration[sizeof out->text + 6] = "xmlns:";
  std::memcpy(declaration + 6, root.text, length);
  declaration[6 + length] = 0;
  const char* uri = cel_xlx_attribute(&root, declaration);
  if (uri == nullptr || (std::strcmp(uri, "http://schemas.openxmlformats.org/spreadsheetml/2006/main") != 0 &&
                         std::strcmp(uri, "http://purl.oclc.org/ooxml/spreadsheetml/main") != 0)) {
    return false;
  }
  std::memcpy(out->text, root.text, length);
  out->text[length] = 0;
  return true;
}

BrmResult cel_xlx_append_element_text(cel_xlx_walker* w, string_builder_t* text) {
  if (w->item.type == xmlItemEmptyElementTag) return NO_ERROR;
  const int32_t depth = w->item.depth;
  for (;;) {
    BrmResult rc = cel_xlx_next(w);
    if (rc != NO_ERROR) return rc;
    const DXMLTokenizerItem& item = w->item;
    if (item.type == xmlItemEndTag && item.depth <= depth) return NO_ERROR;
    rc = item.type == xmlItemStartTag ? cel_xlx_skip(w) : cel_xlx_append_item_text(&item, text);
    if (rc != NO_ERROR) return rc;
  }
}

namespace {

// Bytes before the first one that decoding would change (a reference, a carriage return, a byte of
// a multi-byte character) or the end.
uint32_t PlainLength(const char* text) {
  uint32_t n = 0;
  for (;; ++n) {
    const auto c = static_cast<unsigned char>(text[n]);
    if (c == 0 || c >= 0x80 || c == '&' || c == '\r') return n;
  }
}

}  // namespace

BrmResult cel_xlx_append_item_text(const DXMLTokenizerItem* item, string_builder_t* text) {
  if (item->type == xmlItemMarkupDeclaration && std::strncmp(item->text, "[CDATA", 6) == 0) {
    return sb_add(text, item->text + 6, item->length - 6);
  }
  if (item->type != xmlItemCharacterData) return NO_ERROR;
  // Plain ASCII without references or carriage returns decodes to itself: appended as it stands.
  const uint32_t plain = PlainLength(item->text);
  if (item->text[plain] == 0) return sb_add(text, item->text, plain);
  brm_stack_str_t decoded;
  BrmResult rc = cel_xlx_unescape_text(item->text, &decoded, false, true);
  if (rc == NO_ERROR) rc = sb_add(text, brm_stack_utf8(&decoded));
  brm_stack_free(&decoded);
  return rc;
}

namespace {

// The text of an `si` (or an inline `is`): its own `t`, or the `t` of every run; phonetic runs and
// run properties add nothing.
BrmResult CollectStringItem(cel_xlx_walker* w, const cel_xlx_main_prefix& prefix, string_builder_t* text) {
  return cel_xlx_for_each_child(w, [&prefix, text](cel_xlx_walker* item, bool* consumed) -> BrmResult {
    if (cel_xlx_is_main(item->item, prefix, "t")) {
      *consumed = true;
      return cel_xlx_append_element_text(item, text);
    }
    if (!cel_xlx_is_main(item->item, prefix, "r")) return NO_ERROR;
    *consumed = true;
    return cel_xlx_for_each_child(item, [&prefix, text](cel_xlx_walker* run, bool* in_run) -> BrmResult {
      if (!cel_xlx_is_main(run->item, prefix, "t")) return NO_ERROR;
      *in_run = true;
      return cel_xlx_append_element_text(run, text);
    });
  });
}

// Resets the tokenizer on the part of a kind, finds its root and the prefix it gives the spreadsheet
// vocabulary; generalErrItemNotFound when the package has no such part or root.
BrmResult OpenPart(cel_zfile_ident_t* package, uint32_t kind, cel_xlx_part_context* context, cel_xlx_walker* w,
                   const char* root, cel_xlx_main_prefix* prefix) {
  const char* part = nullptr;
  BrmResult rc = cel_xlx_get_part_name(package, kind, &part);
  if (rc == NO_ERROR) rc = cel_xlx_reset_on_part(package, context, part);
  if (rc == NO_ERROR) rc = cel_xlx_find_root(w, root);
  if (rc == NO_ERROR && !cel_xlx_read_main_prefix(w->item, prefix)) rc = generalErrItemNotFound;
  return rc;
}

// inside(child) for the first child start tag of the given name (compared without prefix); the
// other children are skipped.
template <typename Inside>
BrmResult Within(cel_xlx_walker* w, const char* name, Inside inside) {
  bool found = false;
  return cel_xlx_for_each_child(w, [&found, name, &inside](cel_xlx_walker* c, bool* consumed) -> BrmResult {
    if (found || c->item.type != xmlItemStartTag || !xml_is_local(c->item, name)) return NO_ERROR;
    found = true;
    *consumed = true;
    return inside(c);
  });
}

}  // namespace

BrmResult cel_xlx_read_string_item(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const cel_xlx_main_prefix& prefix,
                                   string_builder_t* text) {
  if (tokenizer == nullptr || item == nullptr || text == nullptr) return generalErrNULLPointer;
  cel_xlx_walker w{tokenizer, *item, nullptr};
  text->length = 0;
  BrmResult rc = CollectStringItem(&w, prefix, text);
  if (rc == NO_ERROR) rc = sb_add(text, "", 0);
  *item = w.item;
  return rc;
}

BrmResult cel_xlx_read_shared_strings(cel_zfile_ident_t* package, xls_file* wb, cel_wb_cache_data_t* data) {
  cel_xlx_part_context context{};
  cel_xlx_walker w{package->tokenizer, DXMLTokenizerItem{}, data};
  cel_xlx_main_prefix prefix{};
  BrmResult rc = OpenPart(package, XLX_PART_SHARED_STRINGS, &context, &w, "sst", &prefix);
  if (rc == generalErrItemNotFound) return NO_ERROR;
  if (rc != NO_ERROR) return rc;
  string_builder_t text{};
  // A table without strings is a valid table.
  rc = cel_xlx_for_each_child(&w, [wb, data, &prefix, &text](cel_xlx_walker* si, bool* consumed) -> BrmResult {
    // Early packages name the items "sstItem".
    if (!cel_xlx_is_main(si->item, prefix, "si") && !cel_xlx_is_main(si->item, prefix, "sstItem")) return NO_ERROR;
    *consumed = true;
    BrmResult result = cel_xlx_read_string_item(si->tokenizer, &si->item, prefix, &text);
    if (result == NO_ERROR) result = data->add_shared_string(wb, 0, text.data == nullptr ? "" : text.data);
    return result;
  });
  sb_free(&text);
  return rc;
}

BrmResult cel_xlx_read_theme_colours(cel_zfile_ident_t* package, cel_wb_cache_data_t* data) {
  cel_xlx_part_context context{};
  cel_xlx_walker w{package->tokenizer, DXMLTokenizerItem{}, data};
  const char* part = nullptr;
  BrmResult rc = cel_xlx_get_part_name(package, XLX_PART_THEME, &part);
  if (rc == NO_ERROR) rc = cel_xlx_reset_on_part(package, &context, part);
  // Writers choose their own prefix for DrawingML, or write it as the default namespace.
  if (rc == NO_ERROR) rc = cel_xlx_find_root(&w, "a:theme");
  if (rc == generalErrItemNotFound) return NO_ERROR;
  if (rc != NO_ERROR) return rc;
  xls_array* list = data->theme_colors;
  const uint32_t first = list->count;
  auto entry_colour = [list](cel_xlx_walker* entry, bool* consumed) -> BrmResult {
    cel_cache_theme_colour_t colour{DRGBValue{255, 0, 0, 0}, dup(xml_local_name(entry->item.text))};
    if (colour.name == nullptr) return generalErrMemoryError;
    *consumed = true;
    BrmResult result = cel_xlx_for_each_child(entry, [&colour](cel_xlx_walker* c, bool* in) -> BrmResult {
      *in = true;
      if (xml_is_local(c->item, "a:srgbClr")) return cel_xlx_read_srgb_color(c->tokenizer, &c->item, &colour.colour);
      if (xml_is_local(c->item, "a:scrgbClr")) {
        return cel_xlx_read_scrgb_color(c->tokenizer, &c->item, &colour.colour);
      }
      if (xml_is_local(c->item, "a:sysClr")) return cel_xlx_read_sys_color(c->tokenizer, &c->item, &colour.colour);
      *in = false;
      return NO_ERROR;
    });
    // Scheme colours are opaque whatever alpha their six digits implied.
    colour.colour.flag = 255;
    if (result == NO_ERROR) result = xls_array_insert(list, list->count, &colour);
    if (result != NO_ERROR) std::free(colour.name);
    return result;
  };
  rc = Within(&w, "a:themeElements", [&entry_colour](cel_xlx_walker* elements) {
    return Within(elements, "a:clrScheme", [&entry_colour](cel_xlx_walker* scheme) {
      return cel_xlx_for_each_child(scheme, entry_colour);
    });
  });
  if (rc != NO_ERROR) return rc;
  // dk1, lt1, dk2, lt2 become lt1, dk1, lt2, dk2: the order theme indexes count in.
  for (uint32_t pair = 0; pair < 2 && first + 2 * pair + 1 < list->count; ++pair) {
    auto* a = static_cast<cel_cache_theme_colour_t*>(xls_array_slot(list, first + 2 * pair));
    auto* b = static_cast<cel_cache_theme_colour_t*>(xls_array_slot(list, first + 2 * pair + 1));
    const cel_cache_theme_colour_t swap = *a;
    *a = *b;
    *b = swap;
  }
  return NO_ERROR;
}
