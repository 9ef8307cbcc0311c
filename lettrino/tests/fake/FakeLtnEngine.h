// A stand-in for libLettrinoModule in the program's tests: the ltn_ entry points the program calls,
// each recording its name and arguments, answering a scripted result code when one is set for it,
// and otherwise giving the outputs the test put into the engine record.
//
// A call is recorded as its name followed by its arguments in order, separated by spaces:
// integers as decimal, paginations by their index (pagination (n)), texts in double quotes, null
// pointers as "null", a clip rectangle as its four numbers. Every record is made under one lock,
// so renderer threads may call while the test reads the record with calls ().
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/interface/LtnInterface.h"

namespace fake {

struct Engine {
  // Result codes by entry point name, returned after the call is recorded.
  std::map<std::string, uint32_t> codes;

  int instances = 0;
  // Open, create, save and save as write this signature.
  ltn_file_signature signature{41, 42};
  bool fileChanged = false;
  bool editPossible = true;

  // Find and replace.
  ltn_find_status findStatus = LTN_FIND_FOUND;
  uint32_t replaced = 0;
  QString defaultFindString;
  // Called by each find and replace step before its status is written: may change the status
  // and the selection the step leaves.
  std::function<void()> findStep;
  // What copy and cut write into the plain-text exchange file (UTF-16LE), when one is given.
  QString copiedText;
  std::vector<QString> fonts;

  // Selection and geometry.
  ltn_view_mode selectionView = LTN_VIEW_MODE_MAIN;
  uint32_t selectionStart = 0;
  uint32_t selectionEnd = 0;
  // What the range locator answers (the first three are written).
  std::vector<ofc_rect> rangeRects;
  ofc_rect cursor{0, 0, 2, 20};
  ltn_view_mode cursorView = LTN_VIEW_MODE_MAIN;
  uint32_t offsetAtPoint = 0;
  int32_t viewHeight = 0;
  uint32_t progress = 100;
  // Called by each layout chunk after progress is written: may change the outputs, wait for the
  // test, or give the chunk's code. Runs on the layout task's thread.
  std::function<uint32_t(ltn_pagination* pagination, uint32_t* progress)> chunk;

  // The callbacks the program registered last, and their user data.
  ltn_cursor_change_callback cursorChange = nullptr;
  void* cursorChangeData = nullptr;
  ltn_invalidate_rect_callback invalidateRect = nullptr;
  void* invalidateRectData = nullptr;

  // The engine's click record; for kind 6 its target points at linkText.
  ltn_click_info click{LTN_CLICK_NONE, 0, 0, 0, 0};
  std::u16string linkText;

  // What a format handed out holds: values by attribute (colours packed 0xRRGGBB), and result
  // codes by attribute its getters answer instead (0x07370014 for a mixed selection).
  std::map<uint32_t, uint32_t> charValues;
  std::map<uint32_t, uint32_t> charCodes;
  std::map<uint32_t, uint32_t> paraValues;
  std::map<uint32_t, uint32_t> paraCodes;

  // Format handles handed out and not yet released.
  int liveCharFormats = 0;
  int liveParaFormats = 0;
};

Engine& engine();
// A fresh engine and an empty record for the next test.
void reset();
// Scripts (or, with eraseCode, stops scripting) an entry point's code under the record's lock: for
// tests that change the script while the view's renderer calls the engine.
void setCode(const std::string& name, uint32_t code);
void eraseCode(const std::string& name);
// A copy of the record, and its clearing.
std::vector<std::string> calls();
void clearCalls();
// The recorded calls of one entry point.
std::vector<std::string> callsOf(const std::string& name);

// Distinct pagination handles (0 to 15) the tests hand to the program.
ltn_pagination* pagination(int index);
// The engine instance the fake hands out.
ltn_file* instance();

// What the fake's render writes at document pixel (x, y) of view mode view: opaque, with x and y
// in the red and green bytes and the view mode in the blue one.
uint32_t patternPixel(ltn_view_mode view, int x, int y);

}  // namespace fake
