#!/usr/bin/env bash
# The Debian package as a user gets it: built with CPack from this build tree, its control
# fields and files inspected, then unpacked into a throw-away root whose program runs from
# there, finding its UI files and its demo files beside itself, not in the source tree.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
demo_pid=""
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/ordovan-connector_*.deb)
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ordovan-connector ] || fail "package name"
[ "$(field Version)" = 4.5 ] || fail "version $(field Version)"
depends=$(field Depends)
for lib in libgtk-3-0 libwebkit2gtk-4.1-0 libayatana-appindicator3-1 libcurl4 libpcre2-8-0; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

contents=$(dpkg-deb -c "$deb")
for path in ./usr/lib/ordovan-connector/ordovan-connector ./usr/lib/ordovan-connector/ordovan-connector-desktop.so \
            ./usr/lib/ordovan-connector/webui/index.html \
            ./usr/lib/ordovan-connector/webui/logo.png ./usr/lib/ordovan-connector/demo/trading.json \
            ./usr/lib/ordovan-connector/demo/statement.json ./usr/share/applications/ordovan-connector.desktop \
            ./usr/share/icons/hicolor/64x64/apps/ordovan-connector.png; do
  grep -q " $path\$" <<<"$contents" || fail "missing $path"
done
grep -q ' ./usr/bin/ordovan-connector -> ../lib/ordovan-connector/ordovan-connector$' <<<"$contents" || fail "no /usr/bin link"

# The dependencies resolve on this system (where apt knows its packages).
if apt-cache policy libwebkit2gtk-4.1-0 2>/dev/null | grep -q 'Candidate: [0-9]'; then
  apt-get -s install "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get cannot install it"; }
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$root/usr/share/applications/ordovan-connector.desktop"; fi
program="$root/usr/bin/ordovan-connector"
# The window's module, which the program loads from its own folder: its libraries resolve and
# its entry survived the stripping.
module="$root/usr/lib/ordovan-connector/ordovan-connector-desktop.so"
! ldd "$module" | grep 'not found' || fail "the desktop module's libraries do not resolve"
nm -D --defined-only "$module" | grep -qw ov_system_desktop || fail "the desktop module has no entry"
[ "$("$program" --version)" = "Ordovan Rovuv Ozuriveva 4.5" ] || fail "--version"

# The unpacked program's headless demo on a free port: UI and sample come from beside it.
export HOME="$work/home" XDG_CACHE_HOME="" LOCALAPPDATA="" DISPLAY="" WAYLAND_DISPLAY=""
mkdir -p "$HOME"
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 40000))
  "$program" --serve --demo --port "$port" >"$work/demo.out" 2>"$work/demo.err" &
  demo_pid=$!
  for _ in $(seq 1 100); do
    grep -q '?k=' "$work/demo.out" 2>/dev/null && break
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q '?k=' "$work/demo.out" && break
  wait "$demo_pid" 2>/dev/null || true
  demo_pid=""
done
[ -n "$demo_pid" ] || { cat "$work/demo.err"; fail "the unpacked demo did not start"; }
grep -q "sample statement             $root/usr/lib/ordovan-connector/demo/statement.json" "$work/demo.out" ||
  { cat "$work/demo.out"; fail "the sample is not the packaged one"; }
grep -q "UI files from $root/usr/lib/ordovan-connector/webui" "$work/demo.err" ||
  { cat "$work/demo.err"; fail "the UI files are not the packaged ones"; }
key=$(grep -o '?k=[A-Za-z0-9_-]*' "$work/demo.out" | cut -c4-)
# The bridge served alone never maps the window's libraries.
! grep -E 'libgtk-3|libwebkit2gtk|ordovan-connector-desktop' "/proc/$demo_pid/maps" || fail "--serve mapped the window's libraries"
curl -sf "http://127.0.0.1:$port/" | grep -q '<title>' || fail "no index page"
rows=$(curl -sf -H "X-OV-Local-Key: $key" "http://127.0.0.1:$port/api/demo/statement" | grep -o '"rows"' | wc -l)
[ "$rows" -ge 1 ] || fail "no sample statement"
echo "1 passed, 0 failed"
