# Sourced by the command-line tests of both programs.
#
# output_to TARGET COMMAND...: runs COMMAND with its standard output going
# to TARGET, a file or device (/dev/full), or "gone": a pipe whose reader
# has gone before anything is written, as with `... | true` when true ends
# first, but every time. Returns the command's status.
output_to() {
  local target=$1 status
  shift
  if [[ $target != gone ]]; then
    "$@" >"$target"
    return
  fi
  rm -f gone.fifo && mkfifo gone.fifo || return 99
  # Both ends opened (read and write, so that neither open waits), then the
  # reading one closed: a write finds no reader.
  exec 3<>gone.fifo 4>gone.fifo 3<&-
  "$@" >&4
  status=$?
  exec 4>&-
  rm -f gone.fifo
  return $status
}
