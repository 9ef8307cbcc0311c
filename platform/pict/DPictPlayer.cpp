// The player's life and its opcode table.
#include "platform/pict/DPictPlayer.h"

#include <cstdlib>
#include <new>

#include "platform/canvas/ICanvas.h"

namespace pict_player {

// Turns a picture's opcode stream into state changes and canvas drawing. Init comes first, as it
// creates the parser that Play needs; Play then fetches one opcode at a time and PlayOpcode sends
// it to a handler by numeric range. A handler has to consume exactly the data bytes its opcode
// carries, used or not, because the next opcode is read from wherever the parser then stands.
// State opcodes such as those for text face and size fill fields that later drawing opcodes use.
constexpr unsigned short kEndOfPicture = 0x00FF;

// Bytes of data that the state opcodes 0x0000 to 0x0011 and 0x0015 to 0x001F carry and the player
// does not use, by opcode; -1 for the opcodes with an action of their own.
constexpr int kStateSkips[0x20] = {
    0,  -1, 8,  2, -1, 2, 4, -1, 2, -1, -1, 4, -1, -1, -1, -1,  // 0x00 - 0x0F
    8,  1,  -1, -1, -1, 2, 2, 0, 0, 0,  -1, -1, 0, 6, 0, 6,     // 0x10 - 0x1F
};

}  // namespace pict_player

using namespace pict_player;

DPictPlayer::DPictPlayer() {
  // The font in use until opcode 0x002C names another; 15 counts the letters and spaces without a
  // closing zero byte.
  fontName.SetString("Times New Roman", 15, VString::kEncodingWindows1252);
}

DPictPlayer::~DPictPlayer() {
  // The pop matches the push made in Init and has to come before the canvas reference is given up,
  // since that release may be the last one. The polygon's points go back through free, so whatever
  // fills lastPolygon must allocate them with malloc or its relatives.
  if (canvas != nullptr && statePushed) canvas->PopState();
  std::free(lastPolygon.points);
  delete parser;
  if (canvas != nullptr) canvas->ReleaseCanvas();
}

BrmResult DPictPlayer::Init(IBrmStream* stream, DRect* dest, ICanvas* target) {
  if (stream == nullptr) return generalErrInvalidParameter;
  if (dest != nullptr) destination = *dest;
  if (target != nullptr) {
    // The new canvas gains its reference before the old one loses its own, so passing in the same
    // canvas again cannot destroy it in between.
    target->AddRefCanvas();
    if (canvas != nullptr) canvas->ReleaseCanvas();
    canvas = target;
  }
  delete parser;
  parser = new (std::nothrow) DPictParser();
  if (parser == nullptr) return graphicsErrMemoryError;
  BrmResult result = parser->Init(stream);
  if (result == NO_ERROR) result = parser->GetBoundingRect(&frame);
  if (result == NO_ERROR && canvas != nullptr) {
    result = canvas->PushState();
    // Noted only after the push has succeeded, so the destructor does not pop a state that was
    // never saved. InitCanvas follows the push so that its settings fall inside the saved state.
    if (result == NO_ERROR) statePushed = true;
    if (result == NO_ERROR) result = InitCanvas();
  }
  // Opcodes 0x0029 to 0x002B move the text position relative to the last one, so it needs a
  // starting value: picture point (0, 0) mapped to the destination. The frame has to be known by
  // now.
  if (result == NO_ERROR) result = ConvertPoint(0, 0, &textLocation);
  return result;
}

BrmResult DPictPlayer::GetInfo(unsigned int* width, unsigned int* height, unsigned int* depth) {
  if (width == nullptr || height == nullptr || depth == nullptr || parser == nullptr)
    return generalErrInvalidParameter;
  DRect header{0, 0, 0, 0};
  BrmResult result = parser->GetBoundingRect(&header);
  *width = static_cast<unsigned>(header.width);
  *height = static_cast<unsigned>(header.height);
  *depth = 0;
  return result;
}

