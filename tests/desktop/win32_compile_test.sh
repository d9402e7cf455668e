#!/usr/bin/env bash
# The Windows side of the desktop program (the WebView2 window, the notification-area tray,
# the icon, the crash log's facilities) compiled with mingw-w64, warnings as errors, so that
# a Linux build cannot leave it broken. Exits 77 (skipped) when the cross compiler is absent.
#   win32_compile_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
compiler=x86_64-w64-mingw32-g++-posix
if ! command -v "$compiler" >/dev/null; then
  echo "SKIPPED: $compiler is not installed (Debian package g++-mingw-w64-x86-64-posix)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The JSON library is header-only: the system's copy serves.
mkdir -p "$work/include"
ln -s /usr/include/nlohmann "$work/include/nlohmann"
files=("$source_dir"/src/desktop/*.cpp "$source_dir"/src/desktop/win32/*.cpp
       "$source_dir"/src/platform/win32/crash_report.cpp "$source_dir"/src/platform/win32/listen_socket.cpp
       "$source_dir"/src/platform/win32/program.cpp "$source_dir"/src/app/resources.cpp)
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "${OV_JOBS:-2}" "$compiler" -std=c++20 -Wall -Wextra -Werror -fsyntax-only \
  -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00 -I"$source_dir/src" -I"$build_dir/generated" -isystem "$work/include"
echo "${#files[@]} files compiled for Windows"
echo "1 passed, 0 failed"
