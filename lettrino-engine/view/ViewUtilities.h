// Small shared helpers of the view and the layout: how stories map to view modes, decimal
// identifiers, link protocols, and word and paragraph bounds clipped to
// the text a selection may cover.
#pragma once

#include <cstdint>

#include "package/interface/OfcTypes.h"
#include "lettrino-engine/model/IDataProvider.h"
#include "lettrino-engine/store/DomainType.h"
#include "platform/core/ResultCodes.h"

class VString;

namespace lettrino {

// A story's view mode (0 main text, 1 footnotes, 2 comments, 3 endnotes, 4 textboxes); 5 for the
// stories no view shows (headers, header textboxes, anything else).
uint32_t MapDomainToViewMode(uint32_t story);
// The story a view mode shows; 7 (no story) for any value above 4.
DomainType MapViewModeToDomain(uint32_t viewMode);
// Bit n of the mask names view mode n; view modes above 4 are never specified.
bool IsViewSpecified(int32_t mask, uint32_t viewMode);

// The widest page of the main text's sections, in twips (0 for an empty main text). The walk goes
// from section end to section end and stops at a section whose end does not move it on.
BrmResult GetMaximumPageWidth(IDataProvider* model, int32_t* width);

// The smallest rectangle holding both; the bounds of count rectangles ((0, 0, 0, 0) for none).
ofc_rect UnionOfRects(const ofc_rect& a, const ofc_rect& b);
ofc_rect BoundsOfRects(const ofc_rect* rects, uint32_t count);

// Adds one to a decimal number held in a malloc'd string; a null string becomes "0".
BrmResult IncrementIntegerString(char** number);
// Keeps in *maximum (malloc'd, null at first) the larger of two all-digit identifiers.
BrmResult GetMaxIntegerId(const char* candidate, char** maximum);

// The link as it stands when it names a protocol, else with "mailto:" (an address) or "http://".
BrmResult EnsureLinkHasProtocol(const VString& link, VString* result);

// The inclusive characters a selection covers; a caret stands for the character before it when
// beforeCaret is set. Answers first.
uint32_t GetAdjustedRange(uint32_t start, uint32_t end, bool beforeCaret, uint32_t* first, uint32_t* last);

// Clips [*start, *end) to the bounds; a bound of 0x7ffe7ffe does not clip.
void RestrictVisibleBounds(uint32_t low, uint32_t high, uint32_t* start, uint32_t* end);

// The textbox holding offset; at a textbox's end, its closing mark [end, end + 1].
BrmResult GetAdjustedTextboxRange(IDataProvider* model, DomainType story, uint32_t offset, uint32_t* start,
                                  uint32_t* end);

// The visible word at offset clipped to its data range (and its textbox).
BrmResult GetRestrictedVisibleWordBounds(IDataProvider* model, DomainType story, uint32_t level, uint32_t offset,
                                         bool forward, uint32_t* start, uint32_t* end);

// The visible paragraph at offset clipped to its data range and to its textbox or story. A failure
// to read the data range or the paragraph is returned.
BrmResult GetRestrictedVisibleParagraphBounds(IDataProvider* model, DomainType story, uint32_t level,
                                              uint32_t offset, uint32_t* start, uint32_t* end);

}  // namespace lettrino
