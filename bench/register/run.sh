#!/bin/bash
# Makes (once) an embedded database of demo students with velmor-install, as scripts/make-demo
# does, and runs registerbench on it: the register window's first screen and its select-all
# count against a raw fetch of the same select, best of three runs each.
# Usage: run.sh [build-dir] [students]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../common/run-bench.sh" registerbench "${1:-$here/../../build}" "${2:-100000}" 3
