# Sourced by the tools' scripts: the lists of cmake/Parts.cmake, the one
# place that names the programs and the fuzz targets.
#
#   . tools/parts.sh; zx_list ZX_PROGRAMS     prints the words of a list, on one line
#   zx_in WORD LIST...                        whether WORD is one of the words of LIST
zx_parts_file=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/cmake/Parts.cmake

zx_list() {
  local words
  words=$(sed -n "s/^set($1 \(.*\))\$/\1/p" "$zx_parts_file")
  if [ -z "$words" ]; then
    echo "parts.sh: no list $1 in $zx_parts_file" >&2
    return 1
  fi
  echo "$words"
}

zx_in() {
  local word=$1
  shift
  case " $* " in *" $word "*) return 0 ;; esac
  return 1
}
