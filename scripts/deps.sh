# Installs the Debian packages the build, the tests and the programs need; only what is missing.
# Sourced by run.sh and test.sh.

VELMORA_PACKAGES=(
  cmake ninja-build g++ pkg-config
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

velmora_build() {
  local type="${1:-RelWithDebInfo}"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
  cmake --build build
}
