// The cairo canvases: shapes compared with the same cairo calls made directly
// on a second surface of the same format, and the memory paths (scan lines,
// copies, image data) compared pixel by pixel.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/canvas/CanvasExports.h"
#include "platform/canvas/DCanvasOrlaCairo.h"

namespace {

// Draws each shape twice, once through the canvas and once with plain cairo calls on an Oracle
// surface, and requires the pixel bytes to be identical. The parameterised fixture repeats this
// for a 32-bit and a 16-bit format, starting both surfaces white and ending each test with
// ExpectSame. Because the comparison is exact, the oracle side has to repeat the canvas's
// antialiasing mode, clip, half-pixel shifts and painting order, not just its geometry. The tests
// after the fixture check context state, return codes and arc angles directly.
constexpr double kTwoPi = 6.283185307179586;

// A canvas whose cairo context the tests may look at.
class ProbeCanvas : public DCanvasOrlaCairo {
 public:
  cairo_t* Context() const { return context; }
};

// Writes behind cairo's back, so pending drawing is flushed first and the surface marked dirty
// afterwards; otherwise cairo could keep working from stale contents. All bits set means opaque
// white in both tested formats.
void PaintWhite(cairo_surface_t* s) {
  cairo_surface_flush(s);
  std::memset(
      cairo_image_surface_get_data(s), 0xFF,
      static_cast<size_t>(cairo_image_surface_get_stride(s)) * cairo_image_surface_get_height(s));
  cairo_surface_mark_dirty(s);
}

// The oracle: a white surface of the same format and a context with the
// canvas's defaults.
struct Oracle {
  Oracle(cairo_format_t format, int w, int h) {
    surface = cairo_image_surface_create(format, w, h);
    PaintWhite(surface);
    cr = cairo_create(surface);
  }
  ~Oracle() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void Clip(double x, double y, double w, double h) {
    // cairo_clip only ever narrows the current clip, so the old one is reset first. Any leftover
    // path is dropped too, or it would become part of the new clip.
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
  }
  void Pen(double width, double r, double g, double b) {
    cairo_set_line_width(cr, width);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_stroke(cr);
  }
  void Fill(double r, double g, double b) {
    cairo_set_source_rgb(cr, r, g, b);
    // Keeps the path so that a Pen call can outline the same shape. A caller that wants no outline
    // has to clear the path itself.
    cairo_fill_preserve(cr);
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

struct Format {
  cairo_format_t format;
  unsigned short depth;
};

// The two members of an entry must describe the same pixel layout, since the canvas is created
// from the depth and the oracle from the cairo format.
const Format kFormats[] = {{CAIRO_FORMAT_ARGB32, 32}, {CAIRO_FORMAT_RGB16_565, 16}};

class CairoShapes : public ::testing::TestWithParam<Format> {
 protected:
  static constexpr int kW = 61, kH = 47;
  void SetUp() override {
    canvas = new ProbeCanvas();
    ASSERT_EQ(canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, kW, kH}, GetParam().depth, nullptr),
              NO_ERROR);
    PaintWhite(canvas->GetCairoSurface());
    // Must stay equal to R, G and B below, which the oracle uses for the same ink.
    DRGBValue blue{0, 20, 40, 200};
    canvas->SetForegroundColor(&blue);
    oracle = new Oracle(GetParam().format, kW, kH);
  }
  void TearDown() override {
    delete oracle;
    canvas->ReleaseCanvas();
  }
  void ExpectSame() {
    // The oracle's pixels are read straight from memory, so its pending drawing has to be finished
    // first.
    cairo_surface_flush(oracle->surface);
    unsigned char* data = nullptr;
    unsigned stride = 0;
    ASSERT_EQ(canvas->GetImageData(&data, &stride), NO_ERROR);
    ASSERT_EQ(static_cast<int>(stride), cairo_image_surface_get_stride(oracle->surface));
    const unsigned char* want = cairo_image_surface_get_data(oracle->surface);
    const int bpp = GetParam().depth / 8;
    bool anyInk = false;
    for (int y = 0; y < kH; ++y) {
      // Compares used bytes and skips row padding: at 16 bits a row uses 61 * 2 = 122 bytes of a
      // 124-byte stride.
      for (int x = 0; x < kW * bpp; ++x) {
        ASSERT_EQ(data[y * stride + x], want[y * stride + x]) << "byte " << x << " row " << y;
        anyInk |= data[y * stride + x] != 0xFF;
      }
    }
    // Two blank surfaces would match as well, so at least one byte must differ from white.
    EXPECT_TRUE(anyInk) << "the shape drew nothing";
  }
  static constexpr double R = 20 / 255.0, G = 40 / 255.0, B = 200 / 255.0;
  ProbeCanvas* canvas = nullptr;
  Oracle* oracle = nullptr;
};

TEST_P(CairoShapes, LinesHorizontalVerticalDiagonal) {
  canvas->DrawLine(5, 2, 5, 40);
  canvas->DrawLine(3, 30, 50, 30);
  canvas->DrawLine(2, 3, 55, 44);
  cairo_t* cr = oracle->cr;
  oracle->Clip(0, 0, kW, kH);
  // Horizontal and vertical lines are drawn without antialiasing and moved half a pixel, so a
  // one-pixel stroke centred on 5.5 covers column 5 exactly. The diagonal below keeps its integer
  // ends and is antialiased.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_move_to(cr, 5.5, 2);
  cairo_line_to(cr, 5.5, 40);
  oracle->Pen(1.0, R, G, B);
  cairo_move_to(cr, 3, 30.5);
  cairo_line_to(cr, 50, 30.5);
  oracle->Pen(1.0, R, G, B);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_move_to(cr, 2, 3);
  cairo_line_to(cr, 55, 44);
  oracle->Pen(1.0, R, G, B);
  ExpectSame();
}

TEST_P(CairoShapes, DashedAndWidePens) {
  unsigned short dashes = 2, dots = 3, custom = 9;
  canvas->SetPen(&dashes, 3, 4);
  canvas->DrawLine(0, 10, 60, 10);
  canvas->SetPen(&dots, 1, 0);
  canvas->DrawLine(2, 3, 58, 40);
  canvas->SetPen(&custom, 2, 2);
  canvas->DrawLine(2, 40, 58, 40);
  cairo_t* cr = oracle->cr;
  oracle->Clip(0, 0, kW, kH);
  // A single entry serves cairo as both the dash and the gap, so the dots are 3 on and 3 off,
  // while the dashes are 18 on and 7 off.
  const double dash[] = {18, 7}, dot[] = {3};
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_move_to(cr, 0, 10.5);
  cairo_line_to(cr, 60, 10.5);
  cairo_set_dash(cr, dash, 2, 0);
  // The line width is the mean of the two pen sizes: 3 and 4 give 3.5, and 2 and 2 give 2.0 below.
  // Sizes 1 and 0 give 0.8 instead of 0.5.
  oracle->Pen(3.5, R, G, B);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_move_to(cr, 2, 3);
  cairo_line_to(cr, 58, 40);
  cairo_set_dash(cr, dot, 1, 0);
  oracle->Pen(0.8, R, G, B);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_move_to(cr, 2, 40.5);
  cairo_line_to(cr, 58, 40.5);
  oracle->Pen(2.0, R, G, B);  // style 9 keeps the dots
  ExpectSame();
}

TEST_P(CairoShapes, RectanglesPlainAndRounded) {
  DRect plain{3, 4, 20, 15}, rounded{30, 10, 25, 30};
  canvas->DrawRect(&plain, 0);
  canvas->FillRect(&rounded, 4);
  cairo_t* cr = oracle->cr;
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  oracle->Clip(0, 0, kW, kH);
  // Unlike straight lines, the outline stays on integer coordinates, with no half-pixel shift.
  cairo_rectangle(cr, 3, 4, 20, 15);
  oracle->Pen(1.0, R, G, B);
  oracle->Clip(0, 0, kW, kH);
  const double x = 30, y = 10, w = 25, h = 30, r = 4, q = kTwoPi / 4;
  // Runs clockwise from the top edge, with a quarter arc at each corner. The top right arc is
  // centred on (51, 14) and turns from -q, pointing up, to 0, pointing right.
  cairo_move_to(cr, x + r, y);
  cairo_line_to(cr, x + w - r, y);
  cairo_arc(cr, x + w - r, y + r, r, -q, 0);
  cairo_line_to(cr, x + w, y + h - r);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, q);
  cairo_line_to(cr, x + r, y + h);
  cairo_arc(cr, x + r, y + h - r, r, q, 2 * q);
  cairo_line_to(cr, x, y + r);
  cairo_arc(cr, x + r, y + r, r, 2 * q, 3 * q);
  oracle->Fill(R, G, B);
  cairo_new_path(cr);
  ExpectSame();
}

