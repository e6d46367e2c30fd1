# Helpers for the script tests that run the real Windows programs under Wine
# (tools/sandbox/wine-in-sandbox.sh --host sets up WINEPREFIX and its server;
# DISPLAY is set). Sources tests/shell/shell_test_lib.sh for fail,
# start_logged, wait_for_exit. Expects TAVRIN_WIN_INSTALL (the build's
# install folder, with tavrin.exe), TAVRIN_WINDOW_PROBE (window_probe.exe)
# and TAVRIN_LOADER_STANDIN.
source "$(dirname "${BASH_SOURCE[0]}")/../shell/shell_test_lib.sh"

export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="

# A copy of the built install in a folder of its own: <session>/Tavrin, with
# the SDK's WebView2Loader.dll, which finds no runtime under Wine. With a
# runtime version, the stand-in engine serves as WebView2Loader.dll and
# reports that version for an installed runtime; with --no-loader there is
# no loader at all.
copy_windows_player() { # [runtime-version | --no-loader]
  install_dir="$session/Tavrin"
  cp -r "$TAVRIN_WIN_INSTALL" "$install_dir" || fail "cannot copy the player"
  unset TAVRIN_STANDIN_RUNTIME_VERSION
  case "${1:-}" in
  "") ;;
  --no-loader) rm "$install_dir/WebView2Loader.dll" || fail "no loader to remove" ;;
  *)
    cp "$TAVRIN_LOADER_STANDIN" "$install_dir/WebView2Loader.dll" || fail "no stand-in loader"
    export TAVRIN_STANDIN_RUNTIME_VERSION="$1"
    ;;
  esac
}

# Runs the window probe (window_probe.cpp) under Wine.
probe() { wine "$TAVRIN_WINDOW_PROBE" "$@" 2>/dev/null | tr -d '\r'; }

# Waits for a window of that exact title and prints its class and its
# controls' texts; fails the test when none comes.
window_texts() { # title seconds
  probe wait "$1" "$2" || fail "no window \"$1\" within $2 s"
}
