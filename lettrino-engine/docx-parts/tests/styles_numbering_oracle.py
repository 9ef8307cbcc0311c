#!/usr/bin/python3
# With --parts, each argument is a numbering part written by the engine: its L lines (the part's
# index as <i>) are printed.
# Otherwise, for each word package named (argument 1 is the output folder, the packages follow): the styles and
# numbering parts that python3-docx's package layer reaches from the main part, written to
# <folder>/<i>.styles.xml and <folder>/<i>.numbering.xml, and what lxml reads of them, in
# <folder>/answers.txt, one line each:
#   F <i> styles|-  numbering|-                      (the parts present)
#   S <i> <istd> <styleId> <follow istd> <offered: 1|0>  (every w:style with a w:styleId, in order)
#   D <i> <styleId>                                   (a default style still offered outside the part)
#   P <i> <istd> <bold> <italic> <size> <colour> <alignment> <left> <right> <first line> <before>
#     <after> <line>                                  (each style resolved over the document defaults)
#   L <i> <numId> <level> <start> <format> <alignment> <follow> <restart> <overridden> <text units>
#   X <i> <numId> <reason>                            (an instance not compared, with the reason)
import os
import sys

from docx.opc.package import OpcPackage
from lxml import etree

W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
RT = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
DEFAULTS = ['BookTitle', 'Emphasis', 'Heading1', 'Heading2', 'IntenseEmphasis', 'IntenseQuote',
            'IntenseReference', 'ListParagraph', 'NoSpacing', 'Normal', 'Quote', 'Strong', 'Subtitle',
            'SubtleEmphasis', 'SubtleReference', 'Title']
FORMATS = {'upperRoman': 1, 'lowerRoman': 2, 'upperLetter': 3, 'lowerLetter': 4, 'ordinal': 5,
           'bullet': 23, 'none': 255}
ON = ('1', 'on', 'true')


def val(element, name='val'):
    return element.get(W + name) if element is not None else None


def decimal(text):
    # What a decimal prefix gives, as the engine reads it.
    if text is None:
        return 0
    sign, digits = (-1, text[1:]) if text.startswith('-') else (1, text)
    n = 0
    for c in digits:
        if not c.isdigit() or not c.isascii():
            break
        n = n * 10 + int(c)
    return sign * min(n, 2**31 - 1)


def styles_answer(i, root, out):
    ids = []
    for style in root.iter(W + 'style'):
        sid = style.get(W + 'styleId')
        if sid is not None:
            ids.append((sid, style))
    first = {}
    for n, (sid, _) in enumerate(ids):
        first.setdefault(sid, n)
    taken = set()
    for n, (sid, style) in enumerate(ids):
        kind = style.get(W + 'type')
        nxt = style.find(W + 'next')
        follow = n if nxt is None or not len(nxt.attrib) else first.get(list(nxt.attrib.values())[0], 0)
        hidden = style.find(W + 'hidden') is not None or style.find(W + 'semiHidden') is not None
        linked = style.find(W + 'link') is not None
        custom = style.get(W + 'customStyle') in ON
        offered = kind in ('paragraph', 'character') and not hidden and not (kind == 'character' and linked)
        if kind in ('paragraph', 'character') and not custom and sid in DEFAULTS and \
                not (kind == 'character' and linked):
            taken.add(sid)
        out.append('S\t%d\t%d\t%s\t%d\t%d' % (i, n, sid, follow, 1 if offered else 0))
    for sid in DEFAULTS:
        if sid not in taken:
            out.append('D\t%d\t%s' % (i, sid))
    resolved_styles(i, root, ids, first, out)


def on_off(element):
    value = element.get(W + 'val')
    return not (value is not None and ((len(value) == 1 and value == '0') or value in ('off', 'false')))


def hex_value(text):
    if text is None or text == 'auto':
        return 0
    n = 0
    for c in text:
        if c not in '0123456789ABCDEF':
            return 0
        n = n * 16 + int(c, 16)
    return n & 0xFFFFFFFF


JC = {'left': 0, 'center': 1, 'right': 2, 'both': 3, 'distribute': 4}


def lay_properties(container, props):
    # The w:pPr and w:rPr children of a style or of the document defaults, over props.
    ppr = container.find(W + 'pPr')
    if ppr is not None:
        jc = ppr.find(W + 'jc')
        if jc is not None and val(jc) in JC:
            props['jc'] = JC[val(jc)]
        ind = ppr.find(W + 'ind')
        if ind is not None:
            for name, key in (('left', 'left'), ('right', 'right')):
                if ind.get(W + name) is not None:
                    props[key] = decimal(ind.get(W + name))
            if ind.get(W + 'firstLine') is not None:
                props['first'] = decimal(ind.get(W + 'firstLine'))
            if ind.get(W + 'hanging') is not None:
                props['first'] = -decimal(ind.get(W + 'hanging'))
        spacing = ppr.find(W + 'spacing')
        if spacing is not None:
            for name in ('before', 'after'):
                if spacing.get(W + name) is not None:
                    props[name] = decimal(spacing.get(W + name)) & 0xFFFFFFFF
            if spacing.get(W + 'line') is not None:
                line = decimal(spacing.get(W + 'line'))
                if spacing.get(W + 'lineRule') == 'exact':
                    line = -line
                props['line'] = ((line + 0x8000) & 0xFFFF) - 0x8000
    rpr = container.find(W + 'rPr')
    if rpr is not None:
        for tag, key in (('b', 'bold'), ('i', 'italic')):
            element = rpr.find(W + tag)
            if element is not None:
                props[key] = 1 if on_off(element) else 0
        sz = rpr.find(W + 'sz')
        if sz is not None:
            props['size'] = decimal(val(sz)) & 0xFFFF
        color = rpr.find(W + 'color')
        if color is not None:
            props['colour'] = hex_value(val(color))


