// Formatters that turn the engine's values into short ASCII texts for diagnostic logging. No path
// of the engine calls them; they are exported for debugging. Each value formatter owns one heap
// buffer that its constructor fills: z() gives the text, the destructor frees it.
#pragma once

#include <cstdint>

struct biff_xf;
struct log_cmd;
struct rect_t;
struct xls_basic_value_t;
struct xls_sheet_t;
struct xls_value_t;

// One owned char buffer of the size asked for; null when it could not be had.
class dbg_heapbuf {
 public:
  explicit dbg_heapbuf(uint32_t size);
  ~dbg_heapbuf();
  dbg_heapbuf(const dbg_heapbuf&) = delete;
  dbg_heapbuf& operator=(const dbg_heapbuf&) = delete;
  // The text, or "<out of mem>" when the buffer could not be had.
  const char* z() const;
  char* data() { return buffer_; }
  uint32_t size() const { return buffer_ != nullptr ? size_ : 0; }

 private:
  char* buffer_;
  uint32_t size_;
};

// What every value formatter is: one buffer of its capacity, filled by the constructor.
class dbg_text {
 public:
  const char* z() const { return buffer_.z(); }

 protected:
  explicit dbg_text(uint32_t capacity) : buffer_(capacity) {}
  // A bounded printf into the buffer; the format is always the formatter's own literal.
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  dbg_heapbuf buffer_;
};

// UTF-16 narrowed to the low byte of each unit, at most 255 characters; "<null>" for null.
class dbg_ucs2 : public dbg_text {
 public:
  explicit dbg_ucs2(const uint16_t* text);
};

// A column's letters: A to Z, then two letters up to IV.
class xlsdbg_col_ref : public dbg_text {
 public:
  explicit xlsdbg_col_ref(uint32_t column);
};

// "'Sheet'!B3", or "B3" without a sheet.
class xlsdbg_ref : public dbg_text {
 public:
  xlsdbg_ref(xls_sheet_t* sheet, uint32_t column, uint32_t row);
};

// "x1/y1 0/0 x2/y2 10/20".
class xlsdbg_rect : public dbg_text {
 public:
  explicit xlsdbg_rect(const rect_t& rect);
};

// Font, number format, kind, parent and used-attribute byte of an XF.
class xlsdbg_xf : public dbg_text {
 public:
  explicit xlsdbg_xf(const biff_xf* xf);
};

// A value's type and contents.
class xlsdbg_basic_value : public dbg_text {
 public:
  explicit xlsdbg_basic_value(const xls_basic_value_t* value);
};

// A constant, a formula with its cached result, or a range.
class xlsdbg_value : public dbg_text {
 public:
  explicit xlsdbg_value(const xls_value_t* value);
};

// The name of a command's kind.
class xlsdbg_log_command : public dbg_text {
 public:
  explicit xlsdbg_log_command(const log_cmd* command);
};

// The names of the chart reader's value roles, states and link purposes and kinds.
class celdbg_chart_value_role : public dbg_text {
 public:
  explicit celdbg_chart_value_role(int role);
};

class celdbg_chart_state : public dbg_text {
 public:
  explicit celdbg_chart_state(int state);
};

class celdbg_chart_ai_purpose : public dbg_text {
 public:
  explicit celdbg_chart_ai_purpose(uint8_t purpose);
};

class celdbg_chart_ai_type : public dbg_text {
 public:
  explicit celdbg_chart_ai_type(uint8_t type);
};
