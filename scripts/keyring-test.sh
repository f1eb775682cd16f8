#!/usr/bin/env bash
# Runs the one test of the real Secret Service path: a private D-Bus session with a
# gnome-keyring-daemon whose keyring lives in a temporary home and is unlocked with a
# test password. Succeeds only when that test ran and passed (a skip is a failure).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
TEST_BINARY="$(realpath "$BUILD_DIR")/tests/business/storage/storage_keyring_tests"
if [ ! -x "$TEST_BINARY" ]; then
  echo "keyring-test: $TEST_BINARY is not built" >&2
  exit 1
fi

KEYRING_HOME=$(mktemp -d)
trap 'rm -rf "$KEYRING_HOME"' EXIT

export KEYRING_HOME TEST_BINARY
dbus-run-session -- bash -c '
  set -euo pipefail
  export HOME="$KEYRING_HOME" XDG_DATA_HOME="$KEYRING_HOME/data" XDG_RUNTIME_DIR="$KEYRING_HOME/run"
  mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  chmod 0700 "$XDG_RUNTIME_DIR"
  printf "%s" "keyring-test-password" | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$KEYRING_HOME/daemon.log" 2>&1 &
  daemon=$!
  trap "kill $daemon 2>/dev/null || true; wait $daemon 2>/dev/null || true" EXIT
  # Wait until the daemon owns the Secret Service name on this bus.
  for _ in $(seq 50); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; then
      break
    fi
    sleep 0.1
  done
  NORVO_AIR_REQUIRE_SECRET_SERVICE=1 "$TEST_BINARY" \
    --gtest_filter="SecretServiceCredentialStore.RealStore*" | tee "$KEYRING_HOME/test.log"
  grep -q "^\[  PASSED  \] 1 test\.$" "$KEYRING_HOME/test.log"
  ! grep -q "SKIPPED" "$KEYRING_HOME/test.log"
'
echo "keyring-test: 1 passed, 0 failed"
