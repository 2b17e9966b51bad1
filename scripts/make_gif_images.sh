#!/usr/bin/env bash
# Makes the animations the gif players show (a spinner while something
# loads, a pulsing speaker or microphone while a device is checked, a
# network wave, a face search, the recording and sharing marks): each one a
# looping GIF drawn by ffmpeg, from the desktop's symbolic icon theme
# (Adwaita, rendered by ffmpeg's librsvg decoder) where it shows an icon.
# Writes the GIFs to res/image/gif, their "gif" skins into res/values/skin.xml
# and their files into the <GIF> part of res/uires.idx. The results are
# checked in as the skins' pictures are; run again only after changing the
# list below. Needs ffmpeg (scripts/setup.sh installs it) and the Adwaita
# icon theme (GTK brings it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
icons="${KES_ICON_THEME:-/usr/share/icons/Adwaita/scalable}"
dest="$root/res/image/gif"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
out="$work/gif"
mkdir -p "$out"

rgb() {  # "rrggbb" -> "r:g:b" in decimal
    printf '%d:%d:%d' "0x${1:0:2}" "0x${1:2:2}" "0x${1:4:2}"
}

# Writes the frames drawn by a filter graph (ending in [out], rgba, one
# second long at `fps`) as a looping GIF. Pixels less than half opaque are
# transparent; every frame is whole and cleared before the next is drawn,
# so a transparent part never keeps the last frame's picture.
encode() {
    local name="$1" fps="$2" graph="$3"
    shift 3
    ffmpeg -v error -y "$@" -filter_complex \
        "$graph;[out]split[a][b];[a]palettegen=reserve_transparent=1:stats_mode=full[p];[b][p]paletteuse=dither=none:alpha_threshold=128[gif]" \
        -map "[gif]" -r "$fps" -gifflags 0 -loop 0 "$out/$name.gif" </dev/null
    printf '  <gif name="%s" src="GIF:%s"/>\n' "$name" "$name" >>"$work/skin.xml"
    printf '    <file name="%s" path="image/gif/%s.gif"/>\n' "$name" "$name" >>"$work/idx.xml"
}

# An empty canvas of w x h for one second at fps frames a second.
canvas() {
    printf 'color=c=black@0:s=%dx%d:r=%d:d=1,format=rgba' "$1" "$2" "$3"
}

# The icon's path, or an exit when the theme lacks it.
icon() {
    local svg="$icons/$1-symbolic.svg"
    if [[ ! -f "$svg" ]]; then
        echo "make_gif_images: no icon $svg" >&2
        exit 1
    fi
    printf '%s' "$svg"
}

# A spinner: a ring whose bright head goes round once a second, its tail
# fading into a light track.
spinner() {
    local name="$1" side="$2" colour="$3" fps=12
    IFS=: read -r cr cg cb <<<"$(rgb "$colour")"
    local c="($side-1)/2" ro="$side*0.46" ri="$side*0.31"
    local d="hypot(X-$c,Y-$c)"
    # Angle behind the head, 0..1 of a turn.
    local f="mod(atan2(Y-$c,X-$c)/(2*PI)+1-T,1)"
    local k="(0.2+0.8*$f)"
    encode "$name" "$fps" "$(canvas "$side" "$side" "$fps"),geq=r='255-(255-$cr)*$k':g='255-(255-$cg)*$k':b='255-(255-$cb)*$k':a='255*between($d,$ri,$ro)'[out]"
}

