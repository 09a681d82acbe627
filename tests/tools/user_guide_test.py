#!/usr/bin/env python3
"""The user guide the build makes: the guide beside the executables is the
repository's document made into a PDF (every step's heading and every picture
in it), and the maker refuses a picture it cannot embed, writing nothing.

    user_guide_test.py <maker> <guide.txt> <picture folder> <built pdf>
"""
import os
import re
import subprocess
import sys
import tempfile
import zlib

maker, source, folder, built = sys.argv[1:]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def page_texts(pdf):
    """The shown strings of every content stream, in order."""
    texts = []
    for m in re.finditer(rb"<< /Length (\d+) /Filter /FlateDecode >>\nstream\n", pdf):
        start = m.end()
        body = zlib.decompress(pdf[start:start + int(m.group(1))])
        texts += [t.decode("latin-1") for t in re.findall(rb"\((.*?)\) Tj", body)]
    return texts


lines = open(source, encoding="utf-8").read().split("\n")
headings = [l[3:] for l in lines if l.startswith("## ")]
pictures = [l[2:].split("]")[0] for l in lines if l.startswith("![")]
check(len(headings) == 10, "the guide has %d steps, not 10" % len(headings))
check(len(pictures) >= 5, "the guide has %d pictures" % len(pictures))

pdf = open(built, "rb").read()
check(pdf.startswith(b"%PDF-1.4") and pdf.rstrip().endswith(b"%%EOF"), "the built guide is not a whole PDF")
check(pdf.count(b"/Subtype /Image") == len(pictures), "the built guide holds %d pictures, the document %d" %
      (pdf.count(b"/Subtype /Image"), len(pictures)))
shown = " ".join(page_texts(pdf))
for h in headings:
    check(h in shown, "step heading missing from the PDF: %s" % h)
pages = int(re.search(rb"/Type /Pages /Kids \[.*?\] /Count (\d+)", pdf).group(1))
check(2 <= pages <= 12, "the guide has %d pages" % pages)
check(len(pdf) < 3 * 1024 * 1024, "the guide is %d bytes" % len(pdf))

# A picture that is not an 8-bit RGB PNG is refused and nothing is written.
with tempfile.TemporaryDirectory() as tmp:
    doc = os.path.join(tmp, "guide.txt")
    with open(doc, "w") as f:
        f.write("# Title\n\n## Step\n\nText.\n\n![bad.png] A picture\n")
    with open(os.path.join(tmp, "bad.png"), "wb") as f:
        f.write(b"GIF89a not a png")
    out = os.path.join(tmp, "out.pdf")
    run = subprocess.run([sys.executable, maker, doc, tmp, out], capture_output=True, text=True)
    check(run.returncode == 1, "a bad picture gave exit status %d" % run.returncode)
    check("bad.png is not a PNG file" in run.stderr, "the refusal says: %r" % run.stderr)
    check(not os.path.exists(out), "a refused guide left a file")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
