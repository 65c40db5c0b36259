#!/usr/bin/python3
"""Writes Howzat's particle descriptions: XML property lists of gravity-mode emitters.

usage: make_particles.py OUTDIR

Angles are in degrees (0 = right, 90 = up), speeds and accelerations in design units per second
(squared), sizes in design units, colours 0..1, times in seconds; duration -1 emits forever.
`emissionRate` and `emitterType` are written for completeness; a reader that does not know them
ignores them (it can take maxParticles / particleLifespan as the rate).
"""
import os
import sys

BASE = {
    "emitterType": 0,             # gravity mode
    "positionType": 0,            # free; the game switches the phone waves to relative itself
    "angle": 270.0, "angleVariance": 0.0,
    "speed": 0.0, "speedVariance": 0.0,
    "gravityx": 0.0, "gravityy": 0.0,
    "radialAcceleration": 0.0, "radialAccelVariance": 0.0,
    "tangentialAcceleration": 0.0, "tangentialAccelVariance": 0.0,
    "sourcePositionx": 0.0, "sourcePositiony": 0.0,
    "sourcePositionVariancex": 0.0, "sourcePositionVariancey": 0.0,
    "startParticleSize": 32.0, "startParticleSizeVariance": 0.0,
    "finishParticleSize": 32.0, "finishParticleSizeVariance": 0.0,
    "rotationStart": 0.0, "rotationStartVariance": 0.0,
    "rotationEnd": 0.0, "rotationEndVariance": 0.0,
    "startColorRed": 1.0, "startColorGreen": 1.0, "startColorBlue": 1.0, "startColorAlpha": 1.0,
    "startColorVarianceRed": 0.0, "startColorVarianceGreen": 0.0, "startColorVarianceBlue": 0.0,
    "startColorVarianceAlpha": 0.0,
    "finishColorRed": 1.0, "finishColorGreen": 1.0, "finishColorBlue": 1.0, "finishColorAlpha": 0.0,
    "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0, "finishColorVarianceBlue": 0.0,
    "finishColorVarianceAlpha": 0.0,
    "blendAdditive": False,
}

