// The fake engine's cell formats, number formats and chart descriptions. A number format is
// written in the fake's own notation: space-separated fields c (category), p (decimal places),
// t (thousands separator), r (red negatives), n (parenthesised negatives), y (currency) and
// d (the default-list entry it was made from), e.g. "c3 p2 y2".
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <set>

#include "cellarium/tests/fake/FakeCelEngine.h"

using fake::engine;
using fake::enter;
using Style = fake::Engine::CellStyle;

namespace {

// Every entry point below returns 0 for success, so a plain boolean test on a result catches all
// of these.
const uint32_t kNullPointer = 0x07370003;
const uint32_t kInvalid = 0x07370004;
const uint32_t kIndeterminate = 0x07370014;
// The position in this list is the currency index, so "c3 p2 y2" is in kronor. The list's length
// is also the upper bound that the currency getter, setter and description check against.
const QStringList kCurrencies{"Euro (EUR)", "Dollar (USD)", "Krona (SEK)"};

// Copies as the engine does: at most *capacity characters, the terminator after them, the full
// length back in *capacity.
void copyLimited(const QString& text, uint16_t* buffer, uint16_t* capacity) {
  // With a capacity of 4 and a text of 6 characters, 4 are copied, the terminator goes to
  // buffer[4] and *capacity becomes 6. The buffer therefore needs room for one unit more than the
  // capacity passed in, and a caller sees a cut text by the returned length exceeding what it
  // offered.
  const int copied = std::min<int>(text.size(), *capacity);
  // Sizes count UTF-16 units, hence two bytes for each.
  std::memcpy(buffer, text.utf16(), static_cast<size_t>(copied) * 2);
  buffer[copied] = 0;
  *capacity = static_cast<uint16_t>(text.size());
}

}  // namespace

// The object behind the handle that callers hold. Cells store only the notation text, so a format
// passes through text() on its way into a cell style and through parse() on its way out. The
// initial values here are what a field absent from the text means.
struct cel_number_format {
  uint32_t category = 1;
  int32_t places = 0;
  bool thousands = false;
  bool red = false;
  bool paren = false;
  int32_t currency = 0;
  // -1 stands for no d field. Zero can't serve, because d0 is a real entry.
  int32_t entry = -1;

  // Writes the fields in one fixed order and leaves out those at rest, because the default-list
  // lookup compares whole strings. Category 2 with two places and the separator on gives "c2 p2
  // t1"; category 1 gives "c1" whatever its places hold.
  QString text() const {
    QString out = QString("c%1").arg(category);
    if (category == 2 || category == 3 || category == 6 || category == 7) out += QString(" p%1").arg(places);
    if (thousands) out += " t1";
    if (red) out += " r1";
    if (paren) out += " n1";
    if (category == 3) out += QString(" y%1").arg(currency);
    if (entry >= 0) out += QString(" d%1").arg(entry);
    return out;
  }
  // Accepts the fields in any order and keeps the initial value for each one missing: "c3 p2 y2"
  // sets category 3, two places and currency 2, while an empty text yields category 1.
  static cel_number_format parse(const QString& text) {
    cel_number_format f;
    // Skipping empty parts guarantees that at(0) below has a character, even with doubled spaces.
    for (const QString& field : text.split(' ', Qt::SkipEmptyParts)) {
      // toInt gives 0 when the rest of the field is no number, so a bare "t" reads as off.
      const int value = field.mid(1).toInt();
      switch (field.at(0).toLatin1()) {
        case 'c': f.category = static_cast<uint32_t>(value); break;
        case 'p': f.places = value; break;
        case 't': f.thousands = value != 0; break;
        case 'r': f.red = value != 0; break;
        case 'n': f.paren = value != 0; break;
        case 'y': f.currency = value; break;
        case 'd': f.entry = value; break;
        default: break;
      }
    }
    return f;
  }
};

