#!/usr/bin/env bash
# Starts or stops a JACK server on the dummy backend (no sound card needed),
# under its own server name so that parallel runs never share one.
# Usage: tools/jack-dummy-server.sh start|stop <server-name> <pid-file> [sync]
set -uo pipefail

action="$1"
name="$2"
pid_file="$3"
mode="${4:-}"

stop_server() {
    if [ -f "$pid_file" ]; then
        pid="$(cat "$pid_file")"
        if kill -0 "$pid" 2>/dev/null; then
            # A generous deadline before SIGKILL: a server killed leaves its
            # entry in JACK's registry of servers for good, and after eight of
            # them no JACK server starts any more.
            kill -TERM "$pid" 2>/dev/null
            for _ in $(seq 300); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            kill -KILL "$pid" 2>/dev/null
        fi
        rm -f "$pid_file"
    fi
}

case "$action" in
    start)
        stop_server
        # Detached from the caller's output, so CTest does not wait for it. A
        # long client timeout keeps a client that a loaded machine slows down
        # from being thrown out of the graph.
        #
        # "sync" runs the server in synchronous mode (-S), for clients that
        # open and close devices again and again: a cycle ends only when every
        # client has finished its part, so a client that closes its device is
        # never inside its process callback when libjack stops that thread.
        # libjack stops it by asynchronous cancellation, and a thread cancelled
        # inside C++ code (a client late on a loaded machine) ends the whole
        # process with "terminate called without an active exception". Not for
        # clients that may be killed: a synchronous server waits the client
        # timeout for a dead client every cycle and then cannot even stop.
        sync_option=""
        [ "$mode" = sync ] && sync_option="-S"
        setsid jackd --no-realtime $sync_option -t 10000 -n "$name" -d dummy -r 48000 -p 512 -C 2 -P 2 \
            </dev/null >"$pid_file.log" 2>&1 &
        echo $! >"$pid_file"
        # A generous deadline: a loaded machine may take long to start it.
        if ! timeout 70 jack_wait -w -t 60 -s "$name" >/dev/null; then
            echo "JACK server $name did not start:" >&2
            cat "$pid_file.log" >&2
            stop_server
            exit 1
        fi
        echo "JACK server $name runs (pid $(cat "$pid_file"))"
        ;;
    stop)
        stop_server
        ;;
    *)
        echo "usage: $0 start|stop <server-name> <pid-file> [sync]" >&2
        exit 2
        ;;
esac
