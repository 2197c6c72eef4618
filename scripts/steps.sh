# Sourced by scripts/run and scripts/test: each step says what it does and how long it took,
# so a first build that runs for many minutes is never silent.
step_started=0
step_name=""
step() {
  step_end
  step_name="$1"
  step_started=$(date +%s)
  echo "==> $step_name"
}
step_end() {
  if [ -n "$step_name" ]; then
    echo "==> $step_name: done in $(( $(date +%s) - step_started )) s"
    step_name=""
  fi
}
