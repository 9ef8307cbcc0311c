// The chart renderer's pseudo-3-D drawing: points with a depth are mapped onto the flat canvas by a
// fixed oblique (or orthographic) projection, and faces, boxes, lines and pie slices are drawn
// through the chart's canvas. No perspective, no rotation, no hidden-surface removal: callers draw
// faces back to front. Depth grows away from the viewer and moves a point up (and right).
#pragma once

#include <cstdint>

#include "platform/canvas/ICanvas.h"

// A rectangle with a negative width or height turned into the same area with positive extents.
void normalize_rect(DRect* rect);

class D3DCanvas {
 public:
  // Not owned; the owner stores its canvas here for every render. Null draws nothing.
  ICanvas* canvas = nullptr;
  double x_factor = 0;  // horizontal shift per unit of depth
  double y_factor = 0;  // upward shift per unit of depth
  int32_t z_offset = 0;  // added to every depth before projection

  D3DCanvas() { set_oblique_projection(0); }

  // x_factor = sin(angle) / k, y_factor = cos(angle) / k.
  void set_projection(double angle, int32_t offset, double k);
  // 30 degrees, k = 2: x_factor 0.25, y_factor 0.4330127.
  void set_oblique_projection(int32_t offset);
  // Straight up by a quarter of the depth.
  void set_orthographic_projection(int32_t offset);

  void project_point(int32_t x, int32_t y, int32_t z, DPoint* out) const;
  // The inverse of project_point for a known depth (without its rounding).
  void unproject_point(int32_t x, int32_t y, int32_t z, DPoint* out) const;

  // One face spanned from the origin at depth z: width 0 is a side face (height and depth), height
  // 0 a top face (width and depth), depth 0 the front face.
  void render_rectangle(const DPoint& origin, int32_t z, int32_t width, int32_t height, int32_t depth, bool fill);
  void draw_rectangle(const DPoint& origin, int32_t z, int32_t width, int32_t height, int32_t depth);
  void fill_rectangle(const DPoint& origin, int32_t z, int32_t width, int32_t height, int32_t depth);
  void draw_line(const DPoint& start, int32_t end_x, int32_t end_y, int32_t start_z, int32_t end_z);

  // Box faces: bit 0 top, bit 1 front, bit 2 the right-hand side. Filled top and side faces take the
  // 75 % shade of the current foreground colour, which is restored afterwards.
  void render_box(const DPoint& origin, int32_t z, int32_t width, int32_t height, int32_t depth, bool fill,
                  uint8_t faces);
  void draw_box(const DPoint& origin, int32_t z, int32_t width, int32_t height, int32_t depth, uint8_t faces);
  void fill_box(const DPoint& origin, int32_t z, int32_t width, int32_t height, int32_t depth, uint8_t faces);
  // The canvas's foreground colour and that colour at 75 % brightness.
  void get_shade_color(DRGBValue* shade, DRGBValue* current) const;

  // A slice of a disc lying flat, 30 pixels thick, between two angles (radians, 0 at the right,
  // clockwise), with the visible part of its side wall. Non-finite angles draw nothing.
  void render_pie(const DRect& bounds, double a, double b, bool fill);
  void draw_pie(const DRect& bounds, double a, double b);
  void fill_pie(const DRect& bounds, double a, double b);

 private:
  void pie_wall(const DRect& disc, double a, double b, bool fill, const DPoint edge_top[2],
                const DPoint edge_bottom[2], const bool edge_visible[2]);
};
