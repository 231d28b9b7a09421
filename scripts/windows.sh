#!/usr/bin/env bash
# Cross-builds velmora-cli.exe (and the core's DB-free test programs) for Windows x64
# with Debian's mingw-w64 into build-win/. The C libraries are built once from Debian's
# own source packages and kept for later runs, also by other clones on the same machine:
# in $VELMORA_WIN_CACHE (default ~/.cache/velmora/win-deps), one folder per set of
# source versions and build recipe; build-win/deps links to the one in use.
#   scripts/windows.sh           install what is missing, build the libraries, build
#   scripts/windows.sh deps      only the packages and the libraries
# Sourced (by test.sh), it only defines the functions.

VELMORA_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev
  make ccache  # ccache: the cross-build and its libraries compile through it, a later clone reuses them
)
# Debian source packages built here, in link order of nothing: each is a static library.
VELMORA_WINDOWS_SOURCES=(expat libzip freexl libxlsxwriter libjpeg-turbo)
VELMORA_MINGW=x86_64-w64-mingw32

velmora_windows_root() { (cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd); }

# apt-get source needs a deb-src entry for the Debian archive this machine installs from;
# it is added beside the existing ones, once.
velmora_add_deb_src() {
  if apt-get indextargets 2>/dev/null | grep -q '^Created-By: Sources'; then return 0; fi
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  local list=/etc/apt/sources.list.d/velmora-deb-src
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$list.sources" >/dev/null
  else
    grep -hE '^deb [^ ]*debian' /etc/apt/sources.list 2>/dev/null | sed 's/^deb /deb-src /' |
      $sudo tee "$list.list" >/dev/null
  fi
  echo "Added deb-src entries ($list) for apt-get source"
  $sudo apt-get update -qq
}

velmora_windows_install() {
  . "$(velmora_windows_root)/scripts/deps.sh"
  velmora_install_deps "${VELMORA_WINDOWS_PACKAGES[@]}"
  velmora_add_deb_src
}

# The source version of each library (the newest apt knows), the compilers and the
# recipe below: what the libraries' folder is named after.
velmora_windows_deps_key() {
  local package
  {
    for package in "${VELMORA_WINDOWS_SOURCES[@]}"; do
      echo "$package $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV | head -1)"
    done
    dpkg-query -W -f='${Package} ${Version}\n' googletest gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
    declare -f velmora_build_dep velmora_cmake_dep velmora_after_configure velmora_patch_source velmora_build_gtest
  } | sha256sum | cut -c1-16
}

# Newest source version apt can still fetch (a security update's sources may be gone
# from the mirror while its binary stays), unpacked into $2.
velmora_fetch_source() {
  local package=$1 into=$2 version
  mkdir -p "$into"
  for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV | uniq); do
    if (cd "$into" && apt-get source -qq "$package=$version" >/dev/null 2>&1); then
      echo "$version"
      return 0
    fi
  done
  echo "No source of $package could be fetched (is there a deb-src entry?)" >&2
  return 1
}

velmora_cmake_dep() {
  local source=$1 work=$2
  shift 2
  PKG_CONFIG_LIBDIR=$(velmora_win_pkgconfig) cmake -S "$source" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$VELMORA_WIN_ROOT/scripts/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$VELMORA_WIN_DEPS" -DCMAKE_INSTALL_PREFIX="$VELMORA_WIN_DEPS" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DBUILD_SHARED_LIBS=OFF "$@" >"$work.log" 2>&1 &&
    velmora_after_configure "$work" &&
    ninja -C "$work" -j2 install >>"$work.log" 2>&1 || { tail -40 "$work.log" >&2; return 1; }
}

# Debian's expat patches test "#if XML_DTD == 1", which its autotools build defines as 1
# and the CMake one as empty.
velmora_after_configure() {
  [ -f "$1/expat_config.h" ] && sed -i 's/^#define XML_DTD *$/#define XML_DTD 1/' "$1/expat_config.h"
  return 0
}

# libxlsxwriter opens its workbook by a UTF-8 name through the wide API on Windows, but
# not when built with MinGW, where it falls back to fopen and the ANSI code page: a name
# with a character outside it could not be written. MinGW has everything that path needs.
velmora_patch_source() {
  local package=$1 dir=$2
  case $package in
    libxlsxwriter)
      sed -i 's/^#undef _WIN32$//' "$dir/src/packager.c" "$dir/src/utility.c"
      perl -0pi -e 's/if\(MSVC\)(\s*list\(APPEND LXW_SOURCES third_party\/minizip\/iowin32.c\))/if(WIN32)$1/' \
        "$dir/CMakeLists.txt"
      grep -q 'if(WIN32)' "$dir/CMakeLists.txt" ;;
  esac
}

