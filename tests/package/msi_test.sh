#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine in a prefix of its own (a copy of the
# build's test prefix): an older version installed per user, a state.json written, the build's
# installer run over it (an upgrade in place that keeps the state), the installed program started
# from its folder serving its UI and /api/state with that state, "Start with Windows" switched on
# from the window, then the uninstall, which takes the program, its shortcut and that Run value
# and leaves the application-data folder.
#   msi_test.sh SOURCE_DIR BUILD_DIR MSI_FILE
set -euo pipefail
source_dir=$1 build=$2 msi=$3
work=$(mktemp -d)
export WINEPREFIX="$work/prefix"
connector_pid=""
cleanup() {
  [ -n "$connector_pid" ] && kill "$connector_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
wine_run() { "$source_dir/cmake/wine-run" "$WINEPREFIX" "$@"; }

# The build's prefix is ready (scripts/test makes it while building); a copy of it takes a
# second where a new one takes half a minute.
if [ -e "$build/wine-prefix/.ov-ready" ]; then cp -a "$build/wine-prefix" "$WINEPREFIX"; fi

# An older version of the same package, made from the same files.
older="$work/older.msi"
"$source_dir/packaging/make-msi" 0.1 "$build/src/ordovan-connector.exe" "$build/webui" "$build/package-demo" "$older" \
  >"$work/older.log" 2>&1 || { cat "$work/older.log"; fail "the older installer"; }
windows_path() { winepath -w "$1" 2>/dev/null; }
install() { wine_run msiexec /i "$(windows_path "$1")" /qn </dev/null >"$work/msiexec.log" 2>&1 || { cat "$work/msiexec.log"; fail "msiexec /i $1"; }; }

wine_run wineboot </dev/null >/dev/null 2>&1 || true
user_dir=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local | grep -v /Public/ | head -1)
[ -d "$user_dir" ] || fail "no user folder in the prefix"
program_dir="$user_dir/Programs/Ordovan Rovuv Ozuriveva"
shortcut="$(dirname "$user_dir")/Roaming/Microsoft/Windows/Start Menu/Programs/Ordovan Rovuv Ozuriveva.lnk"
state_dir="$user_dir/OrdovanTallyConnector"

install "$older"
for file in ordovan-connector.exe webui/index.html webui/logo.png demo/statement.json demo/trading.json; do
  [ -f "$program_dir/$file" ] || fail "installed without $file"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"

mkdir -p "$state_dir"
state='{"company":"Kapoor Textiles","tallyPort":9123}'
printf '%s' "$state" >"$state_dir/state.json"

install "$msi"
[ "$(cat "$state_dir/state.json")" = "$state" ] || fail "the upgrade changed state.json"
[ -f "$program_dir/ordovan-connector.exe" ] || fail "the upgrade left no program"

# The installed program, from its own folder, on a free port.
windows_program=$(windows_path "$program_dir/ordovan-connector.exe")
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 40000))
  # wine-run itself in the background (not a shell around it), so that ending it ends the program.
  "$source_dir/cmake/wine-run" "$WINEPREFIX" "$windows_program" --serve --port "$port" </dev/null >"$work/serve.out" \
    2>"$work/serve.err" &
  connector_pid=$!
  for _ in $(seq 1 300); do
    grep -q '?k=' "$work/serve.out" 2>/dev/null && break
    kill -0 "$connector_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q '?k=' "$work/serve.out" && break
  wait "$connector_pid" 2>/dev/null || true
  connector_pid=""
done
[ -n "$connector_pid" ] || { cat "$work/serve.err"; fail "the installed program did not start"; }
grep -q 'UI files from C:\\users\\[^\\]*\\AppData\\Local\\Programs\\Ordovan Rovuv Ozuriveva\\webui' "$work/serve.err" ||
  { cat "$work/serve.err"; fail "the UI files are not the installed ones"; }
key=$(grep -o '?k=[A-Za-z0-9_-]*' "$work/serve.out" | cut -c4-)
curl -sf "http://127.0.0.1:$port/" | grep -q '<title>' || fail "no index page"
# The state as soon as its first look at TallyPrime is done (the port is shown from then on).
for _ in $(seq 1 300); do
  answer=$(curl -sf -H "X-OV-Local-Key: $key" "http://127.0.0.1:$port/api/state") || fail "no /api/state"
  grep -q '"checking":false' <<<"$answer" && break
  sleep 0.1
done
grep -q '"selected":"Kapoor Textiles"' <<<"$answer" || fail "the kept state is not the one served: $answer"
grep -q '"port":"http://127.0.0.1:9123"' <<<"$answer" || fail "the kept port is not the one served: $answer"
# The user switches "Start with Windows" on in the window: the per-user Run key names the program.
switched=$(curl -sf -H "X-OV-Local-Key: $key" -H 'Content-Type: application/json' -d '{"enabled":true}' \
  "http://127.0.0.1:$port/api/start-at-login") || fail "start with Windows could not be switched on"
grep -q '"enabled":true' <<<"$switched" || fail "start with Windows: $switched"
run_value() { wine_run reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v 'Ordovan Rovuv Ozuriveva' 2>/dev/null </dev/null; }
run_value | grep -qF "$windows_program" || fail "the Run key does not name the installed program: $(run_value)"
kill "$connector_pid"
wait "$connector_pid" 2>/dev/null || true
connector_pid=""

wine_run msiexec /x "$(windows_path "$msi")" /qn </dev/null >"$work/msiexec.log" 2>&1 || { cat "$work/msiexec.log"; fail "msiexec /x"; }
[ ! -e "$program_dir" ] || { find "$program_dir"; fail "the uninstall left the program's folder"; }
[ ! -e "$shortcut" ] || fail "the uninstall left the shortcut"
[ -f "$state_dir/state.json" ] || fail "the uninstall took the application-data folder"
! run_value | grep -q 'Ordovan Rovuv Ozuriveva' || fail "the uninstall left the Run key's value"
echo "1 passed, 0 failed"