// The unit circle under the rectangle's transform, as the elliptic shapes are
// built.
void UnitArc(Oracle* o, const DRect& r, double a, double b) {
  // Leaves the context translated and scaled, so callers wrap it in cairo_save and cairo_restore.
  // For {2, 2, 30, 20} the circle is centred on (17, 12) and stretched by 15 and 10.
  cairo_translate(o->cr, r.x + r.width * 0.5, r.y + r.height * 0.5);
  cairo_scale(o->cr, r.width * 0.5, r.height * 0.5);
  cairo_arc(o->cr, 0, 0, 1, a, b);
}

TEST_P(CairoShapes, EllipsesArcsPiesChords) {
  DRect e{2, 2, 30, 20}, a{30, 2, 28, 28}, p{2, 24, 26, 20}, c{32, 24, 26, 21};
  DPoint a1{58, 16}, a2{44, 30};  // right middle to bottom middle, clockwise
  DRGBValue green{0, 0, 160, 0};
  canvas->FillEllipse(&e);
  canvas->DrawArc(&a, &a1, &a2);
  canvas->SetForegroundColor(&green);
  canvas->FillPie(&p, 0.5, 2.5);
  canvas->DrawChord(&c, &a2, &a1);
  cairo_t* cr = oracle->cr;
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_save(cr);
  oracle->Clip(0, 0, kW, kH);
  UnitArc(oracle, e, 0, kTwoPi);
  oracle->Fill(R, G, B);
  // Restoring drops the transform but keeps the path, so the following stroke has an even width
  // instead of one stretched with the ellipse.
  cairo_restore(cr);
  // FillEllipse also outlines its shape with the pen; the pie further down is filled only.
  oracle->Pen(1.0, R, G, B);
  // Arc angles from the clamped reference points around the integer centre.
  const int ar = 30 + 28 - 1, ab = 2 + 28 - 1, acx = (30 + ar) / 2, acy = (2 + ab) / 2;
  // The box ends at column 57 and row 29, so (58, 16) becomes (57, 16) and (44, 30) becomes (44,
  // 29). Around the centre (43, 15) that gives atan2(1, 14), about 0.07, and atan2(14, 1), about
  // 1.50.
  double s = std::atan2(16 - acy, 57 - acx), t = std::atan2(29 - acy, 44 - acx);
  if (!(t > s)) t += kTwoPi;
  cairo_save(cr);
  oracle->Clip(0, 0, kW, kH);
  UnitArc(oracle, a, s, t);
  cairo_restore(cr);
  oracle->Pen(1.0, R, G, B);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  const double gr = 0, gg = 160 / 255.0, gb = 0;
  cairo_save(cr);
  oracle->Clip(0, 0, kW, kH);
  UnitArc(oracle, p, 0.5, 2.5);
  // Has to come before the restore, while the origin is still the ellipse's centre. This line is
  // what turns the arc into a pie.
  cairo_line_to(cr, 0, 0);
  cairo_close_path(cr);
  cairo_restore(cr);
  oracle->Fill(gr, gg, gb);
  cairo_new_path(cr);
  // The chord's reference points clamped into its box: (44, 30) stays, (58, 16)
  // becomes (57, 24).
  const int chordRight = 32 + 26 - 1, chordBottom = 24 + 21 - 1;
  const int ccx = (32 + chordRight) / 2, ccy = (24 + chordBottom) / 2;
  // The centre is (44, 34), so the start is atan2(-4, 0), straight up, and the end is atan2(-10,
  // 13), about -0.66. The end is already larger and no turn is added.
  s = std::atan2(30 - ccy, 44 - ccx);
  t = std::atan2(24 - ccy, chordRight - ccx);
  if (!(t > s)) t += kTwoPi;
  cairo_save(cr);
  oracle->Clip(0, 0, kW, kH);
  UnitArc(oracle, c, s, t);
  // Closing without visiting the centre joins the arc's two ends, which makes the chord.
  cairo_close_path(cr);
  cairo_restore(cr);
  oracle->Pen(1.0, gr, gg, gb);
  ExpectSame();
}

