// What the engine takes from the platform library (canvases and the one font manager of the
// process) and the count of live file instances, whose last release shuts this layer down.
#pragma once

#include <cstdint>

#include "platform/core/Rect.h"
#include "platform/core/ResultCodes.h"

class ICanvas;
class IBrmFontManager;

// An off-screen canvas with an image of its own, of the rectangle's size and the given bit depth
// (32 or 16), from the platform's class factory. The caller releases it.
BrmResult cel_os_get_canvas(const DRect* rect, unsigned short depth, ICanvas** out);
// The address and row stride in bytes of the image of a canvas that cel_os_get_canvas made.
BrmResult cel_os_get_canvas_data(ICanvas* canvas, unsigned char** pixels, unsigned* stride);

// The process's font manager, obtained on the first request and told that request's font folder
// (UTF-8, may be null); later requests get the same manager and their folder is not applied. The
// out-parameter adds no reference: the process holds one until the layer shuts down.
BrmResult cel_os_get_font_mgr(const char* font_folder, IBrmFontManager** out);

// The live-instance count: raised by every file instance requested, lowered by every release.
void cel_os_instance_started();
// Lowers the count; at 0 the layer shuts down.
void cel_os_instance_ended();
uint32_t cel_os_live_instances();

// Releases the font manager and destroys the operating-system locale; the next request obtains
// them again.
void cel_os_shutdown();
