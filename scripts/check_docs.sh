#!/usr/bin/env bash
# Checks that every relative link of the README, docs/ and the folders' READMEs leads somewhere:
# the file (or folder) exists, and a #heading names a heading of that file (as the link's anchor
# is made from it: lower case, punctuation dropped, blanks as hyphens). Links to the web are not
# followed. Fails naming each link that leads nowhere.
set -euo pipefail
cd "$(dirname "$0")/.."

files=(README.md)
while IFS= read -r -d '' f; do files+=("$f"); done < <(
  { find docs -name '*.md' -print0 2>/dev/null
    find . -mindepth 2 -maxdepth 3 \( -name 'build*' -o -name '.git' -o -name docs \) -prune -o \
      -name README.md -printf '%P\0'; } | sort -z)

bad=0
for file in "${files[@]}"; do
  dir=$(dirname "$file")
  # Each link of the file outside code blocks and code spans: "target" per line.
  while IFS= read -r target; do
    path=${target%%#*}
    anchor=""
    [ "$path" != "$target" ] && anchor=${target#*#}
    if [ -z "$path" ]; then
      dest=$file
    else
      dest="$dir/$path"
    fi
    if [ ! -e "$dest" ]; then
      echo "check_docs: $file links to $target: no such file" >&2
      bad=1
      continue
    fi
    if [ -n "$anchor" ]; then
      if ! awk -v want="$anchor" '
          /^```/ { code = !code; next }
          !code && /^#+ / {
            h = $0; sub(/^#+ +/, "", h); h = tolower(h)
            gsub(/[^a-z0-9 _-]/, "", h); gsub(/ /, "-", h)
            if (h == want) found = 1
          }
          END { exit !found }' "$dest"; then
        echo "check_docs: $file links to $target: no such heading in $dest" >&2
        bad=1
      fi
    fi
  done < <(awk '
      /^```/ { code = !code; next }
      code { next }
      {
        line = $0
        gsub(/`[^`]*`/, "", line)
        while (match(line, /\]\([^)]*\)/)) {
          t = substr(line, RSTART + 2, RLENGTH - 3)
          line = substr(line, RSTART + RLENGTH)
          sub(/[[:space:]].*/, "", t)
          if (t ~ /^[a-z]+:/ || t == "") continue
          print t
        }
      }' "$file")
done

if [ "$bad" != 0 ]; then
  echo "check_docs: links lead nowhere" >&2
  exit 1
fi
echo "check_docs: every relative link leads somewhere"
