#!/usr/bin/env python3
"""Reads a memory picture back as XML and checks it against the listing:
every cell's counts of code and data, pool and free words against the
listing's memory map (used words) and its pool rows (words listed without
a line number), each cell's shaded widths in proportion to its counts, one
band per field the map prints, the page numbers on the axis, and the title.

    check_picture.py PICTURE LISTING TITLE
"""
import re
import sys
import xml.etree.ElementTree as ET

SVG = '{http://www.w3.org/2000/svg}'
CELL_WIDTH = 32.0      # pixels of a page's cell: 128 words


def fail(text):
    print('FAIL: ' + text)
    sys.exit(1)


def listing_words(path):
    """The used words (from the map) and the pool words (rows without a
    line number that carry an address and a word)."""
    used, pool = set(), set()
    with open(path, encoding='latin-1') as f:
        for line in f:
            m = re.match(r'^([0-7]{5})/((?: [01]{8}){8})$', line.rstrip('\n'))
            if m:
                base = int(m.group(1), 8)
                bits = m.group(2).replace(' ', '')
                used.update(base + i for i, b in enumerate(bits) if b == '1')
                continue
            m = re.match(r'^ {4}.{4}([0-7]{5}) {4}[0-7]{4}\n?$', line)
            if m:
                pool.add(int(m.group(1), 8))
    return used, pool


def main():
    picture, listing, title = sys.argv[1:4]
    root = ET.parse(picture).getroot()
    if root.tag != SVG + 'svg':
        fail('the root is %s, not svg' % root.tag)
    used, pool = listing_words(listing)

    shown = root.find(SVG + 'title')
    if shown is None or shown.text != title:
        fail('title %r, expected %r' % (None if shown is None else shown.text, title))
    axis = [t.text for t in root.iter(SVG + 'text') if t.get('class') == 'axis']
    if axis != ['%o' % p for p in range(32)]:
        fail('axis %s' % axis)

    fields = sorted({a >> 12 for a in used})
    bands = root.findall(SVG + 'g[@class="field"]')
    if [int(b.get('data-field')) for b in bands] != fields:
        fail('bands for fields %s, the map has %s' % ([b.get('data-field') for b in bands], fields))
    for band in bands:
        field = int(band.get('data-field'))
        if int(band.get('data-used')) != sum(1 for a in used if a >> 12 == field):
            fail('field %d: %s words used' % (field, band.get('data-used')))
        cells = band.findall(SVG + 'g[@class="page"]')
        if len(cells) != 32:
            fail('field %d has %d cells' % (field, len(cells)))
        for page, cell in enumerate(cells):
            first = field * 4096 + page * 128
            words = set(range(first, first + 128))
            code = len((words & used) - pool)
            pooled = len(words & used & pool)
            got = tuple(int(cell.get(k)) for k in ('data-code', 'data-pool', 'data-free'))
            want = (code, pooled, 128 - code - pooled)
            if got != want or cell.get('data-first') != '%05o' % first:
                fail('cell %05o: code, pool, free %s, expected %s' % (first, got, want))
            rects = {r.get('class'): r for r in cell.findall(SVG + 'rect')}
            ground = rects.get('free')
            if ground is None or float(ground.get('width')) != CELL_WIDTH:
                fail('cell %05o: no free ground of the whole cell' % first)
            x = float(ground.get('x'))
            for kind, count, left in (('code', code, x), ('pool', pooled, x + code / 4.0)):
                rect = rects.get(kind)
                if count == 0:
                    if rect is not None:
                        fail('cell %05o: a %s part for no word' % (first, kind))
                    continue
                if rect is None:
                    fail('cell %05o: no %s part for %d words' % (first, kind, count))
                if float(rect.get('width')) != count / 4.0 or float(rect.get('x')) != left:
                    fail('cell %05o: %s part at %s width %s, expected %s width %s'
                         % (first, kind, rect.get('x'), rect.get('width'), left, count / 4.0))


main()
