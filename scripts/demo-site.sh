# Sourced by the scripts that run the release build against the demo site.
# Builds the release preset, then starts the demo site on loopback unless something already
# answers on its port; the site stops when the sourcing script exits.
cmake --preset release >/dev/null
cmake --build --preset release

demo_site_pid=""
if ! (exec 3<>/dev/tcp/127.0.0.1/8765) 2>/dev/null; then
  build/release/tests/site/velvetden-site --root build/release/site/www --port 8765 >/dev/null &
  demo_site_pid=$!
  trap '[ -n "$demo_site_pid" ] && kill "$demo_site_pid" 2>/dev/null || true' EXIT
fi
