#!/usr/bin/env bash
# Builds Skyvista and starts it (on the built-in demo flight unless Skyvista.ini says otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
# Without a display the window still works, off screen; the HTTP service is the same.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
  echo "No display: running off screen. Stop with Ctrl+C."
fi
exec build/skyvista
