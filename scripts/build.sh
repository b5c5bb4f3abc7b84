#!/bin/sh
# Installs what the build needs on Debian 12 and builds the four modules:
#   build/bin/PlonvarRZ.vst3, build/bin/PlonvarRZ.clap          (Linux x86_64)
#   build-win/bin/PlonvarRZ.vst3, build-win/bin/PlonvarRZ.clap  (64-bit Windows)
set -eu
cd "$(dirname "$0")/.."

PACKAGES="cmake ninja-build g++ pkg-config patch dpf-source libgl-dev libx11-dev libxext-dev \
libxrandr-dev libxcursor-dev libgtest-dev libbenchmark-dev g++-mingw-w64-x86-64-posix \
wine xvfb xauth imagemagick xdotool libgl1-mesa-dri valgrind clang libclang-rt-14-dev \
libxfixes-dev adwaita-icon-theme guitarix-lv2 liblilv-dev lv2-dev"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi

JOBS="$(nproc)"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$JOBS"

cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-win -j "$JOBS"
