#!/usr/bin/env bash
# Installs what is missing, builds, opens Velmora on the embedded demo company.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
velmora_install_deps
velmora_build
if [ ! -d demo-data ]; then
  ./build/cli/velmora-cli demo demo-data
fi
echo "Demo data folder: $(pwd)/demo-data"
find demo-data -type f | sort | while read -r f; do printf '  %-45s %10s bytes\n' "$f" "$(stat -c %s "$f")"; done
./build/cli/velmora-cli --datos demo-data empresas
