#!/usr/bin/env bash
# Builds the web page into OUTDIR: index.html, its style and script, and
# tapetools.js, which carries the WebAssembly of the tools' libraries. The
# compiler's own files go to BUILD_DIR (default build-web/ in the tree).
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: web/build.sh OUTDIR" >&2
  exit 1
fi
tree=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$tree/build-web}
mkdir -p "$1"
out=$(cd "$1" && pwd)

# Debian's Emscripten runs its JavaScript tools on the Node.js modules of
# Debian's packages, which a Node.js from elsewhere does not search.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

# Exceptions carry the tools' failures, so the build catches them (in the
# form every browser with WebAssembly runs). Recordings are read by
# beepread's own WAV reader, never by a libsndfile of the host. The header
# put in front of every file names the project's headers from the tree's
# root, also in CMake's own trial compilations.
flags="-fexceptions -I$tree -include $tree/web/compat.h"
emcmake cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DTAPETOOLS_TESTS=OFF -DTAPETOOLS_WAV_ONLY=ON \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS=-fexceptions
cmake --build "$build" --target tapetools
cp "$build/web/tapetools.js" "$out/tapetools.js"
cp "$tree/web/index.html" "$tree/web/page.css" "$tree/web/page.js" "$out/"
