#!/usr/bin/env bash
# fbserver_stop ends a server that ignores SIGTERM (with SIGKILL) and removes its folder.
# The stand-in is a process of this shell that ignores SIGTERM, as a stuck server would.
# Run with set -e, as test.sh calls it: the killed server's status must not end the caller.
set -eu
. "$(dirname "$0")/../../scripts/fbserver.sh"

FBSERVER_ROOT=$(mktemp -d /tmp/velmora-fbserver-XXXXXX)
root=$FBSERVER_ROOT
# Ignored before it starts, so that it inherits the ignoring: set inside it, the stop's
# SIGTERM could come first.
trap '' TERM
sleep 600 &
FBSERVER_PID=$!
trap - TERM
pid=$FBSERVER_PID
export VELMORA_TEST_FB_SERVER=127.0.0.1/1 VELMORA_TEST_FB_PASSWORD=x

FBSERVER_STOP_GRACE=1 fbserver_stop 2> stop.err
status=0
if fbserver_running "$pid"; then echo "the stand-in still runs"; kill -KILL "$pid"; status=1; fi
[ -e "$root" ] && { echo "the server folder is still there: $root"; rm -rf "$root"; status=1; }
[ -n "${VELMORA_TEST_FB_SERVER:-}" ] && { echo "VELMORA_TEST_FB_SERVER is still set"; status=1; }
grep -q "ignored SIGTERM" stop.err || { echo "no word of the SIGKILL on stderr"; status=1; }
rm -f stop.err
exit $status
