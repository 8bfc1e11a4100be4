#!/usr/bin/env bash
# Fetches DuckDB's C library for the benchmark's reference (never for the
# program, its build or its tests): the npm registry's package for Linux x64
# carries libduckdb.so. It goes to ${XDG_CACHE_HOME:-~/.cache}/rp_bench/duckdb/
# (or $RP_DUCKDB_LIB's folder), where bench_reportengine opens it at run time.
set -euo pipefail
VERSION=${DUCKDB_NPM_VERSION:-1.5.6-r.1}
TARGET=${RP_DUCKDB_LIB:-${XDG_CACHE_HOME:-$HOME/.cache}/rp_bench/duckdb/libduckdb.so}
if [ -f "$TARGET" ]; then
  echo "DuckDB: $TARGET"
  exit 0
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
(cd "$WORK" && npm pack --silent "@duckdb/node-bindings-linux-x64@$VERSION" >/dev/null)
tar -xzf "$WORK"/*.tgz -C "$WORK" package/libduckdb.so
mkdir -p "$(dirname "$TARGET")"
mv "$WORK/package/libduckdb.so" "$TARGET"
echo "DuckDB: $TARGET"
