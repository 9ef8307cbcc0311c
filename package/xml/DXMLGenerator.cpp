/*
 * Holds one tag as heap copies of its name and attributes and writes it out as text. Initialize
 * replaces the whole tag, and the attribute methods then edit the list, finding entries by name
 * through FindAttribute. GenerateXML measures the text with TagSize and fills a buffer of just
 * that size, so the two must agree byte for byte. InsertXMLToBuffer generates into a temporary
 * buffer and splices the result into the caller's bytes.
 */
#include "package/xml/DXMLGenerator.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/IntToText.h"

namespace {

constexpr char kQuoteEntity[] = "&quot;";
constexpr uint32_t kQuoteEntityLength = sizeof(kQuoteEntity) - 1;

// A malloc'ed NUL-terminated copy of length bytes, or null.
char* CopyBytes(const char* text, uint32_t length) {
  // Widened before the addition, so with a 64-bit size_t the largest length does not wrap to 0.
  char* copy = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (copy == nullptr) return nullptr;
  if (length > 0) memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

uint32_t QuotesIn(const char* value, uint32_t length) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < length; ++i) n += value[i] == '"';
  return n;
}

char* Put(char* out, const char* text, uint32_t length) {
  if (length > 0) memcpy(out, text, length);
  return out + length;
}

// Writes length bytes plus 5 more for each double quote, the amount TagSize counts: a"b has 3
// bytes and becomes a&quot;b with 8.
char* PutValue(char* out, const char* value, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    if (value[i] == '"') {
      out = Put(out, kQuoteEntity, kQuoteEntityLength);
    } else {
      *out++ = value[i];
    }
  }
  return out;
}

}  // namespace

void DXMLGenerator::Clear() {
  ResetAttributeArray();
  free(mName);
  mName = nullptr;
  mNameLength = 0;
  mType = kNoType;
}

// A slot that Initialize filled only in part holds null pointers, which free accepts.
void DXMLGenerator::ResetAttributeArray() {
  for (uint32_t i = 0; i < mAttributeCount; ++i) {
    free(mAttributes[i].name);
    free(mAttributes[i].value);
  }
  free(mAttributes);
  mAttributes = nullptr;
  mAttributeCount = 0;
}

// The old name and attributes are freed before the copy is made, so name must not point into them.
// A failed copy leaves a null name of length 0.
unsigned DXMLGenerator::Initialize(const char* name, uint32_t length, DXMLTokenizerItemType type) {
  if (name == nullptr) return 0;
  ResetAttributeArray();
  free(mName);
  mType = type;
  mName = CopyBytes(name, length);
  mNameLength = mName == nullptr ? 0 : length;
  return mName == nullptr ? 1 : 0;
}

unsigned DXMLGenerator::Initialize(const DXMLTokenizerItem* item) {
  if (item == nullptr) return generalErrNULLPointer;
  if (item->text == nullptr) return generalErrNULLPointer;
  // These checks come before the held tag is touched, so a refusal here leaves it as it was.
  if (item->attributeCount > 0 && item->attributes == nullptr) return generalErrNULLPointer;
  unsigned result = Initialize(item->text, item->length, item->type);
  for (uint32_t i = 0; result == 0 && i < item->attributeCount; ++i) {
    const DXMLTokenizerAttribute& a = item->attributes[i];
    // By now the old tag is gone: a refusal leaves the new name and the attributes before this
    // one. Names are not compared, so a repeated attribute is kept twice.
    if (a.name == nullptr || a.value == nullptr) return generalErrNULLPointer;
    result = GrowAttributeArray();
    if (result != 0) break;
    // The slot belongs to the array before the copies are made, so if one of them fails,
    // ResetAttributeArray still frees the other. Its lengths stay 0 until both copies exist, which
    // keeps the generating code from reading through a null pointer.
    Attribute& to = mAttributes[mAttributeCount - 1];
    to.name = CopyBytes(a.name, a.nameLength);
    to.value = CopyBytes(a.value, a.valueLength);
    if (to.name == nullptr || to.value == nullptr) return 1;
    to.nameLength = a.nameLength;
    to.valueLength = a.valueLength;
  }
  return result;
}

