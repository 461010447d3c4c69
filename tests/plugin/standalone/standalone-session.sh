# Shell functions for the Standalone's checks, sourced by them: start the Standalone on the
# current X display, wait for its windows, answer the first start's question and close the setup
# window it opens, quit cleanly. The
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

# Answers the question of that window with the escape key ("No") and waits until it is gone. A
# window that has only just been mapped can lose a first key press on a loaded machine (it was
# seen as the question still there ten seconds later): while the window stays, the key is pressed
# again each second.
answer_with_escape() {
    local attempt
    for attempt in $(seq 1 100); do
        if [ $((attempt % 10)) -eq 1 ]; then
            xdotool windowfocus --sync "$1" key Escape 2>/dev/null || true
        fi
        sleep 0.1
        xdotool search --onlyvisible --name "^$2\$" >/dev/null 2>&1 || break
    done
    xdotool search --onlyvisible --name "^$2\$" >/dev/null 2>&1 && fail "the escape key did not answer \"$2\""
    return 0
}

# Declines the first start's offer of the introduction with the escape key, then closes the setup
# window that declining opens (on its audio tab in the Standalone) with the escape key as well.
decline_first_start() {
    answer_with_escape "$(wait_for_window "First startup")" "First startup"
    answer_with_escape "$(wait_for_window "Setup")" "Setup"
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