SYSTEMS = {
    # A shower of small notes from the top edge of the screen for a few seconds (questions 1 to 9).
    "20Rsparticle.plist": {
        "textureFileName": "ParticleNote20.png",
        "maxParticles": 90, "emissionRate": 30.0, "duration": 2.5,
        "particleLifespan": 4.0, "particleLifespanVariance": 1.0,
        "angle": 270.0, "angleVariance": 20.0, "speed": 110.0, "speedVariance": 50.0,
        "gravityx": 0.0, "gravityy": -90.0, "tangentialAcceleration": 0.0, "tangentialAccelVariance": 30.0,
        "sourcePositionVariancex": 540.0, "sourcePositionVariancey": 10.0,
        "startParticleSize": 44.0, "startParticleSizeVariance": 10.0, "finishParticleSize": 40.0,
        "rotationStart": 0.0, "rotationStartVariance": 180.0, "rotationEnd": 360.0, "rotationEndVariance": 360.0,
        "startColorAlpha": 1.0, "finishColorAlpha": 0.0,
    },
    # Bigger, richer notes for the big prizes (questions 10 on): more of them, larger, gold-tinted.
    "500Rsparticle.plist": {
        "textureFileName": "ParticleNote500.png",
        "maxParticles": 180, "emissionRate": 55.0, "duration": 3.5,
        "particleLifespan": 4.5, "particleLifespanVariance": 1.0,
        "angle": 270.0, "angleVariance": 25.0, "speed": 120.0, "speedVariance": 60.0,
        "gravityx": 0.0, "gravityy": -100.0, "tangentialAcceleration": 0.0, "tangentialAccelVariance": 40.0,
        "sourcePositionVariancex": 560.0, "sourcePositionVariancey": 10.0,
        "startParticleSize": 64.0, "startParticleSizeVariance": 14.0, "finishParticleSize": 58.0,
        "rotationStart": 0.0, "rotationStartVariance": 180.0, "rotationEnd": 360.0, "rotationEndVariance": 540.0,
        "startColorRed": 1.0, "startColorGreen": 0.95, "startColorBlue": 0.8,
        "startColorVarianceGreen": 0.05, "startColorVarianceBlue": 0.2,
        "finishColorRed": 1.0, "finishColorGreen": 0.9, "finishColorBlue": 0.7, "finishColorAlpha": 0.0,
    },
    # Rings spreading from the telephone receiver towards the friend, for as long as the call lasts.
    "PhoneWaveParticle.plist": {
        "textureFileName": "ParticleRing.png",
        "maxParticles": 8, "emissionRate": 4.0, "duration": -1.0,
        "particleLifespan": 1.6, "particleLifespanVariance": 0.2,
        "angle": 20.0, "angleVariance": 8.0, "speed": 40.0, "speedVariance": 10.0,
        "startParticleSize": 24.0, "startParticleSizeVariance": 4.0,
        "finishParticleSize": 170.0, "finishParticleSizeVariance": 20.0,
        "startColorRed": 0.7, "startColorGreen": 0.9, "startColorBlue": 1.0, "startColorAlpha": 0.9,
        "finishColorRed": 0.5, "finishColorGreen": 0.7, "finishColorBlue": 1.0, "finishColorAlpha": 0.0,
        "blendAdditive": True,
    },
    # A burst of golden sparks around the play button.
    "ToolCompletionParticle.plist": {
        "textureFileName": "ParticleSpark.png",
        "maxParticles": 70, "emissionRate": 240.0, "duration": 0.3,
        "particleLifespan": 0.9, "particleLifespanVariance": 0.3,
        "angle": 90.0, "angleVariance": 180.0, "speed": 240.0, "speedVariance": 90.0,
        "gravityx": 0.0, "gravityy": -220.0, "radialAcceleration": -120.0,
        "sourcePositionVariancex": 90.0, "sourcePositionVariancey": 30.0,
        "startParticleSize": 30.0, "startParticleSizeVariance": 10.0, "finishParticleSize": 6.0,
        "rotationStart": 0.0, "rotationStartVariance": 45.0, "rotationEnd": 180.0, "rotationEndVariance": 90.0,
        "startColorRed": 1.0, "startColorGreen": 0.85, "startColorBlue": 0.35, "startColorAlpha": 1.0,
        "startColorVarianceGreen": 0.1, "startColorVarianceBlue": 0.2,
        "finishColorRed": 1.0, "finishColorGreen": 1.0, "finishColorBlue": 0.9, "finishColorAlpha": 0.0,
        "blendAdditive": True,
    },
    # The helper's sparkle: a smaller, many-coloured burst.
    "Tool_Completion_Particle.plist": {
        "textureFileName": "ParticleSpark.png",
        "maxParticles": 45, "emissionRate": 200.0, "duration": 0.25,
        "particleLifespan": 0.7, "particleLifespanVariance": 0.25,
        "angle": 90.0, "angleVariance": 180.0, "speed": 180.0, "speedVariance": 70.0,
        "gravityx": 0.0, "gravityy": -160.0, "radialAcceleration": -80.0,
        "sourcePositionVariancex": 20.0, "sourcePositionVariancey": 20.0,
        "startParticleSize": 24.0, "startParticleSizeVariance": 8.0, "finishParticleSize": 4.0,
        "rotationStart": 0.0, "rotationStartVariance": 45.0, "rotationEnd": 180.0, "rotationEndVariance": 90.0,
        "startColorRed": 0.8, "startColorGreen": 0.7, "startColorBlue": 1.0, "startColorAlpha": 1.0,
        "startColorVarianceRed": 0.2, "startColorVarianceGreen": 0.3, "startColorVarianceBlue": 0.0,
        "finishColorRed": 1.0, "finishColorGreen": 1.0, "finishColorBlue": 1.0, "finishColorAlpha": 0.0,
        "blendAdditive": True,
    },
}


def value_xml(v):
    if isinstance(v, bool):
        return "<true/>" if v else "<false/>"
    if isinstance(v, int):
        return "<integer>%d</integer>" % v
    if isinstance(v, float):
        s = ("%.4f" % v).rstrip("0")
        return "<real>%s</real>" % (s + "0" if s.endswith(".") else s)
    return "<string>%s</string>" % v


def plist(entries):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', "<dict>"]
    for k in sorted(entries):
        lines.append("\t<key>%s</key>" % k)
        lines.append("\t" + value_xml(entries[k]))
    lines += ["</dict>", "</plist>", ""]
    return "\n".join(lines)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, own in SYSTEMS.items():
        entries = dict(BASE)
        entries.update(own)
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(plist(entries))
        print(name, entries["textureFileName"])


if __name__ == "__main__":
    main()
