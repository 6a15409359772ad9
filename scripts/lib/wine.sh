# shellcheck shell=sh
# The environment every Wine run of this project has, and the prefix it
# runs in, made on first use. Sourced by sh and bash scripts alike:
#   . scripts/lib/wine.sh
#   wine_prefix PREFIX [SCREEN-COMMAND...]
# Each prefix is a Windows of its own (the tests', the benchmark's, the
# density cases' with their LogPixels, the unpacked zip's), so a caller
# names it; no debugging output, and no offer to install Mono or Gecko,
# which would stop a run for a dialog nobody answers.

# wine_environment PREFIX: exports the environment for that prefix.
wine_environment() {
    WINEPREFIX=$1
    WINEDEBUG=-all
    WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
}

# wine_prefix_missing: true while $WINEPREFIX has not been made.
wine_prefix_missing() {
    [ ! -f "$WINEPREFIX/system.reg" ]
}

# wine_make_prefix [SCREEN-COMMAND...]: makes $WINEPREFIX and waits for its
# Wine server to end, on the screen that DISPLAY names, or through a command
# that gives it a screen of its own (tests/with-xvfb.sh) for a caller that
# has none: Wine would otherwise show itself on the user's display.
wine_make_prefix() {
    # Wine makes the prefix itself, but not the folders above it.
    mkdir -p "$(dirname "$WINEPREFIX")"
    "$@" sh -c 'wineboot -i && wineserver -w'
}

# wine_prefix PREFIX [SCREEN-COMMAND...]: the environment, and the prefix
# made if it is not there yet.
wine_prefix() {
    wine_environment "$1"
    shift
    if wine_prefix_missing; then
        wine_make_prefix "$@"
    fi
}
