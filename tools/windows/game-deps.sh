#!/usr/bin/env bash
# Builds the game's libraries for 64-bit Windows with MinGW-w64, from Debian's
# own source packages, once per machine, and prints the prefix they are in as
# its last line.
#
# The prefix lives outside any work tree (LUMIVEX_WINDOWS_DEPS_ROOT, by default
# ~/.cache/lumivex/windows-deps) under a key hashed from this script, the
# toolchain file, the names of the source tarballs and of Debian's tarballs of
# patches (the patches applied are Debian's own) and the compiler's version,
# so a change of any of them builds a new one. Builds of the same
# root wait for each other on a lock; a prefix counts only once its stamp,
# written last, is there. Installed files name the prefix's path: it stays put.
#
# Sources come through apt with a list of its own (Debian's sources file, read
# for deb-src) and lists kept under the root: the system's apt state is not
# touched. The build runs at low priority on as many jobs as this process may
# use cores (taskset limits both).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
root="${LUMIVEX_WINDOWS_DEPS_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/lumivex/windows-deps}"
triple=x86_64-w64-mingw32
cc=$triple-gcc-posix
cxx=$triple-g++-posix
toolchain="$repo/cmake/toolchains/mingw-w64-x86_64.cmake"
jobs="$(nproc)"
packages=(zlib libpng1.6 bullet utfcpp assimp devil freetype libogg libvorbis flac openal-soft libsfml)

log() { echo "game-deps: $*" >&2; }
for tool in "$cc" "$cxx" $triple-strip apt-get patch flock sha256sum; do
  command -v "$tool" >/dev/null || { log "$tool not found (tools/test.sh installs g++-mingw-w64-x86-64)"; exit 1; }
done
renice -n 10 $$ >/dev/null

mkdir -p "$root"
exec 9>"$root/lock"
flock 9

# Sources: Debian's own tarballs of the packages above.
fetch_sources() {
  local apt="$root/apt" system_sources=/etc/apt/sources.list.d/debian.sources
  mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial" "$root/sources"
  [ -f "$system_sources" ] || { log "$system_sources not found"; return 1; }
  sed 's/^Types: deb$/Types: deb-src/' "$system_sources" >"$apt/parts/debian-src.sources"
  local options=(-q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/parts"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
  apt-get "${options[@]}" update >&2
  (cd "$root/sources" && apt-get "${options[@]}" source --download-only "${packages[@]}" >&2)
}
if ! fetch_sources; then
  log "could not fetch the sources; using those fetched before, if any"
fi
tarball() {
  local found
  found="$(ls "$root/sources/${1}_"*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | grep -v -- '-ft2' | sort -V | tail -n 1)"
  [ -n "$found" ] || { log "no source tarball of $1 in $root/sources"; exit 1; }
  echo "$found"
}
debian_tarball() { ls "$root/sources/${1}_"*.debian.tar.* | sort -V | tail -n 1; }
declare -A source debian
for p in "${packages[@]}"; do
  source[$p]="$(tarball "$p")"
  debian[$p]="$(debian_tarball "$p")"
done

key="$( {
  cat "$here/game-deps.sh" "$toolchain"
  for p in "${packages[@]}"; do basename "${source[$p]}"; basename "${debian[$p]}"; done
  "$cc" --version | head -n 1; "$cxx" --version | head -n 1
  dpkg-query -W -f='${Package} ${Version}\n' gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \
    mingw-w64-x86-64-dev 2>/dev/null || true
} | sha256sum | cut -c1-16)"
prefix="$root/$key"
if [ -f "$prefix/.stamp" ]; then
  log "cached in $prefix"
  echo "$prefix"
  exit 0
fi

log "building into $prefix on $jobs jobs"
start=$SECONDS
work="$root/work-$key"
rm -rf "$prefix" "$work"
mkdir -p "$prefix"/{bin,lib/pkgconfig,include,share/licenses} "$work"

# The project's toolchain, searching the prefix as well.
cat >"$work/toolchain.cmake" <<EOF
include($toolchain)
list(APPEND CMAKE_FIND_ROOT_PATH $prefix)
EOF
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=""

