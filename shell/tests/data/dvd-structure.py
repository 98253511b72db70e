#!/usr/bin/env python3
# Reads a DVD-Video folder (VIDEO_TS) the way a player does, from the IFO
# files and the navigation packs of the VOBs, and prints what a test needs
# as JSON:
#
#   dvd-structure.py VIDEO_TS
#
# {"titles": [{"title": 1, "vts": 1, "vtsTitle": 1, "chapters": 3,
#              "cells": [{"first": sector, "last": sector, "frames": n}, ...],
#              "chapterCells": [1, 2, 3]}],
#  "menus": [{"domain": "vmgm" or "vtsm", "vts": 0 or n, "pgc": n,
#             "entry": "title"/"root"/..., "vob": "VIDEO_TS.VOB",
#             "sector": first sector of its first cell, "last": last sector,
#             "pre": [command], "buttons": [{"x0", "y0", "x1", "y1", "up",
#             "down", "left", "right", "command": {...}}]}]}
#
# Sectors are counted from the start of the domain's VOBs (VTS_nn_1.VOB
# onwards for titles, VIDEO_TS.VOB or VTS_nn_0.VOB for menus). A command is
# decoded into {"op": ...} for the jumps and links of the DVD virtual
# machine; anything else keeps its bytes as "raw".

import json
import os
import struct
import sys

SECTOR = 2048


def u8(d, o):
    return d[o]


def u16(d, o):
    return struct.unpack('>H', d[o:o + 2])[0]


def u32(d, o):
    return struct.unpack('>I', d[o:o + 4])[0]


def bcd(v):
    return (v >> 4) * 10 + (v & 15)


def playback_frames(d, o):
    # hh mm ss ff, the frame byte's top two bits the rate (1 = 25, 3 = 29.97).
    h, m, s, f = d[o], d[o + 1], d[o + 2], d[o + 3]
    rate = 25 if (f >> 6) == 1 else 30
    return ((bcd(h) * 60 + bcd(m)) * 60 + bcd(s)) * rate + bcd(f & 0x3F)


MENU_TYPES = {2: 'title', 3: 'root', 4: 'subtitle', 5: 'audio', 6: 'angle', 7: 'ptt'}


def command(c):
    """The jumps, links and calls of an 8-byte VM command."""
    raw = c.hex()
    group = c[0] >> 5
    if c == bytes(8):
        return {'op': 'nop'}
    if group == 1 and (c[0] & 0x1F) == 0x10:  # 0x30: jump / call
        kind = c[1] & 0x0F
        if kind == 1:
            return {'op': 'exit'}
        if kind == 2:
            return {'op': 'jumpTitle', 'title': c[5]}
        if kind == 3:
            return {'op': 'jumpVtsTitle', 'title': c[5]}
        if kind == 5:
            return {'op': 'jumpVtsPtt', 'title': c[5], 'chapter': u16(c, 2) & 0x3FF}
        if kind in (6, 8):
            op = 'jumpSS' if kind == 6 else 'callSS'
            domain = c[5] >> 6
            if domain == 0:
                return {'op': op, 'to': 'firstPlay'}
            if domain == 1:
                return {'op': op, 'to': 'vmgm', 'menu': MENU_TYPES.get(c[5] & 15, c[5] & 15)}
            if domain == 2 and kind == 6:
                return {'op': op, 'to': 'vtsm', 'vts': c[4], 'vtsTitle': c[3],
                        'menu': MENU_TYPES.get(c[5] & 15, c[5] & 15)}
            if domain == 2:  # a call stays in its title set
                return {'op': op, 'to': 'vtsm', 'menu': MENU_TYPES.get(c[5] & 15, c[5] & 15)}
            return {'op': op, 'to': 'vmgmPgc', 'pgc': u16(c, 2) & 0x7FFF}
    if c[0] == 0x20:  # link
        kind = c[1] & 0x0F
        if kind == 1:
            sub = c[7] & 0x1F
            names = {0: 'linkNop', 1: 'linkTopCell', 2: 'linkNextCell', 3: 'linkPrevCell', 5: 'linkTopPg',
                     6: 'linkNextPg', 7: 'linkPrevPg', 9: 'linkTopPgc', 10: 'linkNextPgc', 11: 'linkPrevPgc',
                     12: 'linkGoUpPgc', 13: 'linkTailPgc', 16: 'resume'}
            return {'op': names.get(sub, 'link%d' % sub), 'button': c[6] >> 2}
        if kind == 4:
            return {'op': 'linkPgcn', 'pgc': u16(c, 6) & 0x7FFF}
        if kind == 5:
            return {'op': 'linkPttn', 'chapter': u16(c, 6) & 0x3FF, 'button': c[6] >> 2}
        if kind == 6:
            return {'op': 'linkPgn', 'program': c[7] & 0x7F, 'button': c[6] >> 2}
        if kind == 7:
            return {'op': 'linkCn', 'cell': c[7], 'button': c[6] >> 2}
    return {'op': 'other', 'raw': raw}


