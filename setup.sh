#!/bin/bash
# Makes a fresh Debian 12 machine ready and builds Officina.
#   bash setup.sh           install what is missing, then configure and build the programs
#   bash setup.sh --test    the same for the test build (sanitizers, fuzz targets)
#   bash setup.sh --bench   the same for the release build with benchmarks
#   bash setup.sh --tsan    the threaded code (framework, program window) and its tests, with ThreadSanitizer
# Installs with apt-get when run as root; otherwise prints the apt-get line to run and stops.
set -euo pipefail
cd "$(dirname "$0")"
. .ci/phases.sh

mode=${1:-}
phase install

packages=(
  # build
  cmake ninja-build g++ clang-14 libclang-rt-14-dev pkg-config ccache
  lld  # links the clang builds (tests, fuzz targets, ThreadSanitizer) much faster than the default linker
  bison  # generates the spreadsheet engine's journal reader
  # libraries
  qtbase5-dev libcairo2-dev libfreetype-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libminizip-dev
  libglib2.0-dev libx11-dev
  libqt5x11extras5-dev  # the zoom-key window property goes through Qt's X11 display
  qttranslations5-l10n  # Qt's own catalogues, which the programs load at start-up
  xdg-utils  # xdg-email: Send hands the document to the desktop's mail program
  # tests, fuzzing and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-olefile python3-xlrd python3-openpyxl python3-docx python3-msoffcrypto-tool
  python3-fonttools python3-freetype unzip openssl
  python3-webcolors  # the CSS colour names against which the DrawingML preset colours are checked
  libxml2-utils  # xmllint: the word package parts the engine writes must stay well formed
  python3-lxml  # the word package parts' oracle reads the font table and relationships with it
  # LibreOffice as a test oracle (testsupport/LibreOffice.h), for the fixture scripts and the
  # painting comparison
  libreoffice-calc-nogui python3-uno
  libreoffice-writer-nogui  # opens the word packages the encryption tests write back
  antiword  # a second reader of the word documents the store writes back
  catdoc  # another reader of the word documents the program saves
  wv lynx  # wvText, a third reader of the saved word documents (it dumps through a text browser)
  gettext  # msgfmt builds the framework's test catalogue
  xvfb x11-apps x11-utils  # the program screenshot test: X server, xwd, xprop
  desktop-file-utils  # desktop-file-validate checks the programs' .desktop files
  # locale sources, so tests can build a German locale of their own
  locales
  # fonts the font folder is filled from
  fonts-liberation fonts-dejavu-core
  # Latin Extended-B, Vietnamese and extended Cyrillic widths of the built-in font metrics
  fonts-liberation2
  # pdftoppm: LibreOffice's printed sheets rasterised for the painting comparison
  poppler-utils
  # the WMF pictures' oracle (wmf2gd), and LibreOffice's drawing filters that make the metafile
  # fixtures and convert EMF pictures for their comparison
  libwmf-bin libreoffice-draw-nogui
  libreoffice-impress-nogui  # slide counts of the presentations (testsupport/lo_slides.py)
  fonts-urw-base35  # the PostScript faces wmf2gd draws text with; without them it draws nothing
  imagemagick  # the oracle of the picture decoders' tests and fixture script, and their benchmark's rival
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  line="apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run as root:"
    echo "  apt-get update && $line"
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  # shellcheck disable=SC2086
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The programs' font folder: links to the Debian faces (metric-compatible office faces and wide
# scripts). Only for the installed programs, and only as root; the tests bring their own fonts.
if [ -z "$mode" ] && [ "$(id -u)" -eq 0 ]; then
  mkdir -p /usr/share/fonts/ofc
  dpkg -L fonts-liberation fonts-dejavu-core | grep '\.ttf$' | while read -r font; do
    ln -sfn "$font" "/usr/share/fonts/ofc/$(basename "$font")"
  done
fi

# Each build: its folder and its configuration.
case "$mode" in
  --test)
    dir=build/test
    config=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
            -DOFFICINA_SANITIZE=ON -DOFFICINA_FUZZ=ON -DOFFICINA_TESTS=ON)
    ;;
  --tsan)
    dir=build/tsan
    config=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
            -DOFFICINA_TSAN=ON -DOFFICINA_TESTS=ON)
    ;;
  --bench)
    dir=build/release
    config=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON
            -DOFFICINA_TESTS=OFF -DOFFICINA_BENCHMARKS=ON)
    ;;
  "")
    dir=build/run
    config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DOFFICINA_TESTS=OFF)
    ;;
  *)
    echo "usage: bash setup.sh [--test|--bench|--tsan]" >&2
    exit 2
    ;;
esac
phase "configure ${dir#build/}"
[ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja "${config[@]}"
phase "build ${dir#build/}"
cmake --build "$dir" -j "$(nproc)"
phase
echo "built in $dir"
