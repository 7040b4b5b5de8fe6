#!/usr/bin/env bash
# Builds the Debian packages of the library into build-deb/ (prefix /usr):
#   liblumivex1     the shared library, kernel sources, example configuration
#                   files, lumivex-render, the README
#   liblumivex-dev  the header, the CMake package, lumivex.pc, the example
# Only the library and lumivex-render are compiled. Extra arguments go to the
# cmake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DLUMIVEX_BUILD_TESTS=OFF -DLUMIVEX_BUILD_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$@"
cmake --build build-deb -j "$(nproc)" --target Lumivex lumivex-render
(cd build-deb && cpack -G DEB)
for package in build-deb/*.deb; do
  echo "== $package"
  dpkg-deb --info "$package"
  dpkg-deb --contents "$package"
done
