#!/usr/bin/env python3
"""make_user_guide: the user guide as a PDF, made at build time from a plain
text document and its PNG pictures, with nothing but Python.

    make_user_guide.py <guide.txt> <picture folder> <out.pdf>

The document, line by line:
    # Title                 the title of the guide (first page, large)
    ## Heading              a step's heading
    ![file.png] caption     a picture from the picture folder, scaled to the
                            text width, with its caption under it
    (blank line)            ends a paragraph
    anything else           paragraph text, joined and wrapped

The PDF uses the standard Helvetica faces (not embedded; their widths are the
published font metrics below) and embeds each picture's PNG data as it stands
(8-bit RGB, not interlaced), so the guide is small and exact. A picture of
another kind is refused with a message naming it, and nothing is written.
"""
import os
import struct
import sys
import zlib

PAGE_W, PAGE_H = 595.0, 842.0   # A4 in points
MARGIN = 56.0
TEXT_W = PAGE_W - 2 * MARGIN

# Advance widths (1/1000 em) of the code points 32..126 of Helvetica and
# Helvetica-Bold, from the published font metrics.
HELVETICA = [
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556, 556,
    556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778, 722, 278,
    500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469,
    556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556, 556, 556, 333, 500,
    278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584]
HELVETICA_BOLD = [
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556, 556,
    556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667, 611, 778, 722, 278,
    556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584,
    556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611, 611, 611, 389, 556,
    333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584]


def fail(message):
    sys.stderr.write("make_user_guide: %s\n" % message)
    sys.exit(1)


def text_width(text, size, bold):
    table = HELVETICA_BOLD if bold else HELVETICA
    return sum(table[ord(c) - 32] if 32 <= ord(c) <= 126 else 556 for c in text) * size / 1000.0


def pdf_string(text):
    out = text.encode("latin-1", "replace")
    return b"(" + out.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)") + b")"


def wrap(text, size, bold, width):
    lines, line = [], ""
    for word in text.split():
        trial = word if not line else line + " " + word
        if line and text_width(trial, size, bold) > width:
            lines.append(line)
            line = word
        else:
            line = trial
    if line:
        lines.append(line)
    return lines


def read_png(path):
    """(width, height, IDAT bytes) of an 8-bit RGB, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s is not a PNG file" % path)
    pos, idat, header = 8, [], None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            fail("%s ends inside a chunk" % path)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    if not header or not idat:
        fail("%s has no picture data" % path)
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 2 or interlace != 0:
        fail("%s is not an 8-bit RGB PNG without interlacing" % path)
    return width, height, b"".join(idat)


class Document:
    def __init__(self):
        self.objects = []        # bytes of each object, numbered from 1
        self.pages = []          # object numbers of the page objects
        self.images = []         # (name, object number)
        self.ops = []
        self.images_on_page = []  # (name, object number) of the current page
        self.y = PAGE_H - MARGIN

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def new_page(self):
        if self.ops:
            self.finish_page()
        self.ops = []
        self.images_on_page = []
        self.y = PAGE_H - MARGIN

    def finish_page(self):
        number = len(self.pages) + 1
        footer = "%d" % number
        self.ops.append(b"BT /F1 9 Tf %.2f %.2f Td %s Tj ET" %
                        ((PAGE_W - text_width(footer, 9, False)) / 2, MARGIN / 2, pdf_string(footer)))
        content = zlib.compress(b"\n".join(self.ops))
        stream = self.add(b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(content) + content +
                          b"\nendstream")
        self.pages.append((stream, [name for name, _ in self.images_on_page]))
        self.ops = []

    def room(self, height):
        if self.y - height < MARGIN:
            self.new_page()

    def text(self, lines, size, bold, gap_after):
        lead = size * 1.35
        for line in lines:
            self.room(lead)
            self.y -= lead
            self.ops.append(b"BT /%s %g Tf %.2f %.2f Td %s Tj ET" %
                            (b"F2" if bold else b"F1", size, MARGIN, self.y, pdf_string(line)))
        self.y -= gap_after

    def picture(self, path, caption):
        width, height, idat = read_png(path)
        number = self.add(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                          b"/BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 "
                          b"/BitsPerComponent 8 /Columns %d >> /Length %d >>\nstream\n" %
                          (width, height, width, len(idat)) + idat + b"\nendstream")
        name = b"Im%d" % number
        self.images.append((name, number))
        w = min(TEXT_W, width * 0.75)
        h = w * height / width
        self.room(h + 30)
        self.y -= h
        self.ops.append(b"q %.2f 0 0 %.2f %.2f %.2f cm /%s Do Q" % (w, h, MARGIN + (TEXT_W - w) / 2, self.y, name))
        self.images_on_page.append((name, number))
        self.y -= 6
        self.text(wrap(caption, 9, False, TEXT_W), 9, False, 10)

    def write(self, path):
        if self.ops:
            self.finish_page()
        font1 = self.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
        font2 = self.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>")
        pages_number = len(self.objects) + len(self.pages) + 1
        kids = []
        for stream, names in self.pages:
            xobjects = b" ".join(b"/%s %d 0 R" % (n, dict(self.images)[n]) for n in names)
            kids.append(self.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %g %g] /Contents %d 0 R "
                                 b"/Resources << /Font << /F1 %d 0 R /F2 %d 0 R >> /XObject << %s >> >> >>" %
                                 (pages_number, PAGE_W, PAGE_H, stream, font1, font2, xobjects)))
        assert self.add(b"<< /Type /Pages /Kids [%s] /Count %d >>" %
                        (b" ".join(b"%d 0 R" % k for k in kids), len(kids))) == pages_number
        catalog = self.add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages_number)
        out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for i, body in enumerate(self.objects):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for o in offsets:
            out += b"%010d 00000 n \n" % o
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(self.objects) + 1, catalog, xref)
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(out)
        os.replace(tmp, path)


def main():
    if len(sys.argv) != 4:
        fail("usage: make_user_guide.py <guide.txt> <picture folder> <out.pdf>")
    source, folder, target = sys.argv[1:]
    doc = Document()
    paragraph = []

    def flush():
        if paragraph:
            doc.text(wrap(" ".join(paragraph), 10.5, False, TEXT_W), 10.5, False, 6)
            paragraph.clear()

    with open(source, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("## "):
                flush()
                doc.room(60)
                doc.y -= 8
                doc.text(wrap(line[3:], 13, True, TEXT_W), 13, True, 4)
            elif line.startswith("# "):
                flush()
                doc.text(wrap(line[2:], 22, True, TEXT_W), 22, True, 14)
            elif line.startswith("!["):
                flush()
                name, _, caption = line[2:].partition("]")
                path = os.path.join(folder, name)
                if not os.path.isfile(path):
                    fail("no picture %s" % path)
                doc.picture(path, caption.strip())
            elif not line.strip():
                flush()
            else:
                paragraph.append(line.strip())
    flush()
    doc.write(target)


if __name__ == "__main__":
    main()
