// The line a program's fake engine records for one call: the entry point's name, then its
// arguments in order, separated by blanks: integers in decimal, texts in double quotes, null
// pointers as "null", other pointers as "ptr". A fake's own call type derives from it (passing
// itself as Derived), adds the words of its handles and stores the line with the code it answers.
#pragma once

#include <QString>

#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>

namespace officina::test {

// A UTF-16 text argument.
struct FakeText {
  const uint16_t* units;
};

template <typename Derived>
class FakeCallLine {
 public:
  explicit FakeCallLine(const char* name) : callName(name) { line << name; }

  template <typename T>
  Derived& operator<<(T value) {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
      line << ' ' << static_cast<int64_t>(value);
    } else {
      line << ' ' << (value == nullptr ? "null" : "ptr");
    }
    return self();
  }
  Derived& operator<<(FakeText text) {
    if (text.units == nullptr) {
      return word("null");
    }
    return word('"' + QString::fromUtf16(text.units).toStdString() + '"');
  }

  const std::string& name() const { return callName; }
  std::string text() const { return line.str(); }

 protected:
  // Appends one word of the fake's own.
  Derived& word(const std::string& text) {
    line << ' ' << text;
    return self();
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }

  std::string callName;
  std::ostringstream line;
};

}  // namespace officina::test
