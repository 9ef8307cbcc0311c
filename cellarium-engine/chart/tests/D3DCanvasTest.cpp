// The projection canvas of 3-D charts: projected points, faces, shaded boxes and pie slices with
// their side walls, on a recording canvas that notes the colour of every polygon.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cellarium-engine/chart/D3DCanvas.h"
#include "testsupport/RecordingCanvas.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class ColourCanvas : public officina::canvastest::RecordingCanvas {
 public:
  // Adds the red part of the current colour to the logged polygon, so "@150" at the end of a line
  // tells its shade. The base class has to log first, because the note is appended to the line it
  // just wrote.
  BrmResult FillNativePolygon(unsigned short n, DPoint* pts, DFillMode mode) override {
    DRGBValue c{};
    GetForegroundColor(&c);
    RecordingCanvas::FillNativePolygon(n, pts, mode);
    log.back() += "@" + std::to_string(c.red);
    return NO_ERROR;
  }
};

// Joins the projection to a recording canvas of 400 by 400 pixels. The canvas is created on the
// heap and given up through ReleaseCanvas, not deleted.
struct Canvas3D {
  ColourCanvas* canvas = new ColourCanvas();
  D3DCanvas d3;
  Canvas3D() {
    EXPECT_EQ(NO_ERROR, canvas->Init(kCanvasTypeImage, DRect{0, 0, 400, 400}, nullptr));
    d3.canvas = canvas;
  }
  ~Canvas3D() { canvas->ReleaseCanvas(); }
  // Counts the lines that begin with the prefix, so "Polygon:" leaves out the filled ones, which
  // begin with "FillPolygon".
  size_t Count(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& line : canvas->log) n += line.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
};

TEST(D3DCanvas, ObliqueProjectionOfAPoint) {
  D3DCanvas d3;
  // The factors are half the sine and half the cosine of 30 degrees. A depth of 40 therefore moves
  // a point 10 to the right and 17.32 up, from (100,100) to (110,83). The orthographic projection
  // moves it only up, by a quarter of the depth, to y 90.
  EXPECT_DOUBLE_EQ(0.25, d3.x_factor);
  EXPECT_NEAR(0.4330127, d3.y_factor, 1e-7);
  DPoint p{};
  d3.project_point(100, 100, 40, &p);
  EXPECT_EQ(110, p.x);
  EXPECT_EQ(83, p.y);
  d3.set_orthographic_projection(0);
  EXPECT_DOUBLE_EQ(0, d3.x_factor);
  EXPECT_DOUBLE_EQ(0.25, d3.y_factor);
  d3.project_point(100, 100, 40, &p);
  EXPECT_EQ(100, p.x);
  EXPECT_EQ(90, p.y);
}

TEST(D3DCanvas, ProjectionAndInverseMeetWithinAPixel) {
  struct Case {
    int32_t x, y, z, offset;
  };
  const Case cases[] = {{0, 0, 0, 0}, {100, 100, 40, 0}, {-50, 30, 17, 5}, {250, 390, 123, -20}, {7, 7, 1000, 0}};
  for (bool oblique : {true, false}) {
    for (const Case& c : cases) {
      D3DCanvas d3;
      if (oblique) {
        d3.set_oblique_projection(c.offset);
      } else {
        d3.set_orthographic_projection(c.offset);
      }
      DPoint projected{};
      DPoint back{};
      d3.project_point(c.x, c.y, c.z, &projected);
      // A projected point has lost its depth, so the inverse needs the same z again. Both
      // directions round to whole pixels, which is why one pixel of difference is allowed.
      d3.unproject_point(projected.x, projected.y, c.z, &back);
      EXPECT_LE(std::abs(back.x - c.x), 1) << c.x << "," << c.y << "," << c.z;
      EXPECT_LE(std::abs(back.y - c.y), 1) << c.x << "," << c.y << "," << c.z;
    }
  }
}

