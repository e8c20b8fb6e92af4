# Shared by the scripts: where things are and how the tree is configured and built.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${TW_BUILD_DIR:-$top/build}
jobs=$(nproc 2>/dev/null || echo 2)

configure_and_build() {
  local type=$1; shift
  cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$build_dir" --parallel "$jobs"
}