# One library: fetched, built static and installed into build-win/deps, unless the same
# source version is there already.
velmora_build_dep() {
  local package=$1 src="$VELMORA_WIN_DEPS/src/$1" work="$VELMORA_WIN_DEPS/work/$1"
  local stamp="$VELMORA_WIN_DEPS/stamps/$package"
  [ -f "$stamp" ] && return 0
  local start=$SECONDS version dir
  rm -rf "$src" "$work"
  version=$(velmora_fetch_source "$package" "$src") || return 1
  dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d | head -1)
  velmora_patch_source "$package" "$dir" || { echo "Could not patch $package" >&2; return 1; }
  mkdir -p "$(dirname "$work")"
  case $package in
    expat)
      velmora_cmake_dep "$dir/expat" "$work" -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
        -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_SHARED_LIBS=OFF ;;
    libzip)
      velmora_cmake_dep "$dir" "$work" -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_DOC=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_GNUTLS=OFF \
        -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_COMMONCRYPTO=OFF \
        -DENABLE_WINDOWS_CRYPTO=OFF ;;
    libxlsxwriter)
      velmora_cmake_dep "$dir" "$work" -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF ;;
    libjpeg-turbo)
      # Only the libjpeg API; no SIMD, which would need nasm for a format we only check.
      velmora_cmake_dep "$dir" "$work" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
        -DWITH_SIMD=OFF ;;
    freexl)
      # freexl converts its texts with iconv, which Windows lacks: it is configured against
      # ours (iconv.h and libiconv.a, built from data/platform_iconv.c before it); being a
      # static library it keeps only the calls, linked with the program's own iconv.
      (rm -rf "$work" && mkdir -p "$work" && cd "$work" &&
        "$dir/configure" --host=$VELMORA_MINGW --prefix="$VELMORA_WIN_DEPS" --disable-shared \
          --enable-static CC="ccache $VELMORA_MINGW-gcc-posix" CFLAGS=-O2 \
          CPPFLAGS="-I$VELMORA_WIN_ICONV/include" LDFLAGS="-L$VELMORA_WIN_ICONV/lib" \
          LIBS=-liconv >"$work.log" 2>&1 &&
        make -j2 -C src install >>"$work.log" 2>&1 &&
        make -C headers install >>"$work.log" 2>&1 &&
        make install-pkgconfigDATA >>"$work.log" 2>&1) || { tail -40 "$work.log" >&2; return 1; } ;;
  esac || return 1
  mkdir -p "$(dirname "$stamp")"
  echo "$version" >"$stamp"
  echo "  $package $version: $((SECONDS - start)) s"
}

# iconv for freexl and the workbook reader: code pages through the Windows API. Our own
# source, so it is built in this clone's build-win, not with the Debian libraries.
velmora_build_iconv() {
  local into=$VELMORA_WIN_ICONV source="$VELMORA_WIN_ROOT/data/platform_iconv.c"
  local header="$VELMORA_WIN_ROOT/data/platform_iconv.h"
  [ "$into/lib/libiconv.a" -nt "$source" ] && [ "$into/lib/libiconv.a" -nt "$header" ] && return 0
  mkdir -p "$into/lib" "$into/include"
  cp "$header" "$into/include/iconv.h"
  echo '#include <iconv.h>' >"$into/include/localcharset.h"
  $VELMORA_MINGW-gcc-posix -O2 -Wall -Wextra -c "$source" -I"$into/include" -o "$into/iconv.o" &&
    rm -f "$into/lib/libiconv.a" &&
    $VELMORA_MINGW-ar rcs "$into/lib/libiconv.a" "$into/iconv.o"
}

# Firebird's headers are the same on both systems: the Linux package's are copied beside
# the libraries, so the cross compiler never sees the rest of /usr/include.
velmora_firebird_headers() {
  local into="$VELMORA_WIN_BUILD/firebird/include"
  [ -f "$into/firebird/Interface.h" ] && return 0
  mkdir -p "$into"
  cp -r /usr/include/firebird "$into/"
  cp /usr/include/ibase.h /usr/include/iberror.h "$into/"
}

# GoogleTest for the cross-built test programs, from the sources Debian ships with it.
velmora_build_gtest() {
  local stamp="$VELMORA_WIN_DEPS/stamps/googletest"
  [ -f "$stamp" ] && return 0
  local start=$SECONDS
  velmora_cmake_dep /usr/src/googletest "$VELMORA_WIN_DEPS/work/googletest" -DBUILD_GMOCK=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -Dgtest_disable_pthreads=OFF || return 1
  touch "$stamp"
  echo "  googletest: $((SECONDS - start)) s"
}

