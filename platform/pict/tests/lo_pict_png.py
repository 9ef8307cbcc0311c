"""LibreOffice's graphic filter as the oracle of PICT pictures: each picture read by the graphic
provider and stored as PNG at the pixel size asked.

Run: /usr/bin/python3 lo_pict_png.py OUT_DIR WIDTH HEIGHT PICTURE [WIDTH HEIGHT PICTURE ...]
Writes OUT_DIR/<picture name without extension>.png and prints "ok NAME" or "failed NAME" for each.
"""
import os
import sys

import uno

import lo_session


def main():
    out_dir, jobs = sys.argv[1], sys.argv[2:]
    with lo_session.LibreOffice() as office:
        ctx = office.context  # the office's own context, for its graphic provider
        provider = ctx.ServiceManager.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", ctx)
        for i in range(0, len(jobs) - 2, 3):
            width, height, path = int(jobs[i]), int(jobs[i + 1]), jobs[i + 2]
            name = os.path.splitext(os.path.basename(path))[0]
            try:
                graphic = provider.queryGraphic((lo_session.prop("URL", uno.systemPathToFileUrl(os.path.abspath(path))),))
                size = uno.Any("[]com.sun.star.beans.PropertyValue",
                               (lo_session.prop("PixelWidth", width), lo_session.prop("PixelHeight", height)))
                target = uno.systemPathToFileUrl(os.path.abspath(os.path.join(out_dir, name + ".png")))
                uno.invoke(provider, "storeGraphic", (graphic, (lo_session.prop("URL", target),
                                                                lo_session.prop("MimeType", "image/png"),
                                                                lo_session.prop("FilterData", size))))
                print("ok", name)
            except Exception as error:
                print("failed", name, error)
            sys.stdout.flush()


if __name__ == "__main__":
    main()
