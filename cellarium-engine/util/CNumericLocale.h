// The "C" conventions for the few C-library number routines the engine uses. The programs set
// the user's locale process-wide, and under it "12.75" would read as 12 and print as "12,75";
// the engine's own locale puts regional separators in afterwards.
#pragma once

#include <locale.h>

// A process-lifetime "C" locale object, or (locale_t)0 when none could be made.
locale_t c_numeric_locale();

// Runs the calling thread under the "C" locale for as long as it lives.
class CNumericScope {
 public:
  CNumericScope();
  ~CNumericScope();
  CNumericScope(const CNumericScope&) = delete;
  CNumericScope& operator=(const CNumericScope&) = delete;

 private:
  locale_t previous_;
};
