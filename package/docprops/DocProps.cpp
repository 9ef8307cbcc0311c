/*
 * Fills one doc_props_t from either of two sources, clearing it first so that no value of an
 * earlier document survives. The XML reader walks the tokenizer's items and takes the text of the
 * elements it knows. The binary reader checks a header, collects the offsets of the wanted
 * properties from a table, then visits each. It reads through a 255-byte window that is refilled
 * by callback, and its byte readers share one error variable that turns later reads into no-ops
 * once set.
 */
#include "package/docprops/DocProps.h"

#include <cstring>
#include <ctime>
#include <string>

#include "package/xml/DXMLTokenizer.h"
#include "package/xml/XMLNames.h"
#include "platform/core/TimeHelpers.h"

namespace {

// The value the stream bytes FE FF give when read low byte first.
constexpr uint16_t kLittleEndian = 0xFFFE;
constexpr uint32_t kTypeAnsi = 30;
constexpr uint32_t kTypeFiletime = 64;
constexpr uint64_t kSecondsFrom1601To1970 = 11644473600ULL;

// The order matters: kIds follows it, the values up to kComments index the strings in
// doc_prop_binary, and those from kCreated on index the times after subtracting kCreated.
enum Wanted { kTitle, kAuthor, kComments, kCreated, kSaved, kWanted };
const uint32_t kIds[kWanted] = {2, 4, 6, 12, 13};

bool Same(const char* text, uint32_t length, const char* name) {
  return std::strlen(name) == length && std::memcmp(text, name, length) == 0;
}

// "dddd-dd-ddTdd:dd:dd" with an optional "Z"; -1 for any other form.
int64_t XmlTime(const std::string& text) {
  static const char kPattern[] = "dddd-dd-ddTdd:dd:ddZ";
  // Either 19 characters or 20 with the "Z"; the loop below runs over the text's length, so the
  // shorter form is not compared with the final "Z".
  if (text.size() != 19 && text.size() != 20) return -1;
  for (size_t k = 0; k < text.size(); ++k) {
    const char want = kPattern[k];
    if (want == 'd' ? (text[k] < '0' || text[k] > '9') : text[k] != want) return -1;
  }
  auto number = [&text](size_t at, size_t n) {
    int v = 0;
    for (size_t k = 0; k < n; ++k) v = v * 10 + (text[at + k] - '0');
    return v;
  };
  struct tm t {};
  // struct tm counts years from 1900 and months from 0, so "2024-03-05" becomes 124, 2 and 5.
  t.tm_year = number(0, 4) - 1900;
  t.tm_mon = number(5, 2) - 1;
  t.tm_mday = number(8, 2);
  t.tm_hour = number(11, 2);
  t.tm_min = number(14, 2);
  t.tm_sec = number(17, 2);
  return mktime_from_utc(&t);
}

// The character data up to the end tag of the element just started; a later piece replaces an earlier.
int ElementText(DXMLTokenizer& tokenizer, const std::string& name, std::string* text) {
  // Ends only at an end tag with the given name or when the tokenizer stops. An element without
  // character data leaves the text as the caller passed it.
  for (;;) {
    DXMLTokenizerItem item{};
    const unsigned rc = tokenizer.ParseItem(&item);
    if (rc != xmlTokenizerOK) return static_cast<int>(rc);
    if (item.type == xmlItemCharacterData) text->assign(item.text, item.length);
    if (item.type == xmlItemEndTag && Same(item.text, item.length, name.c_str())) return 0;
  }
}

// Loads the window from b->offset, so that field must be set before the call. An end-of-file code
// that comes with bytes is not an error: the last 45 bytes of a 300-byte stream are still used,
// and only a read that brings none gives vfileErrEOF.
bool Refill(binary_read_buffer_t* b, BrmResult* error) {
  unsigned count = 0;
  const unsigned rc = b->read(b->context, b->buffer, sizeof b->buffer, b->offset, &count);
  // Keeps position, which runs up to filled, inside the buffer even if the callback reports more
  // than was asked for.
  if (count > sizeof b->buffer) count = sizeof b->buffer;
  if (rc != 0 && rc != vfileErrEOF) {
    *error = rc;
    return false;
  }
  b->filled = count;
  b->position = 0;
  if (count == 0) {
    *error = vfileErrEOF;
    return false;
  }
  return true;
}

}  // namespace

