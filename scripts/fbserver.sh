# A private Firebird server on 127.0.0.1 for the tests that connect over TCP/IP, with
# its own configuration, security database and lock folder. Sourced by test.sh.
#   fbserver_start  starts it and exports VELMORA_TEST_FB_SERVER / VELMORA_TEST_FB_PASSWORD
#   fbserver_stop   stops it (SIGTERM, SIGKILL after 10 s) and removes its folder
#   fbserver_proxy_start DELAY_US [PROXY]  puts build/tests/velmora-latency-proxy (or PROXY)
#                   in front of it, each direction delayed by DELAY_US microseconds, and
#                   exports VELMORA_TEST_FB_PROXY ("127.0.0.1/port"); 250 is a LAN, 10000 a VPN
#   fbserver_proxy_stop  stops the proxy (it prints the round trips it counted)

FBSERVER_ROOT=""
FBSERVER_PID=""
FBPROXY_PID=""

fbserver_start() {
  local fb=/usr/lib/x86_64-linux-gnu/firebird/3.0
  local bin=/usr/sbin/firebird
  if [ ! -x "$bin" ] || [ ! -d "$fb" ]; then
    echo "fbserver: no Firebird server installed; the TCP/IP tests will be skipped" >&2
    return 1
  fi
  local port
  for port in $(seq 30555 30575); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
  done
  FBSERVER_ROOT=$(mktemp -d /tmp/velmora-fbserver-XXXXXX)
  local root=$FBSERVER_ROOT
  mkdir -p "$root/lock" "$root/intl"
  # Real copies: the engine does not find its character sets through a linked folder.
  cp "$fb/intl/libfbintl.so" "$root/intl/"
  cp "$(readlink -f "$fb/intl/fbintl.conf")" "$root/intl/fbintl.conf"
  cp "$(readlink -f "$fb/plugins.conf")" "$root/plugins.conf"
  ln -s "$fb/plugins" "$root/plugins"
  cp "$fb/firebird.msg" "$root/"
  : > "$root/databases.conf"
  cat > "$root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/security3.fdb
ServerMode = Super
CONF
  local password
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  (
    export FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" FIREBIRD_TMP="$root"
    echo "create database '$root/security3.fdb' user SYSDBA;" | isql-fb -q &&
    echo "create user SYSDBA password '$password';" | isql-fb -q -user SYSDBA "$root/security3.fdb"
  ) > "$root/setup.log" 2>&1 || { echo "fbserver: could not create the security database (see $root/setup.log); TCP/IP tests will be skipped" >&2; return 1; }
  FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" FIREBIRD_TMP="$root" "$bin" > "$root/server.log" 2>&1 &
  FBSERVER_PID=$!
  local i
  for i in $(seq 1 50); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      export VELMORA_TEST_FB_SERVER="127.0.0.1/$port" VELMORA_TEST_FB_PASSWORD="$password"
      echo "fbserver: Firebird server on 127.0.0.1:$port for the TCP/IP tests"
      return 0
    fi
    sleep 0.2
  done
  echo "fbserver: the Firebird server did not start (see $root/server.log); TCP/IP tests will be skipped" >&2
  fbserver_stop
  return 1
}

fbserver_proxy_start() {
  local delay=${1:?delay in microseconds}
  local proxy=${2:-build/tests/velmora-latency-proxy}
  if [ -z "${VELMORA_TEST_FB_SERVER:-}" ]; then
    echo "fbserver: start the server (fbserver_start) before its proxy" >&2
    return 1
  fi
  local out
  out=$(mktemp /tmp/velmora-fbproxy-XXXXXX)
  "$proxy" "${VELMORA_TEST_FB_SERVER##*/}" "$delay" > "$out" &
  FBPROXY_PID=$!
  local i
  for i in $(seq 1 50); do
    if [ -s "$out" ]; then
      export VELMORA_TEST_FB_PROXY="127.0.0.1/$(head -n 1 "$out")"
      rm -f "$out"
      echo "fbserver: latency proxy ($delay us each way) on $VELMORA_TEST_FB_PROXY"
      return 0
    fi
    sleep 0.1
  done
  rm -f "$out"
  echo "fbserver: the latency proxy did not start" >&2
  fbserver_proxy_stop
  return 1
}

fbserver_proxy_stop() {
  if [ -n "$FBPROXY_PID" ]; then
    kill "$FBPROXY_PID" 2>/dev/null || true
    wait "$FBPROXY_PID" 2>/dev/null || true
    FBPROXY_PID=""
  fi
  unset VELMORA_TEST_FB_PROXY
  return 0
}

# Whether the process still runs (a zombie waiting for this shell's `wait` does not).
fbserver_running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat:0:1}" != Z ]
}

# A server that ignores SIGTERM gets SIGKILL after 10 s ($FBSERVER_STOP_GRACE seconds when
# set): its files are scratch, and the EXIT trap of test.sh must not hold a CI run until
# its time limit.
fbserver_stop() {
  local grace=${FBSERVER_STOP_GRACE:-10}
  fbserver_proxy_stop
  if [ -n "$FBSERVER_PID" ]; then
    # Callers run with set -e (test.sh): a server gone already, or one that ends with a
    # status of its own, must not end the caller here.
    kill "$FBSERVER_PID" 2>/dev/null || true
    local i
    for i in $(seq 1 $((grace * 10))); do
      fbserver_running "$FBSERVER_PID" || break
      sleep 0.1
    done
    if fbserver_running "$FBSERVER_PID"; then
      echo "fbserver: the Firebird server ignored SIGTERM for $grace s; killing it" >&2
      kill -KILL "$FBSERVER_PID" 2>/dev/null || true
    fi
    wait "$FBSERVER_PID" 2>/dev/null || true
    FBSERVER_PID=""
  fi
  if [ -n "$FBSERVER_ROOT" ]; then
    rm -rf "$FBSERVER_ROOT"
    FBSERVER_ROOT=""
  fi
  unset VELMORA_TEST_FB_SERVER VELMORA_TEST_FB_PASSWORD
  return 0
}

# Run as a command, for a test that needs a server of its own (one it stops mid-load):
#   bash scripts/fbserver.sh start   starts one and prints "HOST/PORT PASSWORD PID FOLDER"
# The caller stops it by its pid and removes its folder.
if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = "start" ]; then
  fbserver_start >&2 || exit 1
  echo "$VELMORA_TEST_FB_SERVER $VELMORA_TEST_FB_PASSWORD $FBSERVER_PID $FBSERVER_ROOT"
fi
