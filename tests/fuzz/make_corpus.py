#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (tests/fuzz/corpus/<target>/).

Small hand-made inputs: a well-formed case of each format and a few that
sit on its edges. Findings of a fuzzing run are added beside them by hand,
named after the fault they reproduce.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# Tessera: the signature record, then ESC, class, name, sub-name, int64
# length and payload per record.
SIGNATURE = b"\x1bMndTESSERA V001.00100000020545072696E74657242696E496E74656C"


def record(cls, name, sub, payload=b""):
    return (b"\x1b" + cls.encode() + name.ljust(8).encode() + sub.ljust(8).encode() +
            struct.pack("<q", len(payload)) + payload)


def text(s):
    return s.encode("utf-16-le")


def job(width, height, bpp, rows_per_block, name="job"):
    out = SIGNATURE + record("Mnd", "BgnJob", "Print", b"Print   ")
    out += record("Skp", "SrtJbDef", "Setup") + record("Mnd", "JbDrvTtl", "", text("AE"))
    out += record("Skp", "JbID", "JobName", text(name)) + record("Skp", "StpJbDef", "")
    out += record("Skp", "PgLayout", "", text("STANDARD\\1,1"))
    out += record("Mnd", "ImSpec", "Size", struct.pack("<iiii", width, height, width * bpp, 0))
    out += record("Mnd", "BgnLPage", "Normal", struct.pack("<i", 1))
    for top in range(0, height, rows_per_block):
        rows = min(rows_per_block, height - top)
        out += record("Fls", "Data", "Block", b"Image   " + bytes(range(rows * width * bpp)))
    out += record("Mnd", "EndLPage", "") + record("Mnd", "EndJob", "")
    return out


put("tessera_reader", "grey_4x3_one_block.tsr", job(4, 3, 1, 3))
put("tessera_reader", "colour_2x5_bands.tsr", job(2, 5, 3, 2))
put("tessera_reader", "control_characters_in_name.tsr", job(1, 1, 2, 1, "two\nlines\x1b"))
put("tessera_reader", "truncated_payload.tsr", job(4, 3, 1, 3)[:-40])

# Images: PNG chunks with their CRC, PNM headers and samples.


def png(width, height, depth, colour, raw_rows, extra=b"", interlace=0):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    idat = zlib.compress(b"".join(b"\0" + row for row in raw_rows))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", idat) +
            chunk(b"IEND", b""))


put("host_image", "grey_2x2.png", png(2, 2, 8, 0, [b"\x00\x80", b"\xff\x10"]))
put("host_image", "rgba16_1x1.png", png(1, 1, 16, 6, [b"\x12\x34\x56\x78\x9a\xbc\x80\x00"]))
put("host_image", "palette_2x1.png",
    png(2, 1, 8, 3, [b"\x00\x01"],
        extra=(struct.pack(">I", 6) + b"PLTE" + b"\xff\x00\x00\x00\x00\xff" +
               struct.pack(">I", zlib.crc32(b"PLTE\xff\x00\x00\x00\x00\xff") & 0xFFFFFFFF))))
put("host_image", "huge_claimed_rgba16.png", png(16384, 16384, 16, 6, [])[:68])
put("host_image", "grey_text.pgm", b"P2\n# comment\n3 1\n10\n0 5 10\n")
put("host_image", "grey16_binary.pgm", b"P5 2 1 65535\n\x01\x02\xff\xfe")
put("host_image", "colour_binary.ppm", b"P6 1 2 255\n\x01\x02\x03\x04\x05\x06")
put("host_image", "interlaced_rgb_1x1.png", png(1, 1, 8, 2, [b"\x10\x20\x30"], interlace=1))
put("host_image", "interlaced_claim_beyond_file.png", png(9000, 9000, 8, 2, [], interlace=1))
put("host_image", "colour12_odd_width.ppm",
    b"P6 3 1 4095\n" + struct.pack(">9H", 0, 1, 2047, 2048, 4094, 4095, 7, 8, 9))
put("host_image", "grey_max_254.pgm", b"P5 3 1 254\n\x00\xfe\x7f")

