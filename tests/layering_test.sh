#!/bin/sh
# Fails when a file of src/ or tests/ includes a header of a layer above its
# own. The layers, bottom up: text, table, query, storage, cards; above them
# cli, print, ui and app, where ui may use print and app may use ui.
#
# The build already refuses an upward include spelled "layer/file.h" (each
# library publishes only its own folder); this test also reads the forms an
# include root cannot stop: <layer/file.h>, indented or spaced directives, and
# paths relative to the including file ("../cards/card_table.h").
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
layers="text table query storage cards cli print ui app"

allowed() {
  engine="text table query storage"
  case $1 in
    text) echo "text" ;;
    table) echo "text table" ;;
    query) echo "text table query" ;;
    storage) echo "$engine" ;;
    cards) echo "$engine cards" ;;
    print) echo "print" ;;
    ui) echo "$engine cards print ui" ;;
    cli) echo "$engine cards cli" ;;
    app) echo "$engine cards print ui app" ;;
    *) echo "" ;;
  esac
}

# The layer a path of the tree lies in ("" for none): src/<layer>/... or tests/<layer>/...
layer_of_path() {
  case $1 in
    "$root"/src/*/* | "$root"/tests/*/*)
      rest=${1#"$root"/*/}
      echo "${rest%%/*}"
      ;;
    *) echo "" ;;
  esac
}

# The layer an included name reaches: a relative path by where it lands, a
# name that begins with a layer's folder by that layer.
layer_of_include() {
  file=$1
  name=$2
  case $name in
    ./* | ../*)
      layer_of_path "$(realpath -m "$(dirname "$file")/$name")"
      return
      ;;
  esac
  first=${name%%/*}
  [ "$first" = "$name" ] && return
  case " $layers " in
    *" $first "*) echo "$first" ;;
  esac
}

status=0
for top in src tests; do
  for folder in "$root/$top"/*/; do
    layer=$(basename "$folder")
    permitted=$(allowed "$layer")
    if [ -z "$permitted" ]; then
      [ "$top" = tests ] && continue
      echo "src/$layer is no known layer: add it to tests/layering_test.sh"
      status=1
      continue
    fi
    for file in $(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' \)); do
      for name in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$file"); do
        target=$(layer_of_include "$file" "$name")
        [ -z "$target" ] && continue
        case " $permitted " in
          *" $target "*) ;;
          *)
            echo "${file#"$root"/} includes $name, of $target, a layer above $layer"
            status=1
            ;;
        esac
      done
    done
  done
done
[ "$status" -eq 0 ] && echo "every include reaches only its own layer or those below"
exit "$status"
