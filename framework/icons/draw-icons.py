#!/usr/bin/env python3
"""Draws the framework's installed pictures as PNG files into a folder.

    draw-icons.py <folder>

The pictures are plain shapes (a page with a folded corner, a folder, a plus, strokes and rings),
drawn with four-by-four supersampling; only the standard library is needed.
"""
import os
import struct
import sys
import zlib

SAMPLES = 4


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                  + chunk(b"IEND", b""))


def render(width, height, shapes):
    """shapes: list of (inside(x, y) -> bool, (r, g, b, a)), later shapes drawn over earlier ones."""
    # A sample takes the colour of the last shape it lies in: looked for from the top down.
    topmost_first = list(reversed(shapes))
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    colour = (0, 0, 0, 0)
                    for inside, fill in topmost_first:
                        if inside(x, y):
                            colour = fill
                            break
                    alpha = colour[3] / 255.0
                    for i in range(3):
                        acc[i] += colour[i] * alpha
                    acc[3] += alpha
            n = SAMPLES * SAMPLES
            a = acc[3] / n
            if a > 0:
                row.append(tuple(int(round(acc[i] / acc[3])) for i in range(3)) + (int(round(a * 255)),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def page(size, fold):
    """A page with its top-right corner folded away."""
    left, top, right, bottom = size * 0.18, size * 0.06, size * 0.82, size * 0.94
    return lambda x, y: left <= x < right and top <= y < bottom and (x - (right - fold)) + (top + fold - y) <= fold


def folded_corner(size, fold):
    right, top = size * 0.82, size * 0.06
    return lambda x, y: right - fold <= x < right and top <= y < top + fold and (x - (right - fold)) <= (y - top)


def document_icon(size, band, xml):
    fold = size * 0.22
    shapes = [
        (page(size, fold), (250, 250, 250, 255)),
        (folded_corner(size, fold), (200, 200, 200, 255)),
        (rect(size * 0.18, size * 0.55, size * 0.82, size * 0.80), band),
    ]
    for line in range(3):
        y = size * (0.30 + 0.07 * line)
        shapes.append((rect(size * 0.28, y, size * 0.62, y + size * 0.03), (150, 150, 150, 255)))
    if xml:
        # The XML formats carry a white stripe through the band.
        shapes.append((rect(size * 0.18, size * 0.655, size * 0.82, size * 0.695), (255, 255, 255, 255)))
    return render(size, size, shapes)


def open_icon(size):
    body = (240, 190, 70, 255)
    tab = (215, 160, 50, 255)
    return render(size, size, [
        (rect(size * 0.10, size * 0.22, size * 0.42, size * 0.32), tab),
        (rect(size * 0.10, size * 0.30, size * 0.90, size * 0.80), body),
        (lambda x, y: size * 0.16 <= y < size * 0.80 and size * 0.10 + (size * 0.80 - y) * 0.3 <= x < size * 0.96
         and y >= size * 0.42, (250, 210, 100, 255)),
    ])


def new_icon(size):
    fold = size * 0.22
    cx, cy, r = size * 0.66, size * 0.70, size * 0.20
    return render(size, size, [
        (page(size, fold), (250, 250, 250, 255)),
        (folded_corner(size, fold), (200, 200, 200, 255)),
        (lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, (0, 149, 204, 255)),
        (rect(cx - r * 0.6, cy - r * 0.15, cx + r * 0.6, cy + r * 0.15), (255, 255, 255, 255)),
        (rect(cx - r * 0.15, cy - r * 0.6, cx + r * 0.15, cy + r * 0.6), (255, 255, 255, 255)),
    ])


def logo(size):
    c = size / 2
    return render(size, size, [
        (lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= (size * 0.46) ** 2, (0, 149, 204, 255)),
        (lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= (size * 0.30) ** 2, (255, 255, 255, 255)),
        (lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= (size * 0.16) ** 2, (0, 149, 204, 255)),
    ])


def segment(x0, y0, x1, y1, width):
    """A stroke of the given width from (x0, y0) to (x1, y1) with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= (width / 2) ** 2
    return inside


def ring(cx, cy, inner, outer):
    return lambda x, y: inner ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= outer ** 2


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def union(*parts):
    return lambda x, y: any(part(x, y) for part in parts)


def scaled_shapes(size, shapes):
    """shapes drawn on a 0..1 square, scaled to size."""
    return render(size, size, [((lambda f: lambda x, y: f(x / size, y / size))(inside), fill)
                               for inside, fill in shapes])


INK = (40, 40, 40, 255)
BLUE = (0, 110, 190, 255)


def floppy(extra=()):
    return [(rect(0.12, 0.12, 0.88, 0.88), BLUE),
            (rect(0.26, 0.12, 0.74, 0.40), (235, 235, 235, 255)),
            (rect(0.58, 0.17, 0.68, 0.35), BLUE),
            (rect(0.24, 0.56, 0.76, 0.88), (250, 250, 250, 255)),
            (rect(0.30, 0.64, 0.70, 0.67), (160, 160, 160, 255)),
            (rect(0.30, 0.73, 0.70, 0.76), (160, 160, 160, 255))] + list(extra)


def save_as_icon(size):
    pencil = (230, 150, 30, 255)
    return scaled_shapes(size, floppy([(segment(0.58, 0.92, 0.94, 0.56, 0.13), pencil),
                                       (segment(0.58, 0.92, 0.62, 0.88, 0.13), INK)]))


def grid_lines(shapes, left, top, right, bottom, columns, rows, colour):
    for c in range(columns + 1):
        x = left + (right - left) * c / columns
        shapes.append((rect(x - 0.015, top, x + 0.015, bottom), colour))
    for r in range(rows + 1):
        y = top + (bottom - top) * r / rows
        shapes.append((rect(left, y - 0.015, right, y + 0.015), colour))


def format_cell_icon(size):
    shapes = [(rect(0.10, 0.10, 0.90, 0.90), (255, 255, 255, 255)),
              (rect(0.37, 0.37, 0.63, 0.63), (255, 200, 60, 255))]
    grid_lines(shapes, 0.10, 0.10, 0.90, 0.90, 3, 3, (120, 120, 120, 255))
    shapes.append((union(rect(0.35, 0.35, 0.65, 0.39), rect(0.35, 0.61, 0.65, 0.65),
                         rect(0.35, 0.35, 0.39, 0.65), rect(0.61, 0.35, 0.65, 0.65)), INK))
    return scaled_shapes(size, shapes)


def format_number_icon(size):
    # A hash: the sign of number formats.
    return scaled_shapes(size, [(segment(0.40, 0.15, 0.32, 0.85, 0.09), INK),
                                (segment(0.68, 0.15, 0.60, 0.85, 0.09), INK),
                                (segment(0.18, 0.37, 0.84, 0.37, 0.09), INK),
                                (segment(0.16, 0.63, 0.82, 0.63, 0.09), INK)])


def magnifier(extra=()):
    return [(disc(0.42, 0.42, 0.26), (225, 240, 250, 255)),
            (ring(0.42, 0.42, 0.23, 0.31), INK),
            (segment(0.63, 0.63, 0.88, 0.88, 0.13), INK)] + list(extra)


def zoom_icon(size):
    return scaled_shapes(size, magnifier([(rect(0.29, 0.39, 0.55, 0.45), INK), (rect(0.39, 0.29, 0.45, 0.55), INK)]))


def find_icon(size):
    return scaled_shapes(size, magnifier())


def send_icon(size):
    paper = (250, 250, 250, 255)
    return scaled_shapes(size, [(rect(0.10, 0.22, 0.90, 0.78), INK),
                                (rect(0.13, 0.25, 0.87, 0.75), paper),
                                (segment(0.13, 0.27, 0.50, 0.55, 0.05), INK),
                                (segment(0.87, 0.27, 0.50, 0.55, 0.05), INK)])


def cancel_icon(size):
    red = (200, 40, 40, 255)
    return scaled_shapes(size, [(segment(0.22, 0.22, 0.78, 0.78, 0.16), red),
                                (segment(0.78, 0.22, 0.22, 0.78, 0.16), red)])


def accept_icon(size):
    green = (40, 150, 60, 255)
    return scaled_shapes(size, [(segment(0.16, 0.52, 0.40, 0.78, 0.16), green),
                                (segment(0.40, 0.78, 0.84, 0.22, 0.16), green)])


def function_icon(size):
    # "fx": an f with its hook and bar, and a small x.
    return scaled_shapes(size, [(segment(0.30, 0.88, 0.36, 0.22, 0.09), INK),
                                (segment(0.36, 0.22, 0.52, 0.12, 0.09), INK),
                                (segment(0.18, 0.42, 0.50, 0.42, 0.08), INK),
                                (segment(0.58, 0.50, 0.88, 0.86, 0.08), INK),
                                (segment(0.88, 0.50, 0.58, 0.86, 0.08), INK)])


def expand_icon(size):
    # A box with an arrow pointing down: the contents opened larger.
    return scaled_shapes(size, [(union(rect(0.12, 0.12, 0.88, 0.18), rect(0.12, 0.12, 0.18, 0.50),
                                       rect(0.82, 0.12, 0.88, 0.50)), INK),
                                (segment(0.50, 0.30, 0.50, 0.84, 0.10), INK),
                                (segment(0.50, 0.86, 0.30, 0.64, 0.10), INK),
                                (segment(0.50, 0.86, 0.70, 0.64, 0.10), INK)])


def bold_icon(size):
    def bowl(cx, cy, inner, outer):
        return lambda x, y: x >= cx and inner ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= outer ** 2

    return scaled_shapes(size, [(rect(0.26, 0.14, 0.40, 0.86), INK),
                                (bowl(0.50, 0.325, 0.07, 0.185), INK),
                                (bowl(0.52, 0.655, 0.08, 0.205), INK),
                                (rect(0.40, 0.14, 0.50, 0.21), INK),
                                (rect(0.40, 0.44, 0.52, 0.51), INK),
                                (rect(0.40, 0.79, 0.52, 0.86), INK)])


def italic_icon(size):
    return scaled_shapes(size, [(segment(0.58, 0.16, 0.42, 0.84, 0.10), INK),
                                (segment(0.46, 0.16, 0.74, 0.16, 0.07), INK),
                                (segment(0.26, 0.84, 0.54, 0.84, 0.07), INK)])


def underline_icon(size):
    return scaled_shapes(size, [(rect(0.26, 0.12, 0.36, 0.52), INK),
                                (rect(0.64, 0.12, 0.74, 0.52), INK),
                                (lambda x, y: y >= 0.52 and 0.16 ** 2 <= (x - 0.5) ** 2 + (y - 0.52) ** 2
                                 <= 0.24 ** 2, INK),
                                (rect(0.20, 0.84, 0.80, 0.90), INK)])


def fullsize_icon(size):
    white = (255, 255, 255, 255)
    shapes = []
    for cx, cy in ((0.18, 0.18), (0.82, 0.18), (0.18, 0.82), (0.82, 0.82)):
        hx = 0.22 if cx < 0.5 else -0.22
        vy = 0.22 if cy < 0.5 else -0.22
        shapes.append((segment(cx, cy, cx + hx, cy, 0.09), white))
        shapes.append((segment(cx, cy, cx, cy + vy, 0.09), white))
    return scaled_shapes(size, shapes)


# Five lines of text of these widths (fractions of 0.76), placed by the alignment.
TEXT_LINE_WIDTHS = (1.0, 0.7, 0.9, 0.6, 1.0)


def text_lines(alignment, left=0.12, right=0.88):
    shapes = []
    full = right - left
    for row, width in enumerate(TEXT_LINE_WIDTHS):
        top = 0.16 + row * 0.15
        length = full if alignment == "justified" and row < len(TEXT_LINE_WIDTHS) - 1 else full * width
        if alignment == "center":
            x0 = left + (full - length) / 2
        elif alignment == "right":
            x0 = right - length
        else:
            x0 = left
        shapes.append((rect(x0, top, x0 + length, top + 0.07), INK))
    return shapes


def alignment_icon(size, alignment):
    return scaled_shapes(size, text_lines(alignment))


def indent_icon(size, direction):
    """Lines moved right, with an arrow into them (1), out of them (-1), or both ways (0)."""
    shapes = text_lines("left", 0.42, 0.90)
    if direction >= 0:
        shapes += [(segment(0.08, 0.50, 0.30, 0.50, 0.07), BLUE), (segment(0.30, 0.50, 0.20, 0.40, 0.07), BLUE),
                   (segment(0.30, 0.50, 0.20, 0.60, 0.07), BLUE)]
    if direction <= 0:
        top = 0.78 if direction == 0 else 0.50
        shapes += [(segment(0.08, top, 0.30, top, 0.07), BLUE), (segment(0.08, top, 0.18, top - 0.10, 0.07), BLUE),
                   (segment(0.08, top, 0.18, top + 0.10, 0.07), BLUE)]
    return scaled_shapes(size, shapes)


def slide_frame(extra=()):
    """A slide: a framed page in landscape with a title bar."""
    shapes = [(rect(0.10, 0.22, 0.78, 0.78), INK), (rect(0.14, 0.26, 0.74, 0.74), (250, 250, 250, 255)),
              (rect(0.20, 0.32, 0.68, 0.40), (210, 90, 40, 255))]
    return shapes + list(extra)


def plus(cx, cy, half, colour):
    return [(rect(cx - half, cy - half / 4, cx + half, cy + half / 4), colour),
            (rect(cx - half / 4, cy - half, cx + half / 4, cy + half), colour)]


def slide_edits_icon(size):
    return scaled_shapes(size, slide_frame(plus(0.78, 0.74, 0.14, BLUE)))


def insert_slide_icon(size):
    return scaled_shapes(size, slide_frame(plus(0.78, 0.74, 0.16, (40, 140, 60, 255))))


def duplicate_slide_icon(size):
    behind = [(rect(0.20, 0.12, 0.88, 0.68), INK), (rect(0.24, 0.16, 0.84, 0.64), (220, 220, 220, 255))]
    return scaled_shapes(size, behind + slide_frame())


def delete_slide_icon(size):
    red = (200, 40, 40, 255)
    return scaled_shapes(size, slide_frame([(segment(0.60, 0.58, 0.92, 0.90, 0.07), red),
                                            (segment(0.60, 0.90, 0.92, 0.58, 0.07), red)]))


def note_icon(size):
    """A yellow sticky note with lines of writing."""
    note = [(rect(0.10, 0.10, 0.90, 0.90), (200, 170, 30, 255)), (rect(0.14, 0.14, 0.86, 0.86), (250, 225, 90, 255))]
    lines = [(rect(0.24, y, 0.76, y + 0.06), INK) for y in (0.32, 0.48, 0.64)]
    return scaled_shapes(size, note + lines)


def text_cursor_icon(size):
    white = (255, 255, 255, 255)
    return scaled_shapes(size, [(rect(0.46, 0.16, 0.54, 0.84), white),
                                (rect(0.32, 0.12, 0.68, 0.18), white),
                                (rect(0.32, 0.82, 0.68, 0.88), white)])


def sheet_page(extra=()):
    """A worksheet: a white page ruled into cells, with a grey frame."""
    shapes = [(rect(0.10, 0.14, 0.90, 0.86), (120, 120, 120, 255)),
              (rect(0.12, 0.16, 0.88, 0.84), (255, 255, 255, 255)),
              (rect(0.12, 0.16, 0.88, 0.28), (215, 235, 215, 255))]
    grid_lines(shapes, 0.12, 0.16, 0.88, 0.84, 3, 4, (150, 150, 150, 255))
    return shapes + list(extra)


def sheet_picker_sheet_icon(size):
    return scaled_shapes(size, sheet_page())


def sheet_picker_chart_icon(size):
    bars = [(0.22, 0.58, (0, 110, 190, 255)), (0.42, 0.36, (230, 150, 30, 255)), (0.62, 0.48, (40, 150, 60, 255))]
    shapes = [(rect(0.10, 0.14, 0.90, 0.86), (120, 120, 120, 255)),
              (rect(0.12, 0.16, 0.88, 0.84), (255, 255, 255, 255)),
              (rect(0.18, 0.76, 0.82, 0.79), INK)]
    shapes += [(rect(left, top, left + 0.14, 0.76), colour) for left, top, colour in bars]
    return scaled_shapes(size, shapes)


def sheet_picker_edit_icon(size):
    pencil = (230, 150, 30, 255)
    return scaled_shapes(size, sheet_page([(segment(0.50, 0.90, 0.92, 0.48, 0.13), pencil),
                                           (segment(0.50, 0.90, 0.54, 0.86, 0.13), INK)]))


def anchor_icon(size):
    """The word engine's mark where a text box is anchored in the text."""
    blue = (40, 90, 170, 255)
    return scaled_shapes(size, [(ring(0.5, 0.2, 0.07, 0.15), blue),
                                (segment(0.5, 0.32, 0.5, 0.86, 0.12), blue),
                                (segment(0.3, 0.46, 0.7, 0.46, 0.10), blue),
                                (segment(0.16, 0.62, 0.5, 0.88, 0.12), blue),
                                (segment(0.84, 0.62, 0.5, 0.88, 0.12), blue)])


def unsupported_icon(size):
    """The word engine's stand-in for an object it cannot show: a grey tile with a question mark."""
    return scaled_shapes(size, [(rect(0.0, 0.0, 1.0, 1.0), (120, 120, 120, 255)),
                                (rect(0.08, 0.08, 0.92, 0.92), (236, 236, 236, 255)),
                                (ring(0.5, 0.36, 0.10, 0.21), INK),
                                (rect(0.28, 0.36, 0.5, 0.6), (236, 236, 236, 255)),
                                (rect(0.44, 0.52, 0.56, 0.68), INK),
                                (disc(0.5, 0.8, 0.07), INK)])


def background(size):
    return [[(48, 48, 48, 255) if (x // 8 + y // 8) % 2 else (56, 56, 56, 255) for x in range(size)]
            for y in range(size)]


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    pictures = {
        "HomeScreenOpenFileIcon.png": lambda: open_icon(75),
        "HomeScreenNewFileIcon.png": lambda: new_icon(75),
        "AboutDialogProductLogo.png": lambda: logo(96),
        "background.png": lambda: background(64),
        "fileType_XLS.png": lambda: document_icon(48, (40, 140, 60, 255), False),
        "fileType_XLSX.png": lambda: document_icon(48, (40, 140, 60, 255), True),
        "fileType_DOC.png": lambda: document_icon(48, (40, 90, 170, 255), False),
        "fileType_DOCX.png": lambda: document_icon(48, (40, 90, 170, 255), True),
        "fileType_PPT.png": lambda: document_icon(48, (210, 90, 40, 255), False),
        "fileType_PPTX.png": lambda: document_icon(48, (210, 90, 40, 255), True),
        # The spreadsheet program's main toolbar and formula bar.
        "ToolbarSaveIcon.png": lambda: scaled_shapes(48, floppy()),
        "ToolbarSaveAsIcon.png": lambda: save_as_icon(48),
        "ToolbarFormatCellIcon.png": lambda: format_cell_icon(48),
        "ToolbarFormatNumberIcon.png": lambda: format_number_icon(48),
        "ToolbarZoomIcon.png": lambda: zoom_icon(48),
        "ToolbarFindIcon.png": lambda: find_icon(48),
        "ToolbarSendIcon.png": lambda: send_icon(48),
        "FormulaBarCancel.png": lambda: cancel_icon(32),
        "FormulaBarAccept.png": lambda: accept_icon(32),
        "FormulaBarFunction.png": lambda: function_icon(32),
        "FormulaBarExpand.png": lambda: expand_icon(32),
        # The sheet picker's entries: "Edit sheets", a worksheet and a chart sheet.
        "SheetPickerEdit.png": lambda: sheet_picker_edit_icon(48),
        "SheetPickerSheet.png": lambda: sheet_picker_sheet_icon(48),
        "SheetPickerChartSheet.png": lambda: sheet_picker_chart_icon(48),
        # Stand-ins for the platform theme's pictures where the desktop has none of that name.
        "general_bold.png": lambda: bold_icon(48),
        "general_italic.png": lambda: italic_icon(48),
        "notes_underline.png": lambda: underline_icon(48),
        "general_fullsize.png": lambda: fullsize_icon(48),
        "browser_text_cursor.png": lambda: text_cursor_icon(48),
        # The word program's toolbar: paragraph alignment and indent.
        "Alignment_Icon_48x48.png": lambda: alignment_icon(48, "left"),
        "Alignment_Left_Icon_48x48.png": lambda: alignment_icon(48, "left"),
        "Alignment_Center_Icon_48x48.png": lambda: alignment_icon(48, "center"),
        "Alignment_Right_Icon_48x48.png": lambda: alignment_icon(48, "right"),
        "Alignment_Justified_Icon_48x48.png": lambda: alignment_icon(48, "justified"),
        "Toolbar_Indent_Icon_48x48.png": lambda: indent_icon(48, 0),
        "Toolbar_Increase_Indent_Icon_48x48.png": lambda: indent_icon(48, 1),
        "Toolbar_Decrease_Indent_Icon_48x48.png": lambda: indent_icon(48, -1),
        # The presentation program's toolbar: the outline's slide commands.
        "ToolbarSlideEdits.png": lambda: slide_edits_icon(48),
        "ToolbarInsertSlide.png": lambda: insert_slide_icon(48),
        "ToolbarDuplicateSlide.png": lambda: duplicate_slide_icon(48),
        "ToolbarDeleteSlide.png": lambda: delete_slide_icon(48),
        # The presentation engine's mark of a slide with notes.
        "NoteIcon.png": lambda: note_icon(16),
        # The word engine's icons drawn in the text.
        "TextBoxAnchor.png": lambda: anchor_icon(14),
        "UnsupportedFeature.png": lambda: unsupported_icon(16),
    }
    for name, draw in pictures.items():
        pixels = draw()
        write_png(os.path.join(folder, name), len(pixels[0]), len(pixels), pixels)


if __name__ == "__main__":
    main()
