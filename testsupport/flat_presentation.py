"""A flat ODP presentation stored by LibreOffice as a PowerPoint 97-2003 fixture, with the thumbnail
LibreOffice puts in the summary information zeroed (the file stays small; no reader here uses it)."""
import os

import olefile

import lo_session


def store_as_ppt(flat_odp, target):
    """Writes the flat ODP text beside target, has LibreOffice store it as target, and removes it."""
    source = os.path.splitext(target)[0] + '.fodp'
    with open(source, 'w', encoding='utf-8') as out:
        out.write(flat_odp)
    with lo_session.LibreOffice() as office:
        doc = office.open(source)
        office.store(doc, target, 'MS PowerPoint 97')
        doc.close(True)
    os.remove(source)
    with olefile.OleFileIO(target, write_mode=True) as ole:
        name = '\x05SummaryInformation'
        ole.write_stream(name, bytes(ole.get_size(name)))
