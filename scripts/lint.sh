#!/usr/bin/env bash
# Runs every linter over the tracked sources and fails on any finding:
# clang-format (C and C++), shellcheck (shell scripts), ESLint and Prettier
# (the wizard) and, given a build folder, clang-tidy (C and C++, with the
# checks in .clang-tidy) over the sources that folder compiles.
# Usage: scripts/lint.sh [BUILD_DIR]
#   BUILD_DIR configured by CMake with CMAKE_EXPORT_COMPILE_COMMANDS=ON and
#   built; without it clang-tidy is not run.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
cd "$REPO_ROOT"
need_tools clang-format shellcheck npm

failed=()

echo "-- clang-format"
mapfile -t c_sources < <(git ls-files '*.c' '*.cpp' '*.h')
clang-format --dry-run --Werror "${c_sources[@]}" || failed+=(clang-format)

echo "-- shellcheck"
mapfile -t shell_scripts < <(git ls-files '*.sh' .ci/run 'packaging/live/hooks/*.hook.chroot' \
  'packaging/live/includes.chroot_after_packages/usr/lib/kestrune-live/*')
shellcheck -x "${shell_scripts[@]}" || failed+=(shellcheck)

echo "-- ESLint and Prettier (wizard)"
npm_ci_if_stale "$REPO_ROOT/wizard"
(cd wizard && npm run --silent lint) || failed+=(wizard)

if [[ -n ${1:-} ]]; then
  take_build_dir "$1"
  echo "-- clang-tidy"
  need_tools clang-tidy
  db=$BUILD_DIR/compile_commands.json
  [[ -f $db ]] || { echo "FAIL: no $db (configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2; exit 1; }
  # The tracked sources the build compiles; generated ones are not ours to lint.
  mapfile -t tidy_sources < <(python3 -c '
import json, os, sys
root = os.path.realpath(sys.argv[2])
seen = {os.path.relpath(os.path.realpath(os.path.join(e["directory"], e["file"])), root)
        for e in json.load(open(sys.argv[1]))}
print("\n".join(f for f in sys.argv[3:] if f in seen))' "$db" "$REPO_ROOT" "${c_sources[@]}")
  # gcc's compile flags that clang does not know are no finding of ours; the
  # count of warnings in system headers (never shown) is dropped too.
  printf '%s\n' "${tidy_sources[@]}" |
    xargs -P "$(nproc)" -n 4 clang-tidy --quiet -p "$BUILD_DIR" \
      --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-unused-command-line-argument 2>&1 |
    { grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' || true; } ||
    failed+=(clang-tidy)
  echo "clang-tidy: ${#tidy_sources[@]} sources"
fi

if ((${#failed[@]})); then
  echo "FAIL: findings from ${failed[*]}" >&2
  exit 1
fi
echo "-- lint clean"
