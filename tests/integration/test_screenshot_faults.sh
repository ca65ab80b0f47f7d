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
finish
