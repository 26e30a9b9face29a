#!/usr/bin/env bash
# Started with no display to open, the program says so on one line of its error output and
# ends with status 1 (not with Qt's abort).
set -u
velmora=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; echo "--- stderr:"; cat "$work/err"; exit 1; }

check() { # what, then the environment changes for the run
    local what=$1
    shift
    (cd "$work" && env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE "$@" "$velmora" >"$work/out" 2>"$work/err")
    local status=$?
    [ "$status" = 1 ] || fail "$what: exit status $status, expected 1"
    [ ! -s "$work/out" ] || fail "$what: wrote to standard output"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "$what: expected one line on standard error"
    grep -q '^velmora: no display could be opened' "$work/err" || fail "$what: the line does not say that no display could be opened"
    grep -q 'DISPLAY=:0' "$work/err" || fail "$what: the line does not say how to give one"
    echo "$what: $(cat "$work/err")"
}

check "DISPLAY unset" -u DISPLAY

# A display number with no server behind it.
for n in $(seq 150 199); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { free=:$n; break; }; done
check "DISPLAY=$free, no server" DISPLAY="$free"
echo ok
