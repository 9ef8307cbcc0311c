// Writing paragraph properties in place: the w:pPr of a paragraph takes the attributes a paragraph
// format marks; a marked style first drops the direct formatting, a list level drops the indents.
#include <cstdlib>
#include <cstring>

#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx-story/WordPropertyMarkup.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "package/xml/DXMLGenerator.h"

namespace lettrino {

namespace paragraph_properties {

// Rewrites the w:pPr of a paragraph so that it carries the attributes marked in a DParaFormat,
// leaving the other properties as they are. UpdatePpr drives the work: it makes sure the element
// exists, applies the style, then reads the children and builds their replacement in one buffer,
// which goes into the part in a single step. This struct is the worklist shared by those steps.
// Each edit takes its bit when it handles an attribute, so the bits left after the walk over the
// children are the properties that need a new element. The style must come first because it
// changes the bytes that the later steps locate by offset.
struct ParagraphPending {
  uint32_t bits = 0;
  explicit ParagraphPending(const DParaFormat& format) {
    for (unsigned a = 0; a <= DParaFormat::kIstd; ++a)
      if (format.GetAttributeChange(a)) bits |= 1u << a;
  }
  bool Has(unsigned a) const { return (bits & (1u << a)) != 0; }
  bool Take(unsigned a) {
    const bool had = Has(a);
    bits &= ~(1u << a);
    return had;
  }
};

// Zero means success here, as for the other generator calls; callers chain steps on it and turn it
// into a BrmResult with GeneratorResultCode.
unsigned SetNumber(DXMLGenerator* tag, const char* name, long long value) {
  return SetAttributeValue(tag, name, std::to_string(value));
}

unsigned Delete(DXMLGenerator* tag, const char* name) {
  return tag->DeleteAttribute(name, static_cast<uint32_t>(std::strlen(name)));
}

// An attribute read as a decimal number; absent reads as 0.
long long NumberOf(const DXMLGenerator& tag, const char* name) {
  const char* value = tag.GetXMLAttrValue(name);
  return value != nullptr ? std::strtoll(value, nullptr, 10) : 0;
}

bool HasAttribute(const DXMLGenerator& tag, const char* name) { return tag.GetXMLAttrValue(name) != nullptr; }

// The indent steps, in order, on the w:ind as updated so far. w:left - w:hanging stays the left indent
// of the lines after the first.
unsigned EditIndents(const DParaFormat& format, ParagraphPending* pending, DXMLGenerator* ind) {
  unsigned answer = 0;
  // The format's left indent does not include the hanging part, while w:left does, so the current
  // w:hanging is added. With leftIndent 720 and w:hanging 360, w:left becomes 1080.
  if (pending->Take(DParaFormat::kLeftIndent))
    answer = SetNumber(ind, "w:left", format.leftIndent + NumberOf(*ind, "w:hanging"));
  if (answer == 0 && pending->Take(DParaFormat::kRightIndent)) answer = SetNumber(ind, "w:right", format.rightIndent);
  if (answer == 0 && pending->Take(DParaFormat::kFirstLineIndent)) {
    // Zero removes w:firstLine but leaves w:hanging and its pending mark alone, so a hanging
    // indent marked in the same format is still applied by the next step.
    if (format.firstLineIndent == 0) {
      answer = Delete(ind, "w:firstLine");
    } else {
      answer = SetNumber(ind, "w:firstLine", format.firstLineIndent);
      // w:left contained the hanging part, so it has to shrink before w:hanging goes: left 1080
      // with hanging 360 becomes 720. Deleting w:hanging first would make NumberOf read 0 and
      // leave w:left too large.
      if (answer == 0 && HasAttribute(*ind, "w:hanging"))
        answer = SetNumber(ind, "w:left", NumberOf(*ind, "w:left") - NumberOf(*ind, "w:hanging"));
      if (answer == 0) answer = Delete(ind, "w:hanging");
      // A nonzero first-line indent excludes a hanging one, so a hanging indent marked in the same
      // format is discarded here rather than undoing the first line in the step below.
      pending->Take(DParaFormat::kHangingIndent);
    }
  }
  if (answer == 0 && pending->Take(DParaFormat::kHangingIndent)) {
    // Read before any edit of this step, since both branches need the old value to correct w:left.
    const long long hanging = NumberOf(*ind, "w:hanging");
    if (format.hangingIndent == 0) {
      if (HasAttribute(*ind, "w:hanging")) answer = SetNumber(ind, "w:left", NumberOf(*ind, "w:left") - hanging);
      if (answer == 0) answer = Delete(ind, "w:hanging");
    } else {
      // Swaps the old hanging part of w:left for the new one. With left 1080, hanging 360 and a
      // new hanging indent of 500, w:left becomes 1220, and w:left minus w:hanging is 720 before
      // and after.
      answer = SetNumber(ind, "w:left", NumberOf(*ind, "w:left") + format.hangingIndent - hanging);
      if (answer == 0) answer = Delete(ind, "w:firstLine");
      if (answer == 0) answer = SetNumber(ind, "w:hanging", format.hangingIndent);
      pending->Take(DParaFormat::kFirstLineIndent);
    }
  }
  return answer;
}

// The spacing steps. A new space before or after replaces the line-based and automatic spacing that
// would otherwise win over it; a multiple line spacing over an exact or at-least rule sets "auto".
unsigned EditSpacing(const DParaFormat& format, ParagraphPending* pending, DXMLGenerator* spacing) {
  unsigned answer = 0;
  if (pending->Take(DParaFormat::kSpaceBefore)) {
    answer = SetNumber(spacing, "w:before", format.spaceBefore);
    if (answer == 0) answer = Delete(spacing, "w:beforeLines");
    if (answer == 0) answer = Delete(spacing, "w:beforeAutospacing");
  }
  if (answer == 0 && pending->Take(DParaFormat::kSpaceAfter)) {
    answer = SetNumber(spacing, "w:after", format.spaceAfter);
    if (answer == 0) answer = Delete(spacing, "w:afterLines");
    if (answer == 0) answer = Delete(spacing, "w:afterAutospacing");
  }
  if (answer == 0 && pending->Take(DParaFormat::kLineSpacing)) {
    answer = SetNumber(spacing, "w:line", format.lineSpacing);
    // A null rule text stands for a spacing that needs no rule of its own. The attribute is then
    // written only if one is already there, because the old rule would otherwise be applied to the
    // new w:line value.
    const char* rule = LineRuleText(format);
    if (rule == nullptr && HasAttribute(*spacing, "w:lineRule")) rule = "auto";
    if (answer == 0 && rule != nullptr) answer = SetAttributeValue(spacing, "w:lineRule", rule);
  }
  return answer;
}

bool MarksIndents(const ParagraphPending& pending) {
  return pending.Has(DParaFormat::kLeftIndent) || pending.Has(DParaFormat::kRightIndent) ||
         pending.Has(DParaFormat::kFirstLineIndent) || pending.Has(DParaFormat::kHangingIndent);
}

bool MarksSpacing(const ParagraphPending& pending) {
  return pending.Has(DParaFormat::kSpaceBefore) || pending.Has(DParaFormat::kSpaceAfter) ||
         pending.Has(DParaFormat::kLineSpacing);
}

// A list level other than none brings the list's own indents.
bool ListLevelSet(const DParaFormat& format) {
  // Asks the format and not the pending bits: UpdatePpr clears the list level bit once it has
  // written w:numPr, yet a w:ind that follows must still be dropped.
  return format.GetAttributeChange(DParaFormat::kListLevel) && format.listLevel != 0;
}

BrmResult AppendGenerated(const DXMLGenerator& tag, char** buffer, uint32_t* length) {
  return GeneratorResultCode(tag.AppendXMLToBuffer(buffer, length));
}

}  // namespace paragraph_properties

using namespace paragraph_properties;

BrmResult DXmlDomainPart::ApplyParagraphStyleToPpr(uint32_t offset, const DParaFormat* format) {
  if (format == nullptr) return wdmErrMemoryError;
  // If both style attributes are marked, the sorted index wins and the istd is not looked at. If
  // neither is marked, the properties stay untouched.
  const bool bySortedIndex = format->GetAttributeChange(DParaFormat::kStyleIndex);
  if (!bySortedIndex && !format->GetAttributeChange(DParaFormat::kIstd)) return NO_ERROR;
  // The callback supplies the style id. Without a styles part it leaves the id as it was passed in
  // and still reports success.
  return ApplyStyleToProperties(offset, "w:pPr", "w:pStyle", {"w:pPrChange", "w:sectPr"}, [&](std::string* id) {
    if (styles != nullptr && bySortedIndex)
      return styles->GetStyleIdFromSortedIndex(static_cast<unsigned>(format->styleIndex), id);
    // An istd without a style keeps the reference as it stands.
    if (styles != nullptr) styles->GetIdFromIndex(static_cast<unsigned>(format->istd), id);
    return NO_ERROR;
  });
}

// Tells whether the paragraph at the offset ends up in a list once its style is resolved. It moves
// the shared tokenizer to the offset and reads the element through it, so a caller can't rely on
// an earlier read position afterwards.
BrmResult DXmlDomainPart::StyleCarriesList(uint32_t offset, bool* carries) {
  *carries = false;
  if (styles == nullptr) return NO_ERROR;
  DXMLTokenizerItem item;
  BrmResult result = Restart(offset);
  if (result == NO_ERROR) result = ReadItem(&item);
  // An element without content arrives as another item type than a start tag; it gives the result
  // as read, with carries left false.
  if (result != NO_ERROR || item.type != xmlItemStartTag) return result;
  wdSmallPAP pap, mask = EmptyPapMask(), styled;
  result = ParseParagraphProperties(&tokenizer, styles, nullptr, &pap, &mask, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr);
  if (result == NO_ERROR) result = ConstructStyledParaFormat(pap, mask, &styled);
  *carries = result == NO_ERROR && styled.ilfo != 0;
  return result;
}

// Appends a w:numPr with the marked list and level to the caller's buffer, keeping its other
// children. With readExisting false the offset is not used and the element is built from the
// format alone. On failure the buffer may hold part of the element; it stays the caller's to free.
BrmResult DXmlDomainPart::UpdateNumPr(uint32_t* length, char** buffer, const DParaFormat* format, bool readExisting,
                                      uint32_t offset, bool styleList) {
  if (format == nullptr) return generalErrNULLPointer;
  if (length == nullptr || buffer == nullptr) return generalErrInvalidParameter;
  // List 0 means the paragraph leaves its list; both w:ilvl and w:numId are then dropped, whatever
  // level the format marks.
  const bool removed = format->GetAttributeChange(DParaFormat::kList) && format->list == 0;
  // These two flags say what is still to be written. Editing an existing child clears its flag, so
  // the code after the loop adds only what the element did not have.
  bool level = format->GetAttributeChange(DParaFormat::kListLevel);
  bool list = format->GetAttributeChange(DParaFormat::kList);
  char* inner = nullptr;
  uint32_t innerLength = 0;
  BrmResult result = NO_ERROR;
  std::vector<PropertyChild> children;
  bool found = false;
  uint32_t start = 0, end = 0;
  if (readExisting) result = ReadPropertyChildren(offset, "w:numPr", &children, &start, &end, &found);
  for (const PropertyChild& child : children) {
    if (result != NO_ERROR) break;
    const bool isLevel = child.name == "w:ilvl";
    const bool isList = child.name == "w:numId";
    if (child.name == "w:numPr" || (removed && (isLevel || isList))) continue;
    if ((isLevel && level) || (isList && list)) {
      DXMLGenerator tag;
      result = LoadPropertyChild(child, &tag);
      // The format counts list levels from 1 and w:ilvl from 0, so listLevel 3 is written as 2.
      // The list number is written unchanged.
      const long long value = isLevel ? static_cast<long long>(format->listLevel) - 1 : format->list;
      if (result == NO_ERROR) result = GeneratorResultCode(SetNumber(&tag, "w:val", value));
      if (result == NO_ERROR) result = AppendEditedChild(child, tag, &inner, &innerLength);
      (isLevel ? level : list) = false;
    } else {
      result = CopyPartBytes(child.start, child.end, &inner, &innerLength);
    }
  }
  if (result == NO_ERROR && !removed && level)
    result = AppendXmlText(&inner, &innerLength,
                           "<w:ilvl w:val=\"" + std::to_string(static_cast<int>(format->listLevel) - 1) + "\"/>");
  if (result == NO_ERROR && !removed && list)
    result = AppendXmlText(&inner, &innerLength, "<w:numId w:val=\"" + std::to_string(format->list) + "\"/>");
  // Dropping the direct numbering would let the list of the style show through again, so an
  // explicit w:numId of 0 is written in that case.
  if (result == NO_ERROR && removed && styleList) result = AppendXmlText(&inner, &innerLength, "<w:numId w:val=\"0\"/>");
  // With nothing inside, no w:numPr is written at all; this is how removing a list that doesn't
  // come from the style makes the element disappear.
  if (result == NO_ERROR && innerLength > 0) {
    result = AppendXmlText(buffer, length, "<w:numPr>");
    if (result == NO_ERROR) result = AppendXmlBytes(buffer, length, inner, innerLength);
    if (result == NO_ERROR) result = AppendXmlText(buffer, length, "</w:numPr>");
  }
  free(inner);
  return result;
}

// Brings the w:pPr at the offset in line with the format. Without an element, the offset is the
// place where a new one is inserted. The style change is written to the part before the rest, so a
// later failure can leave the new style in place without the other attributes.
BrmResult DXmlDomainPart::UpdatePpr(uint32_t offset, const DParaFormat* format, bool hasElement) {
  if (format == nullptr) return generalErrNULLPointer;
  static const char kNewElement[] = "<w:pPr></w:pPr>";
  // Start and end are equal, so this inserts without overwriting. A start and end tag pair is used
  // because StyleCarriesList goes on only from a start tag; the size leaves out the terminating
  // null.
  BrmResult result = hasElement ? NO_ERROR : ReplacePartBytes(offset, offset, kNewElement, sizeof(kNewElement) - 1);
  if (result == NO_ERROR) result = ApplyParagraphStyleToPpr(offset, format);
  // A list the paragraph takes from its style is switched off by list override 0.
  bool styleList = false;
  if (result == NO_ERROR && format->GetAttributeChange(DParaFormat::kList) && format->list == 0)
    result = StyleCarriesList(offset, &styleList);
  std::vector<PropertyChild> children;
  uint32_t start = 0, end = 0;
  bool found = false;
  // Read only now, since inserting the element and applying the style both move bytes. The child
  // offsets taken here stay valid until the single replacement at the end.
  if (result == NO_ERROR) result = ReadPropertyChildren(offset, "w:pPr", &children, &start, &end, &found);
  if (result != NO_ERROR || !found) return result;
  ParagraphPending pending(*format);
  pending.Take(DParaFormat::kStyleIndex);  // the style applier wrote the style
  pending.Take(DParaFormat::kIstd);
  char* buffer = nullptr;
  uint32_t length = 0;
  // The mark's run properties, the section and a tracked property change stay the last children.
  std::vector<const PropertyChild*> last;
  for (const PropertyChild& child : children) {
    if (result != NO_ERROR) break;
    if (child.name == "w:rPr" || child.name == "w:sectPr" || child.name == "w:pPrChange") {
      // The pointers refer into children, which must not grow or shrink until the last loop has
      // copied them.
      last.push_back(&child);
      continue;
    }
    const bool numbering = child.name == "w:numPr";
    if (numbering && (pending.Has(DParaFormat::kListLevel) || pending.Has(DParaFormat::kList))) {
      // An empty w:numPr has no children to read, so it is rebuilt from the format alone. Both
      // marks are cleared below, which keeps a second w:numPr from being added after the loop.
      result = UpdateNumPr(&length, &buffer, format, !child.empty, child.start, styleList);
      pending.Take(DParaFormat::kListLevel);
      pending.Take(DParaFormat::kList);
      continue;
    }
    DXMLGenerator tag;
    bool changed = false;
    bool dropped = false;
    if (child.name == "w:jc" && pending.Has(DParaFormat::kAlignment)) {
      pending.Take(DParaFormat::kAlignment);
      // An alignment without a text value leaves the existing w:jc as it is; its mark is cleared
      // all the same, so no new one is added later.
      const char* value = AlignmentValueText(format->alignment);
      changed = value != nullptr;
      result = LoadPropertyChild(child, &tag);
      if (result == NO_ERROR && changed) result = GeneratorResultCode(SetAttributeValue(&tag, "w:val", value));
    } else if (child.name == "w:ind" && (MarksIndents(pending) || ListLevelSet(*format))) {
      changed = true;
      result = LoadPropertyChild(child, &tag);
      if (result == NO_ERROR) result = GeneratorResultCode(EditIndents(*format, &pending, &tag));
      // A w:ind without attributes says nothing and is left out, for example when its only
      // attribute was a w:firstLine set to 0. With a list level set it goes in any case, so that
      // the indents of the list apply.
      dropped = tag.GetAttributeCount() == 0 || ListLevelSet(*format);
    } else if (child.name == "w:spacing" && MarksSpacing(pending)) {
      changed = true;
      result = LoadPropertyChild(child, &tag);
      if (result == NO_ERROR) result = GeneratorResultCode(EditSpacing(*format, &pending, &tag));
    }
    if (result != NO_ERROR || dropped) continue;
    result = changed ? AppendEditedChild(child, tag, &buffer, &length)
                     : CopyPartBytes(child.start, child.end, &buffer, &length);
  }
  if (result == NO_ERROR && (pending.Has(DParaFormat::kListLevel) || pending.Has(DParaFormat::kList)))
    result = UpdateNumPr(&length, &buffer, format, false, 0, styleList);
  if (result == NO_ERROR && pending.Take(DParaFormat::kAlignment))
    if (const char* value = AlignmentValueText(format->alignment))
      result = AppendXmlText(&buffer, &length, std::string("<w:jc w:val=\"") + value + "\"/>");
  if (result == NO_ERROR && MarksIndents(pending)) {
    DXMLGenerator ind;
    result = GeneratorResultCode(ind.Initialize("w:ind", 5, xmlItemEmptyElementTag));
    if (result == NO_ERROR) result = GeneratorResultCode(EditIndents(*format, &pending, &ind));
    // A first-line indent of 0 adds no attribute to a new element, so there may be nothing to
    // write. A hanging indent of 360 gives w:left 360 and w:hanging 360. Spacing needs no such
    // test, because each of its marks sets an attribute.
    if (result == NO_ERROR && ind.GetAttributeCount() > 0) result = AppendGenerated(ind, &buffer, &length);
  }
  if (result == NO_ERROR && MarksSpacing(pending)) {
    DXMLGenerator spacing;
    result = GeneratorResultCode(spacing.Initialize("w:spacing", 9, xmlItemEmptyElementTag));
    if (result == NO_ERROR) result = GeneratorResultCode(EditSpacing(*format, &pending, &spacing));
    if (result == NO_ERROR) result = AppendGenerated(spacing, &buffer, &length);
  }
  for (const PropertyChild* child : last)
    if (result == NO_ERROR) result = CopyPartBytes(child->start, child->end, &buffer, &length);
  // Replaces the whole range of children at once. If any step above failed, this is skipped and
  // the children in the part stay as they were after the style step.
  if (result == NO_ERROR) result = ReplacePartBytes(start, end, buffer, length);
  free(buffer);
  return result;
}

}  // namespace lettrino
