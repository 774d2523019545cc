"""Text pages for the document steps' tests and bench, and the measures
that judge what came back.

page OUT [options]   renders a page of running text with DejaVu fonts;
                     the format follows OUT's extension (png, pgm, ppm, pbm,
                     tif); --truth FILE receives the page's words, one a line
    --dpi N          resolution (300)
    --size WxH       paper in millimetres (210x297)
    --lines N        lines of text (all the page holds when 0, none below 0)
    --lang eng|rus|deu
    --mode L|RGB|1   gray, colour or black and white (L)
    --angle DEG      turns the page counter-clockwise, as if fed askew
    --rule           draws a rule across the top margin
    --frame MM       draws a frame MM millimetres inside the paper's edges
    --seed N         which words (1)
found TRUTH TEXT     prints "found/total" of TRUTH's words that TEXT holds
                     (compared without case and punctuation, as a multiset),
                     then the words it lacks
rule IMAGE           prints the angle of the top margin's rule in degrees
                     (counter-clockwise positive)
dark IMAGE           prints the number of dark pixels, then how many of them
                     lie on the image's outermost rows and columns
font FILE            loads a font program with FreeType (through PIL) and
                     prints "loads" with its number of glyphs it answered for
"""
import math
import random
import re
import sys
from collections import Counter

from PIL import Image, ImageDraw, ImageFont

FONTS = "/usr/share/fonts/truetype/dejavu/"

# Everyday words, so that the recogniser's dictionary neither helps nor
# hinders much.
WORDS = {
    "eng": """about above across after again against almost along already also
always among animal answer apple around asked autumn away back basket beach
became because before began behind being below beside better between bird
black blue board boat body book both bread bridge bright brother brought brown
build building busy cannot captain carried castle caught centre chair change
cheese children church circle city clean clear close cloud coast cold colour
common corner country course cover cross dance dark daughter deep different
dinner doctor door down draw dream dress drive early earth east easy edge
eight engine enough evening every example face fact family farmer father field
fifteen final finger finish fire first fish five floor flower follow forest
forward found four friend front fruit full garden gather gentle giant glass
golden great green ground group grow half happy harbour heavy held help hidden
high hill history hold home horse hour house hundred idea island journey
jump keep kind king kitchen knew knife known lady large last late laugh learn
leave letter light little long lost loud lower machine market matter meadow
middle might minute money month morning mother mountain music narrow nation
near never night north nothing number ocean office often open orange other
outside paper parent pattern people picture piece plain plant please pocket
point pond power present pretty problem public purple quick quiet rabbit rain
ready record region remember river road rock round rule sail salt sand school
season second seven shadow sharp shore short silver simple since sister small
smile snow soft south space special spring square stair station stone story
street strong summer sunny table teacher thick thin thousand three through
today together tower town train travel tree under until valley village voice
wagon walk warm water weather west wheel white whole window winter without
wooden world write yellow young""",
    "rus": """август автобус берег белый большой быстро вечер весна ветер
вода время город горы гость дерево день деревня дорога друг думать жёлтый
журнал завтра зелёный зима знать игра история картина карта книга комната
корабль красный кухня лето лес лодка любить машина место мост море музыка
народ небо новый ночь облако окно осень отец письмо площадь поле поезд
подарок понимать последний праздник птица работа радость река рисунок рука
рыба сад светлый север сердце синий слово снег собака солнце стол страна
сестра тихий трава улица утро учитель фонарь хлеб хороший цветок час чистый
школа шум юг язык яблоко""",
    "deu": """Abend Apfel Arbeit Baum Berg Blume Brief Brücke Buch Dach Dorf
Fenster Feld Fluss Frage Freund Garten Gesicht Glas Haus Himmel Hund Insel
Kind Kirche Kopf Küche Land Licht Luft Markt Meer Morgen Musik Nacht Papier
Regen Schiff Schule Schnee Sommer Sonne Stadt Stein Straße Stunde Tisch Turm
Vogel Wagen Wald Wasser Weg Wetter Winter Wolke Zeit Zimmer arbeiten bauen
bringen fahren finden fragen gehen grün groß hell hören kalt klein lachen
laufen leise machen offen ruhig schnell schön spielen still tragen warm
weiß""",
}


def sentence(rng, words):
    count = rng.randint(5, 11)
    chosen = [rng.choice(words) for _ in range(count)]
    chosen[0] = chosen[0][:1].upper() + chosen[0][1:]
    return chosen[:-1] + [chosen[-1] + "."]


