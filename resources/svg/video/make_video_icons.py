#!/usr/bin/env python3
"""Writes the SVGs of the video players' buttons (run from this folder)."""

WHITE = "#ffffff"


def svg(size, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">\n{body}</svg>\n')


def quad(points):
    return "M" + " L".join(f"{x:.2f} {y:.2f}" for x, y in points) + " Z"


# Play and pause as two quadrilaterals each, so that one morphs into the other.
PAUSE = [[(10, 8), (15.5, 8), (15.5, 28), (10, 28)], [(20.5, 8), (26, 8), (26, 28), (20.5, 28)]]
PLAY = [[(11, 7), (19.5, 12), (19.5, 24), (11, 29)], [(19.5, 12), (28, 18), (28, 18), (19.5, 24)]]


def mix(a, b, t):
    return [[(pa[0] + (pb[0] - pa[0]) * t, pa[1] + (pb[1] - pa[1]) * t) for pa, pb in zip(qa, qb)]
            for qa, qb in zip(a, b)]


def shape(quads):
    return "".join(f'  <path d="{quad(q)}" fill="{WHITE}" stroke="{WHITE}" stroke-width="1" '
                   'stroke-linejoin="round"/>\n' for q in quads)


def write(name, text):
    with open(name, "w") as f:
        f.write(text)


for k in range(1, 5):
    t = k / 4
    # Pausing runs play1..play4 (pause turning into play), playing pause1..pause4.
    write(f"animationList/play{k}.svg", svg(36, shape(mix(PAUSE, PLAY, t))))
    write(f"animationList/pause{k}.svg", svg(36, shape(mix(PLAY, PAUSE, t))))

write("play.svg", svg(36, shape(PLAY)))
write("pause.svg", svg(36, shape(PAUSE)))

write("next_play.svg", svg(36, shape([[(8, 8), (22, 18), (22, 18), (8, 28)]]) +
                       f'  <rect x="24" y="8" width="4" height="20" rx="1" fill="{WHITE}"/>\n'))

SPEAKER = f'  <path d="M5 14 H11 L18 8 V28 L11 22 H5 Z" fill="{WHITE}" stroke="{WHITE}" stroke-linejoin="round"/>\n'
write("volume.svg", svg(36, SPEAKER +
                        f'  <path d="M22 13.5 Q25 18 22 22.5 M25.5 10 Q31 18 25.5 26" stroke="{WHITE}" '
                        'stroke-width="2.2" fill="none" stroke-linecap="round"/>\n'))
write("mute.svg", svg(36, SPEAKER +
                      f'  <path d="M22.5 14 L30.5 22 M30.5 14 L22.5 22" stroke="{WHITE}" stroke-width="2.4" '
                      'stroke-linecap="round"/>\n'))


def corners(size, inward):
    """Four corner marks; inward ones point to the centre (leave full screen)."""
    s = size
    m = s * 0.2
    l = s * 0.22
    w = s * 0.07
    paths = []
    for cx, cy, dx, dy in [(m, m, 1, 1), (s - m, m, -1, 1), (s - m, s - m, -1, -1), (m, s - m, 1, -1)]:
        if inward:
            # The corner sits l further in: the arms run back out towards the edge.
            px, py = cx + dx * l, cy + dy * l
            paths.append(f"M{px - dx * l:.1f} {py:.1f} L{px:.1f} {py:.1f} L{px:.1f} {py - dy * l:.1f}")
        else:
            paths.append(f"M{cx + dx * l:.1f} {cy:.1f} L{cx:.1f} {cy:.1f} L{cx:.1f} {cy + dy * l:.1f}")
    return (f'  <path d="{" ".join(paths)}" stroke="{WHITE}" stroke-width="{w:.1f}" fill="none" '
            'stroke-linecap="round" stroke-linejoin="round"/>\n')


write("full_screen.svg", svg(40, corners(40, False)))
write("normal_screen.svg", svg(60, corners(60, True)))

write("replay.svg", svg(100,
                        '  <circle cx="50" cy="50" r="47" fill="#000000" fill-opacity="0.55" stroke="#ffffff" '
                        'stroke-opacity="0.85" stroke-width="3"/>\n'
                        f'  <path d="M71 50 A21 21 0 1 1 62 32.8" stroke="{WHITE}" stroke-width="6" fill="none" '
                        'stroke-linecap="round"/>\n'
                        f'  <path d="M57 22 L72 29 L60 40 Z" fill="{WHITE}" stroke="{WHITE}" stroke-width="2" '
                        'stroke-linejoin="round"/>\n'))