velmora_windows_deps() {
  local start=$SECONDS key
  velmora_firebird_headers
  velmora_build_iconv || return 1
  key=$(velmora_windows_deps_key)
  VELMORA_WIN_DEPS="$VELMORA_WIN_CACHE/$key"
  mkdir -p "$VELMORA_WIN_DEPS/stamps"
  ln -sfn "$VELMORA_WIN_DEPS" "$VELMORA_WIN_BUILD/deps"
  # Another clone building the same folder at the same time waits for it, then finds
  # every stamp.
  exec {VELMORA_WIN_LOCK}>"$VELMORA_WIN_DEPS.lock"
  flock "$VELMORA_WIN_LOCK"
  local package status=0
  for package in "${VELMORA_WINDOWS_SOURCES[@]}"; do velmora_build_dep "$package" || { status=1; break; }; done
  [ $status -eq 0 ] && { velmora_build_gtest || status=1; }
  flock -u "$VELMORA_WIN_LOCK"
  exec {VELMORA_WIN_LOCK}>&-
  [ $status -eq 0 ] || return 1
  echo "Windows libraries ready in $VELMORA_WIN_DEPS ($((SECONDS - start)) s)"
}

# Built for size (-Os): a smaller program, and it compiles faster than -O2 here.
velmora_windows_build() {
  local start=$SECONDS
  mkdir -p "$VELMORA_WIN_BUILD"
  PKG_CONFIG_LIBDIR=$(velmora_win_pkgconfig) cmake -S "$VELMORA_WIN_ROOT" -B "$VELMORA_WIN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$VELMORA_WIN_ROOT/scripts/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$VELMORA_WIN_BUILD/deps;$VELMORA_WIN_ICONV" \
    -DFIREBIRD_INCLUDE_DIR="$VELMORA_WIN_BUILD/firebird/include" -DVELMORA_WITHOUT_DESKTOP=ON \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$(velmora_ccache_launcher "$VELMORA_WIN_ROOT")" \
    -DCMAKE_C_COMPILER_LAUNCHER="$(velmora_ccache_launcher "$VELMORA_WIN_ROOT")" >"$VELMORA_WIN_BUILD/configure.log" 2>&1 ||
    { tail -40 "$VELMORA_WIN_BUILD/configure.log" >&2; return 1; }
  ninja -C "$VELMORA_WIN_BUILD" -j2 "$@"
  echo "Windows build in $VELMORA_WIN_BUILD ($((SECONDS - start)) s)"
}

