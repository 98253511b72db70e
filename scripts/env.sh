# Sourced by the scripts: the checkout root and the compiler cache settings
# that let a fresh clone in another folder reuse what an earlier build cached.
VISTREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$VISTREL_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_COMPILERCHECK=content
: "${CCACHE_MAXSIZE:=8G}"
export CCACHE_MAXSIZE
# The precompiled headers (cmake/Vistrel.cmake): the cache takes a file that
# reads one when it does not hash the header's defines, __DATE__/__TIME__
# (which a precompiled header holds) nor the header files' times, which a
# fresh clone or a new build of the header changes.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# Remember the hashes of files by their inode, size and times, so that a hit
# on a file that reads a precompiled header (over 100 MB) does not hash the
# header again on every call.
export CCACHE_INODECACHE=1
# Qt's test library gives every test program the absolute paths of its
# source and build folders (for QFINDTESTDATA and QTEST_MAIN, which no test
# here uses: the tests run under GoogleTest's main and find their paths in
# platform/testing/TestPaths.h); left out of the hash, a test unit compiled
# in one clone is a hit for a clone in another folder.
export CCACHE_IGNOREOPTIONS="-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"
