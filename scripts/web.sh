#!/usr/bin/env bash
# The browser build: installs Debian's emscripten, builds the libraries the engine needs from
# Debian's source packages with emcc (once, into build/web-deps), configures and builds the `web`
# preset and writes the static site to build/web/site.
#
#   bash scripts/web.sh                       build the site with the bundled game
#   bash scripts/web.sh --project DIR         pack the kit project DIR (e.g. examples/health_bar) instead
#   bash scripts/web.sh --serve [PORT]        build, then serve the site on 127.0.0.1 (default port 8080)
#   bash scripts/web.sh --deps                install and build the dependencies only
#   bash scripts/web.sh --test                build, run the engine's wasm tests under node and the
#                                             page's test in headless Chromium (screenshots: TESSLAR_WEB_SHOTS=DIR)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

serve="" port=8080 project="" deps_only=0 tests=0
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) serve=1; if [[ "${2:-}" =~ ^[0-9]+$ ]]; then port=$2; shift; fi ;;
    --project) project=${2:?--project needs a project folder}; shift ;;
    --deps) deps_only=1 ;;
    --test) tests=1 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done
if [ -n "$project" ] && [ ! -f "$project/project.json" ]; then
  echo "web.sh: '$project' is not a project folder (it has no project.json)" >&2
  exit 3
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# --- packages -------------------------------------------------------------------------------------
# The desktop build's packages first: the dependencies are rebuilt at the versions it links.
bash scripts/deps.sh
packages=(emscripten node-acorn binaryen dpkg-dev make tcl xz-utils bzip2 libgtest-dev)
# The page's test: Debian's Chromium driven by its chromedriver through Selenium.
[ "$tests" = 1 ] && packages+=(chromium chromium-driver python3-selenium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "web: installing ${missing[*]}"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" < /dev/null
fi
# emcc's optimiser loads acorn from Debian's node modules, which a node from elsewhere does not search.
acorn_dir=$(dpkg -L node-acorn | grep -m1 '/acorn/package.json$' || true)
NODE_PATH=$(dirname "$(dirname "${acorn_dir:-/usr/share/nodejs/acorn/package.json}")")
export NODE_PATH

# --- dependencies from Debian's source packages ---------------------------------------------------
deps=$root/build/web-deps
prefix=$deps/prefix
# binary package (the desktop build's) -> the source package it was built from, at its version
dev_packages=(libbullet-dev libbox2d-dev librecast-dev zlib1g-dev libsqlite3-dev)
wanted=""
for p in "${dev_packages[@]}"; do
  wanted+="$(dpkg-query -W -f='${source:Package}=${source:Version}' "$p") "
done
wanted=${wanted% }
# The engine catches C++ exceptions with WebAssembly's own (the -except libraries of Debian's
# emscripten); what is linked with it is compiled the same way.
eh=-fwasm-exceptions
stamp="$wanted $eh $(emcc --version | head -1)"
if [ "$(cat "$deps/stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "web: building the dependencies with emcc: $wanted"
  started=$(date +%s)
  # deb-src entries live in a file of their own: an update that saw only them would forget the
  # binary package lists.
  # (deb822 .sources files, or the one-line sources.list a bare Debian has.)
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -rqs '^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        | $sudo tee /etc/apt/sources.list.d/tesslar-deb-src.sources > /dev/null
    else
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee /etc/apt/sources.list.d/tesslar-deb-src.list > /dev/null
    fi
    $sudo apt-get update -qq
  fi
  rm -rf "$deps"
  mkdir -p "$deps/src" "$prefix/include" "$prefix/lib"
  (cd "$deps/src" && apt-get source -qq --download-only $wanted > /dev/null 2>&1 \
     || { echo "web: apt-get source $wanted failed" >&2; exit 4; })
  for dsc in "$deps/src"/*.dsc; do
    # The signatures were checked by apt through the signed source index; dpkg-source has no keyring.
    (cd "$deps/src" && dpkg-source -q -x "$dsc" > /dev/null 2>&1) || { echo "web: unpacking $dsc failed" >&2; exit 4; }
  done
  src_dir() { find "$deps/src" -maxdepth 1 -type d -name "$1-*" | head -1; }
  jobs=${TESSLAR_WEB_JOBS:-$(nproc)}
  cm() {  # cm SOURCE_DIR CMAKE_ARGS...: configure, build and install one CMake project with emcc
    local src=$1; shift
    emcmake cmake -S "$src" -B "$src/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_CXX_FLAGS="$eh" "$@" > "$src/build-web.log" 2>&1 \
      && cmake --build "$src/build-web" -j "$jobs" >> "$src/build-web.log" 2>&1 \
      && cmake --install "$src/build-web" >> "$src/build-web.log" 2>&1 \
      || { echo "web: building $(basename "$src") failed; see $src/build-web.log" >&2; tail -20 "$src/build-web.log" >&2; exit 4; }
  }
  # zlib's CMake file wants the Windows resource Debian's source leaves out; its configure does not.
  zl=$(src_dir zlib)
  (cd "$zl" && emconfigure ./configure --static --prefix="$prefix" > build-web.log 2>&1 \
     && emmake make -j "$jobs" install >> build-web.log 2>&1) \
    || { echo "web: building zlib failed; see $zl/build-web.log" >&2; exit 4; }
  cm "$(src_dir bullet)" -DUSE_DOUBLE_PRECISION=OFF -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF \
     -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
     -DINSTALL_LIBS=ON -DBUILD_BULLET3=OFF
  cm "$(src_dir box2d)" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
  cm "$(src_dir recastnavigation)" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
     -DRECASTNAVIGATION_EXAMPLES=OFF
  cm /usr/src/googletest -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON
  # SQLite: its amalgamation is generated by native tools (lemon, tclsh), then compiled with emcc.
  sq=$(src_dir sqlite3)
  mkdir -p "$sq/native" && (cd "$sq/native" && ../configure --disable-tcl > ../native.log 2>&1 \
    && make -j "$jobs" sqlite3.c >> ../native.log 2>&1) \
    || { echo "web: generating sqlite3.c failed; see $sq/native.log" >&2; exit 4; }
  emcc -O2 -c "$sq/native/sqlite3.c" -o "$sq/native/sqlite3.o" -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_THREADSAFE=0 -DSQLITE_ENABLE_COLUMN_METADATA
  emar rcs "$prefix/lib/libsqlite3.a" "$sq/native/sqlite3.o"
  cp "$sq/native/sqlite3.h" "$sq/native/sqlite3ext.h" "$prefix/include/" 2>/dev/null \
    || cp "$sq/native/sqlite3.h" "$prefix/include/"
  rm -rf "$deps/src"/*.tar.* "$deps/src"/*.dsc
  echo "$stamp" > "$deps/stamp"
  echo "web: dependencies built in $(( $(date +%s) - started )) s into $prefix"
fi
# Header-only libraries, the desktop build's own copies (refreshed every time: they cost nothing):
# nlohmann's JSON, CLI11, stb, and the GL 3.3 core header the renderer names its functions by (the
# browser's WebGL 2 gives the same GL ES 3.0 subset). EGL's headers are emscripten's.
mkdir -p "$prefix/include/GL" "$prefix/include/stb" "$prefix/share/cmake" "$prefix/lib/pkgconfig"
cp -r /usr/include/nlohmann /usr/include/CLI "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json /usr/share/cmake/CLI11 "$prefix/share/cmake/"
cp /usr/include/stb/*.h "$prefix/include/stb/"
cp /usr/include/GL/glcorearb.h "$prefix/include/GL/"
# stb's functions, which Debian's libstb compiles from these headers: the ones the engine calls.
if [ ! -f "$prefix/lib/libstb.a" ] || [ "$(cat "$deps/stb.stamp" 2>/dev/null)" != "$(dpkg-query -W -f='${Version}' libstb-dev)" ]; then
  printf '#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n#define STB_RECT_PACK_IMPLEMENTATION\n#include <stb_rect_pack.h>\n#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb_truetype.h>\n' > "$deps/stb.c"
  { emcc -O2 -c "$deps/stb.c" -I"$prefix/include/stb" -o "$deps/stb.o" && emar rcs "$prefix/lib/libstb.a" "$deps/stb.o"; } \
    || { echo "web: compiling stb failed" >&2; exit 4; }
  dpkg-query -W -f='${Version}' libstb-dev > "$deps/stb.stamp"
fi
printf 'Name: stb\nDescription: stb\nVersion: %s\nLibs: -L%s/lib -lstb\nCflags: -I%s/include/stb\n' \
  "$(dpkg-query -W -f='${Version}' libstb-dev)" "$prefix" "$prefix" > "$prefix/lib/pkgconfig/stb.pc"
printf 'Name: egl\nDescription: EGL (emscripten'"'"'s headers)\nVersion: 1.4\nCflags:\n' > "$prefix/lib/pkgconfig/egl.pc"
[ "$deps_only" = 1 ] && exit 0

# --- the engine -----------------------------------------------------------------------------------
cmake --preset web > /dev/null
cmake --build --preset web -j "${TESSLAR_WEB_JOBS:-$(nproc)}"

# --- the site: the page, its program, the packed project, the manifest and the offline copy ------
site=$root/build/web/site
proj=${project:-assets}
proj=$(cd "$proj" && pwd)
if [ -n "$project" ]; then mount=/project; else mount=/share/tesslar/assets; fi
title=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get("name") or "Tesslar")' "$proj/project.json")
# (The packager's reminder to link with FORCE_FILESYSTEM is heeded in app/CMakeLists.txt.)
# (The program carries the glyph atlas and the fonts' metrics and kerning: no font file is packed.)
if ! out=$(python3 /usr/share/emscripten/tools/file_packager.py "$site/game.data" --preload "$proj@$mount" \
             --exclude "*.dot" --js-output="$site/game.data.js" 2>&1); then
  echo "web: packing $proj failed: $out" >&2
  exit 4
fi
cp app/web/icon-192.png app/web/icon-512.png "$site/"
python3 - "$site" "$title" <<'PY'
import hashlib, html, json, os, sys
site, title = sys.argv[1], sys.argv[2]
src = os.path.join(os.getcwd(), 'app', 'web')
def put(name, text):
    open(os.path.join(site, name), 'w').write(text)
put('index.html', open(os.path.join(src, 'index.html')).read().replace('@TITLE@', html.escape(title)))
put('manifest.webmanifest', open(os.path.join(src, 'manifest.webmanifest')).read().replace('@TITLE@', json.dumps(title)[1:-1]))
files = sorted(f for f in os.listdir(site) if f != 'sw.js' and os.path.isfile(os.path.join(site, f)))
digest = hashlib.sha256()
for f in files:
    digest.update(f.encode() + b'\0' + open(os.path.join(site, f), 'rb').read())
urls = ', '.join(json.dumps(u) for u in ['./'] + files)
put('sw.js', open(os.path.join(src, 'sw.js')).read().replace('@VERSION@', digest.hexdigest()[:16]).replace('@FILES@', urls))
PY
gz=0
for f in "$site"/*; do gz=$(( gz + $(gzip -9 -c "$f" | wc -c) )); done
echo "web: $site holds $(basename "$proj") as $mount; $(( gz / 1024 )) KiB gzip-compressed"

if [ "$tests" = 1 ]; then
  # chromedriver reaches the browser it starts as "localhost"; a bare root (debootstrap's) has no
  # /etc/hosts to name it, which every installed Debian has.
  if [ ! -e /etc/hosts ] && ! getent hosts localhost > /dev/null; then
    printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' | $sudo tee /etc/hosts > /dev/null
    echo "web: this machine had no /etc/hosts; wrote one naming the loopback localhost"
  fi
  ctest --preset web -j "${TESSLAR_WEB_JOBS:-$(nproc)}"
  # Debian's Python, which has Debian's Selenium (a python3 earlier on the PATH may not).
  /usr/bin/python3 tests/web/browser_test.py "$site" ${TESSLAR_WEB_SHOTS:+--screenshots "$TESSLAR_WEB_SHOTS"}
fi

if [ -n "$serve" ]; then
  exec python3 "$root/scripts/web_serve.py" "$site" "$port"
fi