TEST(D3DCanvas, ProjectionOfAbsurdDepthsIsClamped) {
  D3DCanvas d3;
  d3.set_projection(kPi / 6, INT32_MAX, 1e-300);
  DPoint p{};
  d3.project_point(INT32_MAX, INT32_MIN, INT32_MAX, &p);
  // Coordinates stop at 2^29 in either direction, so adding or subtracting two of them still fits
  // 32 bits. An angle that is not a number gives 0, where converting NaN to an integer would be
  // undefined.
  EXPECT_EQ(1 << 29, p.x);
  EXPECT_EQ(-(1 << 29), p.y);
  d3.set_projection(NAN, 0, 2);
  d3.project_point(10, 10, 10, &p);
  EXPECT_EQ(0, p.x);
}

TEST(D3DCanvas, NormalizeRect) {
  struct Case {
    DRect in, out;
  };
  // A negative width or height moves the corner and changes sign: x 50 with width -10 becomes x 40
  // with width 10. Positive sizes stay as they are, and both directions can be turned at once.
  const Case cases[] = {{{50, 5, -10, 4}, {40, 5, 10, 4}},
                        {{0, 20, 3, -20}, {0, 0, 3, 20}},
                        {{1, 2, 3, 4}, {1, 2, 3, 4}},
                        {{-5, -5, -5, -5}, {-10, -10, 5, 5}}};
  for (const Case& c : cases) {
    DRect r = c.in;
    normalize_rect(&r);
    EXPECT_EQ(c.out.x, r.x);
    EXPECT_EQ(c.out.y, r.y);
    EXPECT_EQ(c.out.width, r.width);
    EXPECT_EQ(c.out.height, r.height);
  }
}

TEST(D3DCanvas, FacesPassTheirCornersInOrder) {
  Canvas3D t;
  // The extents are width, height and depth, and the one that is 0 decides which way the face
  // looks. A depth of 40 shifts a corner by 10 to the right and 17.32 up, so (10,120) has its rear
  // partner at (20,103).
  t.d3.draw_rectangle(DPoint{10, 100}, 0, 50, 20, 0);  // the front face
  t.d3.draw_rectangle(DPoint{10, 100}, 0, 0, 20, 40);  // a side face
  t.d3.fill_rectangle(DPoint{10, 100}, 0, 50, 0, 40);  // a top face
  EXPECT_EQ((std::vector<std::string>{"Polygon:(10,100)(10,120)(60,120)(60,100)",
                                      "Polygon:(10,100)(10,120)(20,103)(20,83)",
                                      "FillPolygon0:(10,100)(20,83)(70,83)(60,100)@0"}),
            t.canvas->log);
}

TEST(D3DCanvas, FilledBoxShadesTopAndSideAndRestoresTheColour) {
  Canvas3D t;
  DRGBValue red{0, 200, 40, 80};
  t.canvas->SetForegroundColor(&red);
  t.d3.fill_box(DPoint{10, 100}, 0, 50, 20, 40, 7);
  // The log order is front, top, side. Only the first uses the caller's colour; the other two use
  // three quarters of it, 200 * 0.75 = 150.
  ASSERT_EQ(3u, t.canvas->log.size());
  EXPECT_NE(std::string::npos, t.canvas->log[0].find("@200")) << "front in the current colour";
  EXPECT_NE(std::string::npos, t.canvas->log[1].find("@150")) << "top at 75 %";
  EXPECT_NE(std::string::npos, t.canvas->log[2].find("@150")) << "side at 75 %";
  DRGBValue after{};
  t.canvas->GetForegroundColor(&after);
  // The shade is set as the canvas colour while the box is drawn, so it has to be put back, or
  // whatever the caller draws next would come out darker.
  EXPECT_EQ(200, after.red);
  DRGBValue shade{};
  DRGBValue current{};
  t.d3.get_shade_color(&shade, &current);
  EXPECT_EQ((std::vector<int>{0, 150, 30, 60}), (std::vector<int>{shade.flag, shade.red, shade.green, shade.blue}));
}