void clear_doc_prop(doc_props_t* props) {
  if (props == nullptr) return;
  props->title.Clear();
  props->author.Clear();
  props->description.Clear();
  props->created = 0;
  props->last_saved = 0;
}

int doc_prop_xml(DXMLTokenizer& tokenizer, doc_props_t* props) {
  if (props == nullptr) return -1;
  clear_doc_prop(props);
  bool inside = false;
  // A date in a form the reader does not take stays unknown; the values after it are still read.
  int result = 0;
  for (;;) {
    DXMLTokenizerItem item{};
    const unsigned rc = tokenizer.ParseItem(&item);
    if (rc != xmlTokenizerOK) return static_cast<int>(rc);
    const bool properties = xml_is_local(item, "coreProperties");
    if (item.type == xmlItemEndTag && properties) return result;
    if (item.type != xmlItemStartTag) continue;
    // Everything before the coreProperties start tag is passed over, so a matching name outside it
    // is not taken.
    if (!inside) {
      inside = properties;
      continue;
    }
    VString* field = xml_is_local(item, "title")         ? &props->title
                     : xml_is_local(item, "creator")     ? &props->author
                     : xml_is_local(item, "description") ? &props->description
                                                         : nullptr;
    uint32_t* time = xml_is_local(item, "created")    ? &props->created
                     : xml_is_local(item, "modified") ? &props->last_saved
                                                      : nullptr;
    // An unknown element is not skipped as a whole: its children go through the same tests.
    if (field == nullptr && time == nullptr) continue;
    // A copy, because ElementText moves the tokenizer on while it still needs the name.
    const std::string name(item.text, item.length);
    std::string text;
    int read = ElementText(tokenizer, name, &text);
    if (read != 0) return read;
    if (field != nullptr) {
      if (field->SetString(text.data(), static_cast<unsigned>(text.size()), VString::kEncodingUTF8) != NO_ERROR) {
        return static_cast<int>(generalErrMemoryError);
      }
      continue;
    }
    const int64_t seconds = XmlTime(text);
    if (seconds < 0) {
      result = -1;
      continue;
    }
    *time = static_cast<uint32_t>(seconds);
  }
}

uint8_t binary_get_byte(binary_read_buffer_t* b, BrmResult* error) {
  // After a failure each reader returns 0 and reads nothing, so callers can chain several reads
  // and test the error once at the end.
  if (*error != NO_ERROR) return 0;
  if (b->position >= b->filled && !Refill(b, error)) return 0;
  ++b->offset;
  return b->buffer[b->position++];
}

uint16_t binary_get_word(binary_read_buffer_t* b, BrmResult* error) {
  // The low byte is read in its own statement because C++ does not fix the order in which the
  // operands of | are evaluated. Bytes 34 12 give 0x1234.
  const uint16_t low = binary_get_byte(b, error);
  return static_cast<uint16_t>(low | (binary_get_byte(b, error) << 8));
}

uint32_t binary_get_dword(binary_read_buffer_t* b, BrmResult* error) {
  const uint32_t low = binary_get_word(b, error);
  return low | (uint32_t(binary_get_word(b, error)) << 16);
}

void binary_skip_bytes(binary_read_buffer_t* b, unsigned count, BrmResult* error) {
  binary_seek_offset(b, b->offset + count, error);
}

void binary_seek_offset(binary_read_buffer_t* b, unsigned offset, BrmResult* error) {
  if (*error != NO_ERROR) return;
  const unsigned start = b->offset - b->position;  // stream offset of buffer[0]
  // A target inside the window only moves the position: after the first 2 bytes, skipping 22 leads
  // to offset 24 without a new read. Testing offset against start first keeps the subtraction from
  // wrapping.
  if (offset >= start && offset - start < b->filled) {
    b->position = offset - start;
    b->offset = offset;
    return;
  }
  b->offset = offset;
  // The window now begins at the target itself. Seeking to the stream's end or beyond fails here,
  // before a byte is asked for.
  Refill(b, error);
}

