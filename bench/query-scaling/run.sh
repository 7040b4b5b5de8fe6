#!/usr/bin/env bash
# Runs query-scaling at several thread counts, each on its own processors:
# the OpenCL device gets as many threads as the run gets processors
# (POCL_MAX_PTHREAD_COUNT), Embree the same number. With several build
# directories, each count runs every build in turn, so that all see the same
# load; the outputs are printed one after another, headed by build and count.
#
# Usage: bench/query-scaling/run.sh [-c FIRST_CPU] [-t "2 4 8 13"] BUILD... [-- query-scaling options]
#   -c FIRST_CPU   the first processor of each run (default 2): n threads run on FIRST_CPU .. FIRST_CPU + n - 1
#   -t COUNTS      thread counts (default "2 4 8" and every processor from FIRST_CPU on)
# Each run starts in its build directory: give --scenes as an absolute path.
set -euo pipefail

usage() { sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; }
first=2
counts=
while getopts c:t:h option; do
  case $option in
    c) first=$OPTARG ;;
    t) counts=$OPTARG ;;
    *) usage; [ "$option" = h ] && exit 0 || exit 2 ;;
  esac
done
shift $((OPTIND - 1))
builds=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do builds+=("$1"); shift; done
[ $# -gt 0 ] && shift
[ ${#builds[@]} -gt 0 ] || { usage; exit 2; }
for build in "${builds[@]}"; do
  [ -x "$build/bench/query-scaling/query-scaling" ] ||
    { echo "run.sh: no bench/query-scaling/query-scaling in \"$build\"; build it first" >&2; exit 2; }
done
processors=$(nproc --all)
[ -n "$counts" ] || counts="2 4 8 $((processors - first))"

for n in $counts; do
  last=$((first + n - 1))
  [ "$last" -lt "$processors" ] || { echo "run.sh: $n threads from processor $first exceed the $processors processors" >&2; exit 2; }
  for build in "${builds[@]}"; do
    echo "== $build, $n threads (processors $first-$last)"
    (cd "$build" && POCL_MAX_PTHREAD_COUNT=$n taskset -c "$first-$last" ./bench/query-scaling/query-scaling "$@")
  done
done
