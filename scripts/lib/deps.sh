# Sourced by the scripts: installs the Debian packages the build needs, only when one is missing.
OV_BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev libcpp-httplib-dev libmicrohttpd-dev libpugixml-dev libpcre2-dev
  nlohmann-json3-dev libxlsxwriter-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libx11-dev
  python3 python3-openpyxl
  curl wrk
  # The desktop tests' private X server, and the Debian package's tools.
  xvfb dpkg-dev
  # The Windows installer's tools (wixl); the session token in the desktop's Secret Service
  # (libsecret), tested against a private D-Bus session with a keyring daemon.
  wixl msitools libsecret-1-dev dbus gnome-keyring
)

ov_missing_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

ov_ensure_packages() {
  local missing
  missing=$(ov_missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
  # shellcheck disable=SC2086
  $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends $missing >/dev/null
}

# Node.js and npm build the window's UI. A machine that has them already (from any source) keeps
# them; otherwise they come from Debian.
ov_ensure_node() {
  command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 && return 0
  ov_ensure_packages nodejs npm
}

# The UI's browser tests drive Debian's Chromium (never a browser that a test tool downloads), and
# its WebKitGTK check opens the page in the Linux window's engine through Debian's Python bindings.
OV_UI_TEST_PACKAGES=(chromium python3-gi gir1.2-webkit2-4.1 xauth)

# OV_JOBS caps the parallel build and test jobs (default: every core).
ov_jobs() { echo "${OV_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

# The sanitizer build: clang with AddressSanitizer and UndefinedBehaviorSanitizer, holding both the
# unit tests and the libFuzzer targets, so the libraries are compiled once for both (clang also
# compiles these tests markedly faster than g++ does with the sanitizers).
OV_SANITIZE_BUILD_DIR="$OV_ROOT/build-asan"
# Line tables (-g1) are all a sanitizer's report needs for its file and line.
OV_SANITIZE_CMAKE_ARGS=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DOV_SANITIZE=ON -DOV_BUILD_FUZZ=ON -DOV_BUILD_BENCH=OFF)

# ov_build DIR [cmake args...] [-- TARGET...]: configure (once) and build the targets named, with
# only what they need, or the whole tree when none is named.
ov_build() {
  local dir=$1 args=() targets=()
  shift
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  cmake -S "$OV_ROOT" -B "$dir" -G Ninja "${args[@]}" >/dev/null
  cmake --build "$dir" -j "$(ov_jobs)" ${targets[@]:+--target "${targets[@]}"}
}

# ov_windows_configuration BUILD_DIR: the Windows libraries (scripts/windows-deps) and the cross
# build's CMake arguments in OV_WINDOWS_CMAKE_ARGS, for a build in BUILD_DIR.
ov_windows_configuration() {
  local build_dir=$1 prefix
  prefix=$("$OV_ROOT/scripts/windows-deps")
  # A new set of libraries needs a fresh configuration: CMake keeps what it found.
  if ! grep -qsxF "OV_WINDOWS_PREFIX:PATH=$prefix" "$build_dir/CMakeCache.txt"; then rm -f "$build_dir/CMakeCache.txt"; fi
  # -O1: optimised code in about nine tenths of -O2's compile time (at -O3 mingw's g++ 12
  # also warns falsely, -Wrestrict, inside std::string's operator+). The headers most files
  # read are compiled once, and each library's files in batches (cmake/OvUnity.cmake).
  OV_WINDOWS_CMAKE_ARGS=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" -DOV_BUILD_BENCH=OFF
    -DOV_PRECOMPILED_HEADERS=ON -DOV_UNITY_BUILD=ON
    -DCMAKE_TOOLCHAIN_FILE="$OV_ROOT/cmake/mingw-w64-x86_64.cmake"
    -DOV_WINDOWS_PREFIX="$prefix")
}