namespace {

// The default lists by category: entry i of category c.
QStringList defaults(uint32_t category) {
  // The currency entries follow the engine's locale currency, so the lists are built afresh on
  // each call. With localeCurrency 1, category 3 holds "c3 p2 y1" and "c3 p0 y1", and an object
  // made under another locale currency no longer matches them.
  const QString local = QString::number(engine().localeCurrency);
  switch (category) {
    case 1: return {"c1"};
    case 2: return {"c2 p0", "c2 p2"};
    case 3: return {"c3 p2 y" + local, "c3 p0 y" + local};
    // The d field is all that tells these entries apart. Each string here must be spelled exactly
    // as text() would write it, or the lookup by default index would miss it.
    case 4: return {"c4 d0", "c4 d1", "c4 d2"};
    case 5: return {"c5 d0", "c5 d1"};
    case 6: return {"c6 p0", "c6 p2"};
    case 7: return {"c7 p2"};
    case 8: return {"c8"};
    // Category 0 and those above 8 have an empty list, which makes every index out of range for
    // them.
    default: return {};
  }
}

// Creation point for the number formats handed to callers. The count raised here is lowered in
// cel_number_format_release, so it returns to its earlier value once each object has been
// released.
cel_number_format* made(const QString& text) {
  ++engine().liveNumberFormats;
  return new cel_number_format(cel_number_format::parse(text));
}

}  // namespace

// A snapshot of the selection combined with the changes waiting to be applied. Font flags live in
// the four bit masks and the other attributes in the two styles with their sets of kinds. Writes
// stay in this object until cel_set_cell_format carries them to the cells.
struct cel_cell_format {
  int common = 0;  // the first selected cell's font flags
  int mixed = 0;   // the flags the selected cells differ in
  // writeFlag keeps setOn and setOff disjoint; a bit in neither leaves that flag of each cell as
  // it was.
  int setOn = 0;   // flags recorded on
  int setOff = 0;  // flags recorded off
  // The style of the cell at the selection's start, which is both the base for the comparison and
  // the value reported for kinds that don't differ.
  Style first;
  std::set<uint32_t> differing;  // the other kinds the cells differ in
  // Only the members whose kind is in requestedKinds carry meaning; the others still hold their
  // initial values and must not be copied to a cell.
  Style requested;
  std::set<uint32_t> requestedKinds;
};

namespace {

// Font flags are absent here because they are compared bit by bit into the mixed mask. Number
// formats compare as text, so two spellings of one format count as different.
std::set<uint32_t> differences(const Style& a, const Style& b) {
  std::set<uint32_t> kinds;
  if (a.font != b.font) kinds.insert(cel_attr_font_name);
  if (a.size != b.size) kinds.insert(cel_attr_font_size);
  if (a.textColour != b.textColour) kinds.insert(cel_attr_font_colour);
  if (a.fillColour != b.fillColour) kinds.insert(cel_attr_fill_colour);
  if (a.alignment != b.alignment) kinds.insert(cel_attr_horizontal_alignment);
  if (a.numberFormat != b.numberFormat) kinds.insert(cel_attr_number_format);
  return kinds;
}

// Touches just the requested kinds, so setting a size on cells with two different fonts leaves
// both fonts in place.
void apply(const cel_cell_format& format, Style* style) {
  for (uint32_t kind : format.requestedKinds) {
    switch (kind) {
      case cel_attr_font_name: style->font = format.requested.font; break;
      case cel_attr_font_size: style->size = format.requested.size; break;
      case cel_attr_font_colour: style->textColour = format.requested.textColour; break;
      case cel_attr_fill_colour: style->fillColour = format.requested.fillColour; break;
      case cel_attr_horizontal_alignment: style->alignment = format.requested.alignment; break;
      case cel_attr_number_format: style->numberFormat = format.requested.numberFormat; break;
      default: break;
    }
  }
}

// The value the object reports for a kind: the request first, then the shared value.
const Style& reported(const cel_cell_format* format, uint32_t kind) {
  return format->requestedKinds.count(kind) != 0 ? format->requested : format->first;
}

// Shared gate for the getters of attributes kept in the styles; 0 means reported() has a value
// worth reading.
uint32_t readable(const cel_cell_format* format, uint32_t kind) {
  if (format == nullptr) return kNullPointer;
  const bool requested = format->requestedKinds.count(kind) != 0;
  // A request settles a mixed kind: once a size has been set on this object, the size is readable
  // even though the cells still differ.
  if (!requested && format->differing.count(kind) != 0) return kIndeterminate;
  // Fill, justify and the like are no alignment the program knows.
  if (kind == cel_attr_horizontal_alignment && reported(format, kind).alignment > 3) return kIndeterminate;
  return 0;
}

// Call it after storing the value in requested, since membership in the set makes that value
// count. The log keeps the order of the writes and repeats a kind that is written twice, whereas
// the set holds it once.
void request(cel_cell_format* format, uint32_t kind) {
  format->requestedKinds.insert(kind);
  engine().formatWrites.push_back(kind);
}

// Maps kinds 0, 1 and 2 to bits 1, 2 and 4. Another kind maps to 0, which matches no mask, so a
// read gives 0 and a write changes no flag.
int fontFlag(uint32_t kind) { return kind == 0 ? 1 : kind == 1 ? 2 : kind == 2 ? 4 : 0; }

// Recorded writes take precedence over the snapshot. With common 1, mixed 4 and nothing recorded,
// kind 0 reads 1, kind 1 reads 0 and kind 2 is indeterminate.
uint32_t readFlag(const cel_cell_format* format, uint32_t kind, uint32_t* value) {
  int flag = fontFlag(kind);
  if (format->setOn & flag) {
    *value = 1;
  } else if (format->setOff & flag) {
    *value = 0;
  } else if (format->mixed & flag) {
    // *value stays untouched on this path.
    return kIndeterminate;
  } else {
    *value = (format->common & flag) ? 1 : 0;
  }
  return 0;
}

// Moves the bit from one mask to the other, so the last write wins: kind 1 set on and then off
// takes setOn from 2 to 0 and setOff from 0 to 2.
uint32_t writeFlag(cel_cell_format* format, uint32_t kind, bool on) {
  int flag = fontFlag(kind);
  format->setOn = on ? format->setOn | flag : format->setOn & ~flag;
  format->setOff = on ? format->setOff & ~flag : format->setOff | flag;
  // After a write the flag has one value for the whole selection, so it no longer counts as mixed.
  format->mixed &= ~flag;
  engine().formatWrites.push_back(kind);
  return 0;
}

}  // namespace

