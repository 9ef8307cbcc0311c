#!/usr/bin/python3
"""Writes the numbered-list fixture of the slide text tests: a flat ODP presentation, one numbered list
per slide in a text box, which LibreOffice stores as numbers.ppt in OUT_DIR. The thumbnail LibreOffice
puts in the summary information is zeroed (the file stays small; no reader here uses it).

  make_number_fixtures.py OUT_DIR      (run with /usr/bin/python3; testsupport/ on PYTHONPATH)

Slides: letters with a closing parenthesis from 3 across a deeper Roman sub-paragraph; arabic with a
full stop; upper-case Roman between parentheses from 4; arabic with a closing parenthesis from 7;
lower-case Roman with a full stop; upper-case letters with a full stop.
"""
import os
import sys

import flat_presentation

HEAD = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
'''

# (format, prefix, suffix, start, items); an item in a list is a deeper sub-paragraph.
SLIDES = [
    ('a', '', ')', 3, ['first', ['deeper'], 'second']),
    ('1', '', '.', 1, ['one', 'two', 'three']),
    ('I', '(', ')', 4, ['four', 'five']),
    ('1', '', ')', 7, ['seven', 'eight', ['inner'], 'nine']),
    ('i', '', '.', 1, ['alpha', 'beta', 'gamma']),
    ('A', '', '.', 1, ['apple', 'banana']),
]


def list_style(index, fmt, prefix, suffix, start):
    return ('  <text:list-style style:name="L%d">\n'
            '   <text:list-level-style-number text:level="1" style:num-format="%s" style:num-prefix="%s"'
            ' style:num-suffix="%s" text:start-value="%d"/>\n'
            '   <text:list-level-style-number text:level="2" style:num-format="I" style:num-suffix="."/>\n'
            '  </text:list-style>\n') % (index, fmt, prefix, suffix, start)


def items(entries):
    out = ''
    for entry in entries:
        if isinstance(entry, list):
            out += '<text:list-item><text:list>%s</text:list></text:list-item>' % items(entry)
        else:
            out += '<text:list-item><text:p>%s</text:p></text:list-item>' % entry
    return out


def document():
    text = HEAD
    for index, (fmt, prefix, suffix, start, _) in enumerate(SLIDES):
        text += list_style(index, fmt, prefix, suffix, start)
    text += ' </office:automatic-styles>\n <office:body><office:presentation>\n'
    for index, (_, _, _, _, entries) in enumerate(SLIDES):
        text += ('  <draw:page draw:name="p%d"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="10cm">'
                 '<draw:text-box><text:list text:style-name="L%d">%s</text:list></draw:text-box></draw:frame>'
                 '</draw:page>\n') % (index, index, items(entries))
    return text + ' </office:presentation></office:body>\n</office:document>\n'


def main():
    out_dir = os.path.abspath(sys.argv[1])
    os.makedirs(out_dir, exist_ok=True)
    flat_presentation.store_as_ppt(document(), os.path.join(out_dir, 'numbers.ppt'))


if __name__ == '__main__':
    main()
