"""Reads image files with PIL for the scanner library's tests.

facts PATH       prints "width height mode xdpi ydpi" (dpi rounded, "-" if none)
same PATH PATH   prints "same" when both decode to the same pixels
"""
import sys

from PIL import Image


def facts(path):
    with Image.open(path) as image:
        dpi = image.info.get("dpi")
        if dpi:
            text = "%d %d" % (round(float(dpi[0])), round(float(dpi[1])))
        else:
            text = "- -"
        print("%d %d %s %s" % (image.width, image.height, image.mode, text))


def pixels(path):
    with Image.open(path) as image:
        return image.convert("RGB").tobytes(), image.size


def main():
    if sys.argv[1] == "facts":
        facts(sys.argv[2])
    elif sys.argv[1] == "same":
        print("same" if pixels(sys.argv[2]) == pixels(sys.argv[3]) else "different")
    return 0


if __name__ == "__main__":
    sys.exit(main())
