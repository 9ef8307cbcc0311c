"""ImageMagick's decode of pictures over white, as the picture tests' oracle.

Arguments: the output folder, the convert program, then pairs of a file and a size ("WxH!" to shrink to
exactly that size, "+WxH!" to enlarge, "-" for the file's own). A shrink uses the triangle filter and an enlargement the
Mitchell filter, the pipeline's own choice. Writes <folder>/<i>.rgb, the red, green and blue bytes of the
i-th pair's picture; for the size "cmyk", its cyan, magenta, yellow and black bytes instead. JPEG files are decoded with the fast integer DCT, as the decoder does ("ifast": ImageMagick takes no "fast").
"""

import subprocess
import sys


def main():
    out, convert = sys.argv[1], sys.argv[2]
    pairs = sys.argv[3:]
    for i in range(0, len(pairs), 2):
        path, size = pairs[i], pairs[i + 1]
        args = [convert, "-define", "jpeg:dct-method=ifast", path, "-background", "white", "-alpha", "remove",
                "-alpha", "off"]
        if size != "-":
            enlarge = size.startswith("+")
            args += ["-filter", "Mitchell" if enlarge else "Triangle", "-resize", size.lstrip("+")]
        if size == "cmyk":
            args = [convert, "-define", "jpeg:dct-method=ifast", path]
        args += ["-depth", "8", "cmyk:-" if size == "cmyk" else "rgb:-"]
        data = subprocess.run(args, check=True, capture_output=True).stdout
        with open(f"{out}/{i // 2}.rgb", "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
