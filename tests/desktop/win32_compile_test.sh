#!/usr/bin/env bash
# The Windows side of the desktop program (the WebView2 window, the notification-area tray and
# its icon, the crash log's and the port's facilities) through scripts/check-win32, so that a
# Linux build cannot leave it broken. Exits 77 (skipped) when the cross compiler is absent.
#   win32_compile_test.sh SOURCE_DIR
set -euo pipefail
root=$1
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "SKIPPED: x86_64-w64-mingw32-g++-posix is not installed (Debian package g++-mingw-w64-x86-64-posix)"
  exit 77
fi
"$root/scripts/check-win32" "$root"/src/desktop/*.cpp "$root"/src/desktop/win32/*.cpp "$root"/src/app/resources.cpp \
  "$root"/src/platform/win32/{crash_report,listen_socket,program,desktop}.cpp
echo "1 passed, 0 failed"