BrmResult doc_prop_binary(void* context, doc_prop_read_fn read, doc_props_t* props) {
  if (read == nullptr || props == nullptr) return generalErrNULLPointer;
  clear_doc_prop(props);
  binary_read_buffer_t b{};
  b.read = read;
  b.context = context;
  BrmResult rc = NO_ERROR;
  const uint16_t order = binary_get_word(&b, &rc);
  binary_skip_bytes(&b, 22, &rc);
  const uint32_t sections = binary_get_dword(&b, &rc);
  // Tested before the header values, since a failed read leaves them 0 and a short stream would
  // otherwise be reported as corrupt.
  if (rc != NO_ERROR) return rc;
  if (order != kLittleEndian || sections != 1) return oleErrCorruptFile;
  binary_skip_bytes(&b, 16, &rc);
  const uint16_t section = binary_get_word(&b, &rc);
  binary_seek_offset(&b, section, &rc);
  // Read only to step over it; the number of pairs follows.
  binary_get_dword(&b, &rc);
  const uint32_t count = binary_get_dword(&b, &rc);
  uint64_t offsets[kWanted] = {};
  bool known[kWanted] = {};
  // Each pair takes 8 bytes of the stream: a count beyond it ends at the stream's end.
  for (uint32_t k = 0; k < count && rc == NO_ERROR; ++k) {
    const uint32_t id = binary_get_dword(&b, &rc);
    const uint32_t at = binary_get_dword(&b, &rc);
    for (int w = 0; w < kWanted; ++w) {
      if (id == kIds[w]) {
        // Offsets in the table count from the section start: section 48 and offset 72 give 120.
        // The sum is 64 bits wide so that a large offset cannot wrap to a small one; the loop
        // below ignores such a property. If an id occurs twice, the later pair wins.
        offsets[w] = uint64_t(section) + at;
        known[w] = true;
      }
    }
  }
  if (rc != NO_ERROR) return rc;
  VString* strings[] = {&props->title, &props->author, &props->description};
  uint32_t* times[] = {&props->created, &props->last_saved};
  for (int w = 0; w < kWanted; ++w) {
    if (!known[w] || offsets[w] > UINT32_MAX) continue;
    binary_seek_offset(&b, static_cast<unsigned>(offsets[w]), &rc);
    const uint32_t type = binary_get_dword(&b, &rc);
    // An offset past the stream ends the whole call with an error, but the properties already read
    // stay in props.
    if (rc != NO_ERROR) return rc;
    if (w <= kComments && type == kTypeAnsi) {
      const uint32_t length = binary_get_dword(&b, &rc);
      std::string text;
      for (uint32_t k = 0; k < length && rc == NO_ERROR; ++k) {
        const uint8_t c = binary_get_byte(&b, &rc);
        // The stored length may include the terminator: length 6 for "Hello" and a zero byte gives
        // 5 characters. The text grows byte by byte, so a huge length costs no more memory than
        // the stream has bytes.
        if (rc != NO_ERROR || c == 0) break;
        text.push_back(static_cast<char>(c));
      }
      if (rc != NO_ERROR) return rc;
      if (strings[w]->SetString(text.data(), static_cast<unsigned>(text.size()), VString::kEncodingWindows1252) !=
          NO_ERROR) {
        return generalErrMemoryError;
      }
    } else if (w >= kCreated && type == kTypeFiletime) {
      const uint64_t low = binary_get_dword(&b, &rc);
      const uint64_t filetime = low | (uint64_t(binary_get_dword(&b, &rc)) << 32);
      if (rc != NO_ERROR) return rc;
      // A FILETIME counts steps of 100 nanoseconds, 10,000,000 to the second.
      const uint64_t seconds = filetime / 10000000;
      // The first comparison must come before the subtraction, which would wrap for times before
      // 1970. 116444736000000000 gives 11644473600 seconds and so 0, the same value as an unknown
      // time.
      const bool fits = seconds >= kSecondsFrom1601To1970 && seconds - kSecondsFrom1601To1970 <= UINT32_MAX;
      *times[w - kCreated] = fits ? static_cast<uint32_t>(seconds - kSecondsFrom1601To1970) : 0;
    }
  }
  return NO_ERROR;
}
