# Sourced by the scripts that run a test program on a virtual X display of its own.
#
# start_own_display <work folder> starts Xvfb, exports DISPLAY and sets own_display_server to
# the server's process, for the caller's cleanup to end. The server picks a free display number
# itself (-displayfd): choosing one from the lock files, as xvfb-run -a does, races when several
# start at the same moment. -noreset: the server must not restart when one program's last client
# leaves, or the next connection can arrive during the restart and be refused.
own_display_server=""

start_own_display() {
    local work="$1" display=""
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    own_display_server=$!
    if ! read -r -t 30 display <"$work/display" || [ -z "$display" ]; then
        echo "the virtual display did not start:" >&2
        cat "$work/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$display"
}

stop_own_display() {
    if [ -n "$own_display_server" ]; then
        kill "$own_display_server" 2>/dev/null || true
        wait "$own_display_server" 2>/dev/null || true
    fi
}
