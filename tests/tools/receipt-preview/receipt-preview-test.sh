#!/usr/bin/env bash
# receipt-preview on a receipt of literal ESC/POS bytes: a PNG of the roll (576 dots of paper and
# two margins of 24), growing with the content; its QR code decodes to what was sent; standard
# input works; an unreadable input is an error.
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# ESC @, ESC t 2, centred double-size bold title, a rule, "Ação" in code page 850, a Diebold QR
# code (alignment, module 4, level 0, data, print), a Code 128 barcode, a full cut.
printf '\x1b\x40\x1b\x74\x02\x1b\x61\x01\x1b\x21\x38TALVANE\x0a\x1b\x21\x00\x1b\x61\x00' >"$dir/in.prn"
printf '================================================\x0aA\x87\xc6o\x0a' >>"$dir/in.prn"
printf '\x1b\x28\x6b\x03\x00\x31\x42\x31\x1b\x28\x6b\x03\x00\x31\x43\x04' >>"$dir/in.prn"
printf '\x1b\x28\x6b\x03\x00\x31\x45\x30\x1b\x28\x6b\x0e\x00\x31\x50\x30talvane-123' >>"$dir/in.prn"
printf '\x1b\x28\x6b\x03\x00\x31\x51\x30' >>"$dir/in.prn"
printf '\x1d\x77\x02\x1d\x68\x32\x1d\x48\x00\x1d\x6b\x49\x03ABC\x0a\x1d\x56\x00' >>"$dir/in.prn"

"$tool" "$dir/in.prn" "$dir/out.png"
size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$dir/out.png")
read -r width height <<<"$size"
[[ $width == 624 ]] || { echo "width $width, expected 624"; exit 1; }
((height > 300)) || { echo "height $height is too small for the receipt"; exit 1; }
qr=$(zbarimg -q --raw "$dir/out.png")
[[ $qr == "talvane-123" ]] || { echo "QR code read as '$qr'"; exit 1; }

"$tool" - "$dir/stdin.png" <"$dir/in.prn"
cmp -s "$dir/out.png" "$dir/stdin.png" || { echo "standard input drew another picture"; exit 1; }

if "$tool" "$dir/nao-existe.prn" "$dir/x.png" 2>/dev/null; then
  echo "a missing input was not an error"
  exit 1
fi
echo "receipt-preview: ok"
