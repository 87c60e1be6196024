"""The caption of a screenshot shows the program's own icon.

    caption_icon.py <screenshot.png> <program_icon.ico>

Wine draws the caption's icon at 16 by 16 from the class's small icon, shrinking a larger image by
keeping one pixel of each block. One image of the icon file must appear in the screenshot's
top-left corner so: each screen pixel that stands for a wholly opaque block has one of that
block's colours. ImageMagick reads both files.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "release"))
from check_input import need_file  # noqa: E402

SMALL = 16
SEARCH = 48  # the caption's icon lies within this corner of the window, frame included


def pixels(source, crop=None):
    """{(x, y): (r, g, b, a)} and the size, through ImageMagick's text format."""
    command = ["convert", source, "-alpha", "on"]
    if crop:
        command += ["-crop", crop, "+repage"]
    text = subprocess.run(command + ["txt:-"], check=True, capture_output=True, text=True).stdout
    lines = text.splitlines()
    width, height = (int(v) for v in lines[0].split(":")[1].split(",")[:2])
    result = {}
    for line in lines[1:]:
        where, rest = line.split(":", 1)
        x, y = (int(v) for v in where.split(","))
        hexa = rest.split("#", 1)[1].split()[0]
        result[(x, y)] = (
            tuple(int(hexa[i : i + 2], 16) for i in range(0, 8, 2))
            if len(hexa) >= 8
            else tuple(int(hexa[i : i + 2], 16) for i in range(0, 6, 2)) + (255,)
        )
    return result, width, height


def small_forms(icon):
    """Each image of the icon file at 16 by 16: for every block of the image that one screen pixel
    stands for and that is wholly opaque, the colours the pixel may take from it."""
    forms = []
    index = 0
    while True:
        try:
            image, width, height = pixels(f"{icon}[{index}]")
        except subprocess.CalledProcessError:
            break
        step = width // SMALL
        form = {}
        for y in range(SMALL):
            for x in range(SMALL):
                block = [image[(x * step + dx, y * step + dy)] for dy in range(step) for dx in range(step)]
                if all(a == 255 for _, _, _, a in block):
                    form[(x, y)] = {(r, g, b) for r, g, b, _ in block}
        forms.append((f"image {index} ({width}x{height})", form))
        index += 1
    return forms


def main():
    shot, icon = sys.argv[1], sys.argv[2]
    need_file("caption_icon", shot)
    need_file("caption_icon", icon)
    corner, width, height = pixels(shot, f"{SEARCH}x{SEARCH}+0+0")
    if (width, height) != (SEARCH, SEARCH):
        sys.exit(f"caption_icon: {shot}: {width}x{height} pixels, smaller than the caption's corner")
    forms = small_forms(icon)
    if not forms:
        sys.exit(f"caption_icon: no image in {icon}")
    for name, form in forms:
        for top in range(SEARCH - SMALL + 1):
            for left in range(SEARCH - SMALL + 1):
                if all(corner[(left + x, top + y)][:3] in colours for (x, y), colours in form.items()):
                    print(f"caption_icon: the program's icon ({name}) at {left},{top} of the screenshot")
                    return
    sys.exit("caption_icon: the caption of the screenshot does not show the program's icon")


if __name__ == "__main__":
    main()
