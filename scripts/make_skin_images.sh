#!/usr/bin/env bash
# Makes the skins' pictures from res/skin/skins.table: each one drawn from
# the desktop's symbolic icon theme (Adwaita, rendered by ffmpeg's librsvg
# decoder) on a face of the skin's look, its states side by side (normal,
# hover, pressed, disabled) as the skin code reads them. Writes the pictures
# to res/image/skin, res/values/skin.xml and the skins' part of res/uires.idx.
# The results are checked in (the programs and tests read res/ from the
# source tree); run again only after changing the table. Needs ffmpeg
# (scripts/setup.sh installs it) and the Adwaita icon theme (GTK brings it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
table="$root/res/skin/skins.table"
icons="${KES_ICON_THEME:-/usr/share/icons/Adwaita/scalable}"
font="${KES_LOGO_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}"
dest="$root/res/image/skin"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Drawn aside and put in place at the end: programs and tests reading res/
# meanwhile keep the old pictures.
out="$work/skin"
mkdir -p "$out"

# One colour per seat for the pens and the button rows.
seat_colours=(ff9f1c 2ec4b6 e71d36 8338ec 3a86ff 06d6a0 ffbe0b fb5607 ff006e 8ac926)

rgb() {  # "rrggbb" -> "r:g:b" in decimal
    printf '%d:%d:%d' "0x${1:0:2}" "0x${1:2:2}" "0x${1:4:2}"
}
mix() {  # colour, other colour, percent of the other
    local a="$1" b="$2" p="$3" o="" i
    for i in 0 2 4; do
        o+=$(printf '%02x' $(((0x${a:$i:2} * (100 - p) + 0x${b:$i:2} * p) / 100)))
    done
    printf '%s' "$o"
}

# A rounded face of width w, height h and the colour c, as a filter source.
face() {
    local w="$1" h="$2" c="$3" r="$4"
    IFS=: read -r cr cg cb <<<"$(rgb "$c")"
    printf "color=c=black:s=%dx%d:d=1,format=rgba,geq=r=%d:g=%d:b=%d:a='255*clip(%s+0.5-hypot(max(0,abs(X-%s)-%s),max(0,abs(Y-%s)-%s)),0,1)'" \
        "$w" "$h" "$cr" "$cg" "$cb" "$r" "($w-1)/2" "($w/2-$r)" "($h-1)/2" "($h/2-$r)"
}

# Draws one skin: name, icon, width, height, look, seat.
draw() {
    local name="$1" icon="$2" w="$3" h="$4" look="$5" seat="$6"
    # A row of buttons numbered in its names takes the colours in turn.
    [[ "$look" == pill && "$name" =~ ([0-9])$ ]] && seat="${BASH_REMATCH[1]}"
    local seatc="${seat_colours[$seat]}"
    local side=$((w < h ? w : h)) states=4 r=5 glyph bg ink
    ((side <= 20)) && r=4
    case "$look" in
        on) bg=2b7de9 ink=ffffff ;;
        off) bg=5f6b7a ink=ffffff ;;
        alert) bg=d9413a ink=ffffff ;;
        pen) bg=3a3f47 ink="$seatc" ;;
        tool) bg=f2f4f7 ink=2e3436 ;;
        green) bg=27ae60 ink=ffffff ;;
        blue) bg=2b7de9 ink=ffffff ;;
        pill) bg="$seatc" ink=ffffff ;;
        picture) bg=eef2f7 ink=8a94a6 states=1 ;;
        ok) bg=none ink=27ae60 states=1 ;;
        fail) bg=none ink=d9413a states=1 ;;
        logo) bg=none ink=2b7de9 states=1 ;;
        *) echo "make_skin_images: $name: unknown look \"$look\"" >&2; exit 1 ;;
    esac
    glyph=$((side * 64 / 100 / 2 * 2))
    [[ "$look" == picture ]] && glyph=$((side / 2 / 2 * 2))
    [[ "$look" == ok || "$look" == fail ]] && glyph=$side
    [[ "$look" == logo ]] && glyph=$((h * 70 / 100 / 2 * 2))
    local svg=""
    if [[ "$icon" != "-" ]]; then
        svg="$icons/$icon-symbolic.svg"
        if [[ ! -f "$svg" ]]; then
            echo "make_skin_images: $name: no icon $svg" >&2
            exit 1
        fi
    fi
    local inks=("$ink" "$ink" "$ink" eef0f2)
    local faces=("$bg")
    [[ "$bg" != none ]] && faces=("$bg" "$(mix "$bg" ffffff 18)" "$(mix "$bg" 000000 18)" c4c8ce)
    if [[ "$look" == tool ]]; then
        faces=("$bg" e3e9f2 cdd6e4 f7f7f7)
        inks=("$ink" "$ink" "$ink" b0b4ba)
    fi
    local graph="" parts="" i x y
    x=$(((w - glyph) / 2)) y=$(((h - glyph) / 2))
    [[ "$look" == logo ]] && x=8
    if [[ -n "$svg" ]]; then
        graph+="[0:v]format=rgba,split=$states"
        for ((i = 0; i < states; i++)); do graph+="[g$i]"; done
        graph+=";"
    fi
    for ((i = 0; i < states; i++)); do
        local base="[b$i]"
        if [[ "$bg" == none ]]; then
            graph+="color=c=black@0:s=${w}x${h}:d=1,format=rgba[b$i];"
        else
            graph+="$(face "$w" "$h" "${faces[$i]}" "$r")[b$i];"
        fi
        if [[ -n "$svg" ]]; then
            IFS=: read -r ir ig ib <<<"$(rgb "${inks[$i]}")"
            graph+="[g$i]lutrgb=r=$ir:g=$ig:b=$ib[i$i];${base}[i$i]overlay=$x:$y:format=auto"
            if [[ "$look" == logo ]]; then
                graph+=",drawtext=fontfile=$font:text=Kestrin:fontcolor=0x2b7de9:fontsize=$((h * 2 / 5)):x=$((x + glyph + 8)):y=(h-th)/2"
            fi
            graph+="[s$i];"
        else
            graph+="${base}null[s$i];"
        fi
        parts+="[s$i]"
    done
    if ((states > 1)); then
        graph+="${parts}hstack=inputs=$states,format=rgba[out]"
    else
        graph+="[s0]format=rgba[out]"
    fi
    local input=()
    [[ -n "$svg" ]] && input=(-width "$glyph" -height "$glyph" -i "$svg")
    ffmpeg -v error -y "${input[@]}" -filter_complex "$graph" -map "[out]" -frames:v 1 \
        "$out/$name.png" </dev/null
    local extra=""
    case "$look" in
        green | blue | pill) extra=" margin=\"8,8,8,8\"" ;;
    esac
    printf '  <imglist name="%s" src="PNG:%s" states="%d"%s/>\n' "$name" "$name" "$states" "$extra" \
        >>"$work/skin.xml"
    printf '    <file name="%s" path="image/skin/%s.png"/>\n' "$name" "$name" >>"$work/idx.xml"
}

