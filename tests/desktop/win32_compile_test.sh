#!/usr/bin/env bash
# The Windows side (the desktop program's WebView2 window, notification-area tray and icon, the
# platform layer, the repair library) through scripts/check-win32, so that a Linux build cannot
# leave it broken. Exits 77 (skipped) when the cross compiler is absent.
#   win32_compile_test.sh SOURCE_DIR
set -euo pipefail
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "SKIPPED: x86_64-w64-mingw32-g++-posix is not installed (Debian package g++-mingw-w64-x86-64-posix)"
  exit 77
fi
"$1/scripts/check-win32"
echo "1 passed, 0 failed"
