#!/usr/bin/env python3
"""Writes the seed corpus of each harness into fuzz/corpus/<harness>/.

An input is what fortran_call.h reads: a routine choice (1 byte), INTEGER
values (4 bytes), INTEGER*8 values and hidden lengths (8 bytes), all
little-endian, then the texts one after another; unit_positions reads its
own steps (see there)."""
import pathlib
import struct

def choice(n): return struct.pack('<B', n)
def integer(n): return struct.pack('<i', n)
def integer8(n): return struct.pack('<q', n)
def length(n, high=0):
    """A hidden length: its low half n (signed), its high half as given."""
    return struct.pack('<II', n & 0xffffffff, high)

# unit_positions: a configuration byte, the length of the first contents,
# then a kind and an argument byte for each step.
stream, descriptor, narrow, wide = 0, 1, 0, 2
SET, CUR, END, PUT, RECORD, GET, FLUSH = 0, 1, 3, 4, 5, 6, 7
def configuration(path, width, buffer_size):
    return bytes([path | width | [1, 3, 16, 4096].index(buffer_size) << 2])
def steps(*pairs):
    return b''.join(bytes([kind, argument & 0xff]) for kind, argument in pairs)

SEEDS = {
    'text_search': {
        'trailing_blanks': choice(0) + length(8) + b'abc d   ',
        'negative_length': choice(0) + length(-3) + b'abc',
        'high_half_ignored': choice(0) + length(4, high=1) + b'a   ',
        'last_of_two': choice(1) + length(9) + length(2) + b'abcab cabab',
        'empty_substring': choice(1) + length(3) + length(0) + b'xyz',
        'negative_substring': choice(1) + length(3) + length(-1) + b'xyz',
    },
    'character_areas': {
        'copy_padded': choice(0) + integer(6) + integer(3) + b'abc',
        'copy_cut': choice(0) + integer(2) + integer(9) + b'abcdefghi',
        'same_array': choice(1) + integer(5) + integer(7) + b'1234567',
        'compare_padded': choice(2) + integer(3) + integer(5) + b'abc' + b'abc  ',
        'compare_negative': choice(2) + integer(-4) + integer(2) + b'x!',
    },
    'path_names': {
        'access_read': choice(0) + length(4) + length(1) + b'file' + b'r',
        'access_blank_mode': choice(0) + length(8) + length(3) + b'dir     ' + b'x w',
        'stat_file': choice(1) + length(6) + b'file  ',
        'lstat_link': choice(2) + length(4) + b'link',
        'stat64_dangling': choice(3) + length(8) + b'dangling',
        'lstat64_nul': choice(4) + length(6) + b'dir\0xy',
        'stat_long': choice(1) + length(1100) + b'a' * 1100,
    },
    'environment_text': {
        'value': choice(0) + length(8) + length(10) + b'QEL_FUZZ',
        'blanks_cut': choice(1) + length(17) + length(4) + b'QEL_FUZZ_BLANKS  ',
        'empty_value': choice(0) + length(14) + length(3) + b'QEL_FUZZ_EMPTY',
        'long_name': choice(0) + length(300) + length(12) + b'N' * 300,
        'argument': choice(2) + integer(0) + length(5),
        'login': choice(3) + length(3),
        'host': choice(4) + length(2),
        'directory': choice(5) + length(1, high=2),
    },
    'date_text': {
        'ctime_epoch': choice(0) + integer(0) + length(30),
        'ctime_short': choice(0) + integer(86400) + length(23),
        'ctime64_outside': choice(1) + integer8(-1) + length(24),
        'ctime64_inside': choice(1) + integer8(2147483647) + length(26),
        'fdate': choice(2) + length(24),
        'date_short': choice(3) + length(5),
    },
    'unit_positions': {
        'relative_after_writes': configuration(stream, wide, 4096) + bytes([10]) +
            steps((SET, 5), (PUT, ord('a')), (SET, 7), (PUT, ord('b')), (CUR, 0), (PUT, ord('c'))),
        'records_after_a_read_and_a_seek': configuration(stream, narrow, 4096) + bytes([10]) +
            steps((GET, 0), (SET, 5), (RECORD, 2), (CUR, -1), (GET, 0)),
        'one_byte_buffer': configuration(descriptor, narrow, 1) + bytes([10]) +
            steps((PUT, ord('x')), (PUT, ord('y')), (CUR, -1), (RECORD, 3), (GET, 0),
                  (END, -3), (PUT, ord('z'))),
        'hole_past_the_end': configuration(stream, wide, 16) + bytes([0]) +
            steps((END, 5), (PUT, ord('x')), (CUR, -2), (GET, 0), (FLUSH, 0), (SET, 0), (GET, 0)),
        'before_the_start': configuration(descriptor, wide, 3) + bytes([4]) +
            steps((PUT, ord('p')), (CUR, -5), (PUT, ord('q')), (END, -9)),
    },
    'error_text': {
        'gerror_enoent': choice(0) + integer(2) + length(40),
        'gerror_runtime_number': choice(0) + integer(1029) + length(8),
        'gerror_negative': choice(0) + integer(-1) + length(-1),
        'perror_prefix': choice(1) + integer(13) + length(9) + b'myprog   ',
    },
}

corpus = pathlib.Path(__file__).resolve().parent / 'corpus'
for harness, seeds in SEEDS.items():
    folder = corpus / harness
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)
