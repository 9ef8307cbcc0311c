"""Golden code-page tables for the VString tests, from Python's own codecs.

Prints one entry per line, "<table> <key hex> <value hex>":
  win2uni3 / win2uni12   byte -> UTF-16 unit as read from Windows-1252 text (and its suits variant)
  uni2win3 / uni2win12   unit -> Windows-1252 byte, only for units that do not become an underscore
  mac2win                Mac Roman byte -> Windows-1252 byte
  cp1252_utf16le / cp1252_utf8   byte -> bytes of its character in UTF-16LE / UTF-8, defined bytes only
  utf8                   unit -> its UTF-8 bytes (surrogates encoded one by one)
The system's own departures from the published tables are applied here, each one named.
"""

UNDERSCORE = 0x5F


def cp1252_char(b):
    try:
        return bytes([b]).decode("cp1252")
    except UnicodeDecodeError:
        return None


def win_to_unicode(b, suits):
    if suits and b == 0x8D:
        return 0x2662  # white diamond suit in an unused position
    if suits and b == 0x8E:
        return 0x2663  # black club suit replaces Z with caron
    ch = cp1252_char(b)
    return UNDERSCORE if ch is None else ord(ch)


def unicode_to_win(u, suits):
    if suits and u in (0x2662, 0x25C7):
        return 0x8D
    if suits and u == 0x2663:
        return 0x8E
    if suits and u == 0x017D:
        return UNDERSCORE  # its byte holds the club suit
    try:
        return chr(u).encode("cp1252")[0]
    except UnicodeEncodeError:
        return UNDERSCORE


def mac_to_win(b):
    if (b < 0x20 and b not in (0x09, 0x0A, 0x0C, 0x0D)) or b == 0x7F:
        return UNDERSCORE  # control characters other than tab, line and page breaks are dropped
    look_alikes = {0xDA: 0x2F, 0xF5: 0x69, 0xFA: 0xB7}  # fraction slash, dotless i, dot above
    if b in look_alikes:
        return look_alikes[b]
    ch = bytes([b]).decode("mac_roman")
    if b == 0xDB:
        ch = "\u20ac"  # the later Mac Roman: euro sign where the old table had the currency sign
    try:
        return ch.encode("cp1252")[0]
    except UnicodeEncodeError:
        return UNDERSCORE


def main():
    out = []
    for suits, tag in ((False, "3"), (True, "12")):
        for b in range(256):
            out.append("win2uni%s %x %x" % (tag, b, win_to_unicode(b, suits)))
        for u in range(0x10000):
            w = unicode_to_win(u, suits)
            if w != UNDERSCORE or u == UNDERSCORE:
                out.append("uni2win%s %x %x" % (tag, u, w))
    for b in range(256):
        out.append("mac2win %x %x" % (b, mac_to_win(b)))
    for b in range(256):
        ch = cp1252_char(b)
        if ch is not None:
            out.append("cp1252_utf16le %x %s" % (b, ch.encode("utf_16_le").hex()))
            out.append("cp1252_utf8 %x %s" % (b, ch.encode("utf-8").hex()))
    for u in range(0x10000):
        out.append("utf8 %x %s" % (u, chr(u).encode("utf-8", "surrogatepass").hex()))
    print("\n".join(out))


main()
