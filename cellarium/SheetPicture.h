// The engine's drawing of a sheet into an image: the part of the sheet whose top-left corner is a
// content position, drawn through the engine's one offscreen buffer, which is pointed at the image
// before every drawing. The caller holds the engine.
#pragma once

#include <cstdint>

#include "cellarium-engine/interface/CelInterface.h"

class QImage;

// Draws sheet from content position (x, y) into image (32-bit ARGB); the engine's result code.
uint32_t drawSheetInto(cel_file* engine, int sheet, QImage* image, int x, int y);
