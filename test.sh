#!/usr/bin/env bash
# Installs what is missing, builds, runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
velmora_install_deps
velmora_build
. scripts/fbserver.sh
fbserver_start || true
trap fbserver_stop EXIT
ctest --test-dir build --output-on-failure -j2