unpack() {  # package -> source folder on stdout
  local into="$work/src-$1"
  mkdir -p "$into"
  tar xf "${source[$1]}" -C "$into" --strip-components=1
  echo "$into"
}
debian_patch() {  # package folder patch-name...
  local package=$1 folder=$2
  shift 2
  mkdir -p "$work/debian-$package"
  tar xf "${debian[$package]}" -C "$work/debian-$package"
  for name in "$@"; do
    patch -d "$folder" -p1 -s <"$work/debian-$package/debian/patches/$name"
  done
}
licence() {  # name file...
  local name=$1
  shift
  mkdir -p "$prefix/share/licenses/$name"
  cp "$@" "$prefix/share/licenses/$name/"
}
# Runs a command (or function, in a subshell of its own) with its output into
# the folder's build.log, which is shown when it fails. Run in the background
# and waited for, so that a failing command inside a function still stops it.
logged() {  # folder command...
  local folder=$1
  shift
  "$@" >>"$folder/build.log" 2>&1 &
  wait $! || { tail -n 40 "$folder/build.log" >&2; log "failed in $folder: $*"; exit 1; }
}
cmake_build() {  # folder cmake-arguments...
  local folder=$1
  shift
  logged "$folder" cmake -S "$folder" -B "$folder/build" --toolchain "$work/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POLICY_DEFAULT_CMP0074=NEW -Wno-dev "$@"
  logged "$folder" cmake --build "$folder/build" -j "$jobs"
  logged "$folder" cmake --install "$folder/build"
}
step() { log "$1 ($((SECONDS - start)) s)"; }

