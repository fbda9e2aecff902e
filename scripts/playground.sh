#!/usr/bin/env bash
# Builds the browser page and serves it on 127.0.0.1 with the headers that
# make it cross-origin isolated, so that it takes the build with threads:
#   scripts/playground.sh [PORT]        (default 8032)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-web.sh
port=${1:-8032}
echo "Open http://127.0.0.1:$port/ (Ctrl+C ends the server)"
exec /usr/bin/python3 web/serve.py build/web/site --port "$port"
