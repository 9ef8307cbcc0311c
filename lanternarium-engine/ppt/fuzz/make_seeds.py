#!/usr/bin/python3
"""Writes the seeds of the ppt_saved_state fuzz target: saved-state files of the layout the
presentation models keep (version 2, state, edit offset, edit GUID, next slide id, next temporary-file
id, recoverable file ids, a 56-byte view state), whole and cut short.

  make_seeds.py SEED_FOLDER
"""
import os
import struct
import sys


def header(version=2, state=1):
    return struct.pack('<IHIII', version, state, 0x1234, 7, 0x7FFE7FFE)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    seeds = {
        'header_only': header(),
        'suspended_full': header(state=7) + struct.pack('<II', 203, 3) + struct.pack('<III', 200, 201, 202)
        + bytes(range(56)),
        'temp_id_only': header() + struct.pack('<I', 205),
        'version_one': header(version=1),
        'count_beyond_file': header() + struct.pack('<II', 200, 0x3FFFFFFF),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name + '.brm'), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main()
