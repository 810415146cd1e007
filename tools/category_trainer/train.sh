#!/usr/bin/env bash
# Rebuilds the drum-category network's weights from scratch, from free drum sets packaged by
# Debian, and writes the held-out results beside this script. Deterministic for a given seed.
#
#   tools/category_trainer/train.sh [--seed N] [--steps N] [--variants N] [--threads N] [--eval-every N] [--balance P]
#                                    [--average-decay D[,D...]] [--clap-layers N]
#
# Replaces Resources/classifier/category_network.dat; rebuild the program afterwards.
# Nothing of the training data ends up in the repository.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QUARN_TRAINING_BUILD:-$root/build/Release}"
build_type="${QUARN_TRAINING_BUILD_TYPE:-Release}"
work="${QUARN_TRAINING_WORK:-$build/category_training}"

packages=(hydrogen-drumkits hydrogen-drumkits-effects hydrogen-data avldrums.lv2-soundfont fluidsynth freepats timgm6mb-soundfont
          fluid-soundfont-gm csound-soundfont lmms-common sonic-pi-samples)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$root/scripts/setup"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$build_type"
cmake --build "$build" --parallel 3 --target category_trainer
trainer="$build/tools/category_trainer/category_trainer"

# The sound fonts are rendered one note after another, every 2 s, dry: the two AVL kits hold
# their drums as an ordinary program, TimGM6mb, FluidR3 and csound's are General MIDI fonts
# (drum kits and melodic programs).
rm -rf "$work" && mkdir -p "$work/rendered"
render() {
    local plan="$1" font="$2" output="$3"
    "$trainer" write-midi "$plan" "$work/$plan.mid"
    fluidsynth -n -i -q -R 0 -C 0 -g 1.0 -r 44100 -O s16 -T wav -F "$work/rendered/$output" "$font" "$work/$plan.mid"
}
for kit in Black_Pearl_4_LV2 Red_Zeppelin_4_LV2; do
    render avl "/usr/share/sounds/sf2/$kit.sf2" "$kit.wav"
done
render gm-drums /usr/share/sounds/sf2/TimGM6mb.sf2 TimGM6mb-drums.wav
render gm-tones /usr/share/sounds/sf2/TimGM6mb.sf2 TimGM6mb-tones.wav
# FluidR3 trains (every drum kit it holds); csound's font is a validation source, drums and tones.
render gm-kits /usr/share/sounds/sf2/FluidR3_GM.sf2 FluidR3-drums.wav
render gm-kits /usr/share/sounds/sf2/sf_GMbank.sf2 csound-drums.wav
render gm-tones /usr/share/sounds/sf2/sf_GMbank.sf2 csound-tones.wav

# The weights this run replaces, measured on the same held-out sounds for the report.
weights="$root/Resources/classifier/category_network.dat"
cp "$weights" "$work/before.dat"

# dlib's trainer has a thread of its own; keep any BLAS to one thread so a run stays within three.
export OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1
"$trainer" train \
    --hydrogen /usr/share/hydrogen/data/drumkits \
    --rendered "$work/rendered" \
    --freepats /usr/share/midi/freepats \
    --lmms /usr/share/lmms/samples \
    --sonic-pi /usr/share/sonic-pi/samples \
    --before "$work/before.dat" \
    --output "$weights" \
    --report "$root/tools/category_trainer/RESULTS.md" \
    "$@"
