#include "lettrino-engine/tests/support/FakeDataProvider.h"

#include <algorithm>

#include "platform/core/IBrmStream.h"
#include "platform/core/VString.h"

namespace lettrino::testing {

namespace {

std::u16string Utf16(const std::string& utf8) {
  VString s;
  if (s.SetString(utf8.data(), static_cast<unsigned>(utf8.size()), VString::kEncodingUTF8) != NO_ERROR) return {};
  if (s.Convert(VString::kEncodingUTF16LE) != NO_ERROR) return {};
  std::u16string out;
  for (unsigned i = 0; i < s.GetNumChars(); ++i) out.push_back(static_cast<char16_t>(s.GetUCharAt(i)));
  return out;
}

BrmResult Store(const std::u16string& units, VString* out) {
  std::vector<unsigned short> buffer(units.begin(), units.end());
  buffer.push_back(0);
  return out->SetString(buffer.data(), static_cast<unsigned>(units.size()), VString::kEncodingUTF16LE);
}

// The largest boundary at or before cp and the smallest after it.
void Around(const std::vector<unsigned>& edges, unsigned cp, unsigned* start, unsigned* end) {
  *start = 0;
  *end = 0xFFFFFFFFu;
  for (unsigned edge : edges) {
    if (edge <= cp) *start = std::max(*start, edge);
    if (edge > cp) *end = std::min(*end, edge);
  }
}

}  // namespace

FakeDataProvider::FakeDataProvider(const std::string& utf8) : text(Utf16(utf8)) {}

void FakeDataProvider::ParagraphBounds(unsigned cp, unsigned* start, unsigned* end) const {
  unsigned s = std::min<unsigned>(cp, static_cast<unsigned>(text.size()));
  while (s > 0 && text[s - 1] != u'\r' && text[s - 1] != u'\a') --s;
  unsigned e = std::min<unsigned>(cp, static_cast<unsigned>(text.size()));
  while (e < text.size() && text[e] != u'\r' && text[e] != u'\a') ++e;
  *start = s;
  *end = std::min<unsigned>(e + 1, static_cast<unsigned>(text.size()));
}

void FakeDataProvider::SetParagraph(unsigned cp, const wdSmallPAP& pap) {
  unsigned start = 0, end = 0;
  ParagraphBounds(cp, &start, &end);
  paragraphs[start] = pap;
}

void FakeDataProvider::SetCharacters(unsigned start, unsigned end, const wdSmallCHP& chp) {
  characters.push_back({Range{start, end}, chp});
}

void FakeDataProvider::Hide(unsigned start, unsigned end) { hidden.push_back(Range{start, end}); }

void FakeDataProvider::SetSymbol(unsigned cp, const std::string& utf8) { symbols[cp] = Utf16(utf8); }

BrmResult FakeDataProvider::GetTotalNumChars(unsigned* count) const {
  if (count == nullptr) return generalErrInvalidParameter;
  *count = static_cast<unsigned>(text.size());
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetDomainRange(DomainType, unsigned* start, unsigned* end) {
  if (start == nullptr || end == nullptr) return generalErrInvalidParameter;
  *start = 0;
  *end = static_cast<unsigned>(text.size());
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetText(DomainType, unsigned start, unsigned count, VString* out) {
  if (out == nullptr || start > text.size() || count > text.size() - start) return generalErrInvalidParameter;
  ++getTextCalls;
  largestTextRead = std::max(largestTextRead, count);
  return Store(text.substr(start, count), out);
}

BrmResult FakeDataProvider::GetCharacterFormat(DomainType, unsigned cp, unsigned* start, unsigned* end,
                                               wdSmallCHP* chp) {
  if (start == nullptr || end == nullptr || chp == nullptr || cp >= text.size()) return generalErrInvalidParameter;
  std::vector<unsigned> edges{0, static_cast<unsigned>(text.size())};
  *chp = wdSmallCHP{};
  for (const auto& [range, props] : characters) {
    edges.push_back(range.start);
    edges.push_back(range.end);
    if (cp >= range.start && cp < range.end) *chp = props;
  }
  Around(edges, cp, start, end);
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetParagraphFormat(DomainType, unsigned cp, unsigned* start, unsigned* end,
                                               wdSmallPAP* pap) {
  if (start == nullptr || end == nullptr || pap == nullptr || cp >= text.size()) return generalErrInvalidParameter;
  ParagraphBounds(cp, start, end);
  const auto found = paragraphs.find(*start);
  *pap = found != paragraphs.end() ? found->second : wdSmallPAP{};
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetDisplayableRange(DomainType, unsigned cp, unsigned* start, unsigned* end,
                                                bool* displayable, unsigned* kind) {
  if (start == nullptr || end == nullptr || displayable == nullptr || kind == nullptr || cp >= text.size())
    return generalErrInvalidParameter;
  std::vector<unsigned> edges{0, static_cast<unsigned>(text.size())};
  *displayable = true;
  for (const Range& range : hidden) {
    edges.push_back(range.start);
    edges.push_back(range.end);
    if (cp >= range.start && cp < range.end) *displayable = false;
  }
  Around(edges, cp, start, end);
  *kind = 0;
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetCharType(DomainType, unsigned cp, DCharType* type, unsigned* breakBits) {
  if (type == nullptr || breakBits == nullptr || cp >= text.size()) return generalErrInvalidParameter;
  *breakBits = 0;
  const auto special = specials.find(cp);
  if (special != specials.end()) {
    *type = special->second.type;
    return NO_ERROR;
  }
  if (symbols.count(cp) != 0) {
    *type = kCharSymbol;
    return NO_ERROR;
  }
  switch (text[cp]) {
    case u' ': *type = kCharSpace; *breakBits = 2; break;
    case u'\t': *type = kCharTab; *breakBits = 2; break;
    case u'\r': *type = kCharParagraphEnd; *breakBits = 3; break;
    case u'\v': *type = kCharLineBreak; *breakBits = 3; break;
    case u'\a': *type = kCharCellEnd; *breakBits = 3; break;
    case u'\f': *type = kCharPageBreak; *breakBits = 4; break;
    case u'\x0e': *type = kCharColumnBreak; *breakBits = 4; break;
    case u'\x1f': *type = kCharZeroWidth; break;
    case u'\x1e': *type = kCharNonBreakingHyphen; break;
    case u'\xa0': *type = kCharNonBreakingSpace; break;
    case u'\x2014': *type = kCharEmDash; break;
    case u'\x2013': *type = kCharEnDash; break;
    default: *type = kCharOrdinary; break;
  }
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetSymbolInfo(DomainType, unsigned cp, VString* symbol, unsigned* font) {
  if (symbol == nullptr || font == nullptr) return generalErrInvalidParameter;
  const auto found = symbols.find(cp);
  if (found == symbols.end()) return generalErrInvalidParameter;
  *font = 0;
  return Store(found->second, symbol);
}

void FakeDataProvider::SetPicture(unsigned cp, const GraphicType& graphic) {
  specials[cp] = Special{kCharPicture, kShapePicture, graphic, {}};
}

void FakeDataProvider::SetShape(unsigned cp, DShapeType shape, const GraphicType& graphic) {
  specials[cp] = Special{kCharDrawnObject, shape, graphic, {}};
}

void FakeDataProvider::SetReference(unsigned cp, DCharType type, const std::string& utf8) {
  specials[cp] = Special{type, kShapeOther, GraphicType{0, 0, 0, 0, nullptr}, Utf16(utf8)};
}

BrmResult FakeDataProvider::GetShapeInformation(DomainType, unsigned cp, DShapeType* type) {
  const auto found = specials.find(cp);
  if (type == nullptr || found == specials.end()) return generalErrInvalidParameter;
  *type = found->second.shape;
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetGraphic(DomainType, unsigned cp, bool, GraphicType* graphic) {
  const auto found = specials.find(cp);
  if (graphic == nullptr || found == specials.end()) return generalErrInvalidParameter;
  *graphic = found->second.graphic;
  if (graphic->stream != nullptr) graphic->stream->AddRefStream();
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetSelection(DomainType, unsigned* count, const DSelection** out) {
  if (count == nullptr || out == nullptr) return generalErrInvalidParameter;
  *count = static_cast<unsigned>(selections.size());
  *out = selections.empty() ? nullptr : selections.data();
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetMultiFindResults(DVector<ltn_find_result>** out) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = &findResults;
  return NO_ERROR;
}

BrmResult FakeDataProvider::Reference(unsigned cp, DCharType type, VString* out) const {
  const auto found = specials.find(cp);
  if (out == nullptr || found == specials.end() || found->second.type != type) return generalErrInvalidParameter;
  return Store(found->second.reference, out);
}

BrmResult FakeDataProvider::GetFootnoteReferenceText(DomainType, unsigned cp, VString* out) {
  return Reference(cp, kCharFootnoteReference, out);
}

BrmResult FakeDataProvider::GetEndnoteReferenceText(DomainType, unsigned cp, VString* out) {
  return Reference(cp, kCharEndnoteReference, out);
}

BrmResult FakeDataProvider::GetAnnotationReferenceText(DomainType, unsigned cp, VString* out) {
  return Reference(cp, kCharCommentReference, out);
}

}  // namespace lettrino::testing