// With all false, a call plays one opcode and leaves percent at 0 until the end is met, so percent
// tells whether playing is finished and not how far it has come. Once finished is set, later calls
// report 100 without touching the stream.
BrmResult DPictPlayer::Play(unsigned int* percent, bool all) {
  if (percent == nullptr || parser == nullptr) return generalErrInvalidParameter;
  // A frame without area draws nothing; one without a canvas has nowhere to draw.
  if (frame.width == 0 || frame.height == 0 || canvas == nullptr) finished = true;
  if (finished) {
    *percent = 100;
    return NO_ERROR;
  }
  *percent = 0;
  for (;;) {
    unsigned before = 0, after = 0;
    BrmResult result = parser->GetCurrentPosition(&before);
    unsigned short opcode = 0;
    if (result == NO_ERROR) result = parser->GetNextOpcode(&opcode);
    bool ended = result == generalErrItemNotFound;
    if (!ended && result != NO_ERROR) return result;
    if (!ended) result = PlayOpcode(opcode, &ended);
    if (result != NO_ERROR) return result;
    if (ended) {
      finished = true;
      *percent = 100;
      return NO_ERROR;
    }
    // Every opcode moves forward; a stream that stands still is damaged.
    result = parser->GetCurrentPosition(&after);
    if (result != NO_ERROR) return result;
    if (after <= before) return graphicsErrUnknownError;
    if (!all) return NO_ERROR;
  }
}

BrmResult DPictPlayer::PlayOpcode(unsigned short opcode, bool* ended) {
  if (opcode == kEndOfPicture) {
    *ended = true;
    return NO_ERROR;
  }
  // The tests run in ascending order, so each range needs only its upper bound. 0x0C00 is picked
  // out ahead of PlayReserved, which would skip it as a reserved opcode with 24 bytes of data.
  if (opcode < 0x0020) return PlayStateOpcode(opcode);
  if (opcode < 0x0030) return PlayTextOrLine(opcode);
  if (opcode < 0x0090) return PlayShape(opcode);
  if (opcode < 0x00A0) return PlayPixelOpcode(opcode);
  if (opcode == 0x0C00) return ReadV2Header();
  return PlayReserved(opcode);
}

BrmResult DPictPlayer::PlayStateOpcode(unsigned short opcode) {
  // PlayOpcode passes only values below 0x20, which keeps the index inside the table. An entry of
  // 0 also returns here; only -1 goes on to the switch, so giving an opcode an action means
  // changing both places.
  if (kStateSkips[opcode] >= 0) return parser->SkipBytes(static_cast<unsigned>(kStateSkips[opcode]));
  unsigned char face = 0;
  unsigned short size = 0;
  BrmResult result = NO_ERROR;
  switch (opcode) {
    case 0x0001: return SkipSized(10);  // Clip: the size word counts itself and the bounding rectangle
    case 0x0004:
      result = parser->GetNextByte(&face);
      // Bit 0 is bold and bit 1 italic: a face of 3 sets both, 0 clears both, and the other bits
      // are dropped.
      bold = (face & 1) != 0;
      italic = (face & 2) != 0;
      return result;
    case 0x0007:
      penWidth = penHeight = 1;
      return parser->SkipBytes(4);
    case 0x0009: return ReadPenPattern();
    case 0x000A: return ReadFillPattern();
    case 0x000C: return HandleOriginShift();
    case 0x000D:
      result = parser->GetNextWord(&size);
      textSize = static_cast<uint16_t>(ToCoordinate(ConvertWidth(static_cast<int16_t>(size))));
      return result;
    case 0x000E: return ReadColor(&foreground);
    case 0x000F: return ReadColor(&background);
    case 0x0012: return ReadPixPattern(&background);
    case 0x0013:
    // Both opcodes set the one foreground colour, so the later of the two decides the colour for
    // pen and fill alike.
    case 0x0014: return ReadPixPattern(&foreground);
    case 0x001A: return ReadRGBColor(&foreground);
    case 0x001B: return ReadRGBColor(&background);
    default: return NO_ERROR;
  }
}

