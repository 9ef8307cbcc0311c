#!/usr/bin/python3
"""Writes the spreadsheet engine's locale overlay files (cel_<locale>.xml) for the program's nine
locales from the C library's locale sources (/usr/share/i18n/locales, package "locales"): the names
of the weekdays and months, abbreviated and in full, and the months' first letters. What a file
does not hold (sheet names, function names, formats, currencies) the engine takes from its own
English defaults and the regional formats of the locale's index.

    make-overlays.py [output folder]   (default: this script's folder)
"""
import os
import re
import sys
from xml.sax.saxutils import escape, quoteattr

LOCALES = ["en_US", "en_GB", "es_ES", "it_IT", "fr_FR", "fi_FI", "pt_BR", "ru_RU", "de_DE"]
SOURCES = "/usr/share/i18n/locales"
DAYS = ["sun", "mon", "tue", "wed", "thu", "fri", "sat"]
MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"]


def unescape(text):
    return re.sub(r"<U([0-9A-Fa-f]{4,8})>", lambda m: chr(int(m.group(1), 16)), text)


def lc_time(name):
    """The LC_TIME keywords of a locale source, following its "copy" lines."""
    with open(os.path.join(SOURCES, name), encoding="utf-8") as source:
        lines = source.read().split("\n")
    body, inside = [], False
    for line in lines:
        if line.startswith("LC_TIME"):
            inside = True
            continue
        if line.startswith("END LC_TIME"):
            break
        if inside and not line.lstrip().startswith("%"):
            body.append(line)
    # A line ending in the escape character "/" continues on the next.
    text = "\n".join(body).replace("/\n", "")
    keywords = {}
    for line in text.split("\n"):
        parts = line.strip().split(None, 1)
        if len(parts) == 2:
            keywords[parts[0]] = [unescape(v) for v in re.findall(r'"((?:[^"/]|/.)*)"', parts[1])]
    if "copy" in keywords:
        inherited = lc_time(keywords["copy"][0])
        inherited.update({k: v for k, v in keywords.items() if k != "copy"})
        return inherited
    return keywords


def overlay(name):
    time = lc_time(name)
    strings = []
    for i, day in enumerate(DAYS):
        strings.append(("full-" + day, time["day"][i]))
        strings.append(("part-" + day, time["abday"][i]))
    # Where a language declines month names, alt_mon holds them as they stand alone.
    months = time.get("alt_mon", time["mon"])
    short_months = time.get("ab_alt_mon", time["abmon"])
    for i, month in enumerate(MONTHS):
        strings.append(("full-" + month, months[i]))
        strings.append(("part-" + month, short_months[i]))
        strings.append(("char-" + month, months[i][:1].upper()))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- Made by make-overlays.py from the C library's locale data. -->",
             "<localization component=\"cel\" locale=%s>" % quoteattr(name)]
    lines += ["  <string id=%s>%s</string>" % (quoteattr(i), escape(v)) for i, v in strings]
    lines.append("</localization>")
    return "\n".join(lines) + "\n"


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    for name in LOCALES:
        with open(os.path.join(folder, "cel_%s.xml" % name), "w", encoding="utf-8") as out:
            out.write(overlay(name))


if __name__ == "__main__":
    main()
