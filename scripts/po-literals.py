#!/usr/bin/env python3
"""Lists the Cyrillic string literals of the sources that bypass the translation layer.

Usage: po-literals.py ALL.pot KEYWORDS.pot...
ALL.pot is every string literal of the sources (xgettext --extract-all, with the comments tagged
NOTR: kept); the other files are what the translation calls extract. A literal is reported when
one of its places is not a translation call and no NOTR: comment says why it stays as it is
(SQL, values stored in the database or the registry, names other files use)."""
import re
import sys

CYRILLIC = re.compile('[\u0400-\u04ff]')


def unquote(text):
    return bytes(text, 'utf-8').decode('unicode_escape').encode('latin-1').decode('utf-8')


def entries(path):
    """(texts, places, comments) of each entry of a .pot file."""
    texts, places, comments, current = [], [], [], None
    with open(path, encoding='utf-8') as f:
        for line in f.read().splitlines() + ['']:
            if not line.strip():
                if texts:
                    yield texts, places, comments
                texts, places, comments, current = [], [], [], None
            elif line.startswith('#.'):
                comments.append(line[2:].strip())
            elif line.startswith('#:'):
                places.extend(line[2:].split())
            elif line.startswith(('msgid ', 'msgid_plural ')):
                current = len(texts)
                texts.append(unquote(line.split(' ', 1)[1][1:-1]))
            elif line.startswith('"') and current is not None:
                texts[current] += unquote(line[1:-1])
            elif line.startswith('msgstr'):
                current = None


def main():
    translated = set()
    for path in sys.argv[2:]:
        for texts, places, _ in entries(path):
            translated.update((text, place) for text in texts for place in places)
    bypassed = []
    for texts, places, comments in entries(sys.argv[1]):
        text = texts[0]
        if not CYRILLIC.search(text) or any(c.startswith('NOTR:') for c in comments):
            continue
        bypassed += [(place, text) for place in places if (text, place) not in translated]

    def order(item):
        file, _, line = item[0].rpartition(':')
        return file, int(line) if line.isdigit() else 0

    for place, text in sorted(bypassed, key=order):
        print(f'{place}: not translated: {text!r}')
    return 1 if bypassed else 0


if __name__ == '__main__':
    sys.exit(main())