def render(out, dpi=300, size=(210, 297), lines=0, lang="eng", mode="L",
           angle=0.0, rule=False, seed=1, truth=None, frame=0.0):
    rng = random.Random(seed)
    words = WORDS[lang].split()
    width = round(size[0] / 25.4 * dpi)
    height = round(size[1] / 25.4 * dpi)
    page = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(page)
    font = ImageFont.truetype(FONTS + "DejaVuSerif.ttf", round(11 / 72 * dpi))
    margin = round(25 / 25.4 * dpi)
    step = round(11 / 72 * dpi * 1.45)
    if rule:
        top = round(10 / 25.4 * dpi)
        draw.rectangle((margin, top, width - margin, top + max(2, dpi // 100)), fill=0)
    if frame:
        inset = round(frame / 25.4 * dpi)
        draw.rectangle((inset, inset, width - 1 - inset, height - 1 - inset), outline=0, width=max(2, dpi // 75))
    y = margin + round(8 / 25.4 * dpi)
    drawn = []
    pending = []
    written = 0
    while y + step < height - margin and (lines == 0 or written < lines):
        line = []
        while True:
            if not pending:
                pending = sentence(rng, words)
            trial = " ".join(line + [pending[0]])
            if line and draw.textlength(trial, font=font) > width - 2 * margin:
                break
            line.append(pending.pop(0))
        draw.text((margin, y), " ".join(line), font=font, fill=0)
        drawn += line
        y += step
        written += 1
    if angle:
        page = page.rotate(angle, resample=Image.BICUBIC, fillcolor=255)
    if mode == "RGB":
        # Dark blue ink on slightly warm paper: colour that still reads.
        ink, paper = (20, 30, 90), (250, 246, 236)
        lut = [tuple(round(ink[c] + (paper[c] - ink[c]) * v / 255) for c in range(3)) for v in range(256)]
        page = Image.merge("RGB", [page.point([lut[v][c] for v in range(256)]) for c in range(3)])
    elif mode == "1":
        page = page.point(lambda v: 255 if v >= 128 else 0).convert("1")
    extension = out.rsplit(".", 1)[-1].lower()
    kind = {"png": "PNG", "pgm": "PPM", "ppm": "PPM", "pbm": "PPM", "pnm": "PPM",
            "tif": "TIFF", "tiff": "TIFF"}[extension]
    page.save(out, kind, dpi=(dpi, dpi))
    if truth:
        with open(truth, "w", encoding="utf-8") as f:
            f.write("\n".join(drawn) + "\n")


def normal(word):
    return "".join(c for c in word.lower() if c.isalnum())


def found(truth_path, text_path):
    with open(truth_path, encoding="utf-8") as f:
        truth = Counter(w for w in (normal(x) for x in f.read().split()) if w)
    with open(text_path, encoding="utf-8", errors="replace") as f:
        text = Counter(w for w in (normal(x) for x in re.split(r"\s+", f.read())) if w)
    hits = sum(min(n, text[w]) for w, n in truth.items())
    total = sum(truth.values())
    print(f"{hits}/{total}")
    missing = [w for w, n in truth.items() if text[w] < n]
    if missing:
        print("missing: " + " ".join(sorted(missing)[:40]))


def rule_angle(path):
    image = Image.open(path).convert("L")
    width, height = image.size
    band = round(height * 0.1)
    # Columns as rows, read as bytes: far quicker than pixel by pixel.
    rows = image.crop((0, 0, width, band)).transpose(Image.TRANSPOSE).tobytes()
    # Centre of the dark pixels of every other column, then a least-squares
    # line through them.
    xs, ys = [], []
    for x in range(0, width, 2):
        column = rows[x * band:(x + 1) * band]
        dark = [y for y, v in enumerate(column) if v < 128]
        if dark:
            xs.append(x)
            ys.append(sum(dark) / len(dark))
    if len(xs) < width // 8:
        print("no rule")
        return 1
    n = len(xs)
    mx, my = sum(xs) / n, sum(ys) / n
    slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
    # Rows grow downwards: a rule rising to the right has a negative slope.
    print(f"{math.degrees(math.atan(-slope)):.4f}")
    return 0


def dark(path):
    image = Image.open(path).convert("L")
    width, height = image.size
    mask = image.point(lambda v: 255 if v < 128 else 0)
    count = mask.histogram()[255]
    inner = mask.crop((1, 1, width - 1, height - 1)).histogram()[255]
    print(f"{count} {count - inner}")
    return 0


def font(path):
    loaded = ImageFont.truetype(path, 40)
    box = loaded.getbbox("Aя")
    print(f"loads {box}")
    return 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "page":
        options = {"dpi": 300, "size": (210, 297), "lines": 0, "lang": "eng", "mode": "L",
                   "angle": 0.0, "rule": False, "seed": 1, "truth": None, "frame": 0.0}
        rest = argv[2:]
        while rest:
            key = rest.pop(0)
            if key == "--rule":
                options["rule"] = True
                continue
            value = rest.pop(0)
            if key == "--size":
                w, h = value.split("x")
                options["size"] = (float(w), float(h))
            elif key in ("--dpi", "--lines", "--seed"):
                options[key[2:]] = int(value)
            elif key in ("--angle", "--frame"):
                options[key[2:]] = float(value)
            elif key in ("--lang", "--mode", "--truth"):
                options[key[2:]] = value
            else:
                raise SystemExit("unknown option " + key)
        render(argv[1], **options)
        return 0
    if len(argv) == 3 and argv[0] == "found":
        found(argv[1], argv[2])
        return 0
    if len(argv) == 2 and argv[0] == "rule":
        return rule_angle(argv[1])
    if len(argv) == 2 and argv[0] == "dark":
        return dark(argv[1])
    if len(argv) == 2 and argv[0] == "font":
        return font(argv[1])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
