#!/usr/bin/env bash
# Registers the player with the desktop for the user: a .desktop entry that opens audio files and
# links of the nuvra scheme (a link arrives as the only argument of a launch).
# Usage: scripts/install-desktop.sh <path to the nuvra binary>
set -euo pipefail
binary=$(realpath "$1")
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
cat >"$apps/nuvra.desktop" <<EOD
[Desktop Entry]
Type=Application
Name=Nuvra
Comment=Odtwarzacz audio
Exec="$binary" %U
Terminal=false
Categories=AudioVideo;Audio;Player;
MimeType=x-scheme-handler/nuvra;audio/mpeg;audio/flac;audio/ogg;audio/x-wav;audio/mp4;audio/aac;audio/webm;audio/x-matroska;
StartupNotify=true
EOD
if command -v update-desktop-database >/dev/null 2>&1; then update-desktop-database "$apps" >/dev/null 2>&1 || true; fi
if command -v xdg-mime >/dev/null 2>&1; then xdg-mime default nuvra.desktop x-scheme-handler/nuvra >/dev/null 2>&1 || true; fi
