// Reading a localisation file item by item. Only the root and its four kinds of child matter;
// everything else is skipped, but a child out of place makes the whole file malformed, so a
// half-understood file never replaces the locale's words.
#include "cellarium-engine/calc/XmlLocalizationLoader.h"

#include <cstdlib>
#include <cstring>

#include "package/xml/DXMLTokenizer.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"

namespace {

// The four child states must keep the order of kElements and of the loader's tables, because
// ParseXmlFile computes kInString + kind and state - kInString. Reordering one alone would file
// values in the wrong table.
enum State { kOutside, kInRoot, kInString, kInCurrency, kInDateFormat, kInTimeFormat };

const char* const kElements[] = {"string", "currency", "dateformat", "timeformat"};

int ElementKind(const char* name) {
  for (int k = 0; k < 4; ++k) {
    if (std::strcmp(name, kElements[k]) == 0) return k;
  }
  return -1;
}

// The tokenizer's read callback; context must be the VFile that ParseXmlFile was given, as the
// cast is unchecked. End of file is turned into success, so it does not end the parse as a
// failure.
unsigned ReadFromFile(void* context, unsigned maximum, char* buffer, unsigned* count) {
  *count = 0;
  const BrmResult rc = static_cast<VFile*>(context)->Read(maximum, buffer, count);
  return rc == vfileErrEOF ? 0u : rc;
}

// The numeric value of a character reference's digits, or -1.
long CharacterReference(const char* digits, size_t n) {
  const bool hex = n > 0 && (digits[0] == 'x' || digits[0] == 'X');
  long value = 0;
  size_t i = hex ? 1 : 0;
  // Refuses "&#;" and "&#x;", which have no digits.
  if (i == n) return -1;
  for (; i < n; ++i) {
    const char c = digits[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    // Testing the value before it is multiplied keeps it at or below 0x10FFFF * 16 + 15, which
    // fits a 32-bit long however many digits follow.
    if (digit < 0 || value > 0x10FFFF) return -1;
    value = value * (hex ? 16 : 10) + digit;
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  // Zero would end the string early, and PutUtf8 writes at most three bytes, so only 1 to 0xFFFF
  // without the surrogates is accepted; anything else leaves the reference undecoded.
  return value > 0 && value <= 0xFFFF && !surrogate ? value : -1;
}

// Writes one to three bytes without a terminator and returns their number. unit must lie in 0 to
// 0xFFFF: 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC.
size_t PutUtf8(long unit, char* out) {
  if (unit < 0x80) {
    out[0] = static_cast<char>(unit);
    return 1;
  }
  if (unit < 0x800) {
    out[0] = static_cast<char>(0xC0 | (unit >> 6));
    out[1] = static_cast<char>(0x80 | (unit & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (unit >> 12));
  out[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (unit & 0x3F));
  return 3;
}

// A new copy (malloc) with the five named entities and character references replaced; an unknown
// reference stays as it stands.
char* DecodedCopy(const char* text, size_t n) {
  char* out = static_cast<char*>(std::malloc(n + 1));
  if (out == nullptr) return nullptr;
  static const struct {
    const char* name;
    char c;
  } kNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  size_t w = 0;
  for (size_t i = 0; i < n;) {
    // The search is bounded by n because the text need not be terminated. Without a semicolon in
    // the rest, the '&' is an ordinary character.
    const char* semicolon = text[i] == '&' ? static_cast<const char*>(std::memchr(text + i, ';', n - i)) : nullptr;
    if (semicolon == nullptr) {
      out[w++] = text[i++];
      continue;
    }
    const char* name = text + i + 1;
    const size_t length = static_cast<size_t>(semicolon - name);
    long unit = -1;
    if (length > 0 && name[0] == '#') {
      unit = CharacterReference(name + 1, length - 1);
    } else {
      for (const auto& e : kNamed) {
        // Comparing the length as well keeps a mere prefix such as "&l;" from matching "lt".
        if (std::strlen(e.name) == length && std::strncmp(e.name, name, length) == 0) unit = e.c;
      }
    }
    // A reference ("&#N;" at least) is never shorter than the one to three bytes it stands for.
    if (unit < 0) {
      // Only the '&' is copied and scanning resumes right behind it, so a real reference further
      // on is still found: "&x &lt;" becomes "&x <".
      out[w++] = text[i++];
      continue;
    }
    w += PutUtf8(unit, out + w);
    // Continues behind the semicolon and never rescans the output, so "&amp;lt;" gives "&lt;" and
    // not "<".
    i = static_cast<size_t>(semicolon - text) + 1;
  }
  out[w] = 0;
  return out;
}

// Attribute names come with a length, so the length is compared before the characters. Null when
// the tag has no such attribute.
const DXMLTokenizerAttribute* Attribute(const DXMLTokenizerItem& item, const char* name) {
  for (uint32_t i = 0; i < item.attributeCount; ++i) {
    const DXMLTokenizerAttribute& a = item.attributes[i];
    if (a.nameLength == std::strlen(name) && std::strncmp(a.name, name, a.nameLength) == 0) return &a;
  }
  return nullptr;
}

// A missing attribute gives an empty string, which leaves null to mean that memory ran out.
char* AttributeCopy(const DXMLTokenizerItem& item, const char* name) {
  const DXMLTokenizerAttribute* a = Attribute(item, name);
  return a != nullptr ? DecodedCopy(a->value, a->valueLength) : DecodedCopy("", 0);
}

// Takes over text: the list keeps it or it is freed here. A null text is reported as a failed
// allocation, so callers can pass the result of a copying call straight in.
BrmResult Add(DVector<char*>* list, char* text) {
  if (text == nullptr) return generalErrMemoryError;
  const BrmResult rc = list->AddItem(text);
  if (rc != NO_ERROR) std::free(text);
  return rc;
}

// Appends text to the last value of list.
BrmResult AppendToLast(DVector<char*>* list, const char* text, size_t n) {
  // The list must not be empty. ParseXmlFile ensures this by adding an empty value at the start
  // tag, before any character data can arrive. Text that comes in several pieces is joined one
  // piece at a time.
  char* decoded = DecodedCopy(text, n);
  if (decoded == nullptr) return generalErrMemoryError;
  char*& last = (*list)[list->GetCount() - 1];
  const size_t had = std::strlen(last);
  const size_t add = std::strlen(decoded);
  char* joined = static_cast<char*>(std::realloc(last, had + add + 1));
  // A failed realloc leaves the old string valid and still in the list, so only the decoded piece
  // is freed.
  if (joined == nullptr) {
    std::free(decoded);
    return generalErrMemoryError;
  }
  std::memcpy(joined + had, decoded, add + 1);
  std::free(decoded);
  // last refers to the list's own slot, so this replaces the pointer that realloc may have
  // invalidated.
  last = joined;
  return NO_ERROR;
}

// The strings are released before Reset, while the list still has their pointers; free() matches
// the malloc and realloc that made them.
void FreeAll(DVector<char*>* list) {
  for (unsigned i = 0; i < list->GetCount(); ++i) std::free((*list)[i]);
  list->Reset();
}

}  // namespace

DXmlLocalizationLoader::DXmlLocalizationLoader() : mLoaded(0), mComponent(xls_localization_none), mLocale{} {}

DXmlLocalizationLoader::~DXmlLocalizationLoader() { Release(); }

// Brings the loader back to its constructed state, so it can be reused and released any number of
// times.
void DXmlLocalizationLoader::Release() {
  for (Table& table : mTables) {
    FreeAll(&table.ids);
    FreeAll(&table.values);
  }
  mLoaded = 0;
  mComponent = xls_localization_none;
  mLocale[0] = 0;
}

BrmResult DXmlLocalizationLoader::Init(const char* path) {
  if (path == nullptr) return generalErrNULLPointer;
  // The old contents go before the file is opened, so a path that cannot be read leaves the loader
  // empty. Only a null path leaves them in place.
  Release();
  VFile file;
  BrmResult rc = file.Init(path);
  if (rc == NO_ERROR) rc = file.Open(VFile::kReadOnly);
  if (rc != NO_ERROR) return rc;
  rc = ParseXmlFile(&file);
  file.Close();
  // Drops the entries read before the failure.
  if (rc != NO_ERROR) {
    Release();
    return rc;
  }
  // Set only after the whole file has been read, since the lookups go by this flag.
  mLoaded = 1;
  return NO_ERROR;
}

BrmResult DXmlLocalizationLoader::Init(const uint16_t* path) {
  if (path == nullptr) return generalErrNULLPointer;
  VString wide;
  BrmResult rc = wide.Copy(path, VString::kEncodingUTF16LE);
  // The path is converted to UTF-8 because the narrow overload does the actual loading.
  if (rc == NO_ERROR) rc = wide.Convert(VString::kEncodingUTF8);
  if (rc != NO_ERROR) return rc;
  return Init(wide.GetNarrowStringPointer());
}

BrmResult DXmlLocalizationLoader::ParseXmlFile(void* file) {
  DXMLTokenizer reader;
  unsigned rc = reader.Initialize(ReadFromFile, file);
  // Running out of memory is translated to the platform's code here and in the loop; other
  // tokenizer codes are passed on as they are.
  if (rc != xmlTokenizerOK) return rc == xmlTokenizerOutOfMemory ? generalErrMemoryError : rc;
  State state = kOutside;
  for (;;) {
    DXMLTokenizerItem item{};
    rc = reader.ParseItem(&item);
    if (rc == xmlTokenizerEndOfInput) return NO_ERROR;
    if (rc == xmlTokenizerOutOfMemory) return generalErrMemoryError;
    if (rc != xmlTokenizerOK) return rc;
    // An empty element such as <string id="a"/> counts as start and end at once. The start
    // branches are tested first and set the state that follows, so the end branches do not handle
    // it again.
    const bool start = item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag;
    const bool end = item.type == xmlItemEndTag || item.type == xmlItemEmptyElementTag;
    BrmResult step = NO_ERROR;
    if (start && std::strcmp(item.text, "localization") == 0) {
      if (state != kOutside) return kLocalizationErrMalformed;
      const DXMLTokenizerAttribute* component = Attribute(item, "component");
      const char* names[] = {"ltn", "cel", "lntr"};
      mComponent = xls_localization_none;
      for (uint32_t i = 0; component != nullptr && i < 3; ++i) {
        if (component->valueLength == std::strlen(names[i]) &&
            std::strncmp(component->value, names[i], component->valueLength) == 0) {
          // The component number is the position in names plus one, so "cel" gives 2; the order of
          // names must match the constants.
          mComponent = i + 1;
        }
      }
      // Reached for a missing attribute as well as for an unknown name.
      if (mComponent == xls_localization_none) return kLocalizationErrUnknownComponent;
      const DXMLTokenizerAttribute* locale = Attribute(item, "locale");
      // At most six bytes are kept, undecoded, so mLocale needs room for seven with the
      // terminator. A missing attribute gives an empty string.
      const uint32_t n = locale == nullptr ? 0 : (locale->valueLength < 6 ? locale->valueLength : 6);
      if (n > 0) std::memcpy(mLocale, locale->value, n);
      mLocale[n] = 0;
      state = item.type == xmlItemEmptyElementTag ? kOutside : kInRoot;
      continue;
    }
    if (end && std::strcmp(item.text, "localization") == 0) {
      if (state != kInRoot) return kLocalizationErrMalformed;
      state = kOutside;
      continue;
    }
    const int kind = (start || end) ? ElementKind(item.text) : -1;
    if (start && kind >= 0) {
      // The four elements are accepted directly under the root only; one inside another, or
      // outside the root, ends the parse.
      if (state != kInRoot) return kLocalizationErrMalformed;
      // The id and an empty value are added together, so equal indexes in the two lists belong
      // together. The empty value is what AppendToLast extends, and it remains when the element
      // has no text.
      step = Add(&mTables[kind].ids, AttributeCopy(item, "id"));
      if (step == NO_ERROR) step = Add(&mTables[kind].values, DecodedCopy("", 0));
      if (step != NO_ERROR) return step;
      state = item.type == xmlItemEmptyElementTag ? kInRoot : static_cast<State>(kInString + kind);
    } else if (end && kind >= 0) {
      // The end tag must belong to the open child: </currency> while a string is open is
      // malformed.
      if (state != static_cast<State>(kInString + kind)) return kLocalizationErrMalformed;
      state = kInRoot;
    } else if (item.type == xmlItemCharacterData && state >= kInString) {
      // Text directly under the root is dropped. Tags of other names do not change the state, so
      // <string>a<b>c</b></string> collects "ac".
      step = AppendToLast(&mTables[state - kInString].values, item.text, item.length);
      if (step != NO_ERROR) return step;
    }
  }
}

uint32_t DXmlLocalizationLoader::GetComponent() const { return mLoaded != 0 ? mComponent : 0; }

const char* DXmlLocalizationLoader::GetLocale() const { return mLoaded != 0 ? mLocale : nullptr; }

BrmResult DXmlLocalizationLoader::Find(const Table& table, const char* id, int number, const char** value) const {
  *value = nullptr;
  if (mLoaded == 0) return generalErrNotInitialized;
  // Searches in file order, so the first of two equal ids wins. An id that is not there is no
  // failure: the result is NO_ERROR with a null value.
  for (unsigned i = 0; i < table.ids.GetCount() && i < table.values.GetCount(); ++i) {
    const char* stored = table.ids[i];
    bool match = false;
    // A null id selects the search by number.
    if (id != nullptr) {
      match = std::strcmp(stored, id) == 0;
    } else {
      char* stop = nullptr;
      const long parsed = std::strtol(stored, &stop, 10);
      // The stored id must be a decimal number to its end: "12" matches 12, while "12a" and an
      // empty id match nothing.
      match = stop != stored && *stop == 0 && parsed == number;
    }
    if (match) {
      *value = table.values[i];
      return NO_ERROR;
    }
  }
  return NO_ERROR;
}

// The copy is made with malloc and belongs to the caller. If the id is not found the result is
// still NO_ERROR and *out is untouched, so the caller should set it to null beforehand.
BrmResult DXmlLocalizationLoader::Narrow(const Table& table, const char* id, int number, char** out) const {
  if (out == nullptr) return generalErrNULLPointer;
  const char* value = nullptr;
  const BrmResult rc = Find(table, id, number, &value);
  if (rc != NO_ERROR || value == nullptr) return rc;
  char* copy = static_cast<char*>(std::malloc(std::strlen(value) + 1));
  if (copy == nullptr) return generalErrMemoryError;
  std::memcpy(copy, value, std::strlen(value) + 1);
  *out = copy;
  return NO_ERROR;
}

// Follows the same rules as Narrow, with the copy in 16-bit units.
BrmResult DXmlLocalizationLoader::Wide(const Table& table, const char* id, int number, uint16_t** out) const {
  if (out == nullptr) return generalErrNULLPointer;
  const char* value = nullptr;
  const BrmResult rc = Find(table, id, number, &value);
  if (rc != NO_ERROR || value == nullptr) return rc;
  return ConvertNarrowStringToWide(value, out);
}

BrmResult DXmlLocalizationLoader::AllocLocalizedStringForId(const char* id, char** out) const {
  // Null has to be refused here, because Find would take it as a search for the number 0.
  return id == nullptr ? generalErrNULLPointer : Narrow(mTables[kString], id, 0, out);
}
BrmResult DXmlLocalizationLoader::AllocLocalizedStringForId(const char* id, uint16_t** out) const {
  return id == nullptr ? generalErrNULLPointer : Wide(mTables[kString], id, 0, out);
}
BrmResult DXmlLocalizationLoader::AllocLocalizedCurrencyStringForId(int id, char** out) const {
  return Narrow(mTables[kCurrency], nullptr, id, out);
}
BrmResult DXmlLocalizationLoader::AllocLocalizedCurrencyStringForId(int id, uint16_t** out) const {
  return Wide(mTables[kCurrency], nullptr, id, out);
}
BrmResult DXmlLocalizationLoader::AllocLocalizedDateFormatString(int id, char** out) const {
  return Narrow(mTables[kDateFormat], nullptr, id, out);
}
BrmResult DXmlLocalizationLoader::AllocLocalizedDateFormatString(int id, uint16_t** out) const {
  return Wide(mTables[kDateFormat], nullptr, id, out);
}
BrmResult DXmlLocalizationLoader::AllocLocalizedTimeFormatString(int id, char** out) const {
  return Narrow(mTables[kTimeFormat], nullptr, id, out);
}
BrmResult DXmlLocalizationLoader::AllocLocalizedTimeFormatString(int id, uint16_t** out) const {
  return Wide(mTables[kTimeFormat], nullptr, id, out);
}

BrmResult DXmlLocalizationLoader::GetDateFormatCount(unsigned* count) const {
  // Needs no test for a loaded file: Release empties the table, so the count is then 0.
  if (count == nullptr) return generalErrNULLPointer;
  *count = mTables[kDateFormat].values.GetCount();
  return NO_ERROR;
}

BrmResult DXmlLocalizationLoader::GetTimeFormatCount(unsigned* count) const {
  if (count == nullptr) return generalErrNULLPointer;
  *count = mTables[kTimeFormat].values.GetCount();
  return NO_ERROR;
}

BrmResult DXmlLocalizationLoader::ConvertNarrowStringToWide(const char* text, uint16_t** out) {
  if (out == nullptr) return generalErrNULLPointer;
  // A null text succeeds and leaves *out as it was.
  if (text == nullptr) return NO_ERROR;
  VString s;
  BrmResult rc = s.Copy(text, VString::kEncodingUTF8);
  if (rc == NO_ERROR) rc = s.Convert(VString::kEncodingUTF16LE);
  if (rc != NO_ERROR) return rc;
  // Bytes become 16-bit units; the extra unit allocated below holds the terminator, which is
  // written separately.
  const unsigned units = s.GetNumBytes() / 2;
  uint16_t* wide = static_cast<uint16_t*>(std::malloc((units + 1) * sizeof(uint16_t)));
  if (wide == nullptr) return generalErrMemoryError;
  if (units > 0) std::memcpy(wide, s.GetWideStringPointer(), units * sizeof(uint16_t));
  wide[units] = 0;
  *out = wide;
  return NO_ERROR;
}
