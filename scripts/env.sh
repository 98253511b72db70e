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
# A file that reads a precompiled header (a few hundred megabytes) would
# have it hashed again for every compile, a hit included; the cache keeps
# each file's hash by its inode and time instead.
export CCACHE_INODECACHE=true
