#!/usr/bin/env bash
# Runs the demo until Ctrl-C: the reference request server and the headless agent on one home
# folder, the web page on http://127.0.0.1:PORT/. Stopping the script stops both.
#
#   run-demo.sh [BUILD_DIR] [PORT]
#
# By default the home is BUILD_DIR/demo-home, made (or completed) by make-demo-home.py, with
# the agent's configuration, password file and caches inside it and the demo password set.
# VANTREE_DEMO_HOME=DIR serves that home instead, with the caller's own configuration and
# password store; its password is left as it is.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build_dir=$(cd "${1:-build}" && pwd)
port=${2:-8765}
vantree="$build_dir/vantree"
url="http://127.0.0.1:$port"
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
demo_password=vantree-demo

if ! [[ $port =~ ^[0-9]+$ ]]; then
    echo "run-demo: the port must be a number, not '$port'" >&2
    exit 1
fi
if [ ! -x "$vantree" ]; then
    echo "run-demo: $vantree is not built (make build)" >&2
    exit 1
fi
# Address reuse, as the server binds: connections of a demo just stopped, still waiting out
# their close, do not make the port look taken.
if ! "$python" -c "import socket; s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(('127.0.0.1', $port))" 2>/dev/null; then
    echo "run-demo: port $port on 127.0.0.1 is taken (choose another: make run DEMO_PORT=N)" >&2
    exit 1
fi

private_runtime=""
if [ -n "${VANTREE_DEMO_HOME:-}" ]; then
    demo_home=$(cd "$VANTREE_DEMO_HOME" && pwd)
    own_home=1
    export HOME="$demo_home"
    # Qt wants a private runtime folder; outside a desktop session there is none.
    if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
        private_runtime=$(mktemp -d "${TMPDIR:-/tmp}/vantree-demo-run.XXXXXX")
        export XDG_RUNTIME_DIR="$private_runtime"
    fi
else
    demo_home="$build_dir/demo-home"
    own_home=0
    "$python" "$here/make-demo-home.py" "$demo_home" >/dev/null
    export HOME="$demo_home"
    export XDG_CONFIG_HOME="$demo_home/.config" XDG_DATA_HOME="$demo_home/.local/share"
    export XDG_CACHE_HOME="$demo_home/.cache" XDG_STATE_HOME="$demo_home/.local/state"
    export XDG_RUNTIME_DIR="$demo_home/.run" XDG_CONFIG_DIRS="$demo_home/.xdg-config-dirs"
    export VANTREE_SECRET_STORE=file
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
    printf '%s\n' "$demo_password" | "$vantree" password set --stdin >/dev/null
fi
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

server_pid=""
agent_pid=""
stop_all() {
    trap - EXIT INT TERM
    for pid in $agent_pid $server_pid; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in $agent_pid $server_pid; do
        wait "$pid" 2>/dev/null || true
    done
    [ -n "$private_runtime" ] && rm -rf "$private_runtime"
    echo "run-demo: stopped"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

"$python" "$repo/tools/request-server/server.py" --port "$port" &
server_pid=$!
for _ in $(seq 50); do
    if "$python" -c "import urllib.request; urllib.request.urlopen('$url/api/computers', timeout=1)" 2>/dev/null; then
        break
    fi
    kill -0 "$server_pid" 2>/dev/null || { echo "run-demo: the request server did not start" >&2; exit 1; }
    sleep 0.2
done

"$vantree" --headless --log-stderr --server-url "$url" --website-url "$url" \
    --webapp-url "$url/" --link-url "$url/l" &
agent_pid=$!

if [ "$own_home" = 1 ]; then
    if "$vantree" status --json | "$python" -c "import json,sys; sys.exit(0 if json.load(sys.stdin)['password_set'] else 1)"; then
        password_line="the access password set on this computer"
    else
        password_line="none is set: sign in with an empty password, or set one with
             $vantree password set --stdin"
    fi
else
    password_line="$demo_password"
fi

cat <<EOF

  Vantree demo
    web page:  $url/
    password:  $password_line
    home:      $demo_home

  Press Ctrl-C to stop the agent and the request server.

EOF

# Runs until Ctrl-C or until either process ends (the trap then stops the other).
wait -n "$server_pid" "$agent_pid" || true
