#!/usr/bin/env bash
# Makes, once, the built-in pictures of the blocks reward animation and the
# pictures of the sample lesson's rewards (small APNGs of our own, which the
# sample lesson service serves) in res/Resources/Images: frames drawn by
# ffmpeg, put together by apngasm. The results are checked in; run again only
# to change them. Needs ffmpeg and apngasm (scripts/setup.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/res/Resources/Images"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# Blocks falling onto a stack: 64x64, 8 frames of 100 ms, played once.
ffmpeg -v error -y -f lavfi -i "color=c=black:s=64x64:r=10:d=0.8,format=rgba,geq=\
r='if(lt(mod(X,16),14)*lt(mod(Y,16),14),60+N*20,0)':\
g='if(lt(mod(X,16),14)*lt(mod(Y,16),14),160,0)':\
b='if(lt(mod(X,16),14)*lt(mod(Y,16),14),220-N*10,0)':\
a='if(lt(mod(X,16),14)*lt(mod(Y,16),14)*gt(Y,56-N*8),255,0)'" "$work/blocks_%02d.png"
apngasm "$out/get_blocks_animation.png" "$work/blocks_01.png" 1 10 -l1 -z0 > /dev/null

# The score: one bar per ten blocks, blinking; 48x16, 4 frames of 150 ms.
for n in 10 20 30 40 50 60 70 80 90 100; do
    bars=$((n / 10))
    ffmpeg -v error -y -f lavfi -i "color=c=black:s=48x16:r=10:d=0.4,format=rgba,geq=\
r='255':g='200-N*30':b='40':\
a='if(lt(X,${bars}*4+4)*lt(mod(X,4),3)*gt(Y,1)*lt(Y,14),if(mod(N,2),255,170),0)'" "$work/x${n}_%02d.png"
    apngasm "$out/x${n}_00000_iSpt.png" "$work/x${n}_01.png" 3 20 -z0 > /dev/null
done

# frames NAME SIZE FRAMES EXPR: draws FRAMES frames of SIZE (at 10 a second,
# numbered from 01) with the geq expressions EXPR (r, g, b and a of each
# pixel; X, Y, W, H and the frame number N).
frames() {
    local seconds
    seconds="$(echo "$3" | awk '{printf "%.1f", $1 / 10}')"
    ffmpeg -v error -y -f lavfi -i "color=c=black:s=$2:r=10:d=$seconds,format=rgba,geq=$4" "$work/$1_%02d.png"
}

# The sample lesson's medal "First lesson". Its award plays once over the
# rewarded student's tile: a magenta badge with a white star that grows in,
# rays turning around it, 3 s. Magenta is the award's own colour: nothing
# else on the lesson's screens draws it (its tile icon below is gold), so a
# look at the screen can tell the award from everything else.
badge_d="hypot(X-31.5,Y-31.5)"
badge_r="(8+min(N,6)*2.4)"
badge_star="lt($badge_d,6*(1+0.45*cos(5*atan2(Y-31.5,X-31.5)+N*0.3)))"
badge_ray="gt($badge_d,$badge_r+2)*lt($badge_d,31)*lt(mod(atan2(Y-31.5,X-31.5)*12/PI+N*0.4,2),0.6)*gte(N,4)"
badge_disc="lt($badge_d,$badge_r)"
frames medal 64x64 30 "\
r='if($badge_disc*$badge_star,255,230)':\
g='if($badge_disc*$badge_star,255,40)':\
b='if($badge_disc*$badge_star,255,200)':\
a='if($badge_disc+$badge_ray,255,0)'"
apngasm "$out/medal_first_lesson.png" "$work/medal_01.png" 1 10 -l1 -z0 > /dev/null
# Its icon in the tile: a small gold badge on a red ribbon.
frames medal_icon 36x36 1 "\
r='if(lt(hypot(X-17.5,Y-20.5),12),240,200)':\
g='if(lt(hypot(X-17.5,Y-20.5),12),180+15*lt(hypot(X-15,Y-18),5),30)':\
b='if(lt(hypot(X-17.5,Y-20.5),12),30,40)':\
a='if(lt(hypot(X-17.5,Y-20.5),12)+lt(abs(X-17.5)+Y*0.3,6)*lt(Y,12),255,0)'"
cp "$work/medal_icon_01.png" "$out/medal_first_lesson_icon.png"