unsigned DXMLGenerator::GrowAttributeArray() {
  const size_t count = static_cast<size_t>(mAttributeCount) + 1;
  // The result goes to a local first: when realloc fails, the old array is still held and still
  // valid.
  auto* grown = static_cast<Attribute*>(realloc(mAttributes, count * sizeof(Attribute)));
  if (grown == nullptr) return 1;
  mAttributes = grown;
  mAttributes[mAttributeCount] = Attribute{nullptr, 0, nullptr, 0};
  ++mAttributeCount;
  return 0;
}

int DXMLGenerator::FindAttribute(const char* name, uint32_t length) const {
  for (uint32_t i = 0; i < mAttributeCount; ++i) {
    const Attribute& a = mAttributes[i];
    // The lengths must match before the bytes are compared, so "id" does not find "idx". Case
    // counts, and a prefix is part of the name.
    if (a.nameLength == length && a.name != nullptr && memcmp(a.name, name, length) == 0) return static_cast<int>(i);
  }
  return -1;
}

unsigned DXMLGenerator::AddOrUpdateAttribute(const char* name, uint32_t nameLength, const char* value,
                                             uint32_t valueLength) {
  if (name == nullptr || value == nullptr) return generalErrMemoryError;
  // Copied before the old value is freed, so value may point at the very text it replaces, and a
  // failed copy leaves the attribute unchanged.
  char* newValue = CopyBytes(value, valueLength);
  if (newValue == nullptr) return 1;
  const int found = FindAttribute(name, nameLength);
  if (found >= 0) {
    Attribute& a = mAttributes[found];
    free(a.value);
    a.value = newValue;
    a.valueLength = valueLength;
    return 0;
  }
  char* newName = CopyBytes(name, nameLength);
  // The array grows last, so no empty slot has to be taken back when the name cannot be copied.
  // Until then both copies belong to this call.
  if (newName == nullptr || GrowAttributeArray() != 0) {
    free(newName);
    free(newValue);
    return 1;
  }
  mAttributes[mAttributeCount - 1] = Attribute{newName, nameLength, newValue, valueLength};
  return 0;
}

unsigned DXMLGenerator::AddOrUpdateAttribute(const char* name, uint32_t nameLength, int value) {
  // Room for the longest case: "-2147483648" is 11 characters, and the terminator makes 12.
  char text[12];
  BrmImplIToA(value, text, 10);
  return AddOrUpdateAttribute(name, nameLength, text, static_cast<uint32_t>(strlen(text)));
}

unsigned DXMLGenerator::DeleteAttribute(const char* name, uint32_t length) {
  if (name == nullptr) return 0;
  const int found = FindAttribute(name, length);
  if (found < 0) return 0;
  free(mAttributes[found].name);
  free(mAttributes[found].value);
  // Later attributes move down one place and keep their order: deleting index 1 of 4 moves 4 - 1 -
  // 1 = 2 entries. The memory is not shrunk.
  memmove(&mAttributes[found], &mAttributes[found + 1], (mAttributeCount - found - 1) * sizeof(Attribute));
  --mAttributeCount;
  return 0;
}

// The text stays the generator's and lasts until that attribute is updated or deleted, or the list
// is reset.
const char* DXMLGenerator::GetXMLAttrValue(const char* name) const {
  if (name == nullptr) return nullptr;
  const int found = FindAttribute(name, static_cast<uint32_t>(strlen(name)));
  return found < 0 ? nullptr : mAttributes[found].value;
}

// A null copy with result 0 means the attribute is absent; with generalErrMemoryError it means the
// allocation failed.
unsigned DXMLGenerator::GetXMLAttrValue(const char* name, char** copy) const {
  if (copy == nullptr) return generalErrNULLPointer;
  *copy = nullptr;
  if (name == nullptr) return 0;
  const int found = FindAttribute(name, static_cast<uint32_t>(strlen(name)));
  if (found < 0) return 0;
  *copy = CopyBytes(mAttributes[found].value, mAttributes[found].valueLength);
  return *copy == nullptr ? generalErrMemoryError : 0;
}

uint32_t DXMLGenerator::GetXMLAttrValueUInt32(const char* name) const {
  const char* value = GetXMLAttrValue(name);
  if (value == nullptr) return 0;
  // strtol stops at the first character that is no digit, so "12pt" gives 12. Text without a
  // leading number gives 0, just like an absent attribute, and "-1" wraps to 4294967295.
  return static_cast<uint32_t>(strtol(value, nullptr, 10));
}

bool DXMLGenerator::Generates(DXMLTokenizerItemType type) {
  return type == xmlItemStartTag || type == xmlItemEndTag || type == xmlItemEmptyElementTag;
}