BrmResult DPictPlayer::PlayTextOrLine(unsigned short opcode) {
  DPoint from{0, 0}, to{0, 0};
  BrmResult result = NO_ERROR;
  switch (opcode) {
    case 0x0020:
      result = ReadPoint(&from);
      if (result == NO_ERROR) result = ReadPoint(&to);
      break;
    case 0x0021:
      from = penLocation;
      result = ReadPoint(&to);
      break;
    case 0x0022:
      result = ReadPoint(&from);
      // The delta counts from the start of the line, so the end point begins as a copy of it.
      to = from;
      if (result == NO_ERROR) result = ReadDeltaHV(&to);
      break;
    case 0x0023:
      from = to = penLocation;
      result = ReadDeltaHV(&to);
      break;
    case 0x0028:
      result = ReadPoint(&textLocation);
      return result == NO_ERROR ? SetString() : result;
    case 0x0029:
      // Text deltas count from where the previous text started, since SetString does not move
      // textLocation past what it draws.
      result = ReadUnsignedDeltaH(&textLocation);
      return result == NO_ERROR ? SetString() : result;
    case 0x002A:
      result = ReadUnsignedDeltaV(&textLocation);
      return result == NO_ERROR ? SetString() : result;
    case 0x002B:
      result = ReadUnsignedDeltaHV(&textLocation);
      return result == NO_ERROR ? SetString() : result;
    case 0x002C: {
      unsigned short length = 0;
      result = parser->SkipBytes(4);
      return result == NO_ERROR ? parser->GetNextString(fontName, &length) : result;
    }
    case 0x002D: return parser->SkipBytes(10);
    case 0x002E: return SkipLengthWord();
    case 0x002F: return SkipSized(2);
    default: return NO_ERROR;  // 0x0024 to 0x0027 carry no data
  }
  if (result != NO_ERROR) return result;
  // Opcodes 0x0021 and 0x0023 continue from this point. It is set only after a complete read, but
  // before drawing, so a failed read leaves the pen where it was.
  penLocation = to;
  return DrawLine(from, to);
}

BrmResult DPictPlayer::PlayShape(unsigned short opcode) {
  // The high digit picks the shape and the low digit the action: 0x51 is verb 1, paint, on an
  // oval. Verbs below 8 bring a new shape; from 8 on they repeat the action on the last one, so
  // 0x38 frames lastRect again.
  const unsigned verb = opcode & 0x0F;
  switch (opcode & 0xF0) {
    case 0x30: return PlayRectShape(verb, &lastRect);
    case 0x40: return PlayRectShape(verb, &lastRoundRect);
    case 0x50: return PlayOvalShape(verb);
    case 0x60: return PlayArcShape(verb);
    case 0x70: return PlayPolygonShape(verb);
    default: return verb < 8 ? SkipSized(2) : NO_ERROR;  // regions are never drawn
  }
}

// Rectangles and rounded rectangles: rounded corners are not drawn.
BrmResult DPictPlayer::PlayRectShape(unsigned verb, DRect* last) {
  // The rectangle is read even for verbs that draw nothing, such as 2 and 3: its bytes must be
  // consumed, and a later same-shape verb refers to it.
  if (verb < 8) {
    BrmResult result = ReadRect(last);
    if (result != NO_ERROR) return result;
  }
  switch (verb) {
    case 0:
    case 8: return DrawRect(last);
    case 1:
    case 9: return FillRect(last, kPictDrawPaint);
    case 4:
    case 12: return FillRect(last, kPictDrawFill);
    default: return NO_ERROR;
  }
}

BrmResult DPictPlayer::PlayOvalShape(unsigned verb) {
  if (verb < 8) {
    BrmResult result = ReadRect(&lastOval);
    if (result != NO_ERROR) return result;
  }
  switch (verb) {
    case 0:
    case 8: return DrawEllipse(&lastOval);
    case 1:
    case 9: return FillEllipse(&lastOval, kPictDrawPaint);
    case 4:
    case 12: return FillEllipse(&lastOval, kPictDrawFill);
    default: return NO_ERROR;
  }
}

BrmResult DPictPlayer::PlayArcShape(unsigned verb) {
  // Invert and the reserved verbs leave the last arc as it is; the same-arc verbs skip their angles.
  if (verb == 3 || (verb >= 5 && verb < 8)) return parser->SkipBytes(12);
  BrmResult result = verb < 8 ? ReadArc(&lastArc) : parser->SkipBytes(4);
  if (result != NO_ERROR) return result;
  switch (verb) {
    case 0:
    case 8: return DrawArc(&lastArc);
    case 1:
    case 9: return FillArc(&lastArc, kPictDrawPaint);
    case 4:
    case 12: return FillArc(&lastArc, kPictDrawFill);
    default: return NO_ERROR;
  }
}