# An icon in a colour with a ring that grows out of it and fades, once a
# second: a device that is heard or listened to, a sign that is live.
pulse() {
    local name="$1" side="$2" colour="$3" svg
    svg="$(icon "$4")"
    local fps=10 glyph=$(($2 * 46 / 100 / 2 * 2))
    IFS=: read -r cr cg cb <<<"$(rgb "$colour")"
    local c="($side-1)/2" w="max(2,$side*0.05)"
    local r="($side*(0.30+0.18*T))"
    local k="(1-T*0.85)"
    local pos=$(((side - glyph) / 2))
    encode "$name" "$fps" "$(canvas "$side" "$side" "$fps"),geq=r='255-(255-$cr)*$k':g='255-(255-$cg)*$k':b='255-(255-$cb)*$k':a='255*lt(abs(hypot(X-$c,Y-$c)-$r),$w/2)'[ring];[0:v]format=rgba,lutrgb=r=$cr:g=$cg:b=$cb[glyph];[ring][glyph]overlay=$pos:$pos:format=auto[out]" \
        -width "$glyph" -height "$glyph" -loop 1 -framerate "$fps" -t 1 -i "$svg"
}

# A sound wave: bars that rise and fall one after the other.
wave() {
    local name="$1" side="$2" colour="$3" bars="$4" fps=12
    IFS=: read -r cr cg cb <<<"$(rgb "$colour")"
    local pitch="($side/$bars)" i="floor(X/($side/$bars))"
    local h="($side*(0.2+0.7*abs(sin(PI*T+$i*0.7))))"
    local bar="between(mod(X,$pitch),$pitch*0.25,$pitch*0.75)"
    encode "$name" "$fps" "$(canvas "$side" "$side" "$fps"),geq=r=$cr:g=$cg:b=$cb:a='255*$bar*lt(abs(Y-($side-1)/2),$h/2)'[out]"
}

# A network wave: a dot and three arcs above it light up one after the
# other, then start again.
network() {
    local name="$1" side="$2" colour="$3" fps=4
    IFS=: read -r cr cg cb <<<"$(rgb "$colour")"
    local cx="($side-1)/2" cy="($side*0.80)" s="($side/80)"
    local d="hypot(X-$cx,Y-$cy)" step="floor(T*4+0.01)"
    local up="lt(abs(X-$cx),($cy-Y)*1.1)"
    local dot="lt($d,6*$s)"
    local arc1="lt(abs($d-18*$s),4*$s)*$up*gte($step,1)"
    local arc2="lt(abs($d-32*$s),4*$s)*$up*gte($step,2)"
    local arc3="lt(abs($d-46*$s),4*$s)*$up*gte($step,3)"
    local track="(lt(abs($d-18*$s),4*$s)+lt(abs($d-32*$s),4*$s)+lt(abs($d-46*$s),4*$s))*$up"
    local lit="gt($dot+$arc1+$arc2+$arc3,0)"
    encode "$name" "$fps" "$(canvas "$side" "$side" "$fps"),geq=r='if($lit,$cr,220)':g='if($lit,$cg,226)':b='if($lit,$cb,234)':a='255*gt($dot+$track,0)'[out]"
}

# A face outline with a scanning line that sweeps down over it.
scan() {
    local name="$1" side="$2" colour="$3" svg
    svg="$(icon "$4")"
    local fps=12 glyph=$(($2 * 70 / 100 / 2 * 2))
    IFS=: read -r cr cg cb <<<"$(rgb "$colour")"
    local pos=$(((side - glyph) / 2)) line="($side*(0.12+0.76*T))"
    # The corners of the frame the face is searched in.
    local edge="max(2,$side*0.04)" len="$side*0.22"
    local near="(lt(X,$edge)+gt(X,$side-1-$edge))*(lt(Y,$len)+gt(Y,$side-1-$len))+(lt(Y,$edge)+gt(Y,$side-1-$edge))*(lt(X,$len)+gt(X,$side-1-$len))"
    encode "$name" "$fps" "$(canvas "$side" "$side" "$fps")[base];$(canvas "$side" "$side" "$fps"),geq=r=$cr:g=$cg:b=$cb:a='255*gt($near+lt(abs(Y-$line),$edge/2)*between(X,$side*0.08,$side*0.92),0)'[frame];[0:v]format=rgba,lutrgb=r=138:g=148:b=166[glyph];[base][glyph]overlay=$pos:$pos:format=auto[face];[face][frame]overlay=0:0:format=auto[out]" \
        -width "$glyph" -height "$glyph" -loop 1 -framerate "$fps" -t 1 -i "$svg"
}

