# A private Firebird server on 127.0.0.1 for the tests that connect over TCP/IP, with
# its own configuration, security database and lock folder. Sourced by test.sh.
#   fbserver_start  starts it and exports VELMORA_TEST_FB_SERVER / VELMORA_TEST_FB_PASSWORD
#   fbserver_stop   stops it and removes its folder

FBSERVER_ROOT=""
FBSERVER_PID=""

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

fbserver_stop() {
  if [ -n "$FBSERVER_PID" ]; then
    kill "$FBSERVER_PID" 2>/dev/null
    wait "$FBSERVER_PID" 2>/dev/null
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
