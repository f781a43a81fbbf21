#!/usr/bin/env bash
# The bash completion of tarnwise-cli: what a TAB offers after a few command
# lines, in a folder holding two files. Usage: completion_test.sh COMPLETION
set -euo pipefail
export LC_ALL=C
completion=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/puzzle.txt" "$work/words.dic"
mkdir "$work/sub"

failures=0
# expect WANTED WORD...: the words are the command line, the last one the
# word being completed; WANTED the offers, one per line, sorted, joined by
# spaces.
expect() {
  local wanted=$1
  shift
  local got
  got=$(cd "$work" && bash -c 'source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tarnwise_cli
                             printf "%s\n" "${COMPREPLY[@]}"' "$completion" "$@" | sort | paste -sd' ')
  if [ "$got" != "$wanted" ]; then
    echo "FAIL: $*: got '$got', wanted '$wanted'"
    failures=$((failures + 1))
  fi
}

expect "define dic find list" tarnwise-cli ""
expect "find" tarnwise-cli f
expect "--help --version" tarnwise-cli -
expect "convert lookup stats words" tarnwise-cli dic ""
expect "words" tarnwise-cli dic w
expect "10 2 3 4 5 6 7 8 9 auto" tarnwise-cli list -n ""
expect "10" tarnwise-cli find --length 1
expect "--all-punctuation --all-reasons --define --dict --dictd --forward --help --json --known --length --lexicon --no-dicts --quiet --rank --reading --threads --where --why" tarnwise-cli find --
expect "alternate any" tarnwise-cli find --reading a
expect "initials,finals initials,forward" tarnwise-cli list --reading initials,f
expect "puzzle.txt" tarnwise-cli find --reading any p # no passage before it
expect "--all-punctuation" tarnwise-cli list --a
expect "-p" tarnwise-cli find -p
expect "puzzle.txt" tarnwise-cli list -p p # no value after -p
expect "" tarnwise-cli list --threads ""
expect "puzzle.txt" tarnwise-cli list --threads 4 p
expect "--force --help -f" tarnwise-cli dic convert -
expect "--dictd --help --json --lexicon --no-dicts" tarnwise-cli define -
expect "--json" tarnwise-cli list --j
expect "sub" tarnwise-cli find --lexicon ""          # folders only
expect "puzzle.txt sub words.dic" tarnwise-cli list ""
expect "words.dic" tarnwise-cli find -n 3 -d w
expect "puzzle.txt" tarnwise-cli find -d words.dic p
expect "words.dic" tarnwise-cli define --dictd w
expect "puzzle.txt sub words.dic" tarnwise-cli find --dictd "" # a database, or the folder it is in
expect "sub" tarnwise-cli define --lexicon s
expect "puzzle.txt" tarnwise-cli find --dictd words.dic p
expect "" tarnwise-cli list puzzle.txt ""      # one passage only
expect "words.dic" tarnwise-cli dic stats w
expect "" tarnwise-cli dic lookup words.dic "" # words, not files
expect "puzzle.txt" tarnwise-cli dic convert words.dic p
expect "" tarnwise-cli dic convert a b ""
expect "puzzle.txt sub words.dic" tarnwise-cli list -- ""
[ "$failures" -eq 0 ] && echo "all completions as expected"
exit "$failures"
