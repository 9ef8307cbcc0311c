#!/usr/bin/python3
"""Writes the seeds of the word_change_files fuzz target beside this script.

Each seed is a resume number (u32), a change log with its length (u16), an undo-side selection file
with its length (u16), and the redo-side selection file: the files a short editing session leaves."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
NONE = 0x7FFE7FFE


def record(start, removed, added, flags, textbox=NONE):
    return struct.pack('<IIIIH', start, textbox, removed, added, flags)


def selections(number, pairs):
    body = b''.join(struct.pack('<II', s, e) for s, e in pairs)
    return struct.pack('<II', number, len(pairs)) + body + struct.pack('<II', len(pairs), number)


def seed(resume, log, undo_side, redo_side):
    return (struct.pack('<I', resume) + struct.pack('<H', len(log)) + log + struct.pack('<H', len(undo_side)) +
            undo_side + redo_side)


SEEDS = {
    # typed three characters, formatted 4..9, a two-record run of a deletion and a replacement
    'session': seed(3,
                    record(10, 0, 3, 0x0300) + record(4, 9, 0, 0x0308) + record(13, 3, 0, 0x0100) +
                    record(20, 2, 3, 0x0212),
                    selections(0, [(10, 10)]) + selections(1, [(4, 9)]),
                    selections(0, [(13, 13)])),
    # a footnote typed into and several selections formatted, resumed at the start
    'stories': seed(0,
                    record(105, 0, 2, 0x0301) + record(2, 6, 0, 0x2308) + record(8, 12, 0, 0x2208),
                    selections(0, [(5, 5)]) + selections(1, [(2, 6), (8, 12)]),
                    selections(1, [(2, 6), (8, 12)])),
    # a run cut off before its last record
    'cut_run': seed(2, record(1, 0, 1, 0x0100) + record(2, 0, 1, 0x0000), b'', b''),
}

out = os.path.join(HERE, 'seeds', 'word_change_files')
os.makedirs(out, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
