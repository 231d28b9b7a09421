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
# velmora-cli.exe for Windows, cross-built and checked under Wine (nothing there needs a
# database).
. scripts/windows.sh
velmora_windows_install
velmora_windows_deps
velmora_windows_build velmora-cli test_sheet test_templates frame_tests
velmora_windows_test "$(pwd)/build/cli/velmora-cli"
