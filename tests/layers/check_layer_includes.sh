#!/usr/bin/env bash
# Checks every include of src/ against the layer table (src/layers.txt): a
# file may include "folder/file.h" only from the layers its own layer may
# include. The build's include roots refuse the same includes one at a time; this
# names them all, and also every folder of src/ the table does not know.
# It also keeps each operating system's headers, and the platform layer's
# floor for that system, inside that system's floors (the table's "floor"
# lines), and Win32 headers in lower case (their spelling in mingw-w64).
#   check_layer_includes.sh <source root>
set -euo pipefail
root="${1:?usage: check_layer_includes.sh <source root>}"
table="$root/src/layers.txt"

declare -A allows
declare -A floors
while IFS= read -r line; do
  case "$line" in
    '' | '#'*) ;;
    'floor '*:*)
      system="${line#floor }"
      floors["${system%%:*}"]="${line#*:}"
      ;;
    *:*) allows["${line%%:*}"]="${line#*:}" ;;
    *) echo "src/layers.txt: unreadable line: $line" && exit 1 ;;
  esac
done <"$table"

failures=0
for folder in "$root"/src/*/; do
  layer="$(basename "$folder")"
  if [[ -z "${allows[$layer]:-}" ]]; then
    echo "src/$layer: not in src/layers.txt"
    failures=$((failures + 1))
  fi
done

# The system whose floor holds src/<relative>, or nothing.
floor_of() {
  local relative="$1" system folder
  for system in "${!floors[@]}"; do
    for folder in ${floors[$system]}; do
      if [[ "$relative" == "$folder/"* ]]; then
        echo "$system"
        return
      fi
    done
  done
}

# The system a <header> belongs to, or nothing for the standard library and
# the portable libraries (GoogleTest, nlohmann/json).
linux_headers='^(gtk|gdk|gdk-pixbuf|webkit2|jsc|glib|gio|gobject|libsoup|curl|openssl|cups|X11)/|^(glib|gio|gobject|archive|archive_entry|unistd|fcntl|dlfcn|pwd|poll|spawn|dirent|termios)[.]h$|^sys/'
windows_headers='^(windows|windowsx|winhttp|winreg|winspool|winuser|winbase|winnt|winerror|winsock2|ws2tcpip|wincrypt|wintrust|softpub|bcrypt|ncrypt|shellapi|shlobj|shlwapi|shobjidl|objbase|ole2|objidl|oleauto|combaseapi|commctrl|commdlg|ntstatus|gdiplus|dwmapi|wbemidl|knownfolders|processthreadsapi|synchapi|fileapi|handleapi|libloaderapi|errhandlingapi|io|direct|process|urlmon|wininet|psapi|tlhelp32|userenv|sddl|aclapi|strsafe)[.]h$|^(wrl|winrt)/|^WebView2'
system_of_header() {
  local header="$1"
  if [[ "$header" =~ $linux_headers ]]; then
    echo linux
  elif [[ "${header,,}" =~ ${windows_headers,,} ]]; then
    echo windows
  fi
}

checked=0
while IFS=: read -r file number text; do
  relative="${file#"$root"/src/}"
  layer="${relative%%/*}"
  floor="$(floor_of "$relative")"
  checked=$((checked + 1))
  if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^>]*)\> ]]; then
    header="${BASH_REMATCH[1]}"
    system="$(system_of_header "$header")"
    if [[ -n "$system" && "$system" != "$floor" ]]; then
      echo "src/$relative:$number: <$header> belongs to the $system floor"
      failures=$((failures + 1))
    elif [[ "$system" == windows && "$header" != WebView2* && "$header" != "${header,,}" ]]; then
      echo "src/$relative:$number: <$header>: Win32 headers are spelled in lower case"
      failures=$((failures + 1))
    fi
    continue
  fi
  included="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]*)".*/\1/' <<<"$text")"
  if [[ "$included" != */* ]]; then
    echo "src/$relative:$number: \"$included\" names no layer (write \"layer/file.h\")"
    failures=$((failures + 1))
    continue
  fi
  allowed=" ${allows[$layer]:-} "
  if [[ "$allowed" != *" ${included%%/*} "* ]]; then
    echo "src/$relative:$number: $layer may not include \"$included\""
    failures=$((failures + 1))
    continue
  fi
  if [[ "$included" =~ ^platform/(linux|windows)/ && "${BASH_REMATCH[1]}" != "$floor" ]]; then
    echo "src/$relative:$number: \"$included\" is the platform's ${BASH_REMATCH[1]} floor"
    failures=$((failures + 1))
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' \
  --include='*.h' --include='*.cpp' "$root/src")

echo "layers: $checked includes checked, $failures refused"
((failures == 0))
