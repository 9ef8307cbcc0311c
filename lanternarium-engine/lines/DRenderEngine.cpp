/*
 * Keeps the state of the one laid-out line and decides when it has to be laid out again. Init
 * comes first, because it supplies the model, the canvas and the device encoding. EnsureLine is
 * the gate that drawing and hit testing pass through: it keeps the held line when the start offset
 * and the view kind match, and otherwise runs PreRenderLine. The remaining code sorts characters
 * into types and break classes and selects a format's font on the canvas.
 */
#include "lanternarium-engine/lines/DRenderEngine.h"

namespace lanternarium {

BrmResult DRenderEngine::Init(IDataProvider* dataProvider, DCanvasManager* canvasManager) {
  if (dataProvider == nullptr || canvasManager == nullptr) return ssViewErrInvalidParam;
  model = dataProvider;
  canvas = canvasManager;
  runs.reserve(5);
  formats.reserve(5);
  return canvas->GetDeviceEncoding(&encoding);
}

void DRenderEngine::ResetMemberVars() {
  // A lineStart of kNone marks the state as already cleared, so repeated resets cost nothing.
  if (lineStart == kNone) return;
  text.Clear();
  codes.clear();
  lineStart = limit = lineEnd = kNone;
  ascent = descent = 0;
  characters = std::vector<CharEntry>();
  runs.clear();
  formats.clear();
  formatReach = kNone;
  flattener = nullptr;
  paragraph = ParaFormat();
  firstLine = endsParagraph = 0;
  visibleCount = trimmedCount = 0;
  availableWidth = fullWidth = 0;
  numberText.Clear();
  numberWidth = numberX = 0;
  slideNumberText.Clear();
  slideIconWidth = slideNumberWidth = slideIconX = 0;
  columnText.Clear();
  columnWidth = columnX = 0;
  noteIconX = 0;
  displayNoteIcons = 0;
  complete = false;
}

// Class 3 is kLineEnding and kSeparator together, 2 a separator alone. The non-breaking space and
// hyphen stay at 0, so they do not part words.
void DRenderEngine::GetCharType(uint16_t code, DCharType* type, uint32_t* breakClass) {
  DCharType t = kOrdinary;
  uint32_t c = 0;
  switch (code) {
    case 9: t = kTab; c = 2; break;
    case 11: t = kLineBreak; c = 3; break;
    case 13: t = kParagraphEnd; c = 3; break;
    case 30: t = kNonBreakingHyphen; break;
    case 32:
    case 0x2005: t = kSpace; c = 2; break;
    case 150:
    case 0x2013: t = kEnDash; break;
    case 151:
    case 0x2014: t = kEmDash; break;
    case 160: t = kNonBreakingSpace; break;
    default: break;
  }
  if (type != nullptr) *type = t;
  if (breakClass != nullptr) *breakClass = c;
}

BrmResult DRenderEngine::GetCharType(uint32_t offset, DCharType* type, uint32_t* breakClass) {
  if (type != nullptr) *type = kOrdinary;
  if (breakClass != nullptr) *breakClass = 0;
  VString character;
  const BrmResult result = GetText(offset, 1, &character);
  if (result != NO_ERROR) return result;
  if (character.GetNumChars() == 0) return ssViewErrInvalidParam;
  GetCharType(static_cast<uint16_t>(character.GetUCharAt(0)), type, breakClass);
  return NO_ERROR;
}

BrmResult DRenderEngine::EnsureLine(const RenderSettings& settings) {
  if (settings.flattener == nullptr || settings.start == kNone) return ssViewErrInvalidParam;
  if (complete && lineStart == settings.start && flattener != nullptr &&
      flattener->ViewKind() == settings.flattener->ViewKind()) {
    // The caller may pass another flattener of the same kind, and later offset mapping must go
    // through that one.
    flattener = settings.flattener;
    return NO_ERROR;
  }
  return PreRenderLine(settings);
}

BrmResult DRenderEngine::ApplyFontInfo(const CharFormat& format) {
  if (canvas == nullptr) return ssViewErrInvalidParam;
  return canvas->SetFontInfo(IBrmFontManager::kFontKindSansSerif,
                             static_cast<IBrmFontManager::CharacterSet>(format.charSet), format.size, format.style & 3);
}

}  // namespace lanternarium
