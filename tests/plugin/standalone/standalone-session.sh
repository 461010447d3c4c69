# Shell functions for the Standalone's checks, sourced by them: start the Standalone on the
# current X display, wait for its windows, answer the first start's question, quit cleanly. The
# sourcing script sets "log" (where the Standalone writes) and starts the binary itself, setting
# "pid".

fail() {
    echo "$1" >&2
    cat "$log" >&2
    exit 1
}

# Waits up to 60 s (a loaded machine starts slowly) for a visible window of the name; prints its id.
wait_for_window() {
    local found=""
    for _ in $(seq 1 600); do
        kill -0 "$pid" 2>/dev/null || fail "the Standalone exited before it showed \"$1\""
        found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && break
        sleep 0.1
    done
    [ -n "$found" ] || fail "no visible window named \"$1\" within 60 s"
    echo "$found"
}

# Answers the question of that window with the escape key ("No") and waits until it is gone.
answer_with_escape() {
    xdotool windowfocus --sync "$1" key Escape
    for _ in $(seq 1 100); do
        xdotool search --onlyvisible --name "^$2\$" >/dev/null 2>&1 || break
        sleep 0.1
    done
    xdotool search --onlyvisible --name "^$2\$" >/dev/null 2>&1 && fail "the escape key did not answer \"$2\""
    return 0
}

# Quits through SIGINT, which JUCE's message loop turns into the application's quit request,
# the same a click on the window's close button asks for (no window manager delivers one here).
quit_cleanly() {
    kill -INT "$pid"
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the Standalone did not quit within 10 s"
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "the Standalone exited with status $status"
}
