# Sourced by the scripts: the checkout root and the compiler cache settings
# that let a fresh clone in another folder reuse what an earlier build cached.
VISTREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$VISTREL_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_COMPILERCHECK=content
: "${CCACHE_MAXSIZE:=8G}"
export CCACHE_MAXSIZE
