// A stand-in for libLanternariumModule in the program's tests: the lntr_ entry points the program
// calls, each recording its name and arguments, answering a scripted result code when one is set
// for it, and otherwise giving the outputs the test put into the engine record.
//
// A call is recorded as its name followed by its arguments in order, separated by blanks: integers
// in decimal, texts in double quotes, null pointers as "null", other pointers as "ptr". Every
// record is made under one lock, so render tasks may call while the test reads the record.
//
// Open, create and save write files as a real engine would: an open needs an existing file, a
// create or save-as writes the document's text ("presentation <n> slides") to its path and refuses
// a path that exists, a save rewrites the file; a scripted code writes nothing.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lanternarium-engine/interface/LntrInterface.h"

namespace fake {

struct Engine {
  // Result codes by entry point name, returned after the call is recorded.
  std::map<std::string, uint32_t> codes;

  int instances = 0;
  // Open, create, save and save-as write this signature.
  lntr_file_signature signature{41, 42};
  lntr_file_format_type openedFormat = LNTR_FORMAT_PPT;
  bool fileChanged = false;
  int32_t slideCount = 10;
  std::map<int32_t, QString> titles;
  QString author = "Ada";
  QString description = "Quarterly figures";
  long created = 1000000000;
  long lastSaved = 1100000000;
  lntr_view_mode selectionMode = LNTR_VIEW_OUTLINE;
  int32_t selectionSlide = 0;
  uint32_t selectionStart = 3;
  uint32_t selectionEnd = 7;
  // Called by each slide render before it draws, on the render task's thread: may wait for the
  // test or give the render's code (0 draws). Set it with setRender once renders may run.
  std::function<uint32_t(int32_t slide)> render;
  // The buffer attached to the slide view: its address, or null when detached.
  void* viewBuffer = nullptr;
  int32_t viewWidth = 0;
  int32_t viewHeight = 0;
  // The outline view's buffer: its address, or null when detached.
  void* outlineBuffer = nullptr;
  // What each find_next answers, in order (status, then the hit); once they are used up, not found.
  std::vector<std::pair<lntr_find_status, lntr_find_result>> findAnswers;
  // The last slide order the engine took.
  std::vector<uint32_t> slideOrder;
};

Engine& engine();
// A fresh engine and an empty record for the next test.
void reset();
// Scripts (or, with eraseCode, stops scripting) an entry point's code under the record's lock.
void setCode(const std::string& name, uint32_t code);
void eraseCode(const std::string& name);
std::vector<std::string> calls();
void clearCalls();
// The recorded calls of one entry point.
std::vector<std::string> callsOf(const std::string& name);
// The engine instance the fake hands out.
lntr_file_instance instance();
// The colour the fake paints slide n with: one of its own for each slide.
QColor slideColour(int32_t slide);
// Sets the engine's render hook under the record's lock, for tests whose renders already run.
void setRender(std::function<uint32_t(int32_t slide)> render);
// The view buffer's attachment as the render tasks see it (under the record's lock).
void* attachedViewBuffer();

}  // namespace fake
