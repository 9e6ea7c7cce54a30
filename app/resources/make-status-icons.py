#!/usr/bin/env python3
"""Writes the status icons (status/*.svg) and their resource list (status-icons.qrc).

One icon per state and panel shade: idle, upload progress in steps of ten, no network, success and error, plus
the highlighted "menu-alt". Run it again after changing a shape or colour; the output is checked in.
"""
import math
import pathlib

SIZE = 22
CENTRE = SIZE / 2
RADIUS = 8.5
INK = {"light": "#1f1f1f", "dark": "#f5f5f5"}  # glyph colour on a light or a dark panel
ACCENT = "#2a7de1"
SUCCESS = "#2e9d4f"
ERROR = "#d93c3c"
WHITE = "#ffffff"


def arrow(colour, opacity=1.0):
    return (f'<g fill="none" stroke="{colour}" stroke-width="1.8" stroke-linecap="round" '
            f'stroke-linejoin="round" opacity="{opacity}">'
            f'<path d="M11 15.5V6.8"/><path d="M7.6 10.2L11 6.8L14.4 10.2"/></g>')


def ring(colour, opacity=1.0, width=1.6):
    return (f'<circle cx="{CENTRE}" cy="{CENTRE}" r="{RADIUS}" fill="none" stroke="{colour}" '
            f'stroke-width="{width}" opacity="{opacity}"/>')


def disc(colour):
    return f'<circle cx="{CENTRE}" cy="{CENTRE}" r="{RADIUS + 1}" fill="{colour}"/>'


def progress_arc(colour, percent):
    if percent >= 100:
        return ring(colour, width=2.4)
    angle = 2 * math.pi * percent / 100
    end_x = CENTRE + RADIUS * math.sin(angle)
    end_y = CENTRE - RADIUS * math.cos(angle)
    large = 1 if percent > 50 else 0
    return (f'<path d="M{CENTRE} {CENTRE - RADIUS} A{RADIUS} {RADIUS} 0 {large} 1 {end_x:.3f} {end_y:.3f}" '
            f'fill="none" stroke="{colour}" stroke-width="2.4" stroke-linecap="round"/>')


def svg(*parts):
    body = "".join(parts)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
            f'viewBox="0 0 {SIZE} {SIZE}">{body}</svg>\n')


def icons():
    yield "menu-alt", svg(disc(ACCENT), arrow(WHITE))
    for shade, ink in INK.items():
        prefix = "menu" if shade == "light" else "menu-dark"
        yield prefix, svg(ring(ink), arrow(ink))
        for percent in range(0, 101, 10):
            parts = [ring(ink, opacity=0.3)]
            if percent > 0:
                parts.append(progress_arc(ink, percent))
            parts.append(arrow(ink))
            yield f"{prefix}-{percent}", svg(*parts)
        slash = f'<path d="M4.5 17.5L17.5 4.5" stroke="{ink}" stroke-width="1.8" stroke-linecap="round"/>'
        yield f"{prefix}-nonet", svg(ring(ink, opacity=0.45), arrow(ink, opacity=0.45), slash)
        check = (f'<path d="M6.8 11.4L9.7 14.3L15.3 8.2" fill="none" stroke="{WHITE}" stroke-width="2" '
                 f'stroke-linecap="round" stroke-linejoin="round"/>')
        yield f"{prefix}-success", svg(disc(SUCCESS), check)
        cross = (f'<path d="M7.8 7.8L14.2 14.2M14.2 7.8L7.8 14.2" stroke="{WHITE}" stroke-width="2" '
                 f'stroke-linecap="round"/>')
        yield f"{prefix}-error", svg(disc(ERROR), cross)


def main():
    here = pathlib.Path(__file__).resolve().parent
    folder = here / "status"
    folder.mkdir(exist_ok=True)
    names = []
    for name, text in icons():
        (folder / f"{name}.svg").write_text(text)
        names.append(name)
    entries = "\n".join(f'        <file alias="{name}.svg">status/{name}.svg</file>' for name in names)
    (here / "status-icons.qrc").write_text(
        '<!DOCTYPE RCC>\n<RCC version="1.0">\n    <qresource prefix="/status">\n'
        f"{entries}\n    </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