# The Windows programs under Wine, in a prefix of their own inside build-win; only what
# needs no database runs here. A program's own status is not what a check looks at (test.sh
# runs with set -e): each check compares what it wrote. Each output of velmora-cli.exe is compared with the Linux
# program's ($1, default build/cli/velmora-cli). The wine server is stopped at the end.
velmora_windows_test() {
  local linux=${1:-$VELMORA_WIN_ROOT/build/cli/velmora-cli}
  local exe="$VELMORA_WIN_BUILD/cli/velmora-cli.exe" out="$VELMORA_WIN_BUILD/wine-tests"
  local start=$SECONDS failed=0
  export WINEPREFIX="$VELMORA_WIN_BUILD/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine reads the command line's file names in the locale's character set: UTF-8.
  export LC_ALL=C.UTF-8
  local wine=/usr/lib/wine/wine64
  trap 'WINEPREFIX="$VELMORA_WIN_BUILD/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true' RETURN
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot -i </dev/null >/dev/null 2>&1 || true
  fi
  # One wine server and its services for every program below: started anew for each, they
  # cost seconds a program. They are started with nothing open, as they outlive the
  # programs and would otherwise hold the caller's output open until the end.
  /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true
  "$wine" wineboot </dev/null >/dev/null 2>&1 || true
  rm -rf "$out" && mkdir -p "$out/win" "$out/linux"
  check() {  # name, then a command whose status says whether the check passed
    local name=$1
    shift
    if "$@"; then echo "  ok    $name"; else echo "  FAIL  $name"; failed=1; fi
  }
  # Windows writes line ends of the console as CR LF; the texts must be the same.
  same_output() { diff <(tr -d '\r' <"$1") "$2" >"$out/diff.txt" || { head -20 "$out/diff.txt"; return 1; }; }

  local test
  for test in tests/sheet/test_sheet.exe tests/test_templates.exe tests/frame/frame_tests.exe; do
    check "$test" "$wine" "$VELMORA_WIN_BUILD/$test" --gtest_brief=1
  done

  # Nothing but Windows' own DLLs is needed beside the program (fbclient.dll is loaded
  # when it connects).
  only_system_dlls() {
    local dlls
    dlls=$($VELMORA_MINGW-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr 'a-z' 'A-Z' |
      grep -vxE 'ADVAPI32.DLL|KERNEL32.DLL|MSVCRT.DLL|OLE32.DLL|SHELL32.DLL|USER32.DLL')
    [ -z "$dlls" ] || { echo "    needs $dlls"; return 1; }
  }
  check "velmora-cli.exe needs only Windows' DLLs" only_system_dlls

  "$wine" "$exe" --help >"$out/win/help.txt" 2>&1 || true
  "$linux" --help >"$out/linux/help.txt" 2>&1 || true
  check "velmora-cli.exe --help" same_output "$out/win/help.txt" "$out/linux/help.txt"

  local book
  for book in "$VELMORA_WIN_ROOT"/tests/fixtures/*.xls "$VELMORA_WIN_ROOT"/tests/fixtures/*.xlsx; do
    local name
    name=$(basename "$book")
    "$wine" "$exe" leer "$book" >"$out/win/$name.txt" 2>&1 || true
    "$linux" leer "$book" >"$out/linux/$name.txt" 2>&1 || true
    check "leer $name" same_output "$out/win/$name.txt" "$out/linux/$name.txt"
  done

  # File names beyond ASCII, as a user in Mexico gives them, reach the file through the
  # wide API: the same workbooks under such names read the same.
  local ext
  for ext in xls xlsx; do
    cp "$VELMORA_WIN_ROOT/tests/fixtures/sample.$ext" "$out/Catálogo de artículos ñ.$ext"
    "$wine" "$exe" leer "$out/Catálogo de artículos ñ.$ext" >"$out/win/named.$ext.txt" 2>&1 || true
    "$linux" leer "$VELMORA_WIN_ROOT/tests/fixtures/sample.$ext" >"$out/linux/named.$ext.txt" 2>&1 || true
    check "leer Catálogo de artículos ñ.$ext" same_output "$out/win/named.$ext.txt" "$out/linux/named.$ext.txt"
  done

  local load loads
  loads=$(sed -n 's/^Cargas: *//p' "$out/linux/help.txt")
  for load in $loads; do
    "$linux" plantilla "$load" "$out/linux/$load.csv" >/dev/null 2>&1 || continue  # a folder load has none
    "$linux" plantilla "$load" "$out/linux/$load.xlsx" >/dev/null 2>&1 || true
    "$wine" "$exe" plantilla "$load" "$out/win/$load.csv" >/dev/null 2>&1 || true
    "$wine" "$exe" plantilla "$load" "$out/win/$load.xlsx" >/dev/null 2>&1 || true
    "$linux" leer "$out/win/$load.xlsx" >"$out/win/$load.xlsx.txt" 2>&1 || true
    "$linux" leer "$out/linux/$load.xlsx" >"$out/linux/$load.xlsx.txt" 2>&1 || true
    check "plantilla $load" cmp -s "$out/win/$load.csv" "$out/linux/$load.csv"
    check "plantilla $load .xlsx" same_output "$out/win/$load.xlsx.txt" "$out/linux/$load.xlsx.txt"
  done

  # A template saved under a name beyond ASCII is there under that name.
  local first
  first=$(awk '{print $1}' <<<"$loads")
  "$wine" "$exe" plantilla "$first" "$out/Plantilla año.xlsx" >/dev/null 2>&1 || true
  check "plantilla into Plantilla año.xlsx" test -s "$out/Plantilla año.xlsx"

  # Without fbclient.dll anything that connects says which DLL is missing.
  VELMORA_CLAVE=x "$wine" "$exe" --datos "$out" empresas >"$out/win/nofbclient.txt" 2>&1 || true
  check "fbclient.dll missing" grep -q "No se encontró fbclient.dll" "$out/win/nofbclient.txt"

  echo "Wine tests: $((SECONDS - start)) s"
  return $failed
}

VELMORA_WIN_ROOT=$(velmora_windows_root)
VELMORA_WIN_BUILD="$VELMORA_WIN_ROOT/build-win"
VELMORA_WIN_CACHE=${VELMORA_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora/win-deps}
VELMORA_WIN_DEPS="$VELMORA_WIN_BUILD/deps"
VELMORA_WIN_ICONV="$VELMORA_WIN_BUILD/iconv"
# pkg-config looks only at the Windows libraries while cmake runs for them.
velmora_win_pkgconfig() {
  local deps=$VELMORA_WIN_BUILD/deps
  echo "$deps/lib/pkgconfig:$deps/share/pkgconfig:/usr/$VELMORA_MINGW/lib/pkgconfig"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  velmora_windows_install
  velmora_windows_deps
  [ "${1:-}" = deps ] || velmora_windows_build velmora-cli
fi
