#!/bin/sh
# Runs a test with a home of its own: HOME and the XDG folders point into a folder made fresh and
# empty for it, so that no test reads or writes the user's store, analytics or settings; TMPDIR too,
# so that a case and the shuffled run of its binary never share a scratch file.
#   isolated_test.sh DIR COMMAND [ARGUMENT...]
# A GoogleTest case (--gtest_filter=NAME among the arguments) gets DIR/NAME, anything else DIR/run.
set -eu
dir=$1
shift
name=run
for arg do
  case $arg in
    --gtest_filter=*) name=$(printf '%s' "${arg#--gtest_filter=}" | tr -c 'A-Za-z0-9._-' '_') ;;
  esac
done
dir=$dir/$name
rm -rf "$dir"
mkdir -p "$dir/home" "$dir/data" "$dir/config" "$dir/cache" "$dir/state" "$dir/tmp"
HOME=$dir/home XDG_DATA_HOME=$dir/data XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache \
  XDG_STATE_HOME=$dir/state TMPDIR=$dir/tmp exec "$@"
