#!/usr/bin/env python3
"""Gives a defined symbol of a shared object weak binding, in place.

GNU ld gives every version node symbol global binding; the library needs one
of them weak. Works on 32- and 64-bit ELF of either byte order.

usage: weaken_symbol.py LIBRARY SYMBOL
"""
import struct
import sys

SHT_SYMTAB, SHT_DYNSYM = 2, 11
STB_WEAK = 2


def weaken(image: bytearray, name: bytes) -> int:
    if image[:4] != b"\x7fELF":
        raise SystemExit("not an ELF file")
    is_64 = image[4] == 2
    order = "<" if image[5] == 1 else ">"
    if is_64:
        shoff, = struct.unpack_from(order + "Q", image, 0x28)
        shentsize, shnum = struct.unpack_from(order + "HH", image, 0x3A)
        section = order + "IIQQQQIIQQ"
        symbol_size, info_offset = 24, 4
    else:
        shoff, = struct.unpack_from(order + "I", image, 0x20)
        shentsize, shnum = struct.unpack_from(order + "HH", image, 0x2E)
        section = order + "IIIIIIIIII"
        symbol_size, info_offset = 16, 12
    sections = [struct.unpack_from(section, image, shoff + i * shentsize)
                for i in range(shnum)]
    changed = 0
    for kind, offset, size, link in ((s[1], s[4], s[5], s[6]) for s in sections):
        if kind not in (SHT_SYMTAB, SHT_DYNSYM):
            continue
        strings = sections[link][4]
        for entry in range(offset, offset + size, symbol_size):
            name_offset, = struct.unpack_from(order + "I", image, entry)
            start = strings + name_offset
            if image[start:image.index(0, start)] != name:
                continue
            info = image[entry + info_offset]
            image[entry + info_offset] = (STB_WEAK << 4) | (info & 0xF)
            changed += 1
    return changed


def main() -> None:
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    library, name = sys.argv[1], sys.argv[2].encode()
    with open(library, "rb") as f:
        image = bytearray(f.read())
    if weaken(image, name) == 0:
        raise SystemExit(f"{library}: no symbol {sys.argv[2]}")
    with open(library, "wb") as f:
        f.write(image)


if __name__ == "__main__":
    main()
