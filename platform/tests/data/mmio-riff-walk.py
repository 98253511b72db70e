# Lists the chunks of a RIFF file with Python's own chunk reader, one line per
# chunk: indentation by depth, id, size, and the type of RIFF and LIST chunks.
# The layout of padded, nested chunks is checked by an independent reader.
import sys
import warnings

warnings.simplefilter("ignore", DeprecationWarning)
try:
    import chunk
except ImportError:  # gone from Python 3.13 on
    sys.exit(3)


def walk(source, depth):
    while True:
        try:
            c = chunk.Chunk(source, bigendian=False, align=True)
        except EOFError:
            return
        cid = c.getname().decode("latin-1")
        size = c.getsize()
        if cid in ("RIFF", "LIST"):
            kind = c.read(4).decode("latin-1")
            print("  " * depth + f"{cid} {size} {kind}")
            walk(c, depth + 1)
        else:
            print("  " * depth + f"{cid} {size}")
        c.skip()


with open(sys.argv[1], "rb") as f:
    walk(f, 0)
    trailing = f.read()
    if trailing:
        print(f"trailing {len(trailing)}")
