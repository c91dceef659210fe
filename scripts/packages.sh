# Debian packages the station needs, installed only when missing.
# Sourced by ./run-station and ./run-tests.

# The build's configuration looks for all of BUILD_PACKAGES; making the
# region's files again (tools/mapdata) needs GMT and its coastlines, which
# only the tests run; its road files (mapdata --roads) need GDAL, built in
# when libgdal-dev is there and tested by the tests.
BUILD_PACKAGES="g++ cmake make pkg-config dpkg-dev libsdl2-dev libsdl2-image-dev libpng-dev zlib1g-dev libproj-dev libgtest-dev libbenchmark-dev scdoc imagemagick liblcms2-dev libsqlite3-dev"
TEST_PACKAGES="libgmock-dev libgdal-dev proj-bin gmt gmt-gshhg-high gmt-gshhg-full xvfb xauth xdotool faketime libfaketime clang libclang-rt-14-dev python3 valgrind libcairo2-dev imagemagick x11-utils chromium lintian man-db xinit openbox"
# The published page's browser test: Node.js, and npm where the Node.js
# installed does not bring its own (a Node.js from elsewhere often does, and
# Debian's npm would then conflict with it).
TEST_PACKAGES="$TEST_PACKAGES nodejs"
command -v npm >/dev/null 2>&1 || TEST_PACKAGES="$TEST_PACKAGES npm"

ensure_packages() {
  local missing=""
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing="$missing $package"
  done
  [ -z "$missing" ] && return 0
  echo "== Installing Debian packages:$missing"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null
}

jobs() { nproc 2>/dev/null || echo 2; }