extern "C" {

// Gives the caller a new object, to be freed with cel_release_cell_format. It holds copies, so
// later edits to the cells or a moved selection don't change what it reports.
cel_result cel_get_cell_format(cel_file* file, cel_cell_format** format) {
  // A nonzero code from enter() ends the call before it does any of its own work; the other entry
  // points start the same way, except two of the release functions.
  if (uint32_t code = enter("cel_get_cell_format")) return code;
  fake::Engine& e = engine();
  if (file == nullptr || format == nullptr) return kNullPointer;
  auto* made = new cel_cell_format;
  made->common = e.fonts[{e.selectionStart.column, e.selectionStart.row}];
  made->first = e.styles[{e.selectionStart.column, e.selectionStart.row}];
  // The start must not lie after the end in either direction, or the loops visit no cell. The
  // start cell is compared with itself too, which adds nothing.
  for (int column = e.selectionStart.column; column <= e.selectionEnd.column; ++column) {
    for (int row = e.selectionStart.row; row <= e.selectionEnd.row; ++row) {
      // XOR leaves the bits in which this cell departs from the first, and OR gathers them over
      // the selection: flags 3 and then 1 give mixed 2.
      made->mixed |= e.fonts[{column, row}] ^ made->common;
      for (uint32_t kind : differences(made->first, e.styles[{column, row}])) made->differing.insert(kind);
    }
  }
  *format = made;
  return 0;
}

// The code from enter() is ignored, so the object is freed even when that call reports a failure.
// The handle is cleared afterwards.
cel_result cel_release_cell_format(cel_cell_format** format) {
  enter("cel_release_cell_format");
  delete *format;
  *format = nullptr;
  return 0;
}

// Applies the recorded changes to whatever is selected now, which need not be the selection the
// format was read from. The format survives the call and still belongs to the caller.
cel_result cel_set_cell_format(cel_file* file, cel_cell_format* format) {
  if (uint32_t code = enter("cel_set_cell_format")) return code;
  fake::Engine& e = engine();
  for (int column = e.selectionStart.column; column <= e.selectionEnd.column; ++column) {
    for (int row = e.selectionStart.row; row <= e.selectionEnd.row; ++row) {
      int& flags = e.fonts[{column, row}];
      // Flags 5 with setOn 2 and setOff 4 become 7 and then 3. Masking setOff with the complement
      // of setOn lets "on" win should a bit ever be in both.
      flags = (flags | format->setOn) & ~(format->setOff & ~format->setOn);
      apply(*format, &e.styles[{column, row}]);
    }
  }
  // Advances once per call, however many cells were changed.
  ++e.position;
  return 0;
}

cel_result cel_cell_format_get_boolean_value(cel_cell_format* format, uint32_t kind, uint8_t* value) {
  if (uint32_t code = enter("cel_cell_format_get_boolean_value")) return code;
  // Only kinds 0 and 1 are yes-or-no values here; underline goes through the unsigned-integer
  // functions although it shares the same masks.
  if (kind > 1) return kInvalid;
  // readFlag writes 32 bits and the caller supplied a single byte, so the value passes through a
  // local and is copied only on success.
  uint32_t word = 0;
  uint32_t result = readFlag(format, kind, &word);
  if (result == 0) *value = static_cast<uint8_t>(word);
  return result;
}

cel_result cel_cell_format_set_boolean_value(cel_cell_format* format, uint32_t kind, uint8_t value) {
  if (uint32_t code = enter("cel_cell_format_set_boolean_value")) return code;
  if (kind > 1) return kInvalid;
  return writeFlag(format, kind, value != 0);
}

cel_result cel_cell_format_get_uint_value(cel_cell_format* format, uint32_t kind, uint32_t* value) {
  if (uint32_t code = enter("cel_cell_format_get_uint_value")) return code;
  // Underline is kept in the flag masks, so it must branch off before readable() and reported(),
  // which know only the style attributes.
  if (kind == cel_attr_underline) return readFlag(format, kind, value);
  if (kind != cel_attr_font_size && kind != cel_attr_horizontal_alignment) return kInvalid;
  if (uint32_t code = readable(format, kind)) return code;
  const Style& style = reported(format, kind);
  *value = kind == cel_attr_font_size ? style.size : style.alignment;
  return 0;
}

cel_result cel_cell_format_set_uint_value(cel_cell_format* format, uint32_t kind, uint32_t value) {
  if (uint32_t code = enter("cel_cell_format_set_uint_value")) return code;
  if (kind == cel_attr_underline) return writeFlag(format, kind, value != 0);
  // Any size is accepted, but an alignment must lie in 0 to 3, the same range that readable()
  // treats as known.
  if (kind == cel_attr_font_size) {
    format->requested.size = value;
  } else if (kind == cel_attr_horizontal_alignment && value <= 3) {
    format->requested.alignment = value;
  } else {
    return kInvalid;
  }
  // Refused values have returned by now, so they reach neither the set of requested kinds nor the
  // write log.
  request(format, kind);
  return 0;
}

cel_result cel_cell_format_get_rgb_value(cel_cell_format* format, uint32_t kind, uint8_t* rgb) {
  if (uint32_t code = enter("cel_cell_format_get_rgb_value")) return code;
  if (kind != cel_attr_font_colour && kind != cel_attr_fill_colour) return kInvalid;
  if (uint32_t code = readable(format, kind)) return code;
  const Style& style = reported(format, kind);
  const uint32_t colour = kind == cel_attr_font_colour ? style.textColour : style.fillColour;
  // Cell colours keep red in the lowest byte: 0x030201 comes out as 1, 2, 3. Chart series colours
  // use the opposite order.
  rgb[0] = colour & 0xFF;
  rgb[1] = (colour >> 8) & 0xFF;
  rgb[2] = (colour >> 16) & 0xFF;
  return 0;
}

// Takes the colour packed as the getter unpacks it, red lowest, and drops the top byte: 0xFF112233
// is stored as 0x112233 and reads back as 0x33, 0x22, 0x11.
cel_result cel_cell_format_set_rgb_value(cel_cell_format* format, uint32_t kind, uint32_t colour) {
  if (uint32_t code = enter("cel_cell_format_set_rgb_value")) return code;
  if (kind != cel_attr_font_colour && kind != cel_attr_fill_colour) return kInvalid;
  (kind == cel_attr_font_colour ? format->requested.textColour : format->requested.fillColour) = colour & 0xFFFFFF;
  request(format, kind);
  return 0;
}

cel_result cel_cell_format_get_string_value(cel_cell_format* format, uint32_t kind, uint16_t* buffer,
                                            uint16_t* capacity) {
  if (uint32_t code = enter("cel_cell_format_get_string_value")) return code;
  if (buffer == nullptr || capacity == nullptr) return kNullPointer;
  if (kind != cel_attr_font_name && kind != cel_attr_number_format) return kInvalid;
  // Mixed attributes return here, before buffer or *capacity has been changed.
  if (uint32_t code = readable(format, kind)) return code;
  const Style& style = reported(format, kind);
  copyLimited(kind == cel_attr_font_name ? style.font : style.numberFormat, buffer, capacity);
  return 0;
}

cel_result cel_cell_format_set_string_value(cel_cell_format* format, uint32_t kind, const uint16_t* text,
                                            int32_t length) {
  if (uint32_t code = enter("cel_cell_format_set_string_value")) return code;
  if (kind != cel_attr_font_name && kind != cel_attr_number_format) return kInvalid;
  // Qt takes a negative length to mean text that ends in a terminator, so it has to be refused
  // before the conversion. A length of 0 is valid and stores an empty string.
  if (length < 0) return kInvalid;
  // The length counts UTF-16 units and the text needs no terminator. A number format is kept
  // exactly as given, without being parsed or checked.
  QString value = QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
  (kind == cel_attr_font_name ? format->requested.font : format->requested.numberFormat) = value;
  request(format, kind);
  return 0;
}

cel_result cel_cell_format_set_number_format(cel_cell_format* format, cel_number_format* number_format) {
  if (uint32_t code = enter("cel_cell_format_set_number_format")) return code;
  if (format == nullptr || number_format == nullptr) return kNullPointer;
  // Stores the notation rather than the pointer, so the caller keeps ownership of number_format
  // and may change or release it without affecting this request.
  format->requested.numberFormat = number_format->text();
  request(format, cel_attr_number_format);
  return 0;
}

// Parses the first selected cell's format into a new object that the caller releases. It consults
// neither pending requests nor the differing set, so a mixed selection yields the first cell's
// format instead of an indeterminate result.
cel_result cel_cell_format_get_number_format(cel_file* file, cel_cell_format* format, cel_number_format** out) {
  if (uint32_t code = enter("cel_cell_format_get_number_format")) return code;
  if (file == nullptr || format == nullptr || out == nullptr) return kNullPointer;
  *out = made(format->first.numberFormat);
  return 0;
}

cel_result cel_file_number_format_create_from_default(cel_file* file, int32_t category, int32_t index,
                                                      cel_number_format** out) {
  if (uint32_t code = enter("cel_file_number_format_create_from_default")) return code;
  if (file == nullptr || out == nullptr) return kNullPointer;
  // A negative category turns into a huge unsigned number and gets an empty list, so this is
  // harmless before the check below. Category 2 with index 1 yields "c2 p2"; index 2 is refused.
  QStringList list = defaults(static_cast<uint32_t>(category));
  if (category < 0 || index < 0 || index >= list.size()) return kInvalid;
  *out = made(list.at(index));
  return 0;
}

// Like the cell format's release, it goes ahead whatever enter() returns. Since the handle is
// cleared, a second release through the same pointer returns 0 and leaves the live count alone.
cel_result cel_number_format_release(cel_number_format** object) {
  enter("cel_number_format_release");
  if (object == nullptr || *object == nullptr) return 0;
  delete *object;
  *object = nullptr;
  --engine().liveNumberFormats;
  return 0;
}

cel_result cel_number_format_get_category(cel_number_format* object, uint32_t* category) {
  if (uint32_t code = enter("cel_number_format_get_category")) return code;
  *category = object->category;
  return 0;
}

cel_result cel_number_format_set_category(cel_number_format* object, int32_t category) {
  if (uint32_t code = enter("cel_number_format_set_category")) return code;
  if (category < 0) return kInvalid;
  // Setting currency on a format that is already currency keeps its places and currency index.
  if (category == 3 && object->category != 3) {
    // Into currency from elsewhere: two places and the plain dollar, as the engine does.
    object->places = 2;
    object->currency = 0;
  }
  // Categories above 8 collapse to 0, which has no default list.
  object->category = category > 8 ? 0 : static_cast<uint32_t>(category);
  // The entry number belongs to the old category's list. Without the reset, "c4 d1" switched to
  // category 5 would become "c5 d1" and pass for that list's second entry.
  object->entry = -1;
  return 0;
}

namespace {

// These are the categories for which text() writes p; the thousands separator is allowed for the
// same ones.
bool takesPlaces(const cel_number_format* f) {
  return f->category == 2 || f->category == 3 || f->category == 6 || f->category == 7;
}
bool takesNegatives(const cel_number_format* f) { return f->category == 2 || f->category == 3; }

// The number format's yes-or-no options share one shape: a setter refused where the category
// has no such option.
using Flag = bool cel_number_format::*;

// The entry point's own name is passed in, so enter() sees the public function and not this
// helper. Reading is allowed in every category; only the setters refuse.
cel_result getFlag(const char* name, const cel_number_format* object, Flag field, uint8_t* flag) {
  if (uint32_t code = enter(name)) return code;
  *flag = object->*field ? 1 : 0;
  return 0;
}

cel_result setFlag(const char* name, cel_number_format* object, bool (*allowed)(const cel_number_format*),
                   Flag field, uint8_t flag) {
  if (uint32_t code = enter(name)) return code;
  // A refusal leaves the field as it was.
  if (!allowed(object)) return kInvalid;
  object->*field = flag != 0;
  return 0;
}

}  // namespace

cel_result cel_number_format_get_decimal_places(cel_number_format* object, int32_t* count) {
  if (uint32_t code = enter("cel_number_format_get_decimal_places")) return code;
  *count = object->places;
  return 0;
}

cel_result cel_number_format_set_decimal_places(cel_number_format* object, int32_t count) {
  if (uint32_t code = enter("cel_number_format_set_decimal_places")) return code;
  // Negative counts are refused, but there is no upper limit.
  if (count < 0 || !takesPlaces(object)) return kInvalid;
  object->places = count;
  return 0;
}

cel_result cel_number_format_get_thousand_separator(cel_number_format* object, uint8_t* flag) {
  return getFlag("cel_number_format_get_thousand_separator", object, &cel_number_format::thousands, flag);
}

cel_result cel_number_format_set_thousand_separator(cel_number_format* object, uint8_t flag) {
  // Uses the wider test, so categories 6 and 7 accept a separator while the two negative styles
  // below are confined to 2 and 3.
  return setFlag("cel_number_format_set_thousand_separator", object, takesPlaces, &cel_number_format::thousands, flag);
}

cel_result cel_number_format_get_red_negative(cel_number_format* object, uint8_t* flag) {
  return getFlag("cel_number_format_get_red_negative", object, &cel_number_format::red, flag);
}

cel_result cel_number_format_set_red_negative(cel_number_format* object, uint8_t flag) {
  return setFlag("cel_number_format_set_red_negative", object, takesNegatives, &cel_number_format::red, flag);
}

cel_result cel_number_format_get_parenthesis_negative(cel_number_format* object, uint8_t* flag) {
  return getFlag("cel_number_format_get_parenthesis_negative", object, &cel_number_format::paren, flag);
}

cel_result cel_number_format_set_parenthesis_negative(cel_number_format* object, uint8_t flag) {
  return setFlag("cel_number_format_set_parenthesis_negative", object, takesNegatives, &cel_number_format::paren, flag);
}

cel_result cel_number_format_get_currency(cel_number_format* object, int32_t* index) {
  if (uint32_t code = enter("cel_number_format_get_currency")) return code;
  // The setter can't store such an index, but parsing can: a cell whose text holds "y9" arrives
  // here. *index is written on this failure as well, so callers must go by the result code.
  if (object->currency < 0 || object->currency >= kCurrencies.size()) {
    *index = 71;
    return kInvalid;
  }
  *index = object->currency;
  return 0;
}

cel_result cel_number_format_set_currency(cel_number_format* object, int32_t index) {
  if (uint32_t code = enter("cel_number_format_set_currency")) return code;
  // The category must be set to 3 before the currency. Done the other way round, the currency is
  // refused, and entering category 3 would reset it to 0 anyway.
  if (object->category != 3 || index < 0 || index >= kCurrencies.size()) return kInvalid;
  object->currency = index;
  return 0;
}

cel_result cel_number_format_get_format_string(cel_number_format* object, uint16_t* buffer, uint16_t* capacity) {
  if (uint32_t code = enter("cel_number_format_get_format_string")) return code;
  // Returns the fake's notation, the same text that is stored when this object is set on a cell
  // format.
  copyLimited(object->text(), buffer, capacity);
  return 0;
}

// Finds which default entry the object equals by comparing complete texts. "c2 p2" gives category
// 2, index 1; "c2 p2 t1" matches nothing and gives 0 and 0. Index 0 is also a valid position, so
// only the category tells a miss from a match.
cel_result cel_number_format_string_get_category_and_default_index(cel_number_format* object, uint32_t* category,
                                                                   uint32_t* index) {
  if (uint32_t code = enter("cel_number_format_string_get_category_and_default_index")) return code;
  uint32_t foundCategory = 0;
  uint32_t foundIndex = 0;
  const QString text = object->text();
  // The scan runs on after a match, which does no harm because no two entries share a text.
  for (uint32_t c = 1; c <= 8; ++c) {
    QStringList list = defaults(c);
    for (int i = 0; i < list.size(); ++i) {
      if (list.at(i) == text) {
        foundCategory = c;
        foundIndex = static_cast<uint32_t>(i);
      }
    }
  }
  // Either result may be left out by passing null.
  if (category != nullptr) *category = foundCategory;
  if (index != nullptr) *index = foundIndex;
  return 0;
}

cel_result cel_file_get_number_format_default_list_count(cel_file* file, int32_t category, uint32_t* count) {
  if (uint32_t code = enter("cel_file_get_number_format_default_list_count")) return code;
  // Unlike creation from a default, a negative category is no error here: the cast takes it past
  // every case, so the count is 0 and the call succeeds.
  if (file == nullptr || count == nullptr) return kNullPointer;
  *count = static_cast<uint32_t>(defaults(static_cast<uint32_t>(category)).size());
  return 0;
}

cel_result cel_file_get_currency_default_list_count(cel_file* file, uint32_t* count) {
  if (uint32_t code = enter("cel_file_get_currency_default_list_count")) return code;
  if (file == nullptr || count == nullptr) return kNullPointer;
  *count = static_cast<uint32_t>(kCurrencies.size());
  return 0;
}

cel_result cel_file_get_currency_description(cel_file* file, int32_t index, uint16_t* buffer, uint16_t* capacity) {
  if (uint32_t code = enter("cel_file_get_currency_description")) return code;
  if (file == nullptr || capacity == nullptr) return kNullPointer;
  if (index < 0 || index >= kCurrencies.size()) return kInvalid;
  // A null buffer asks for the length alone. "Euro (EUR)" reports 10, after which the caller
  // passes a buffer of 11 units with a capacity of 10.
  if (buffer == nullptr) {
    *capacity = static_cast<uint16_t>(kCurrencies.at(index).size());
    return 0;
  }
  copyLimited(kCurrencies.at(index), buffer, capacity);
  return 0;
}

cel_result cel_file_generate_number_format_sample(cel_file* file, cel_number_format* object, const uint16_t* sample,
                                                  int32_t length, uint16_t* buffer, uint16_t* capacity,
                                                  uint8_t* colour) {
  if (uint32_t code = enter("cel_file_generate_number_format_sample")) return code;
  if (file == nullptr || object == nullptr || capacity == nullptr) return kNullPointer;
  QString typed = QString::fromUtf16(reinterpret_cast<const char16_t*>(sample), length);
  // Joins the input and the notation, so 1234 under "c2 p2" returns "1234|c2 p2", showing both
  // which text and which format arrived.
  copyLimited(typed + "|" + object->text(), buffer, capacity);
  // The colour is optional and occupies three bytes; a sample's is black even for red negatives.
  if (colour != nullptr) std::memset(colour, 0, 3);
  return 0;
}

cel_result cel_file_generate_active_cell_number_format_preview(cel_file* file, cel_number_format* object,
                                                               uint16_t* buffer, uint16_t* capacity,
                                                               uint8_t* colour) {
  if (uint32_t code = enter("cel_file_generate_active_cell_number_format_preview")) return code;
  if (file == nullptr || object == nullptr || capacity == nullptr) return kNullPointer;
  // The text comes from the engine's previewText as it stands; the number format affects only the
  // colour.
  copyLimited(engine().previewText, buffer, capacity);
  // Red needs both the format's red option and a negative active cell.
  const bool red = object->red && engine().previewNegative;
  if (colour != nullptr) {
    colour[0] = red ? 255 : 0;
    colour[1] = 0;
    colour[2] = 0;
  }
  return 0;
}

}  // extern "C"

