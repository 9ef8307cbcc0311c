// The player's canvas work: preparing brush, pen, colours and font for each drawing, and the shapes
// and text it draws.
#include <cmath>

#include "platform/canvas/ICanvas.h"
#include "platform/fonts/IBrmFontManager.h"
#include "platform/pict/DPictPlayer.h"

namespace pict_drawing {

// Puts the player's stored colours, pen, brushes and font onto the canvas and draws shapes and
// text with them. Each drawing method goes through SetCanvas first, directly or by way of
// PrepareFill, because state opcodes such as those for face and size change only the player's
// fields. A failing step ends the drawing and its result travels back to Play. The drawing methods
// rely on a canvas being present: Play finishes before the first opcode when there is none.
constexpr double kPi = 3.14159265358979323846;

}  // namespace pict_drawing

BrmResult DPictPlayer::InitCanvas() {
  // The destination is in device pixels already: the picture is drawn unscaled.
  BrmResult result = canvas->SetScaling(DRatio{1, 1});
  if (result == NO_ERROR) result = canvas->SetTextAnchorPoint(kTextAnchorBottom);
  unsigned short style = 0, hatch = 0;
  if (result == NO_ERROR) result = canvas->SetBrush(&style, &hatch);
  unsigned short pen = 1;
  if (result == NO_ERROR) result = canvas->SetPen(&pen, 1, 1);
  DRGBValue black{0, 0, 0, 0};
  if (result == NO_ERROR) result = canvas->SetForegroundColor(&black);
  return result;
}

// Lines, text, frame, erase and invert set only the style, so callers pass a brush whose hatch is
// already zero. Paint and fill copy the whole stored brush.
void DPictPlayer::GetBrush(pictDrawMethod_e method, DBrush* brush) {
  switch (method) {
    case kPictDrawLines:
    case kPictDrawErase:
    case kPictDrawInvert:
    case kPictDrawText: brush->style = 0; break;
    case kPictDrawFrame: brush->style = 1; break;
    case kPictDrawPaint: *brush = penBrush; break;
    case kPictDrawFill: *brush = fillBrush; break;
  }
}

BrmResult DPictPlayer::SetCanvas(ICanvas* target, pictDrawMethod_e method) {
  if (target == nullptr) return generalErrInvalidParameter;
  DBrush brush{0, 0};
  GetBrush(method, &brush);
  BrmResult result = target->SetBrush(&brush.style, &brush.hatch);
  if (result != NO_ERROR) return result;
  unsigned short style = method == kPictDrawText ? 1 : penStyle;
  // The mean of the two pen sides less 3, and at least 1. The initial 4 and 4 give 1; the 1 and 1
  // set by opcode 0x0007 give 1 - 3, which wraps as unsigned, comes back as -2 through the 16-bit
  // casts and is raised to 1.
  int size = static_cast<int16_t>(static_cast<uint16_t>((penWidth + penHeight) / 2 - 3));
  if (size < 1) size = 1;
  result = target->SetPen(&style, static_cast<unsigned>(size), static_cast<unsigned>(size));
  DRGBValue color = foreground;
  if (result == NO_ERROR) result = target->SetForegroundColor(&color);
  // Shapes draw no text: only text sets the font.
  if (result != NO_ERROR || method != kPictDrawText || fontName.GetNumBytes() <= 1) return result;
  DFontSpec spec{&fontName, IBrmFontManager::kCharSetLatin, static_cast<IBrmFontManager::FontKind>(fontKind),
                 textSize, bold, italic, 1.0f};
  return target->SetFont(spec, nullptr);
}

BrmResult DPictPlayer::DrawLine(DPoint from, DPoint to) {
  BrmResult result = SetCanvas(canvas, kPictDrawLines);
  return result == NO_ERROR ? canvas->DrawLine(&from, &to) : result;
}

BrmResult DPictPlayer::DrawRect(DRect* rect) {
  BrmResult result = SetCanvas(canvas, kPictDrawPaint);
  return result == NO_ERROR ? canvas->DrawRect(rect, 0) : result;
}

BrmResult DPictPlayer::DrawEllipse(DRect* rect) {
  BrmResult result = SetCanvas(canvas, kPictDrawPaint);
  return result == NO_ERROR ? canvas->DrawEllipse(rect) : result;
}

BrmResult DPictPlayer::DrawPolygon(pictPolygon_t* polygon) {
  // Catches a same-polygon verb that arrives before any polygon has been read.
  if (polygon->points == nullptr || polygon->count == 0) return graphicsErrUnknownError;
  BrmResult result = SetCanvas(canvas, kPictDrawFrame);
  return result == NO_ERROR ? canvas->DrawPolygon(polygon->count, polygon->points) : result;
}

BrmResult DPictPlayer::DrawArc(pictArc_t* arc) {
  DPoint first{0, 0}, second{0, 0};
  BrmResult result = ConvertArc(arc, &first, &second);
  if (result == NO_ERROR) result = SetCanvas(canvas, kPictDrawPaint);
  return result == NO_ERROR ? canvas->DrawArc(&arc->rect, &first, &second) : result;
}

