# An independent reader of .ovv files for the tests: walks the chunks, checks
# their order and sizes and the frame table, and writes every frame chunk's
# JPEG to OUTDIR/frameNNNN.jpg. Prints "chunks=<stored> slots=<N>".
import struct, sys

path, outdir = sys.argv[1], sys.argv[2]
data = open(path, 'rb').read()
top_id, top_size, form = struct.unpack_from('<8sQ8s', data, 0)
assert (top_id, form) == (b'OVRIFF64', b'OVJVID64'), (top_id, form)
assert 24 + top_size == len(data), 'top list covers the file'
pos, order, chunks, table_at = 24, [], [], None
while pos < len(data):
    cid, size = struct.unpack_from('<8sQ', data, pos)
    order.append(cid)
    if cid == b'OVLIST64':
        assert data[pos + 16:pos + 24] == b'OVJVFL64'
        list_start, list_end = pos + 24, pos + 24 + size
        at = list_start
        while at < list_end:
            fid, fsize = struct.unpack_from('<8sQ', data, at)
            assert fid == b'OVJVVF64', fid
            chunks.append((at, fsize))
            at += 16 + fsize
        assert at == list_end, 'frame chunks fill the list'
        pos = list_end
        continue
    expected = {b'OVJVHD64': 72, b'OVJVCO64': 24, b'OVJVPD64': 20}
    if cid in expected:
        assert size == expected[cid], (cid, size)
    if cid == b'OVJVHD64':
        header = data[pos + 16:pos + 16 + 72]
    if cid == b'OVJVFT64':
        table_at, table_size = pos + 16, size
    pos += 16 + size
assert order == [b'OVJVHD64', b'OVJVCO64', b'OVJVPD64', b'OVLIST64', b'OVJVFT64'], order
size72, version, table_offset, count, largest = struct.unpack_from('<IIQQI', header, 0)
assert (size72, version) == (72, 1) and table_offset == table_at
assert table_size == 8 * (count + 1), 'N + 1 entries'
table = struct.unpack_from('<%dQ' % (count + 1), data, table_at)
assert table[0] == list_start and table[-1] == list_end
assert all(a <= b for a, b in zip(table, table[1:])), 'entries never decrease'
starts = {at: size for at, size in chunks}
for a, b in zip(table, table[1:]):
    assert a == b or (a in starts and b - a == 16 + starts[a])
assert largest == max(size for _, size in chunks)
for i, (at, size) in enumerate(chunks):
    open('%s/frame%04d.jpg' % (outdir, i), 'wb').write(data[at + 16:at + 16 + size])
print('chunks=%d slots=%d' % (len(chunks), count))
