# Installs the Debian packages the build, the tests and the programs need; only what is missing.
# Sourced by run.sh and test.sh.

VELMORA_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache mold
  libgtest-dev libbenchmark-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
  libzip-dev libexpat1-dev libfreexl-dev libxlsxwriter-dev zlib1g-dev
  qt6-base-dev qt6-translations-l10n
  libjpeg-dev
)

velmora_install_deps() {
  local missing=()
  local p
  for p in "${VELMORA_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  # The server package would otherwise ask for a password and try to start a service.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# Compiled through ccache: a later build, also from another clone on this machine, reuses
# what did not change. Paths inside the tree are made relative for it (the objects carry
# them relative too), and the precompiled headers are cached with what uses them.
velmora_ccache_launcher() {  # [the tree's folder, default the current one]
  command -v ccache >/dev/null || return 0
  echo "/usr/bin/env;CCACHE_BASEDIR=${1:-$(pwd)};CCACHE_NOHASHDIR=1;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache"
}

velmora_build() {
  local type="${1:-RelWithDebInfo}"
  local launcher
  launcher=$(velmora_ccache_launcher)
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_C_COMPILER_LAUNCHER="$launcher" >/dev/null
  cmake --build build
}
