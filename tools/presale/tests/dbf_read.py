"""A plain dBase III reader, independent of our table engine: reads every
.dbf file named on the command line and prints one JSON line per table with
its record count, field names and live records. Exits 1 on a file a standard
reader would refuse."""
import json, struct, sys

def read(path):
    data = open(path, "rb").read()
    version, count, hlen, rlen = data[0], *struct.unpack_from("<IHH", data, 4)
    assert version in (0x03, 0xF5), "version byte %#x" % version
    assert data[29] == 0x03, "code page mark %#x" % data[29]
    fields, pos = [], 32
    while data[pos] != 0x0D:
        name = data[pos:pos + 11].split(b"\0")[0].decode("ascii")
        fields.append((name, chr(data[pos + 11]), data[pos + 16], data[pos + 17]))
        pos += 32
    assert pos + 1 <= hlen and 1 + sum(f[2] for f in fields) == rlen, "record length"
    assert len(data) >= hlen + count * rlen, "short file"
    end = hlen + count * rlen
    assert len(data) == end or data[end] == 0x1A, "no end-of-file mark"
    rows = []
    for i in range(count):
        rec, off, row = data[hlen + i * rlen: hlen + (i + 1) * rlen], 1, {}
        for name, kind, length, dec in fields:
            raw = rec[off:off + length].decode("cp1252")
            off += length
            row[name] = float(raw) if kind == "N" and raw.strip() else raw
        if rec[0:1] == b" ":
            rows.append(row)
    return {"count": count, "fields": [f[0] for f in fields], "rows": rows}

for p in sys.argv[1:]:
    print(json.dumps({"file": p, **read(p)}))
