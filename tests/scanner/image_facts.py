"""Reads image files with PIL for the scanner library's tests.

facts PATH       prints "width height mode xdpi ydpi" (dpi rounded, "-" if none)
same PATH PATH   prints "same" when both decode to the same 8-bit pixels
                 (16-bit samples are compared by their high byte)
sameall REF PATH...
                 prints "same" when every PATH decodes to the pixels of REF,
                 else "different" and the first PATH that does not
part PATH PATH [X Y]
                 prints "same" when the first equals the part of the second
                 that starts at X, Y (the top left by default)
quality PATH Q   prints "same" when a JPEG's quantisation tables are those of
                 quality Q
frames PATH      prints the number of pages (frames) in the file
"""
import io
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


def wide_pnm(path):
    """A 16-bit PGM or PPM as an 8-bit image of the samples' high bytes
    (PIL would scale them instead)."""
    with open(path, "rb") as stream:
        data = stream.read()
    if data[:2] not in (b"P5", b"P6"):
        return None
    fields = []
    position = 2
    while len(fields) < 3:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[position:end]))
        position = end
    width, height, maximum = fields
    if maximum < 256:
        return None
    samples = data[position + 1:][0::2]
    return Image.frombytes("L" if data[:2] == b"P5" else "RGB", (width, height), samples)


def rgb(path):
    wide = wide_pnm(path) if path.endswith((".pnm", ".pgm", ".ppm")) else None
    if wide is not None:
        return wide.convert("RGB")
    with Image.open(path) as image:
        if image.mode.startswith("I"):
            image = image.point(lambda value: value * (1 / 256)).convert("L")
        return image.convert("RGB")


def pixels(path):
    image = rgb(path)
    return image.tobytes(), image.size


def main():
    command = sys.argv[1]
    if command == "facts":
        facts(sys.argv[2])
    elif command == "same":
        print("same" if pixels(sys.argv[2]) == pixels(sys.argv[3]) else "different")
    elif command == "sameall":
        reference = pixels(sys.argv[2])
        for path in sys.argv[3:]:
            if pixels(path) != reference:
                print("different " + path)
                return 0
        print("same")
    elif command == "part":
        first = rgb(sys.argv[2])
        x, y = (int(sys.argv[4]), int(sys.argv[5])) if len(sys.argv) > 5 else (0, 0)
        second = rgb(sys.argv[3]).crop((x, y, x + first.width, y + first.height))
        print("same" if first.tobytes() == second.tobytes() else "different")
    elif command == "quality":
        with Image.open(sys.argv[2]) as image:
            buffer = io.BytesIO()
            image.save(buffer, "JPEG", quality=int(sys.argv[3]))
            with Image.open(buffer) as reference:
                same = image.quantization == reference.quantization
        print("same" if same else "different")
    elif command == "frames":
        with Image.open(sys.argv[2]) as image:
            print(getattr(image, "n_frames", 1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
