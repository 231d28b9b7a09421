#!/usr/bin/env bash
# Fails when a file includes one of ours from a higher layer (or a sibling folder of its
# own layer), which is how include circles start. Layers, bottom up:
#   sheet data | erp | frame | catalogs policies documents plan | commands | cli app
set -euo pipefail
cd "$(dirname "$0")/.."

level() {
    case "$1" in
        sheet|data) echo 0 ;;
        erp) echo 1 ;;
        frame) echo 2 ;;
        catalogs|policies|documents|plan) echo 3 ;;
        commands) echo 4 ;;
        cli|app) echo 5 ;;
        *) echo -1 ;;
    esac
}

status=0
while IFS=: read -r file _ included; do
    from=${file%%/*}
    to=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$included")
    lf=$(level "$from")
    lt=$(level "$to")
    [ "$lt" -lt 0 ] && continue
    if [ "$lt" -gt "$lf" ] || { [ "$lt" -eq "$lf" ] && [ "$to" != "$from" ]; }; then
        echo "$file includes $to/: a higher or sibling layer" >&2
        status=1
    fi
done < <(grep -rn --include='*.h' --include='*.cpp' '#include "[a-z_]*/' sheet data erp frame catalogs policies documents plan commands cli app)
[ "$status" -eq 0 ] && echo "layers: no include climbs up"
exit "$status"
