/*
 * Decides, from the tags of one reading in document order, which alternatives are read past, by
 * keeping a stack of the open contents with their depth and whether an alternative was taken,
 * pushed by start tags and popped by end tags at the same depth.
 */
#include "lettrino-engine/docx-story/AlternativeContents.h"

#include <algorithm>
#include <string>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"

namespace lettrino {

bool AlternativeContents::Readable(const DXMLTokenizerItem& choice) {
  const DXMLTokenizerAttribute* requires = FindXmlAttribute(choice, "Requires");
  if (requires == nullptr) return false;
  const std::string prefixes(requires->value, requires->valueLength);
  bool any = false;
  for (size_t at = 0; at < prefixes.size();) {
    // Without a further space find gives npos, cut here to the length; doubled spaces give empty
    // prefixes, which are ignored.
    const size_t end = std::min(prefixes.find(' ', at), prefixes.size());
    const std::string prefix = prefixes.substr(at, end - at);
    if (!prefix.empty() && prefix != "wps" && prefix != "wp14") return false;
    any = any || !prefix.empty();
    at = end + 1;
  }
  return any;
}

bool AlternativeContents::Skip(const DXMLTokenizerItem& item) {
  if (item.type == xmlItemEndTag) {
    if (count > 0 && depths[count - 1] == item.depth && XmlItemIs(item, "mc:AlternateContent")) --count;
    return false;
  }
  if (item.type != xmlItemStartTag) return false;
  if (XmlItemIs(item, "mc:AlternateContent")) {
    if (count == kSlots) return true;
    depths[count] = item.depth;
    taken[count] = false;
    ++count;
    return false;
  }
  const bool choice = XmlItemIs(item, "mc:Choice");
  // An alternative sits one level below its content's stored depth.
  if (count == 0 || item.depth != depths[count - 1] + 1 || !(choice || XmlItemIs(item, "mc:Fallback"))) return false;
  if (taken[count - 1] || (choice && !Readable(item))) return true;
  taken[count - 1] = true;
  return false;
}

}  // namespace lettrino