# zlib and minizip, static. The dfsg tarball has no win32/ resource file, so
# zlib's own build files are left aside: the sources are few.
step zlib
src="$(unpack zlib)"
compile_zlib() {
  cd "$src"
  local f
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees \
           uncompr zutil; do
    "$cc" -O2 -c "$f.c" -o "$f.o"
  done
  $triple-ar rcs "$prefix/lib/libz.a" ./*.o
  cp zlib.h zconf.h "$prefix/include/"
  cd contrib/minizip
  for f in ioapi unzip zip iowin32; do "$cc" -O2 -I../.. -c "$f.c" -o "$f.o"; done
  $triple-ar rcs "$prefix/lib/libminizip.a" ioapi.o unzip.o zip.o iowin32.o
  mkdir -p "$prefix/include/minizip"
  cp ioapi.h unzip.h zip.h iowin32.h crypt.h "$prefix/include/minizip/"
}
logged "$src" compile_zlib
version="$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$src/zlib.h")"
printf 'prefix=%s\nName: zlib\nDescription: zlib\nVersion: %s\nLibs: -L${prefix}/lib -lz\nCflags: -I${prefix}/include\n' \
  "$prefix" "$version" >"$prefix/lib/pkgconfig/zlib.pc"
printf 'prefix=%s\nName: minizip\nDescription: minizip\nVersion: %s\nRequires: zlib\nLibs: -L${prefix}/lib -lminizip\nCflags: -I${prefix}/include/minizip\n' \
  "$prefix" "$version" >"$prefix/lib/pkgconfig/minizip.pc"
licence zlib "$src/LICENSE"

step libpng
src="$(unpack libpng1.6)"
cmake_build "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_ROOT="$prefix" -Dld-version-script=OFF
licence libpng "$src/LICENSE"

step bullet
src="$(unpack bullet)"
cmake_build "$src" -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET3=OFF -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET2_DEMOS=OFF \
  -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
  -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=OFF
licence bullet "$src/LICENSE.txt"

# Assimp with only the FBX importer. Its dfsg tarball lost contrib/: Debian's
# patches include utf8.h from the include path (utfcpp's own tarball here)
# and drop the stb header from the sources; minizip and zlib come from above.
step assimp
utfcpp="$(unpack utfcpp)"
src="$(unpack assimp)"
debian_patch assimp "$src" use-system-utf8cpp.patch use-system-stb_image.patch
cmake_build "$src" -DBUILD_SHARED_LIBS=OFF -DASSIMP_BUILD_ALL_IMPORTERS_BY_DEFAULT=OFF -DASSIMP_BUILD_FBX_IMPORTER=ON \
  -DASSIMP_NO_EXPORT=ON -DASSIMP_BUILD_TESTS=OFF \
  -DASSIMP_BUILD_ASSIMP_TOOLS=OFF -DASSIMP_BUILD_SAMPLES=OFF -DASSIMP_BUILD_ZLIB=OFF -DASSIMP_BUILD_DRACO=OFF \
  -DASSIMP_WARNINGS_AS_ERRORS=OFF -DASSIMP_INSTALL_PDB=OFF -DASSIMP_INJECT_DEBUG_POSTFIX=OFF \
  -DCMAKE_CXX_FLAGS="-I$utfcpp/source" -DZLIB_ROOT="$prefix"
licence assimp "$src/LICENSE"
licence utfcpp "$utfcpp/LICENSE"

# DevIL as DLLs (LGPL): IL and ILU, PNG its only outside format; only lib/,
# as the programs are not needed. libtool would refuse to link a DLL against
# static libraries without pass_all.
step devil
src="$(unpack devil)"
debian_patch devil "$src" GCC-5-FTBFS-il.h.patch 04_png_set_expand_gray.diff
build_devil() {
  cd "$src"
  lt_cv_deplibs_check_method=pass_all ./configure --host=$triple --prefix="$prefix" CC="$cc" CXX="$cxx" \
    CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" LIBS=-lz \
    --enable-shared --disable-static --enable-ILU --disable-ILUT --disable-allegro --disable-directx8 \
    --disable-directx9 --disable-opengl --disable-sdl --disable-x11 --disable-shm --disable-render \
    --disable-jpeg --disable-tiff --disable-lcms --disable-mng --disable-jasper --disable-exr --disable-hdr \
    --disable-wdp --disable-game-formats --enable-png
  # The C and C++ runtimes linked in, written so that libtool passes them on.
  make -C lib -j "$jobs" LDFLAGS="-L$prefix/lib -Wc,-static-libgcc -Wc,-static-libstdc++ -Wc,-static"
  make -C lib install
  mkdir -p "$prefix/include/IL"
  cp include/IL/il.h include/IL/ilu.h include/IL/ilu_region.h include/IL/config.h "$prefix/include/IL/"
  cp data/IL.pc data/ILU.pc "$prefix/lib/pkgconfig/"
}
logged "$src" build_devil
licence devil "$src/COPYING"

step freetype
src="$(unpack freetype)"
cmake_build "$src" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
licence freetype "$src/LICENSE.TXT" "$src/docs/FTL.TXT"

step ogg
src="$(unpack libogg)"
cmake_build "$src" -DBUILD_SHARED_LIBS=OFF -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
licence ogg "$src/COPYING"

step vorbis
src="$(unpack libvorbis)"
cmake_build "$src" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF
licence vorbis "$src/COPYING"

# Without the stack protector and fortified calls, which would bring MinGW's
# libssp into every program linking FLAC.
step flac
src="$(unpack flac)"
cmake_build "$src" -DBUILD_SHARED_LIBS=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
  -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF -DWITH_STACK_PROTECTOR=OFF \
  -DWITH_FORTIFY_SOURCE=OFF
licence flac "$src/COPYING.Xiph"

# OpenAL Soft as OpenAL32.dll (LGPL), with the wave writer the tests mix into.
# GCC 12 defaults to -fno-common, under which 1.19.1 defines a table twice.
step openal-soft
src="$(unpack openal-soft)"
cmake_build "$src" -DLIBTYPE=SHARED -DCMAKE_C_FLAGS=-fcommon -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF \
  -DALSOFT_TESTS=OFF -DALSOFT_CONFIG=OFF -DALSOFT_HRTF_DEFS=OFF -DALSOFT_AMBDEC_PRESETS=OFF \
  -DALSOFT_BACKEND_WINMM=ON -DALSOFT_BACKEND_DSOUND=ON -DALSOFT_BACKEND_WASAPI=ON -DALSOFT_BACKEND_WAVE=ON \
  -DALSOFT_REQUIRE_WINMM=ON -DALSOFT_REQUIRE_DSOUND=ON -DALSOFT_REQUIRE_WASAPI=ON \
  -DALSOFT_BACKEND_PORTAUDIO=OFF -DALSOFT_BACKEND_PULSEAUDIO=OFF -DALSOFT_BACKEND_JACK=OFF \
  -DALSOFT_BACKEND_SDL2=OFF -DALSOFT_BACKEND_ALSA=OFF -DALSOFT_BACKEND_OSS=OFF
licence openal-soft "$src/COPYING"

# SFML as DLLs (system, window, graphics, audio), on the libraries above.
step sfml
src="$(unpack libsfml)"
cmake_build "$src" -DBUILD_SHARED_LIBS=ON -DSFML_USE_SYSTEM_DEPS=ON -DSFML_BUILD_NETWORK=OFF \
  -DSFML_BUILD_EXAMPLES=OFF -DSFML_BUILD_DOCS=OFF -DSFML_INSTALL_PKGCONFIG_FILES=OFF \
  -DOPENAL_INCLUDE_DIR="$prefix/include/AL" -DOPENAL_LIBRARY="$prefix/lib/libOpenAL32.dll.a"
licence sfml "$src/license.md"

# What the binaries were built from, for the players' README (the LGPL's offer of sources).
for p in "${packages[@]}"; do echo "$(basename "${source[$p]}") $(basename "${debian[$p]}")"; done \
  >"$prefix/share/licenses/SOURCES"
rm -rf "$work"
step done
date -u +%FT%TZ >"$prefix/.stamp"
echo "$prefix"
