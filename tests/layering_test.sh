#!/bin/sh
# Fails when a source file includes a header of a layer above its own. The
# layers, bottom up: text, table, query, storage, cards; above them app, ui,
# print and cli, where ui may use print and app may use ui.
set -eu
src=$(cd "$(dirname "$0")/../src" && pwd)

allowed() {
  engine="text table query storage"
  case $1 in
    text) echo "text" ;;
    table) echo "text table" ;;
    query) echo "text table query" ;;
    storage) echo "$engine" ;;
    cards) echo "$engine cards" ;;
    print) echo "$engine cards print" ;;
    ui) echo "$engine cards print ui" ;;
    cli) echo "$engine cards cli" ;;
    app) echo "$engine cards print ui app" ;;
    *) echo "" ;;
  esac
}

status=0
for folder in "$src"/*/; do
  layer=$(basename "$folder")
  permitted=$(allowed "$layer")
  if [ -z "$permitted" ]; then
    echo "src/$layer is no known layer: add it to tests/layering_test.sh"
    status=1
    continue
  fi
  for file in "$folder"*; do
    [ -f "$file" ] || continue
    for target in $(grep -o '^#include "[a-z_0-9]*/' "$file" | sed 's/#include "//; s#/##' | sort -u); do
      case " $permitted " in
        *" $target "*) ;;
        *)
          echo "src/$layer/$(basename "$file") includes $target/, a layer above $layer"
          status=1
          ;;
      esac
    done
  done
done
[ "$status" -eq 0 ] && echo "every include reaches only its own layer or those below"
exit "$status"
