#!/usr/bin/env python3
"""Archives for the tests of the archive code, made at test time.

  archive_fixture.py zip OUT LIST      a zip from the file LIST, a JSON list of entries:
      {"name": "a/b.txt", "data": "text", "kind": "file" | "dir" | "link",
       "mtime": 1500000000, "mode": 420, "store": true}
      a "link" entry holds its target in "data" and is marked a symbolic link
      the way Unix zip tools mark it; names are taken as they stand ("../x",
      "C:\\x" and "/x" included).
  archive_fixture.py damage IN OUT NAME   a copy of the zip IN whose member
      NAME (stored) has one data byte changed, so its CRC no longer matches.
  archive_fixture.py lzma OUT TEXT   TEXT as an lzma ("alone") stream.
  archive_fixture.py tree DIR COUNT SIZE   COUNT files of about SIZE bytes of
      mixed text and random data in DIR, in subfolders of 100.
"""
import json
import lzma
import os
import random
import stat
import sys
import time
import zipfile


def make_zip(out, listing):
    entries = json.loads(listing)
    with zipfile.ZipFile(out, "w") as archive:
        for entry in entries:
            name = entry["name"]
            kind = entry.get("kind", "file")
            mtime = entry.get("mtime", 1500000000)
            info = zipfile.ZipInfo(name, date_time=time.localtime(mtime)[:6])
            info.create_system = 3
            compress = zipfile.ZIP_STORED if entry.get("store", True) else zipfile.ZIP_DEFLATED
            info.compress_type = compress
            data = entry.get("data", "").encode("utf-8")
            if kind == "dir":
                if not info.filename.endswith("/"):
                    info.filename += "/"
                info.external_attr = ((stat.S_IFDIR | 0o755) << 16) | 0x10
                data = b""
            elif kind == "link":
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
            else:
                info.external_attr = (stat.S_IFREG | entry.get("mode", 0o644)) << 16
            archive.writestr(info, data)


def damage(source, out, member):
    with zipfile.ZipFile(source) as archive:
        info = archive.getinfo(member)
        if info.compress_type != zipfile.ZIP_STORED or info.file_size == 0:
            sys.exit("member must be stored and not empty")
    raw = bytearray(open(source, "rb").read())
    # The local header: 30 bytes, the name and the extra field, then the data.
    offset = info.header_offset
    name_length = int.from_bytes(raw[offset + 26:offset + 28], "little")
    extra_length = int.from_bytes(raw[offset + 28:offset + 30], "little")
    data = offset + 30 + name_length + extra_length
    raw[data + info.file_size // 2] ^= 0xFF
    open(out, "wb").write(bytes(raw))


def tree(folder, count, size):
    rng = random.Random(7)
    words = b"kestrin plugin package archive extract lesson code tool ".split()
    for i in range(count):
        sub = os.path.join(folder, "d%03d" % (i // 100))
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, "f%05d.dat" % i), "wb") as f:
            # Half text (compresses well), half random bytes (does not), as a
            # tool's files are.
            text = b" ".join(rng.choice(words) for _ in range(size // 16))[: size // 2]
            f.write(text)
            f.write(rng.randbytes(size - len(text)))


def main():
    command = sys.argv[1]
    if command == "zip":
        make_zip(sys.argv[2], open(sys.argv[3], encoding="utf-8").read())
    elif command == "damage":
        damage(sys.argv[2], sys.argv[3], sys.argv[4])
    elif command == "lzma":
        open(sys.argv[2], "wb").write(lzma.compress(sys.argv[3].encode("utf-8"), format=lzma.FORMAT_ALONE))
    elif command == "tree":
        tree(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