def commands(d, pgc):
    at = u16(d, pgc + 0xE4)
    if not at:
        return [], [], []
    t = pgc + at
    pre, post, cell = u16(d, t), u16(d, t + 2), u16(d, t + 4)
    all_ = [command(d[t + 8 + 8 * i:t + 16 + 8 * i]) for i in range(pre + post + cell)]
    return all_[:pre], all_[pre:pre + post], all_[pre + post:]


def pgc_cells(d, pgc):
    count = u8(d, pgc + 3)
    at = u16(d, pgc + 0xE8)
    cells = []
    for i in range(count):
        c = pgc + at + 24 * i
        cells.append({'first': u32(d, c + 8), 'last': u32(d, c + 0x14), 'frames': playback_frames(d, c + 4),
                      'command': u8(d, c + 3)})
    programs = u8(d, pgc + 2)
    pmap = u16(d, pgc + 0xE6)
    chapter_cells = [u8(d, pgc + pmap + i) for i in range(programs)]
    return cells, chapter_cells


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def nav_buttons(vob_path, sector):
    """The buttons of the first navigation pack at or after `sector`."""
    with open(vob_path, 'rb') as f:
        f.seek(sector * SECTOR)
        for _ in range(64):
            pack = f.read(SECTOR)
            if len(pack) < SECTOR:
                break
            at = pack.find(b'\x00\x00\x01\xbf')
            if at < 0 or pack[at + 6] != 0x00:
                continue
            pci = pack[at + 7:]
            hli = 0x60
            status = u16(pci, hli) & 3
            if status == 0:
                continue
            count = pci[hli + 17]
            buttons = []
            base = hli + 22 + 24
            for b in range(count):
                e = pci[base + 18 * b:base + 18 * (b + 1)]
                bits = int.from_bytes(e[0:6], 'big')
                buttons.append({
                    'x0': (bits >> 36) & 0x3FF, 'x1': (bits >> 24) & 0x3FF,
                    'y0': (bits >> 12) & 0x3FF, 'y1': bits & 0x3FF,
                    'up': e[6] & 0x3F, 'down': e[7] & 0x3F, 'left': e[8] & 0x3F, 'right': e[9] & 0x3F,
                    'command': command(e[10:18]),
                })
            return buttons
    return []


def menu_pgcs(d, table, domain, vts, vob):
    out = []
    if not table:
        return out
    t = table * SECTOR
    for lu in range(u16(d, t)):
        lu_at = t + u32(d, t + 8 + 8 * lu + 4)
        for p in range(u16(d, lu_at)):
            cat = d[lu_at + 8 + 8 * p]
            pgc = lu_at + u32(d, lu_at + 8 + 8 * p + 4)
            cells, _ = pgc_cells(d, pgc)
            pre, post, cellc = commands(d, pgc)
            menu = {'domain': domain, 'vts': vts, 'pgc': p + 1,
                    'entry': MENU_TYPES.get(cat & 15) if cat & 0x80 else None,
                    'vob': os.path.basename(vob), 'pre': pre, 'post': post, 'cellCommands': cellc,
                    'sector': cells[0]['first'] if cells else None,
                    'last': cells[-1]['last'] if cells else None, 'buttons': []}
            if cells and os.path.exists(vob):
                menu['buttons'] = nav_buttons(vob, cells[0]['first'])
            out.append(menu)
    return out


def main(folder):
    vmg = read(os.path.join(folder, 'VIDEO_TS.IFO'))
    result = {'titles': [], 'menus': []}
    result['menus'] += menu_pgcs(vmg, u32(vmg, 0xC8), 'vmgm', 0, os.path.join(folder, 'VIDEO_TS.VOB'))
    srpt = u32(vmg, 0xC4) * SECTOR
    vts_files = {}
    for i in range(u16(vmg, srpt)):
        e = srpt + 8 + 12 * i
        vts, vts_title = vmg[e + 6], vmg[e + 7]
        if vts not in vts_files:
            vts_files[vts] = read(os.path.join(folder, 'VTS_%02d_0.IFO' % vts))
        d = vts_files[vts]
        # The title's chapters: its part-of-title table gives PGC and program.
        ptt = u32(d, 0xC8) * SECTOR
        title_at = ptt + u32(d, ptt + 8 + 4 * (vts_title - 1))
        pgcit = u32(d, 0xCC) * SECTOR
        pgc_number = u16(d, title_at)
        pgc = pgcit + u32(d, pgcit + 8 + 8 * (pgc_number - 1) + 4)
        cells, chapter_cells = pgc_cells(d, pgc)
        pre, post, _ = commands(d, pgc)
        result['titles'].append({'title': i + 1, 'vts': vts, 'vtsTitle': vts_title, 'chapters': u16(vmg, e + 2),
                                 'cells': cells, 'chapterCells': chapter_cells, 'post': post})
    for vts, d in sorted(vts_files.items()):
        result['menus'] += menu_pgcs(d, u32(d, 0xD0), 'vtsm', vts, os.path.join(folder, 'VTS_%02d_0.VOB' % vts))
    print(json.dumps(result, indent=1))


if __name__ == '__main__':
    main(sys.argv[1])
