#!/usr/bin/env bash
# Makes, once, the built-in pictures of the blocks reward animation (small
# APNGs of our own) in res/Resources/Images: frames drawn by ffmpeg, put
# together by apngasm. The results are checked in; run again only to change
# them. Needs ffmpeg and apngasm (scripts/setup.sh installs them).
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
ls -l "$out"
