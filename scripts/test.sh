#!/usr/bin/env bash
# Installs, builds and runs the whole test suite inside a fresh network
# namespace: only a loopback interface exists, so nothing can leave the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
exec unshare -rn bash scripts/in-namespace-tests.sh