// Carries nothing but the sheet number. Titles and series are read from the engine at each call,
// so a change there shows through an info obtained earlier.
struct cel_chart_info {
  int32_t sheet;
};

extern "C" {

cel_result cel_chart_get_chart_info(cel_file* file, int32_t sheet, cel_chart_info** info) {
  if (uint32_t code = enter("cel_chart_get_chart_info")) return code;
  if (file == nullptr || info == nullptr) return kNullPointer;
  // Only sheets listed in chartSheets have a chart; for others *info is left unset and nothing is
  // counted.
  if (engine().chartSheets.count(sheet) == 0) return kInvalid;
  *info = new cel_chart_info{sheet};
  // Balanced by the decrement in cel_chart_release_chart_info, which the caller must reach once
  // for each info.
  ++engine().liveChartInfos;
  return 0;
}

// Stricter than the number format's release: a code from enter() leaves the object alive and
// counted, and a null or already cleared handle is an error.
cel_result cel_chart_release_chart_info(cel_chart_info** info) {
  if (uint32_t code = enter("cel_chart_release_chart_info")) return code;
  if (info == nullptr || *info == nullptr) return kNullPointer;
  delete *info;
  *info = nullptr;
  --engine().liveChartInfos;
  return 0;
}

cel_result cel_chart_get_title(cel_chart_info* info, uint16_t* buffer, uint16_t* capacity) {
  if (uint32_t code = enter("cel_chart_get_title")) return code;
  if (info == nullptr || buffer == nullptr || capacity == nullptr) return kNullPointer;
  copyLimited(engine().chartTitle, buffer, capacity);
  return 0;
}

cel_result cel_chart_get_series_count(cel_chart_info* info, int32_t* count) {
  if (uint32_t code = enter("cel_chart_get_series_count")) return code;
  if (info == nullptr || count == nullptr) return kNullPointer;
  *count = static_cast<int32_t>(engine().seriesTitles.size());
  return 0;
}

cel_result cel_chart_get_series_title(cel_chart_info* info, int32_t index, uint16_t* buffer, uint16_t* capacity) {
  if (uint32_t code = enter("cel_chart_get_series_title")) return code;
  if (info == nullptr || buffer == nullptr || capacity == nullptr) return kNullPointer;
  if (index < 0 || index >= static_cast<int32_t>(engine().seriesTitles.size())) return kInvalid;
  copyLimited(engine().seriesTitles[static_cast<size_t>(index)], buffer, capacity);
  return 0;
}

cel_result cel_chart_get_series_color(cel_chart_info* info, int32_t index, uint8_t* rgb) {
  if (uint32_t code = enter("cel_chart_get_series_color")) return code;
  if (info == nullptr || rgb == nullptr) return kNullPointer;
  // Checked against the colour list, which is separate from the titles that give the series count,
  // so a test must fill both for each series.
  if (index < 0 || index >= static_cast<int32_t>(engine().seriesColours.size())) return kInvalid;
  const uint32_t colour = engine().seriesColours[static_cast<size_t>(index)];
  // Red is in the highest of the three bytes: 0x112233 comes out as 0x11, 0x22, 0x33.
  rgb[0] = (colour >> 16) & 0xFF;
  rgb[1] = (colour >> 8) & 0xFF;
  rgb[2] = colour & 0xFF;
  return 0;
}

}  // extern "C"