BrmResult DPictPlayer::PlayPolygonShape(unsigned verb) {
  // The size word lets these polygons be passed over unread, so lastPolygon stays as it was. Verbs
  // 8, 9 and 12 without an earlier polygon fail in the drawing methods, which refuse an empty one.
  if (verb == 2 || verb == 3 || (verb >= 5 && verb < 8)) return SkipSized(2);
  if (verb < 8) {
    BrmResult result = ReadPolygon(&lastPolygon);
    if (result != NO_ERROR) return result;
  }
  switch (verb) {
    case 0:
    case 8: return DrawPolygon(&lastPolygon);
    case 1:
    case 9: return FillPolygon(&lastPolygon, kPictDrawPaint);
    case 4:
    case 12: return FillPolygon(&lastPolygon, kPictDrawFill);
    default: return NO_ERROR;
  }
}

BrmResult DPictPlayer::PlayPixelOpcode(unsigned short opcode) {
  switch (opcode) {
    // The flags name the parts that stand before the rows: the odd opcodes add a mask region, and
    // 0x009A and 0x009B have a base address but no separate colour table.
    case 0x0090: return HandlePixData(false, true, true, false, canvas);
    case 0x0091: return HandlePixData(false, true, true, true, canvas);
    case 0x0098: return HandlePixData(false, true, true, false, canvas);
    case 0x0099: return HandlePixData(false, true, true, true, canvas);
    case 0x009A: return HandlePixData(true, false, true, false, canvas);
    case 0x009B: return HandlePixData(true, false, true, true, canvas);
    default: return SkipSized(2);  // 0x0092 to 0x0097, 0x009C to 0x009F
  }
}

BrmResult DPictPlayer::PlayReserved(unsigned short opcode) {
  // Each test covers what the ones above it left over: 0x00A5 has a length word, 0x00C0 no data,
  // 0x00D0 a 32-bit length. An opcode with no known data length ends in an error, because the
  // start of the next one could not be found.
  if (opcode == 0x00A0) return parser->SkipBytes(2);
  if (opcode == 0x00A1) {
    BrmResult result = parser->SkipBytes(2);
    return result == NO_ERROR ? SkipLengthWord() : result;
  }
  if (opcode <= 0x00AF) return SkipLengthWord();
  if (opcode <= 0x00CF) return NO_ERROR;
  if (opcode <= 0x00FE) return SkipLengthLong();
  if (opcode <= 0x01FF) return parser->SkipBytes(2);
  if (opcode == 0x0200) return parser->SkipBytes(4);
  if (opcode <= 0x02FE) return graphicsErrPictUnknownOpcode;
  if (opcode <= 0x7EFF) return parser->SkipBytes(24 - (opcode <= 0x0BFF ? 2 : 0));
  if (opcode <= 0x7FFF) return parser->SkipBytes(254);
  if (opcode <= 0x80FF) return NO_ERROR;
  if (opcode <= 0x8201) return SkipLengthLong();
  return graphicsErrPictUnknownOpcode;
}

BrmResult DPictPlayer::SkipSized(unsigned least) {
  unsigned short size = 0;
  BrmResult result = parser->GetNextWord(&size);
  if (result != NO_ERROR) return result;
  if (size < least) return graphicsErrUnknownError;
  // The size counts its own two bytes: 10 skips 8 more, 2 skips none. Callers pass a least of 2 or
  // more, which keeps the unsigned subtraction from wrapping to a huge count.
  return parser->SkipBytes(size - 2u);
}

BrmResult DPictPlayer::SkipLengthWord() {
  unsigned short length = 0;
  BrmResult result = parser->GetNextWord(&length);
  // This length does not count its own word, unlike the size in SkipSized: a value of 4 skips 4
  // bytes.
  return result == NO_ERROR ? parser->SkipBytes(length) : result;
}

BrmResult DPictPlayer::SkipLengthLong() {
  unsigned int length = 0;
  BrmResult result = parser->GetNextLong(&length);
  return result == NO_ERROR ? parser->SkipBytes(length) : result;
}
