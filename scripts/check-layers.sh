#!/usr/bin/env bash
# Fails when a file includes one of ours from a higher layer (or a sibling folder of its
# own layer), which is how include circles start. Layers, bottom up:
#   sheet data | erp | frame | catalogs policies documents plan | commands | cli app
set -euo pipefail
cd "$(dirname "$0")/.."

folders=(sheet data erp frame catalogs policies documents plan commands cli app)
grep -rn --include='*.h' --include='*.cpp' '#include "[a-z_]*/' "${folders[@]}" | awk '
    BEGIN {
        split("sheet:0 data:0 erp:1 frame:2 catalogs:3 policies:3 documents:3 plan:3 commands:4 cli:5 app:5", pairs, " ")
        for (i in pairs) { split(pairs[i], kv, ":"); level[kv[1]] = kv[2] }
    }
    {
        file = $0; sub(/:.*/, "", file)
        from = file; sub(/\/.*/, "", from)
        if (!match($0, /#include "[a-z_]+\//)) next
        to = substr($0, RSTART + 10, RLENGTH - 11)
        if (!(to in level)) next
        if (level[to] > level[from] || (level[to] == level[from] && to != from)) {
            print file " includes " to "/: a higher or sibling layer" > "/dev/stderr"
            bad = 1
        }
    }
    END {
        if (bad) exit 1
        print "layers: no include climbs up"
    }'
