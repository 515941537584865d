# Shared by scripts/run and scripts/test: Debian packages, configure and build.
# shellcheck shell=bash

QUORRA_PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev ccache pkg-config
  qt6-base-dev qt6-image-formats-plugins qt6-declarative-dev
  # The window tests that click through the window system's input queue.
  qt6-base-private-dev
  libcurl4-openssl-dev libusb-1.0-0-dev
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev libgwyddion20-dev libglib2.0-dev
  # The Bitmap View's raster formats beyond Qt's, and the reader that the tests check them with.
  libmagick++-6.q16-dev imagemagick
  xvfb xauth python3 python3-pyftpdlib
  # The faces the window tests draw with, and fontconfig's tools to check that they see no other
  # (cmake/StockFonts.cmake); both come with Qt anyway.
  fontconfig fonts-dejavu-core
  # The checks of .clang-tidy (scripts/tidy_changed) and of .clang-format (scripts/format_check).
  clang-tidy-14 clang-format-14
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
  local missing=()
  local p
  for p in "${QUORRA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# configure_build DIR [cmake options...]
# Optimised at -O2 rather than CMake's Release -O3, and compiled as unity builds: a clean build is
# what CI and a new user pay for, an incremental one matters less here.
configure_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DQUORRA_UNITY=ON "$@" >/dev/null
}

build_jobs() {
  nproc 2>/dev/null || echo 2
}