TEST_P(CairoShapes, PolygonsCurvesAndScaling) {
  canvas->SetScaling(DRatio{1, 2});
  DPoint star[] = {{20, 10}, {60, 80}, {100, 10}, {10, 50}, {110, 50}};
  canvas->FillPolygon(5, star, kFillModeAlternate);
  canvas->SetScaling(DRatio{1, 1});
  DPoint line[] = {{2, 44}, {20, 30}, {40, 44}, {58, 30}};
  canvas->DrawPolyLine(4, line);
  DPoint p0{2, 2}, p1{20, 40}, p2{40, -20}, p3{58, 20};
  canvas->DrawCubicBezierCurve(&p0, &p1, &p2, &p3);
  cairo_t* cr = oracle->cr;
  oracle->Clip(0, 0, kW, kH);
  // The star crosses itself, so the fill rule shows: under even-odd, areas enclosed twice stay
  // unfilled.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_move_to(cr, 10, 5);
  // The star's points at half size, as the 1:2 scaling should place them. The first repeats the
  // starting point and adds only an empty segment.
  for (auto [x, y] : {std::pair{10, 5}, {30, 40}, {50, 5}, {5, 25}, {55, 25}})
    cairo_line_to(cr, x, y);
  cairo_close_path(cr);
  oracle->Fill(R, G, B);
  cairo_new_path(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  oracle->Clip(0, 0, kW, kH);
  cairo_move_to(cr, 2, 44);
  cairo_line_to(cr, 20, 30);
  cairo_line_to(cr, 40, 44);
  cairo_line_to(cr, 58, 30);
  oracle->Pen(1.0, R, G, B);
  oracle->Clip(0, 0, kW, kH);
  cairo_move_to(cr, 2, 2);
  cairo_curve_to(cr, 20, 40, 40, -20, 58, 20);
  oracle->Pen(1.0, R, G, B);
  ExpectSame();
  // The polygon's even-odd rule must not leak into later fills.
  EXPECT_EQ(cairo_get_fill_rule(canvas->Context()), CAIRO_FILL_RULE_WINDING);
}

TEST_P(CairoShapes, ClipRectangleLimitsDrawing) {
  DRect clip{10, 10, 20, 15};
  canvas->SetClipRect(&clip);
  DRect all{0, 0, kW, kH};
  canvas->FillRect(&all, 0);
  cairo_t* cr = oracle->cr;
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  oracle->Clip(10, 10, 20, 15);
  // Covers the whole surface, yet only columns 10 to 29 and rows 10 to 24 may take ink.
  cairo_rectangle(cr, 0, 0, kW, kH);
  oracle->Fill(R, G, B);
  cairo_new_path(cr);
  ExpectSame();
}

TEST_P(CairoShapes, Gradients) {
  DGradientInfo info{};
  info.firstColor = DRGBValue{0, 250, 0, 0};
  info.secondColor = DRGBValue{0, 0, 0, 250};
  info.area = DRect{10, 20, 100, 50};  // clamped to the canvas and written back
  info.style = 1;
  info.angle = 0;
  info.secondPercentage = 30;
  ASSERT_EQ(canvas->FillGradient(&info), NO_ERROR);
  EXPECT_EQ(info.area.width, kW - 10);
  EXPECT_EQ(info.area.height, kH - 20);
  // Copied after the first fill, so colours and unset fields carry over; the area has already been
  // reduced and is replaced here.
  DGradientInfo centre = info;
  centre.area = DRect{0, 0, 20, 18};
  centre.style = 5;
  centre.firstPercentage = 50;
  canvas->FillGradient(&centre);
  DGradientInfo diag = info;
  diag.area = DRect{25, 0, 30, 18};
  diag.style = 0;
  diag.angle = 3150;
  canvas->FillGradient(&diag);
  cairo_t* cr = oracle->cr;
  // Fills the current path and consumes it, so every call needs a fresh path first. The save and
  // restore keep the gradient from staying behind as the context's source.
  auto linear = [&](double x0, double y0, double x1, double y1, const DRGBValue& a,
                    const DRGBValue& b) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, a.red / 255.0, a.green / 255.0, a.blue / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, b.red / 255.0, b.green / 255.0, b.blue / 255.0);
    cairo_pattern_set_filter(p, CAIRO_FILTER_FAST);
    cairo_save(cr);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(p);
  };
  const DRGBValue c1 = info.firstColor, c2 = info.secondColor;
  // The height is 47 - 20 = 27, and 27 * 30 / 100 is cut to 8. Eight rows run from the second
  // colour to the first, then nineteen run back.
  const int x = 10, y = 20, w = kW - 10, h = kH - 20, s = h * 30 / 100;
  cairo_rectangle(cr, x, y, w, s);
  linear(x, y, x, y + s, c2, c1);
  cairo_rectangle(cr, x, y + s, w, h - s);
  linear(x, y + s, x, y + h, c1, c2);
  // Four triangles around the centre (10, 9), each from the foot on its base to
  // the apex.
  struct Tri {
    double p1x, p1y, p2x, p2y, fx, fy;
  };
  const Tri tris[] = {
      {0, 0, 20, 0, 10, 0}, {0, 18, 20, 18, 10, 18}, {0, 0, 0, 18, 0, 9}, {20, 0, 20, 18, 20, 9}};
  // Neighbouring triangles share antialiased edges, so the painting order can show in the bytes
  // and has to match the canvas's.
  for (const Tri& t : tris) {
    cairo_move_to(cr, 10, 9);
    cairo_line_to(cr, t.p1x, t.p1y);
    cairo_line_to(cr, t.p2x, t.p2y);
    cairo_close_path(cr);
    linear(t.fx, t.fy, 10, 9, c1, c2);
  }
  cairo_rectangle(cr, 25, 0, 30, 18);
  // The gradient ends near (33.8, 25.5), below the rectangle. Measured along the gradient, the
  // bottom left corner (25, 18) falls almost exactly at that end, so the second colour is reached
  // there.
  linear(25 + 30, 0, 25 + 0.293 * 30, 18 / 0.707, c1, c2);
  ExpectSame();
}

