// The reference count of an object that deletes itself on its last release. It starts at one: the
// creator holds the first reference.
#pragma once

class RefCount {
 public:
  // The count after the new reference.
  unsigned Add() { return ++count; }
  // The count left after the release, never below zero; at zero the owner deletes itself.
  unsigned Drop() { return count > 0 ? --count : 0; }

 private:
  unsigned count = 1;
};