// The angle brackets take 2 bytes, and an attribute takes 4 for its space, equals sign and quotes.
// An empty-element tag a with attribute b of value x"y needs 1 + 2, then 1 + 3 + 5 + 4, then 1 for
// the slash: 17 bytes. Summing in 64 bits lets an oversized tag be noticed instead of wrapping.
bool DXMLGenerator::TagSize(DXMLTokenizerItemType type, uint32_t* size) const {
  uint64_t n = static_cast<uint64_t>(mNameLength) + 2;
  if (type != xmlItemEndTag) {
    for (uint32_t i = 0; i < mAttributeCount; ++i) {
      const Attribute& a = mAttributes[i];
      const uint64_t quotes = QuotesIn(a.value, a.valueLength);
      n += static_cast<uint64_t>(a.nameLength) + a.valueLength + quotes * (kQuoteEntityLength - 1) + 4;
    }
  }
  if (type != xmlItemStartTag) n += 1;
  if (n > UINT32_MAX) return false;
  *size = static_cast<uint32_t>(n);
  return true;
}

unsigned DXMLGenerator::GenerateXML(DXMLTokenizerItemType type, char** buffer, uint32_t* size) const {
  // Checked ahead of the arguments: a generator without a tag succeeds and leaves *buffer and
  // *size untouched.
  if (!Generates(mType)) return 0;
  if (buffer == nullptr || size == nullptr) return generalErrMemoryError;
  if (!Generates(type)) return generalErrInvalidParameter;
  uint32_t n = 0;
  if (!TagSize(type, &n)) return generalErrInvalidParameter;
  // *buffer must be null or come from malloc. On failure the old block remains the caller's, with
  // *size unchanged.
  char* out = static_cast<char*>(realloc(*buffer, n));
  if (out == nullptr) return generalErrMemoryError;
  *buffer = out;
  *size = n;
  *out++ = '<';
  if (type == xmlItemEndTag) *out++ = '/';
  out = Put(out, mName, mNameLength);
  // An end tag leaves the attributes out, as TagSize does, so a loaded start tag can also produce
  // its end tag.
  if (type != xmlItemEndTag) {
    for (uint32_t i = 0; i < mAttributeCount; ++i) {
      const Attribute& a = mAttributes[i];
      *out++ = ' ';
      out = Put(out, a.name, a.nameLength);
      *out++ = '=';
      *out++ = '"';
      out = PutValue(out, a.value, a.valueLength);
      *out++ = '"';
    }
  }
  if (type == xmlItemEmptyElementTag) *out++ = '/';
  *out = '>';
  return 0;
}

unsigned DXMLGenerator::GenerateXML(char** buffer, uint32_t* size) const { return GenerateXML(mType, buffer, size); }

unsigned DXMLGenerator::InsertXMLToBuffer(uint32_t offset, char** buffer, uint32_t* length) const {
  if (buffer == nullptr || length == nullptr) return generalErrInvalidParameter;
  if (offset > *length || (*buffer == nullptr && *length != 0)) return generalErrInvalidParameter;
  char* tag = nullptr;
  uint32_t size = 0;
  unsigned result = GenerateXML(&tag, &size);
  // Size 0 with result 0 means the generator holds no tag, and the caller's buffer stays as it is.
  if (result != 0 || size == 0) {
    free(tag);
    return result;
  }
  const uint64_t total = static_cast<uint64_t>(*length) + size;
  char* grown = total > UINT32_MAX ? nullptr : static_cast<char*>(realloc(*buffer, total));
  if (grown == nullptr) {
    free(tag);
    return total > UINT32_MAX ? generalErrInvalidParameter : generalErrMemoryError;
  }
  // The ranges may overlap, hence memmove. With 10 bytes, offset 4 and a tag of 3, bytes 4 to 9
  // move to 7 to 12, and the tag fills 4 to 6.
  memmove(grown + offset + size, grown + offset, *length - offset);
  memcpy(grown + offset, tag, size);
  free(tag);
  *buffer = grown;
  *length = static_cast<uint32_t>(total);
  return 0;
}

unsigned DXMLGenerator::AppendXMLToBuffer(char** buffer, uint32_t* length) const {
  // Tested here as well because *length is read to form the offset.
  if (buffer == nullptr || length == nullptr) return generalErrInvalidParameter;
  return InsertXMLToBuffer(*length, buffer, length);
}