# INI: section NUL key NUL value NUL, then the file's bytes.


def ini(section, key, value, file):
    return section + b"\0" + key + b"\0" + value + b"\0" + file


put("profile", "replace_key.ini", ini(b"Renderer", b"Internal_Job_Number", b"42",
                                       b"[Renderer]\r\nOEMStretchBlt=1\r\nInternal_Job_Number=41\r\n"))
put("profile", "two_byte_order_marks.ini",
    ini(b"A", b"k", b"v", b"\xef\xbb\xbf\xef\xbb\xbf[A]\r\nk=old\r\n"))
put("profile", "quoted_blank_value.ini", ini(b"A", b"k", b" \"v\" ", b"[a]\nK = 'old'\n"))
put("profile", "new_section_in_comments.ini",
    ini(b"Film A", b"Port_Number", b"104", b"; [Film A]\r\n[Other]\r\nx=1"))
put("profile", "refused_line_break.ini", ini(b"A", b"k", b"v\r\n[B]", b""))
put("profile", "key_twice_deleted.ini", ini(b"A", b"k", b"v", b"[A]\r\nk=1\r\nk=2\r\n"))

# Registry: the key path, NUL, then the registry file.
put("registry", "control_characters_in_key.txt",
    b"SOFTWARE\\Tamro\x1b[2J\tFilm\0; VXdicom stand-in registry\n"
    b"[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"A\"=dword:00000001\n")
put("registry", "escape_like_names.txt",
    b"SOFTWARE\\\\x41\\x41\0[HKEY_LOCAL_MACHINE\\SOFTWARE\\\\x41]\n\"Fuzz\"=sz:\"old\"\n")
put("registry", "brackets_and_broken_lines.txt",
    b"SYSTEM\\CurrentControlSet\\Services\\EventLog\\My Log\\Film [B]\0"
    b"[HKEY_LOCAL_MACHINE\\SYSTEM\\Decoy]\n\"N\"=sz:\"[HKEY_LOCAL_MACHINE\\\\SYSTEM]\"\n"
    b"[broken\n\"x\"=hex(3):zz\n")
put("registry", "no_file.txt", b"Soft\x7f\\\x01\\x\0")

# Devmodes: the input record, then the output record, 1048 bytes each.
RECORD = 1048


def devmode(size, signature=b"NXPR", spare=0, fill=0):
    body = bytearray([fill]) * RECORD
    body[0:12] = struct.pack("<I", size) + signature + struct.pack("<I", 1)
    body[1044:1048] = struct.pack("<i", spare)
    return bytes(body)


put("devmode_merge", "same_signature_full.bin", devmode(RECORD, spare=55, fill=1) + devmode(RECORD))
put("devmode_merge", "short_input.bin", devmode(500, fill=2) + devmode(RECORD, spare=7))
put("devmode_merge", "oversized_claims.bin", devmode(0xFFFFFFFF, spare=101) + devmode(4000))
put("devmode_merge", "other_signature.bin", devmode(RECORD, b"ABCD", 200) + devmode(RECORD, spare=-5))
put("devmode_merge", "negative_spare.bin", devmode(RECORD, spare=-2147483648))

# Module files: a 64-bit ELF header, then program headers (type, flags,
# offset, address, physical address, size in the file, in memory, align).


def elf64(segments, phoff=64, tail=b""):
    header = (b"\x7fELF" + bytes([2, 1, 1]) + bytes(9) +
              struct.pack("<HHIQQQIHHHHHH", 3, 62, 1, 0, phoff, 0, 0, 64, 56, len(segments),
                          64, 0, 0))
    table = b"".join(struct.pack("<IIQQQQQQ", 1, 5, off, 0, 0, size, size, 0x1000)
                     for off, size in segments)
    return header + table + tail


put("module_file", "segment_inside.so", elf64([(0, 176)], tail=bytes(56)))
put("module_file", "segment_past_end.so", elf64([(0, 120), (4096, 8192)]))
put("module_file", "headers_past_end.so", elf64([(0, 64)], phoff=4000)[:120])
put("module_file", "not_elf.txt", b"not a module\n")
