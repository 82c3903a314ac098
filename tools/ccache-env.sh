# Sourced by the build scripts: compiler-cache settings that let every clone
# and build folder of this tree share cached objects. Expects $root.
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="time_macros,include_file_mtime,include_file_ctime"
export CCACHE_NOHASHDIR=1
