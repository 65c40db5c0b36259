#!/usr/bin/python3
# Packs an asset folder into the browser build's data packages and prints their table as JSON for the
# page's loader:
#   web/pack.py ASSETS OUT web/packages.txt   ->  OUT/howzat-first.data, OUT/howzat-menu.data, ...
# web/packages.txt names the groups in download order ("[name]" lines) and the files of each; the last
# group, "game", takes every file not named. A package is its files' bytes one after another (in the
# listed order, then by name); the table gives, per group in order, its url, size and each file's
# name and [start, end) in it, a picture's also its width and height (so the game can size it before
# its pixels are decoded): [{"group": ..., "url": ..., "size": ..., "files": [[name, start, end(, w, h)]]}].
# Same files, same bytes.
import json
import os
import struct
import sys


def picture_size(name, data):
    """A PNG's or JPEG's width and height from its header, or None (for any other file)."""
    lower = name.lower()
    if lower.endswith('.png'):
        if data[:8] != b'\x89PNG\r\n\x1a\n' or data[12:16] != b'IHDR':
            sys.exit('pack.py: %s is not a PNG' % name)
        return list(struct.unpack('>II', data[16:24]))
    if lower.endswith(('.jpg', '.jpeg')):
        at = 2
        while data[:2] == b'\xff\xd8' and at + 9 <= len(data) and data[at] == 0xff:
            marker = data[at + 1]
            length = struct.unpack('>H', data[at + 2:at + 4])[0]
            # A start of frame (not a Huffman or arithmetic table) holds the picture's size.
            if 0xc0 <= marker <= 0xcf and marker not in (0xc4, 0xc8, 0xcc):
                height, width = struct.unpack('>HH', data[at + 5:at + 9])
                return [width, height]
            at += 2 + length
        sys.exit('pack.py: %s is not a JPEG with a frame header' % name)
    return None


def pack(group, folder, names, out):
    path = os.path.join(out, 'howzat-%s.data' % group)
    files = []
    at = 0
    with open(path, 'wb') as f:
        for name in names:
            with open(os.path.join(folder, name), 'rb') as src:
                data = src.read()
            f.write(data)
            files.append([name, at, at + len(data)] + (picture_size(name, data) or []))
            at += len(data)
    return {'group': group, 'url': os.path.basename(path), 'size': at, 'files': files}


def main():
    folder, out, listing = sys.argv[1:4]
    groups, current = [], None
    with open(listing, encoding='utf-8') as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            if line.startswith('[') and line.endswith(']'):
                current = (line[1:-1], [])
                groups.append(current)
            elif current is None:
                sys.exit('pack.py: %s: "%s" comes before any [group]' % (listing, line))
            else:
                current[1].append(line)
    present = sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)))
    named = [n for _, names in groups for n in names]
    missing = [n for n in named if n not in present]
    if missing:
        sys.exit('pack.py: %s names files the asset folder lacks: %s' % (listing, ', '.join(missing)))
    if len(set(named)) != len(named):
        sys.exit('pack.py: %s names a file twice' % listing)
    if any(g == 'game' for g, _ in groups):
        sys.exit('pack.py: %s: "game" is the group of every file not named; it takes no list' % listing)
    groups.append(('game', [n for n in present if n not in named]))
    print(json.dumps([pack(g, folder, names, out) for g, names in groups], separators=(',', ':')))


if __name__ == '__main__':
    main()