// Brush, pen and colours of a paint or fill: a patterned brush takes the background as its second
// colour.
BrmResult DPictPlayer::PrepareFill(pictDrawMethod_e method) {
  // SetCanvas keeps its brush to itself, so the brush is worked out again here to learn its style.
  // Style 1 needs no second colour, and the canvas background is then left alone.
  DBrush brush{0, 0};
  GetBrush(method, &brush);
  BrmResult result = SetCanvas(canvas, method);
  DRGBValue color = foreground;
  if (result == NO_ERROR) result = canvas->SetForegroundColor(&color);
  DRGBValue second = background;
  if (result == NO_ERROR && brush.style != 1) result = canvas->SetBackgroundColor(&second);
  return result;
}

BrmResult DPictPlayer::FillRect(DRect* rect, pictDrawMethod_e method) {
  BrmResult result = PrepareFill(method);
  if (result == NO_ERROR) result = canvas->FillRect(rect, 0);
  // The canvas gets a pointer to a local copy, so it cannot alter the player's own foreground.
  DRGBValue color = foreground;
  return result == NO_ERROR ? canvas->SetForegroundColor(&color) : result;
}

BrmResult DPictPlayer::FillEllipse(DRect* rect, pictDrawMethod_e method) {
  BrmResult result = PrepareFill(method);
  if (result == NO_ERROR) result = canvas->FillEllipse(rect);
  DRGBValue color = foreground;
  return result == NO_ERROR ? canvas->SetForegroundColor(&color) : result;
}

BrmResult DPictPlayer::FillPolygon(pictPolygon_t* polygon, pictDrawMethod_e method) {
  if (polygon->points == nullptr || polygon->count == 0) return graphicsErrUnknownError;
  BrmResult result = PrepareFill(method);
  // Alternate mode fills by the even-odd rule: where the outline crosses itself, an area enclosed
  // twice, such as the middle of a five-pointed star, stays empty.
  if (result == NO_ERROR) result = canvas->FillPolygon(polygon->count, polygon->points, kFillModeAlternate);
  DRGBValue color = foreground;
  return result == NO_ERROR ? canvas->SetForegroundColor(&color) : result;
}

// The wedge between the arc's two radii is filled.
BrmResult DPictPlayer::FillArc(pictArc_t* arc, pictDrawMethod_e method) {
  DPoint first{0, 0}, second{0, 0};
  BrmResult result = ConvertArc(arc, &first, &second);
  if (result == NO_ERROR) result = PrepareFill(method);
  if (result == NO_ERROR) result = canvas->FillPie(&arc->rect, &first, &second);
  DRGBValue color = foreground;
  return result == NO_ERROR ? canvas->SetForegroundColor(&color) : result;
}

BrmResult DPictPlayer::ConvertArc(pictArc_t* arc, DPoint* first, DPoint* second) {
  if (arc == nullptr || first == nullptr || second == nullptr) return generalErrInvalidParameter;
  // A negative sweep becomes the same arc with a positive one: start 90 and sweep -30 turn into
  // start 60 and sweep 30. The caller's arc itself is rewritten, so a later same-arc verb meets
  // the new angles.
  if (arc->arcAngle < 0) {
    arc->startAngle = static_cast<int16_t>(arc->startAngle + arc->arcAngle);
    arc->arcAngle = static_cast<int16_t>(-arc->arcAngle);
  }
  const double start = arc->startAngle, sweep = arc->arcAngle;
  // Picture angles run clockwise from the top, while cos and sin start at the right, with y
  // growing downwards; hence the 90 taken off. For a 100 by 50 rectangle at (0, 0), start 0 and
  // sweep 90, a1 is 0 and gives first (100, 25), and a2 is a quarter turn back and gives second
  // (50, 0).
  const double a1 = ((start + sweep) - 90) / 180 * pict_drawing::kPi;
  const double a2 = (start - 90) / 180 * pict_drawing::kPi;
  const DRect& r = arc->rect;
  const double cx = ToCoordinate(r.width * 0.5 + r.x), rx = ToCoordinate(r.width * 0.5);
  const double cy = ToCoordinate(r.height * 0.5 + r.y), ry = ToCoordinate(r.height * 0.5);
  *first = DPoint{ToCoordinate(cx + rx * std::cos(a1)), ToCoordinate(cy + ry * std::sin(a1))};
  *second = DPoint{ToCoordinate(cx + rx * std::cos(a2)), ToCoordinate(cy + ry * std::sin(a2))};
  return NO_ERROR;
}

BrmResult DPictPlayer::SetString() {
  VString text;
  unsigned short length = 0;
  BrmResult result = parser->GetNextString(text, &length);
  // The length includes the closing zero byte, so an empty string has length 1 and draws nothing,
  // while five characters give 6 and are drawn as 5. The string is read before the canvas is
  // touched, so its bytes are consumed either way.
  if (result != NO_ERROR || length <= 1) return result;
  result = SetCanvas(canvas, kPictDrawText);
  DPoint at = textLocation;
  return result == NO_ERROR ? canvas->DrawCharsAt(&text, 0, length - 1u, &at) : result;
}
