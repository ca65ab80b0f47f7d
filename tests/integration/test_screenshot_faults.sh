#!/usr/bin/env bash
# What goes wrong around captures loses nothing and leaks nothing: a name in the screenshot folder
# that leads elsewhere is never read, a full staging folder holds a capture back until there is
# room, and a helper stopped mid-recognition stages that capture at its next start.
source "$(dirname "$0")/lib.sh"
SHOTS="$HOME/Pictures/Screenshots"
STAGING="$GROUP/pending_screenshots"
mkdir -p "$SHOTS" "$XDG_CONFIG_HOME" "$HOME/.ssh"
echo 'XDG_PICTURES_DIR="$HOME/Pictures"' >"$XDG_CONFIG_HOME/user-dirs.dirs"

announced() { objects velko.screenshot.captured | grep -cxF -- "$1" || true; }
announced_once() { [ "$(announced "$1")" -ge 1 ]; }
# staged NAME: how many records name the capture.
staged() {
  python3 -c 'import glob, json, sys
print(sum(json.load(open(p))["filename"] == sys.argv[2] for p in glob.glob(sys.argv[1] + "/*.json")))' "$STAGING" "$1"
}
in_log() { grep -qF -- "$1" "$HELPER_LOG"; }

convert -size 900x200 xc:white -font DejaVu-Sans -pointsize 72 -fill black -annotate +40+120 'Hello' "$WORK/hello.png"
echo "-----BEGIN OPENSSH PRIVATE KEY----- secret" >"$HOME/.ssh/id_rsa"

start_bus
start_helper
wait_for "the watcher" in_log "watching $SHOTS for screenshots"

# --- names that lead to someone else's bytes
ln -s "$HOME/.ssh/id_rsa" "$SHOTS/Screenshot 2026-01-01 10-00-00.png"
ln -s /proc/self/environ "$SHOTS/capture env.mov"
ln "$HOME/.ssh/id_rsa" "$SHOTS/Screenshot hard.png"
cp "$WORK/hello.png" "$SHOTS/Screenshot other.png"
chown nobody "$SHOTS/Screenshot other.png" 2>/dev/null && other=yes || other=no
cp "$WORK/hello.png" "$SHOTS/Screenshot own.png"
wait_for "the user's own capture" announced_once "Screenshot own.png"
wait_for "the symlink to be refused" in_log 'skipped "Screenshot 2026-01-01 10-00-00.png": a symbolic link'
wait_for "the hard link to be refused" in_log 'skipped "Screenshot hard.png": a hard link'
check "the symlink to /proc is refused" in_log 'skipped "capture env.mov": a symbolic link'
if [ "$other" = yes ]; then
  wait_for "another user's file to be refused" in_log 'skipped "Screenshot other.png": owned by another user'
fi
for name in "Screenshot 2026-01-01 10-00-00.png" "capture env.mov" "Screenshot hard.png" "Screenshot other.png"; do
  check_eq "$name: neither staged nor announced" "0 0" "$(staged "$name") $(announced "$name")"
done
check_eq "the key is nowhere in the staging folder" "" "$(grep -rl 'PRIVATE KEY' "$STAGING" || true)"
check_eq "one log line for each" 1 "$(grep -c '"Screenshot hard.png"' "$HELPER_LOG")"

check "the helper keeps running" helper_alive

# --- a full staging folder: a 64 KiB tmpfs over it, nearly filled
if mount -t tmpfs -o size=64k,mode=700 velko-full "$STAGING" 2>/dev/null; then
  trap 'umount -l "$STAGING" 2>/dev/null || true; cleanup' EXIT
  head -c 65536 /dev/zero >"$STAGING/.filler" 2>/dev/null || true  # until it is full
  name="Screenshot full.png"
  cp "$WORK/hello.png" "$SHOTS/$name"
  wait_for "the failure to be logged" in_log "\"$name\" is not staged yet: cannot copy it into $STAGING"
  sleep 4  # two tries more
  check_eq "held back: no record, no notification" "0 0" "$(staged "$name") $(announced "$name")"
  check_eq "and no stray file" ".filler" "$(ls -A "$STAGING")"
  check_eq "logged once" 1 "$(grep -c "\"$name\" is not staged" "$HELPER_LOG")"
  rm "$STAGING/.filler"
  wait_long "the capture once there is room" 20 announced_once "$name"
  data="$(ls "$STAGING"/*.data)"
  check "the pair is whole" cmp -s "$WORK/hello.png" "$data"
  check_eq "its record" 1 "$(staged "$name")"
  sleep 2
  check_eq "one notification" 1 "$(announced "$name")"
  umount "$STAGING"
  trap cleanup EXIT
else
  echo "skip: no tmpfs could be mounted over the staging folder (not root?)"
fi

# --- stopped while recognising: staged at the next start
convert -size 2400x3000 xc:white -font DejaVu-Sans -pointsize 28 -fill black \
  $(for i in $(seq 70); do printf -- '-annotate +40+%d Line_%d_of_a_long_page_to_read ' $((i * 40)) "$i"; done) \
  "$WORK/big.png"
name="Screenshot big.png"
# Any hidden file: the private copy being read.
kept() { compgen -G "$STAGING/.*" >/dev/null; }
reading() { kept && pgrep -P "$HELPER_PID" -x velko-ocr >/dev/null; }
cp "$WORK/big.png" "$SHOTS/$name"
wait_for "its recognition to start" reading
kill -TERM "$HELPER_PID"
wait "$HELPER_PID" || true
check_eq "stopped before it was staged" "0 0" "$(staged "$name") $(announced "$name")"
check "its copy is kept" kept
start_helper
wait_for "the capture to be taken up again" in_log "staging \"$name\", left unstaged by the last run"
wait_long "the capture" 60 announced_once "$name"
check "staged whole" cmp -s "$WORK/big.png" "$(grep -lF "$name" "$STAGING"/*.json | sed 's/json$/data/')"
check "with its text" grep -qF 'Line_70_of' "$(grep -lF "$name" "$STAGING"/*.json)"
sleep 2
check_eq "one record and one notification" "1 1" "$(staged "$name") $(announced "$name")"
check_eq "no copy left" "" "$(find "$STAGING" -name '.*')"
check_eq "nothing left in the journal" "[]" "$(cat "$XDG_STATE_HOME/velko-helper/pending-captures.json")"
check "the helper keeps running" helper_alive
finish