TEST(D3DCanvas, BoxFacesFollowTheFaceBits) {
  struct Case {
    uint8_t faces;
    size_t polygons;
  };
  // The bits 1, 2 and 4 stand for one face each, so the number of polygons is the number of bits
  // set.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {4, 1}, {3, 2}, {6, 2}, {7, 3}};
  for (const Case& c : cases) {
    Canvas3D t;
    t.d3.draw_box(DPoint{10, 100}, 5, 50, 20, 40, c.faces);
    EXPECT_EQ(c.polygons, t.Count("Polygon:")) << int{c.faces};
  }
}

TEST(D3DCanvas, PieWallsShowOnlyOnTheFrontHalf) {
  struct Case {
    const char* name;
    double a, b;
    bool fill;
    size_t arcs;
    size_t lines;
  };
  // Angles between pi and 2 pi lie on the far side, where the disc hides the wall. A filled wall
  // is 30 arcs, one for each pixel of its height, and appears as soon as part of the slice lies
  // between 0 and pi, as from -pi / 2 to 0.5. Reversed angles give the same slice, and NaN gives
  // none.
  const Case cases[] = {
      {"far half filled", kPi + 0.1, 2 * kPi - 0.1, true, 0, 0},
      {"far half outlined", kPi + 0.1, 2 * kPi - 0.1, false, 1, 1},
      {"whole turn filled", 0, 2 * kPi, true, 30, 0},
      {"whole turn outlined", 0, 2 * kPi, false, 2, 3},
      {"negative angles", -kPi / 2, 0.5, true, 30, 0},
      {"reversed angles", 0.5, -kPi / 2, true, 30, 0},
      {"not a number", NAN, 1, true, 0, 0},
  };
  for (const Case& c : cases) {
    Canvas3D t;
    t.d3.set_orthographic_projection(0);
    if (c.fill) {
      t.d3.fill_pie(DRect{100, 100, 200, 120}, c.a, c.b);
    } else {
      t.d3.draw_pie(DRect{100, 100, 200, 120}, c.a, c.b);
    }
    EXPECT_EQ(c.arcs, t.Count("ArcA")) << c.name;
    EXPECT_EQ(c.lines, t.Count("Line")) << c.name;
  }
}

TEST(D3DCanvas, HugePieAnglesEndPromptly) {
  Canvas3D t;
  // Taking whole turns off 1e300 one by one would never end, since 2 pi is far below the precision
  // of such a number.
  t.d3.fill_pie(DRect{100, 100, 200, 120}, 1e300, 2e300);
  t.d3.fill_pie(DRect{100, 100, 200, 120}, -1e300, INFINITY);
  // One disc and 30 wall arcs make 31 lines, so both calls together may log no more than a single
  // slice.
  EXPECT_LE(t.canvas->log.size(), 31u);
}

TEST(D3DCanvas, PieDiscIsAQuarterHighOnTheCentreLine) {
  Canvas3D t;
  t.d3.set_orthographic_projection(0);
  t.d3.fill_pie(DRect{100, 100, 200, 120}, 0, kPi / 2);
  ASSERT_FALSE(t.canvas->log.empty());
  EXPECT_EQ("FillPieA{100,131,200,29}0.000,1.571", t.canvas->log[0]);
  // The wall: 30 arcs, each one pixel lower, over the front half of the slice.
  EXPECT_EQ("ArcA{100,132,200,29}0.000,1.571", t.canvas->log[1]);
  // The last arc lies 30 pixels below the disc, 131 + 30 = 161, and 30 is a quarter of the
  // rectangle's height of 120.
  EXPECT_EQ("ArcA{100,161,200,29}0.000,1.571", t.canvas->log[30]);
}

TEST(D3DCanvas, NoCanvasDrawsNothing) {
  D3DCanvas d3;
  d3.fill_box(DPoint{1, 1}, 0, 5, 5, 5, 7);
  d3.draw_pie(DRect{0, 0, 10, 10}, 0, 1);
  d3.draw_line(DPoint{0, 0}, 5, 5, 0, 3);
  // These calls have nothing to compare; the test passes if they return without touching the
  // canvas that is not there.
  SUCCEED();
}

}  // namespace