while read -r name icon w h look rest; do
    [[ -z "$name" || "$name" == \#* ]] && continue
    if [[ -n "$rest" || -z "$look" ]]; then
        echo "make_skin_images: bad line for $name in $table" >&2
        exit 1
    fi
    if [[ "$name" == *"{seat}"* ]]; then
        for seat in 0 1 2 3 4 5 6 7 8 9; do
            draw "${name//\{seat\}/$seat}" "$icon" "$w" "$h" "$look" "$seat"
        done
    else
        draw "$name" "$icon" "$w" "$h" "$look" 0
    fi
done <"$table"

rm -rf "$dest.old"
[[ -d "$dest" ]] && mv "$dest" "$dest.old"
mv "$out" "$dest"
rm -rf "$dest.old"

{
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<!-- Made by scripts/make_skin_images.sh from res/skin/skins.table. -->'
    echo '<skin>'
    cat "$work/skin.xml"
    # The animations' skins (scripts/make_gif_images.sh) stay as they are.
    if [[ -f "$root/res/values/skin.xml" ]]; then
        sed -n '/<!-- animations: made by/,/<!-- end of animations -->/p' "$root/res/values/skin.xml"
    fi
    echo '</skin>'
} >"$work/skin.out"
cp "$work/skin.out" "$root/res/values/skin.xml.new"
mv "$root/res/values/skin.xml.new" "$root/res/values/skin.xml"

# The skins' pictures in the index, between its two marks in <PNG>.
idx="$root/res/uires.idx"
begin='<!-- skins: made by scripts/make_skin_images.sh -->'
end='<!-- end of skins -->'
if ! grep -qF "$begin" "$idx"; then
    sed -i "s|^  <PNG>\$|  <PNG>\n    $begin\n    $end|" "$idx"
fi
# A name listed again elsewhere in the index (an older stand-in picture)
# would hide the skin's own picture: those lines go.
awk -v begin="$begin" -v end="$end" -v list="$work/idx.xml" '
    BEGIN { while ((getline line < list) > 0) { made[++n] = line; split(line, f, "\""); names[f[2]] = 1 } }
    index($0, begin) { print; for (i = 1; i <= n; i++) print made[i]; skip = 1; next }
    index($0, end) { skip = 0 }
    skip { next }
    /<file name="/ { split($0, f, "\""); if (f[2] in names) next }
    { print }' "$idx" >"$work/uires.idx"
cp "$work/uires.idx" "$idx.new"
mv "$idx.new" "$idx"
echo "make_skin_images: $(wc -l <"$work/idx.xml") skins in $dest"