# The ornaments, frames around a student's tile: a border with an open
# middle, so that the camera and the tile's name stay readable, and open
# sides from 45% to 75% of the height, where the camera pictures carry the
# code that the lesson's screen checks read (red at both ends). A light runs
# along the top and the bottom. 128x72 (the tile's shape), 8 frames of
# 150 ms, looping. Their shop pictures are the same frame, small.
# ornament NAME R G B
ornament() {
    local name="$1" r="$2" g="$3" b="$4"
    local sides="(lt(X,4)+gt(X,W-5))*(lt(Y,H*0.45)+gt(Y,H*0.75))"
    local border="(lt(Y,3)+gt(Y,H-4)+$sides)"
    local corner="(lt(min(X,W-1-X),14)*lt(min(Y,H-1-Y),14)*(lt(min(X,W-1-X),7)+lt(min(Y,H-1-Y),7)))"
    local light="lt(abs(mod(X+N*16,W)-W/2),10)*(lt(Y,3)+gt(Y,H-4))"
    frames "$name" 128x72 8 "\
r='if($light,min(255,$r+120),$r)':\
g='if($light,min(255,$g+120),$g)':\
b='if($light,min(255,$b+120),$b)':\
a='if(gt($border+$corner,0),255,0)'"
    apngasm "$out/$name.png" "$work/${name}_01.png" 3 20 -z0 > /dev/null
    frames "${name}_icon" 48x48 1 "\
r='$r':g='$g':b='$b':\
a='if(gt((lt(X,5)+gt(X,W-6)+lt(Y,5)+gt(Y,H-6)),0),255,0)'"
    cp "$work/${name}_icon_01.png" "$out/${name}_icon.png"
}
ornament frame_blue 40 110 230
ornament frame_gold 230 170 30

# The gifts: a star that turns and shines, a rocket that takes off; 64x64,
# 12 frames of 100 ms, played once. Their shop pictures are their first
# frames.
star_d="hypot(X-31.5,Y-31.5)"
star_shape="lt($star_d,(14+N)*(0.4+0.6*pow(abs(cos(2.5*atan2(Y-31.5,X-31.5)+N*0.17)),3)))"
frames gift_star 64x64 12 "\
r='255':g='if(lt($star_d,6),250,200)':b='if(lt($star_d,6),180,30)':\
a='if($star_shape,255,0)'"
apngasm "$out/gift_star.png" "$work/gift_star_01.png" 1 10 -l1 -z0 > /dev/null
cp "$work/gift_star_01.png" "$out/gift_star_icon.png"

# The rocket climbs 4 pixels a frame; its flame flickers.
rocket_y="(Y+N*4-24)"
rocket_body="lt(abs(X-31.5),7)*gt($rocket_y,8)*lt($rocket_y,34)"
rocket_nose="lt(abs(X-31.5),(($rocket_y)-0)*0.9)*gte($rocket_y,0)*lte($rocket_y,8)"
rocket_fins="lt(abs(X-31.5),13)*gt($rocket_y,26)*lt($rocket_y,34)"
rocket_flame="lt(abs(X-31.5),5-($rocket_y-34)*0.3)*gte($rocket_y,34)*lt($rocket_y,42+mod(N,3)*3)"
frames gift_rocket 64x64 12 "\
r='if($rocket_body,235,if($rocket_nose+$rocket_fins,220,255))':\
g='if($rocket_body,235,if($rocket_nose+$rocket_fins,40,150))':\
b='if($rocket_body,245,if($rocket_nose+$rocket_fins,50,20))':\
a='if(gt($rocket_body+$rocket_nose+$rocket_fins+$rocket_flame,0),255,0)'"
apngasm "$out/gift_rocket.png" "$work/gift_rocket_01.png" 1 10 -l1 -z0 > /dev/null
cp "$work/gift_rocket_01.png" "$out/gift_rocket_icon.png"

ls -l "$out"
