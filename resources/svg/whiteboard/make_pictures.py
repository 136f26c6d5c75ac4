#!/usr/bin/env python3
"""Writes the whiteboard's SVG pictures (background tiles, delete button, subject picture
stamps) beside this script and prints their lines for resources/images.txt."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
LINES = []


def save(rel_svg, out_png, w, h, body, extra=''):
    path = os.path.join(HERE, rel_svg)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d"%s>\n%s\n</svg>\n'
                % (w, h, w, h, extra, body))
    LINES.append('%s %d %d svg/whiteboard/%s' % (out_png, w, h, rel_svg))


# Background tiles: one-pixel grey lines on a transparent ground.
def hline(y, w, color, dashed=False, x0=0, x1=None):
    x1 = w if x1 is None else x1
    if not dashed:
        return '<rect x="%d" y="%d" width="%d" height="1" fill="%s"/>' % (x0, y, x1 - x0, color)
    return ''.join('<rect x="%d" y="%d" width="%d" height="1" fill="%s"/>' % (x, y, min(4, x1 - x), color)
                   for x in range(x0, x1, 8))


def vline(x, h, color, dashed=False, y0=0, y1=None):
    y1 = h if y1 is None else y1
    if not dashed:
        return '<rect x="%d" y="%d" width="1" height="%d" fill="%s"/>' % (x, y0, y1 - y0, color)
    return ''.join('<rect x="%d" y="%d" width="1" height="%d" fill="%s"/>' % (x, y, min(4, y1 - y), color)
                   for y in range(y0, y1, 8))


def tiles():
    g = '#AAAAAA'
    crisp = ' shape-rendering="crispEdges"'
    bg = 'images/background_style/'
    save('background_style/bg_style_grid.svg', bg + 'bg_style_grid.png', 200, 200,
         hline(0, 200, g) + hline(199, 200, g) + vline(0, 200, g) + hline(100, 200, g, True) + vline(100, 200, g, True),
         crisp)
    save('background_style/bg_style_2_lines.svg', bg + 'bg_style_2_lines.png', 184, 184,
         hline(92, 184, '#ABABAB') + hline(183, 184, '#ABABAB'), crisp)
    save('background_style/bg_style_4_lines.svg', bg + 'bg_style_4_lines.png', 218, 218,
         ''.join(hline(y, 218, g) for y in (77, 122, 168, 214)), crisp)
    save('background_style/bg_style_5_lines.svg', bg + 'bg_style_5_lines.png', 250, 250,
         ''.join(hline(y, 250, g) for y in (1, 28, 57, 84, 114)), crisp)
    save('background_style/bg_style_gridspell.svg', bg + 'bg_style_gridspell.png', 194, 328,
         ''.join(hline(y, 194, g) for y in (55, 132, 327))
         + ''.join(hline(y, 194, g, True) for y in (81, 107, 229))
         + vline(0, 328, g, y0=55, y1=328) + vline(193, 328, g, y0=55, y1=328), crisp)


def delete_button():
    save('delete.svg', 'images/others/delete.png', 60, 60,
         '<circle cx="30" cy="30" r="27" fill="#E04848" stroke="#FFFFFF" stroke-width="3"/>'
         '<path d="M19 19 L41 41 M41 19 L19 41" stroke="#FFFFFF" stroke-width="6" stroke-linecap="round"/>')


# Subject picture stamps: simple line drawings, 256 x 256, readable on dark and light boards.
S = 'stroke="#4FC3F7" stroke-width="8" fill="none" stroke-linecap="round" stroke-linejoin="round"'
T = 'font-family="sans-serif" font-weight="bold" fill="#FFD54F" text-anchor="middle"'


def g(*parts):
    return '<g %s>%s</g>' % (S, ''.join(parts))


def text(x, y, size, s):
    return '<text x="%d" y="%d" font-size="%d" %s>%s</text>' % (x, y, size, T, s)


MATH = [
    g('<path d="M40 216 L40 40 L216 216 Z"/><path d="M72 184 L72 118 L138 184 Z"/>'),  # set square
    g('<path d="M28 180 A100 100 0 0 1 228 180 Z"/><path d="M128 180 L128 150"/>'
      '<path d="M58 110 L72 122 M198 110 L184 122 M128 80 L128 96"/>'),  # protractor
    g('<circle cx="128" cy="44" r="14"/><path d="M120 56 L64 220 M136 56 L192 220 M96 132 L160 132"/>'),  # compass
    g('<path d="M128 232 L128 24 M24 128 L232 128 M128 24 L116 44 M128 24 L140 44 M232 128 L212 116 M232 128 L212 140"/>')
    + text(212, 104, 28, 'x') + text(152, 36, 28, 'y'),  # axes
    g('<path d="M56 96 L152 96 L152 208 L56 208 Z M56 96 L104 48 L200 48 L152 96 M200 48 L200 160 L152 208"/>'),  # cube
    g('<ellipse cx="128" cy="60" rx="72" ry="24"/><path d="M56 60 L56 196 M200 60 L200 196"/>'
      '<path d="M56 196 A72 24 0 0 0 200 196"/>'),  # cylinder
]

PHYS = [
    g('<path d="M24 128 L100 128 M100 80 L100 176 M140 104 L140 152 M140 128 L232 128"/>') + text(84, 72, 32, '+'),  # battery
    g('<circle cx="128" cy="100" r="60"/><path d="M104 160 L104 208 L152 208 L152 160 M110 224 L146 224 M108 100 L128 124 L148 100"/>'),  # bulb
    g('<path d="M20 128 L72 128 M184 128 L236 128"/><rect x="72" y="100" width="112" height="56"/>'),  # resistor
    g('<path d="M20 160 L80 160 M176 160 L236 160 M84 156 L168 100"/><circle cx="80" cy="160" r="6"/><circle cx="176" cy="160" r="6"/>'),  # switch
    g('<circle cx="128" cy="128" r="80"/><path d="M20 128 L48 128 M208 128 L236 128"/>') + text(128, 152, 72, 'A'),  # ammeter
    g('<circle cx="128" cy="128" r="80"/><path d="M20 128 L48 128 M208 128 L236 128"/>') + text(128, 152, 72, 'V'),  # voltmeter
    g('<path d="M128 24 Q188 128 128 232 Q68 128 128 24 Z M20 128 L236 128"/>'),  # convex lens
    g('<path d="M88 24 L168 24 Q124 128 168 232 L88 232 Q132 128 88 24 Z M20 128 L236 128"/>'),  # concave lens
    g('<path d="M40 200 L216 200 M56 200 L72 216 M96 200 L112 216 M136 200 L152 216 M176 200 L192 216"/>'
      '<path d="M48 48 L128 196 L208 48 M128 196 L128 40"/>'),  # mirror with rays
    '<rect x="24" y="92" width="104" height="72" fill="#E53935"/><rect x="128" y="92" width="104" height="72" fill="#1E88E5"/>'
    + text(76, 146, 48, 'N') + text(180, 146, 48, 'S'),  # bar magnet
    g('<path d="M128 20 L128 44 L80 60 L176 84 L80 108 L176 132 L80 156 L176 180 L128 196 L128 236"/>'),  # spring
    g('<path d="M40 24 L216 24 M128 24 L128 60"/><circle cx="128" cy="100" r="40"/><path d="M88 100 L88 216 M168 100 L168 176"/>'
      '<rect x="148" y="176" width="40" height="40"/>'),  # pulley
    g('<path d="M20 120 L236 160 M128 140 L100 212 L156 212 Z"/><rect x="24" y="72" width="40" height="40"/>'
      '<path d="M224 160 L224 212"/>'),  # lever
    g('<path d="M24 216 L232 216 L232 88 Z"/><path d="M120 140 L164 116 L184 152 L140 176 Z"/>'),  # inclined plane
    g('<path d="M40 28 L216 28 M128 28 L180 184"/><circle cx="186" cy="202" r="22"/><path d="M128 28 L128 210" stroke-dasharray="12 12"/>'),  # pendulum
    g('<path d="M112 40 A16 16 0 0 1 144 40 L144 172 M112 40 L112 172"/><circle cx="128" cy="196" r="30"/>'
      '<path d="M128 180 L128 80 M152 64 L168 64 M152 96 L168 96 M152 128 L168 128"/>'),  # thermometer
    g('<path d="M128 12 L128 36"/><rect x="96" y="36" width="64" height="140" rx="10"/><path d="M112 60 L144 60 M112 84 L144 84 M112 108 L144 108 M112 132 L144 132 M128 176 L128 212"/>'
      '<path d="M112 212 L144 212 L144 244 L112 244 Z"/>'),  # spring scale
    g('<path d="M36 96 L220 96 L220 168 L36 168 Z"/><circle cx="76" cy="192" r="24"/><circle cx="180" cy="192" r="24"/>'),  # cart
    g('<path d="M64 40 L64 140 A64 64 0 0 0 192 140 L192 40"/>') + '<rect x="48" y="28" width="32" height="36" fill="#E53935"/>'
    '<rect x="176" y="28" width="32" height="36" fill="#1E88E5"/>',  # horseshoe magnet
    g('<path d="M20 128 L108 128 M148 128 L236 128 M108 72 L108 184 M148 72 L148 184"/>'),  # capacitor
    g('<path d="M20 128 L48 128 Q56 64 72 128 Q80 192 96 128 Q104 64 120 128 Q128 192 144 128 Q152 64 168 128 Q176 192 192 128 L236 128"/>'),  # coil
    g('<path d="M128 40 L220 200 L36 200 Z M16 150 L100 130"/>')
    + '<path d="M150 130 L244 100 M152 140 L244 140 M150 150 L244 180" stroke="#FFD54F" stroke-width="6" fill="none"/>',  # prism
    g('<path d="M96 28 L96 140 A32 32 0 0 0 160 140 L160 28 M128 172 L128 236"/>'),  # tuning fork
    g('<path d="M72 96 L184 96 L212 228 L44 228 Z"/><circle cx="128" cy="64" r="24"/>') + text(128, 184, 52, 'kg'),  # weight
    g('<rect x="96" y="100" width="64" height="132"/><path d="M128 100 L128 80"/>')
    + '<path d="M128 20 Q156 56 128 80 Q100 56 128 20 Z" fill="#FFB300"/>',  # candle
]

CHEM = [
    g('<path d="M60 40 L60 216 Q60 232 76 232 L180 232 Q196 232 196 216 L196 40 M48 40 L72 40"/>'
      '<path d="M60 140 L196 140" stroke="#81C784"/>'),  # beaker
    g('<path d="M104 24 L152 24 M112 24 L112 96 L40 224 L216 224 L144 96 L144 24"/>'),  # conical flask
    g('<path d="M108 24 L148 24 M112 24 L112 108 A64 64 0 1 0 144 108 L144 24"/>'),  # round flask
    g('<path d="M100 20 L156 20 M108 20 L108 200 A20 20 0 0 0 148 200 L148 20"/>'
      '<path d="M108 140 L148 140" stroke="#81C784"/>'),  # test tube
    g('<path d="M24 120 L232 120 M24 200 L232 200 M40 120 L40 232 M216 120 L216 232"/>'
      '<path d="M72 48 L72 168 M112 48 L112 168 M152 48 L152 168 M192 48 L192 168"/>'),  # tube rack
    g('<path d="M68 232 L188 232 L196 168 Q128 128 60 168 Z M116 140 L140 140 L140 112 L116 112 Z"/>')
    + '<path d="M128 20 Q160 64 128 104 Q96 64 128 20 Z" fill="#FFB300"/>',  # spirit lamp
    g('<path d="M32 40 L224 40 L144 140 L144 232 L112 232 L112 140 Z"/>'),  # funnel
    g('<path d="M96 20 L96 224 L160 224 L160 20 M72 232 L184 232"/>'
      '<path d="M96 60 L120 60 M96 100 L120 100 M96 140 L120 140 M96 180 L120 180"/>'),  # measuring cylinder
    g('<path d="M116 120 L116 224 L128 244 L140 224 L140 120 Z"/><ellipse cx="128" cy="80" rx="24" ry="44"/>'),  # dropper
    g('<path d="M40 232 L152 232 M72 232 L72 24 M72 96 L200 96"/><circle cx="200" cy="132" r="36"/>'),  # iron stand
    g('<path d="M24 104 L232 104 Q216 200 128 200 Q40 200 24 104 Z M40 104 L24 88"/>'),  # evaporating dish
    g('<path d="M72 56 L72 224 L184 224 L184 56 M56 48 L200 48"/>'),  # gas jar
    g('<path d="M60 220 L196 36"/>'),  # glass rod
    g('<path d="M40 48 L208 176 L216 196 M40 48 L176 208 L196 216"/>'),  # tongs
    g('<path d="M128 40 L128 216 M64 224 L192 224 M40 72 L216 72 M40 72 L16 144 L64 144 Z M216 72 L192 144 L240 144 Z"/>'),  # balance
    g('<path d="M24 112 Q128 208 232 112"/>'),  # watch glass
    g('<path d="M112 16 L144 16 L144 200 L112 200 Z M128 200 L128 244 M144 112 L168 112 M112 60 L128 60 M112 100 L128 100 M112 140 L128 140"/>'),  # burette
    g('<path d="M128 24 L128 48 M128 48 Q40 112 100 176 L156 176 Q216 112 128 48 Z M128 176 L128 240 M112 204 L144 204"/>'),  # separatory funnel
    g('<path d="M56 80 L200 80 L176 208 L80 208 Z M48 64 L208 64"/>'),  # crucible
    g('<path d="M128 20 Q200 32 184 72 Q128 104 72 72 Q56 32 128 20 Z M128 88 L128 240"/>'),  # thistle funnel
    g('<path d="M20 96 L20 216 L236 216 L236 96"/><path d="M20 140 L236 140" stroke="#81C784"/>'
      '<path d="M140 212 L140 120 L200 120 L200 212"/>'),  # water trough
    g('<circle cx="128" cy="128" r="20" fill="#FFD54F"/><ellipse cx="128" cy="128" rx="104" ry="40"/>'
      '<ellipse cx="128" cy="128" rx="104" ry="40" transform="rotate(60 128 128)"/>'
      '<ellipse cx="128" cy="128" rx="104" ry="40" transform="rotate(120 128 128)"/>'),  # atom
    '<circle cx="128" cy="120" r="48" fill="#E53935"/><circle cx="56" cy="180" r="32" fill="#ECEFF1"/>'
    '<circle cx="200" cy="180" r="32" fill="#ECEFF1"/>' + text(128, 136, 44, 'O'),  # water molecule
    g('<path d="M128 28 L214 78 L214 178 L128 228 L42 178 L42 78 Z"/><circle cx="128" cy="128" r="56"/>'),  # benzene ring
    g('<path d="M104 84 L152 84 M112 84 L112 120 L48 228 L208 228 L144 120 L144 84 M120 84 L120 40 L224 40 L224 120"/>'),  # flask with tube
]

BIO = [
    '<rect x="24" y="48" width="208" height="160" rx="16" fill="#2E7D32" stroke="#81C784" stroke-width="8"/>'
    '<circle cx="144" cy="120" r="36" fill="#8D6E63"/><ellipse cx="72" cy="168" rx="22" ry="12" fill="#A5D6A7"/>'
    '<ellipse cx="196" cy="176" rx="18" ry="10" fill="#A5D6A7"/>',  # plant cell
    '<path d="M40 216 Q32 64 216 40 Q224 200 40 216 Z" fill="#43A047"/>'
    '<path d="M40 216 L176 80 M96 160 L96 112 M128 128 L176 136" stroke="#C8E6C9" stroke-width="6" fill="none"/>',  # leaf
    '<path d="M128 140 L128 244 M128 200 Q168 176 184 196" stroke="#43A047" stroke-width="8" fill="none"/>'
    + ''.join('<ellipse cx="128" cy="84" rx="24" ry="48" fill="#EC407A" transform="rotate(%d 128 112)"/>' % a
              for a in (0, 72, 144, 216, 288)) + '<circle cx="128" cy="112" r="20" fill="#FFD54F"/>',  # flower
    '<path d="M96 96 L160 96 M96 160 L160 160 M84 40 L172 40 M84 216 L172 216" stroke="#FFD54F" stroke-width="6"/>'
    + g('<path d="M72 16 C72 80 184 80 184 128 C184 176 72 176 72 240"/>')
    + '<path d="M184 16 C184 80 72 80 72 128 C72 176 184 176 184 240" stroke="#EC407A" stroke-width="8" fill="none"/>',  # DNA
    g('<path d="M40 232 L200 232 M120 232 L120 196 M80 196 L176 196 M176 196 Q208 128 160 80 M96 24 L144 24 L160 144 L112 144 Z M136 144 L136 176 M96 176 L176 176"/>'),  # microscope
]

COMMON = [
    g('<path d="M24 128 L216 128 M152 64 L216 128 L152 192"/>'),  # arrow right
    g('<path d="M232 128 L40 128 M104 64 L40 128 L104 192"/>'),  # arrow left
    g('<path d="M128 232 L128 40 M64 104 L128 40 L192 104"/>'),  # arrow up
    g('<path d="M128 24 L128 216 M64 152 L128 216 L192 152"/>'),  # arrow down
    g('<path d="M40 128 L216 128 M88 80 L40 128 L88 176 M168 80 L216 128 L168 176"/>'),  # double arrow
    '<path d="M128 20 L156 96 L236 98 L172 146 L196 224 L128 178 L60 224 L84 146 L20 98 L100 96 Z" fill="#FFD54F"/>',  # star
    '<path d="M128 224 L36 128 A48 48 0 0 1 128 56 A48 48 0 0 1 220 128 Z" fill="#EC407A"/>',  # heart
    '<path d="M40 132 L104 196 L220 60" stroke="#66BB6A" stroke-width="24" fill="none" stroke-linecap="round" stroke-linejoin="round"/>',  # check
    '<path d="M56 56 L200 200 M200 56 L56 200" stroke="#E53935" stroke-width="24" fill="none" stroke-linecap="round"/>',  # cross
    g('<circle cx="128" cy="128" r="96"/>'),  # circle
    g('<rect x="40" y="40" width="176" height="176"/>'),  # square
    g('<path d="M128 28 L224 98 L188 212 L68 212 L32 98 Z"/>'),  # pentagon
    g('<path d="M72 32 L184 32 L240 128 L184 224 L72 224 L16 128 Z"/>'),  # hexagon
    g('<path d="M32 48 L224 48 L224 176 L112 176 L64 224 L72 176 L32 176 Z"/>'),  # speech bubble
    '<path d="M148 16 L56 144 L120 144 L100 240 L200 104 L136 104 Z" fill="#FFD54F"/>',  # lightning
    g('<circle cx="128" cy="128" r="100"/><path d="M76 150 Q128 204 180 150"/>')
    + '<circle cx="92" cy="100" r="12" fill="#4FC3F7"/><circle cx="164" cy="100" r="12" fill="#4FC3F7"/>',  # smiley
    g('<path d="M56 240 L56 24"/>') + '<path d="M60 28 L216 28 L180 80 L216 132 L60 132 Z" fill="#E53935"/>',  # flag
]


def stamps():
    groups = [('math', 'math', MATH), ('physical', 'physic', PHYS), ('chemical', 'chemical', CHEM),
              ('biology', 'biology', BIO), ('common', 'common', COMMON)]
    for folder, name, pictures in groups:
        for i, body in enumerate(pictures, 1):
            rel = 'graphic_shape/%s/%s_%02d' % (folder, name, i)
            save(rel + '.svg', 'images/' + rel + '.png', 256, 256, body)


if __name__ == '__main__':
    tiles()
    delete_button()
    stamps()
    assert [len(x) for x in (MATH, PHYS, CHEM, BIO, COMMON)] == [6, 25, 25, 5, 17]
    print('\n'.join(LINES))
