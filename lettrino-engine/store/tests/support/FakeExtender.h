// Test support: the word store's tests use the tests' one word extender (package/tests): working
// files in the folder the test gives, free space the test sets, and the services it lends.
#pragma once

#include "package/tests/WordFakeExtender.h"

namespace lettrino::test {

class FakeExtender : public officina::test::WordFakeExtender {
 public:
  using WordFakeExtender::WordFakeExtender;
};

// The same with working files kept, emptied, for reuse.
class ReusingExtender : public FakeExtender {
 public:
  using FakeExtender::FakeExtender;
  bool DoReuseWorkingFiles() override { return true; }
};

}  // namespace lettrino::test
