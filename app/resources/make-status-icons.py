#!/usr/bin/env python3
"""Writes the status icons (status/*.svg) and their resource list (status-icons.qrc), and the application icon.

One icon per state and panel shade: idle, upload progress in steps of ten, no network, success and error, plus
the highlighted "menu-alt", which is also the application's scalable icon; the application icon's bitmaps
(application/ferrywing-SIZE.png) are that same art drawn at the sizes menus ask for. Run it again after changing a
shape or colour; the output is checked in.
"""
import math
import pathlib
import struct
import zlib

SIZE = 22
CENTRE = SIZE / 2
RADIUS = 8.5
INK = {"light": "#1f1f1f", "dark": "#f5f5f5"}  # glyph colour on a light or a dark panel
ACCENT = "#2a7de1"
SUCCESS = "#2e9d4f"
ERROR = "#d93c3c"
WHITE = "#ffffff"


APPLICATION_ICON_SIZES = (48, 256)
ARROW_WIDTH = 1.8
ARROW_SHAFT = ((11, 15.5), (11, 6.8))
ARROW_HEAD = ((7.6, 10.2), (11, 6.8), (14.4, 10.2))


def arrow(colour, opacity=1.0):
    (shaft_x, shaft_y), (_, tip_y) = ARROW_SHAFT
    head = "L".join(f"{x:g} {y:g}" for x, y in ARROW_HEAD)
    return (f'<g fill="none" stroke="{colour}" stroke-width="{ARROW_WIDTH:g}" stroke-linecap="round" '
            f'stroke-linejoin="round" opacity="{opacity}">'
            f'<path d="M{shaft_x:g} {shaft_y:g}V{tip_y:g}"/><path d="M{head}"/></g>')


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


def distance_to_segment(point, start, end):
    (px, py), (ax, ay), (bx, by) = point, start, end
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def application_pixel(x, y, scale, samples=4):
    """The colour of "menu-alt" (a disc with the white arrow) over one pixel, as straight RGBA."""
    segments = [ARROW_SHAFT, ARROW_HEAD[:2], ARROW_HEAD[1:]]
    red = green = blue = alpha = 0.0
    accent = tuple(int(ACCENT[i:i + 2], 16) for i in (1, 3, 5))
    for i in range(samples):
        for j in range(samples):
            point = ((x + (i + 0.5) / samples) / scale, (y + (j + 0.5) / samples) / scale)
            if any(distance_to_segment(point, *segment) <= ARROW_WIDTH / 2 for segment in segments):
                colour = (255, 255, 255)
            elif math.hypot(point[0] - CENTRE, point[1] - CENTRE) <= RADIUS + 1:
                colour = accent
            else:
                continue
            red, green, blue, alpha = red + colour[0], green + colour[1], blue + colour[2], alpha + 1
    if not alpha:
        return bytes(4)
    return bytes((round(red / alpha), round(green / alpha), round(blue / alpha), round(255 * alpha / samples ** 2)))


def application_png(size):
    scale = size / SIZE
    rows = b"".join(b"\0" + b"".join(application_pixel(x, y, scale) for x in range(size)) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def main():
    here = pathlib.Path(__file__).resolve().parent
    application = here / "application"
    application.mkdir(exist_ok=True)
    for size in APPLICATION_ICON_SIZES:
        (application / f"ferrywing-{size}.png").write_bytes(application_png(size))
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
