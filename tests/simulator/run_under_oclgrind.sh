#!/usr/bin/env bash
# Runs a program under the Oclgrind simulator with its API and data-race checks
# and fails on any report. Oclgrind reports on standard error and keeps the exit
# status, so every line there counts, except the compiler's own count of
# warnings. Usage: run_under_oclgrind.sh PROGRAM [ARGS...]
set -uo pipefail
if ! command -v oclgrind >/dev/null; then
  echo "oclgrind is missing (tools/test.sh installs it)" >&2
  exit 1
fi
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT

# In the sanitizer build the program carries AddressSanitizer, whose runtime
# wants to be the first library loaded; Oclgrind preloads its own first. And
# Oclgrind's runtime frees an image through a base type of another size
# (new-delete-type-mismatch in its clReleaseMemObject), which is its own.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0:new_delete_type_mismatch=0"
fi
OCLGRIND_CHECK_API=1 OCLGRIND_DATA_RACES=1 oclgrind "$@" >"$log/out.txt" 2>"$log/err.txt"
status=$?
reports=$(grep -v -E '^[0-9]+ warnings? generated\.$' "$log/err.txt")
grep -E 'Device:|hit' "$log/out.txt"
if [ $status -ne 0 ] || [ -n "$reports" ]; then
  echo "FAILED: exit status $status; reports and errors:"
  echo "$reports"
  exit 1
fi
echo "no reports"