def resolved_styles(i, root, ids, first, out):
    defaults = {'bold': 0, 'italic': 0, 'size': 22, 'colour': 0, 'jc': 0, 'left': 0, 'right': 0, 'first': 0,
                'before': 0, 'after': 200, 'line': 276}
    doc_defaults = root.find(W + 'docDefaults')
    if doc_defaults is not None:
        ppr_default = doc_defaults.find(W + 'pPrDefault')
        if ppr_default is not None:
            defaults['after'], defaults['line'] = 0, 240
            lay_properties(ppr_default, defaults)
        rpr_default = doc_defaults.find(W + 'rPrDefault')
        if rpr_default is not None:
            defaults['size'] = 20
            lay_properties(rpr_default, defaults)
    for n, (sid, style) in enumerate(ids):
        chain = []
        current = n
        while len(chain) < 64 and current not in chain:
            chain.append(current)
            based = ids[current][1].find(W + 'basedOn')
            if based is None:
                break
            current = first.get(val(based), 0)
        props = dict(defaults)
        for k in reversed(chain):
            lay_properties(ids[k][1], props)
        out.append('P\t%d\t%d\t' % (i, n) + '\t'.join(str(props[key]) for key in (
            'bold', 'italic', 'size', 'colour', 'jc', 'left', 'right', 'first', 'before', 'after', 'line')))


def level_text(text):
    units = []
    k = 0
    while k < len(text):
        c = text[k]
        if c == '%' and k + 1 < len(text) and '1' <= text[k + 1] <= '9':
            units.append(ord(text[k + 1]) - ord('1'))
            k += 2
            continue
        o = ord(c)
        if o > 0xFFFF:
            o = ord('_')
        elif 0xF000 <= o <= 0xF0FF:
            o &= 0xFF
        units.append(o)
        k += 1
    return units


def read_level(lvl, entry, level):
    for child in lvl:
        tag = child.tag
        if tag == W + 'start':
            entry['start'] = decimal(val(child))
        elif tag == W + 'numFmt':
            entry['format'] = FORMATS.get(val(child), 0)
        elif tag == W + 'lvlJc':
            entry['alignment'] = {'center': 1, 'right': 2}.get(val(child), 0)
        elif tag == W + 'suff':
            entry['follow'] = {'space': 1, 'nothing': 2}.get(val(child), 0)
        elif tag == W + 'lvlText':
            entry['text'] = level_text(val(child) or '')
        elif tag == W + 'lvlRestart':
            n = decimal(val(child))
            if n <= level:
                entry['restart'] = n


def numbering_answer(i, root, out):
    abstracts = {}
    for a in root.findall(W + 'abstractNum'):
        abstracts.setdefault(decimal(a.get(W + 'abstractNumId')), a)
    for num in root.findall(W + 'num'):
        num_id = decimal(num.get(W + 'numId'))
        ref = num.find(W + 'abstractNumId')
        abstract = abstracts.get(decimal(val(ref)) if ref is not None else 0)
        if abstract is None:
            out.append('X\t%d\t%d\tno abstract definition' % (i, num_id))
            continue
        if abstract.find(W + 'numStyleLink') is not None:
            out.append('X\t%d\t%d\tnumbering style link' % (i, num_id))
            continue
        for level in range(9):
            entry = {'start': 0, 'format': 0, 'alignment': 0, 'follow': 0, 'restart': level, 'text': [],
                     'overridden': 0}
            for lvl in abstract.findall(W + 'lvl'):
                if lvl.get(W + 'ilvl') is not None and decimal(lvl.get(W + 'ilvl')) == level:
                    read_level(lvl, entry, level)
            for override in num.findall(W + 'lvlOverride'):
                if override.get(W + 'ilvl') is None or decimal(override.get(W + 'ilvl')) != level:
                    continue
                for child in override:
                    if child.tag == W + 'lvl' and (child.get(W + 'ilvl') is None or
                                                   decimal(child.get(W + 'ilvl')) == level):
                        start = entry['start']
                        read_level(child, entry, level)
                        entry['start'] = start
                    elif child.tag == W + 'startOverride':
                        entry['start'] = decimal(val(child))
                        entry['overridden'] = 1
            out.append('L\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s' % (
                i, num_id, level, entry['start'], entry['format'], entry['alignment'], entry['follow'],
                entry['restart'], entry['overridden'], ','.join('%x' % u for u in entry['text'])))


def main():
    if sys.argv[1] == '--parts':
        out = []
        for i, path in enumerate(sys.argv[2:]):
            with open(path, 'rb') as f:
                numbering_answer(i, etree.fromstring(f.read()), out)
        print('\n'.join(out))
        return
    folder = sys.argv[1]
    out = []
    for i, path in enumerate(sys.argv[2:]):
        try:
            main_part = OpcPackage.open(path).main_document_part
        except Exception:
            continue
        present = {}
        for rel in main_part.rels.values():
            if rel.is_external:
                continue
            for kind in ('styles', 'numbering'):
                if rel.reltype == RT + kind and kind not in present:
                    present[kind] = rel.target_part.blob
        out.append('F\t%d\t%s\t%s' % (i, 'styles' if 'styles' in present else '-',
                                       'numbering' if 'numbering' in present else '-'))
        for kind, blob in present.items():
            with open(os.path.join(folder, '%d.%s.xml' % (i, kind)), 'wb') as f:
                f.write(blob)
            try:
                root = etree.fromstring(blob)
            except etree.XMLSyntaxError:
                out.append('X\t%d\t-1\t%s not well-formed' % (i, kind))
                continue
            (styles_answer if kind == 'styles' else numbering_answer)(i, root, out)
    with open(os.path.join(folder, 'answers.txt'), 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