INSTANTIATE_TEST_SUITE_P(Formats, CairoShapes, ::testing::ValuesIn(kFormats), [](const auto& info) {
  return info.param.depth == 32 ? "ARGB32" : "RGB16";
});

TEST(CairoCanvas, PenStyleZeroLeavesNoPath) {
  ProbeCanvas* canvas = new ProbeCanvas();
  ASSERT_EQ(canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, 10, 10}, 32, nullptr), NO_ERROR);
  PaintWhite(canvas->GetCairoSurface());
  unsigned short none = 0;
  canvas->SetPen(&none, 1, 1);
  canvas->DrawLine(0, 0, 9, 9);
  // A path left behind by the invisible pen would be drawn together with the next shape.
  EXPECT_FALSE(cairo_has_current_point(canvas->Context()));
  unsigned char* data = nullptr;
  unsigned stride = 0;
  canvas->GetImageData(&data, &stride);
  for (unsigned i = 0; i < stride * 10; ++i) ASSERT_EQ(data[i], 0xFF);
  unsigned short solid = 1;
  const std::pair<std::pair<unsigned, unsigned>, double> widths[] = {
      {{1, 1}, 1.0}, {{1, 0}, 0.8}, {{1, 2}, 1.5}};
  for (const auto& [sizes, width] : widths) {
    canvas->SetPen(&solid, sizes.first, sizes.second);
    canvas->DrawLine(0, 0, 9, 9);
    EXPECT_DOUBLE_EQ(cairo_get_line_width(canvas->Context()), width);
  }
  EXPECT_EQ(cairo_get_antialias(canvas->Context()), CAIRO_ANTIALIAS_DEFAULT);
  // Zero width would mean scaling by zero, which puts a cairo context into an error state that it
  // never leaves. The status check below shows that the canvas returns before that.
  DRect flat{1, 1, 0, 5};
  EXPECT_EQ(canvas->DrawEllipse(&flat), NO_ERROR);
  EXPECT_EQ(canvas->FillPie(&flat, 0.0, 1.0), NO_ERROR);
  EXPECT_EQ(cairo_status(canvas->Context()), CAIRO_STATUS_SUCCESS);
  DPoint pts[1] = {{0, 0}};
  // Set to the opposite of what the call asks for, so an empty polygon that touched the fill rule
  // would be noticed.
  cairo_set_fill_rule(canvas->Context(), CAIRO_FILL_RULE_EVEN_ODD);
  EXPECT_EQ(canvas->FillPolygon(0, pts, kFillModeWinding), NO_ERROR);
  EXPECT_EQ(cairo_get_fill_rule(canvas->Context()), CAIRO_FILL_RULE_EVEN_ODD);
  DRGBValue out{1, 2, 3, 4};
  EXPECT_EQ(canvas->GetPixel(1, 1, &out), NO_ERROR);
  // Red still holds the 2 from the initialiser: the call succeeds without writing it.
  EXPECT_EQ(out.red, 2);
  canvas->ReleaseCanvas();
}

TEST(CairoCanvas, ArcAnglesOfEqualPointsMakeAFullTurn) {
  DRect r{0, 0, 20, 10};
  // The point lies level with the integer centre (9, 4), so the start angle is 0 and the end must
  // be a whole turn later, not an empty arc.
  DPoint p{19, 4};
  double s = 0, e = 0;
  ASSERT_EQ(DCanvasMVCairo::GetArcAngles(&r, &p, &p, &s, &e), NO_ERROR);
  EXPECT_DOUBLE_EQ(e, s + kTwoPi);
}

}  // namespace
