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
data="$(pwd)/demo-data"
echo "Demo data folder: $data (profile \"Demo\"; users SYSDBA, ADMIN, CAPTURISTA, CONSULTA; any password)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  VELMORA_PROGRAMDATA="$data" exec ./build/app/velmora
fi
echo "No display here: running the demo loads of the places catalog through velmora-cli instead."
for catalog in paises estados ciudades; do
  echo
  echo "== velmora-cli cargar $catalog demo-data/Libros/$catalog.xlsx --encabezados"
  VELMORA_CLAVE="${VELMORA_CLAVE:-}" ./build/cli/velmora-cli --datos demo-data \
    cargar "$catalog" "demo-data/Libros/$catalog.xlsx" --encabezados --responder no
done