# A mark for a button of w x h: a dot near its top right corner that grows
# and shrinks, ringed in white so it reads on any face, and the button's own
# icon stays in sight.
mark() {
    local name="$1" w="$2" h="$3" colour="$4" fps=10
    IFS=: read -r cr cg cb <<<"$(rgb "$colour")"
    local r="($h*(0.15+0.05*cos(2*PI*T)))" x="($w-$h*0.30)" y="($h*0.28)"
    local d="hypot(X-$x,Y-$y)" rim="gt(hypot(X-$x,Y-$y),$h*(0.11+0.05*cos(2*PI*T)))"
    encode "$name" "$fps" "$(canvas "$w" "$h" "$fps"),geq=r='if($rim,255,$cr)':g='if($rim,255,$cg)':b='if($rim,255,$cb)':a='255*lt($d,$r)'[out]"
}

blue=2b7de9 green=27ae60 red=d9413a
spinner gif_loading 64 "$blue"
pulse gif_speaker 120 "$blue" status/audio-volume-high
pulse gif_mic_listening 100 "$blue" devices/audio-input-microphone
pulse gif_check_ok 64 "$green" actions/object-select
pulse gif_sharing 64 "$green" devices/video-display
wave gif_audiowave 60 "$blue" 5
wave gif_video_status 24 "$green" 3
network gif_network 80 "$blue"
scan gif_face_search 80 "$blue" status/avatar-default
mark gif_recording 80 34 "$red"
mark gif_sharing_mark 80 34 "$green"

rm -rf "$dest.old"
[[ -d "$dest" ]] && mv "$dest" "$dest.old"
mv "$out" "$dest"
rm -rf "$dest.old"

# The skins between their two marks at the end of values/skin.xml (the
# pictures' skins, made by make_skin_images.sh, keep the rest).
skin="$root/res/values/skin.xml"
begin='<!-- animations: made by scripts/make_gif_images.sh -->'
end='<!-- end of animations -->'
awk -v begin="$begin" -v end="$end" -v list="$work/skin.xml" '
    index($0, begin) { skip = 1; next }
    index($0, end) { skip = 0; next }
    skip { next }
    /^<\/skin>/ {
        print "  " begin
        while ((getline line < list) > 0) print line
        print "  " end
    }
    { print }' "$skin" >"$work/skin.out"
cp "$work/skin.out" "$skin.new"
mv "$skin.new" "$skin"

# The animations' files in the index, between two marks in <GIF>; a name
# listed elsewhere in <GIF> (an older stand-in picture) goes.
idx="$root/res/uires.idx"
begin='<!-- animations: made by scripts/make_gif_images.sh -->'
end='<!-- end of animations -->'
if ! grep -qF "$begin" "$idx"; then
    sed -i "s|^  <GIF>\$|  <GIF>\n    $begin\n    $end|" "$idx"
fi
awk -v begin="$begin" -v end="$end" -v list="$work/idx.xml" '
    BEGIN { while ((getline line < list) > 0) { made[++n] = line; split(line, f, "\""); names[f[2]] = 1 } }
    /^  <GIF>/ { gif = 1 }
    /^  <\/GIF>/ { gif = 0 }
    index($0, begin) { print; for (i = 1; i <= n; i++) print made[i]; skip = 1; next }
    index($0, end) { skip = 0 }
    skip { next }
    gif && /<file name="/ { split($0, f, "\""); if (f[2] in names) next }
    { print }' "$idx" >"$work/uires.idx"
cp "$work/uires.idx" "$idx.new"
mv "$idx.new" "$idx"
echo "make_gif_images: $(wc -l <"$work/idx.xml") animations in $dest"
