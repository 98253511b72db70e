#!/usr/bin/env python3
"""Walks a stored effect pair (a whole LIST "AUFX" chunk) with nothing but
struct and prints its tree, one chunk per line, indented by depth.
Independent of the program's reader: it checks every size it meets."""
import struct
import sys

VERSION = 0x05061200


def chunks(data, begin, end):
    pos = begin
    while pos < end:
        assert end - pos >= 8, 'chunk header cut short at %d' % pos
        cid, size = struct.unpack_from('<4sI', data, pos)
        assert pos + 8 + size <= end, 'chunk %r runs past its parent' % cid
        body = pos + 8
        if cid == b'LIST':
            (ltype,) = struct.unpack_from('<4s', data, body)
            yield cid.decode(), ltype.decode(), body + 4, body + size
        else:
            yield cid.decode(), None, body, body + size
        pos = body + size + (size & 1)


def effect(data, begin, end, depth, out):
    items = list(chunks(data, begin, end))
    cid, _, b, e = items[0]
    assert cid == 'FXHD' and e - b == 24, 'an effect begins with a 24-byte FXHD'
    version, reserved, count, type_id, switch, flags = struct.unpack_from('<6I', data, b)
    assert version == VERSION and reserved == 0
    assert switch < 0x10000 and flags < 0x10000
    out.append('  ' * depth + 'AFXE type=%d count=%d switch=%#x' % (type_id, count, switch))
    cid, ltype, b, e = items[1]
    assert (cid, ltype) == ('LIST', 'AFXD')
    members = 0
    for cid, ltype, cb, ce in chunks(data, b, e):
        if ltype == 'AFXE':
            effect(data, cb, ce, depth + 1, out)
            members += 1
        elif cid == 'AFXP':
            assert ce - cb == 40, 'AFXP is 40 bytes'
            pid, name, lo, hi, default, value = struct.unpack_from('<I20s4f', data, cb)
            assert name[18:] == b'\0\0'
            out.append('  ' * (depth + 1) + 'AFXP id=%d name=%s min=%g max=%g default=%g value=%.4f'
                       % (pid, name.rstrip(b'\0').decode(), lo, hi, default, value))
            members += 1
        elif ltype == 'FXUL':
            inner = list(chunks(data, cb, ce))
            assert inner[0][0] == 'FXUH' and inner[0][3] - inner[0][2] == 12
            index, size, kind = struct.unpack_from('<3I', data, inner[0][2])
            assert inner[1][0] == 'FXUD' and inner[1][3] - inner[1][2] == size
            out.append('  ' * (depth + 1) + 'FXUL index=%d size=%d kind=%d' % (index, size, kind))
        else:
            raise AssertionError('unexpected %s %s in AFXD' % (cid, ltype))
    assert members == count or type_id != 1, 'a chain counts its members'


def main():
    data = open(sys.argv[1], 'rb').read()
    cid, size, ltype = struct.unpack_from('<4sI4s', data, 0)
    assert (cid, ltype) == (b'LIST', b'AUFX') and size + 8 == len(data)
    out = ['AUFX']
    items = list(chunks(data, 12, len(data)))
    assert len(items) == 1 and items[0][1] == 'AFXE', 'one chain in the pair'
    effect(data, items[0][2], items[0][3], 1, out)
    print('\n'.join(out))


main()
