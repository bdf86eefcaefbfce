"""The replay that the structures' text is checked against, written as plainly as it can be: the
texts of a trace file's patches put into one Python string at their positions."""

import gzip
import json


def recorded_patches(path):
    """The (position, text) of every patch of a gzip-compressed trace file, in file order."""
    with gzip.open(path, "rt", encoding="ascii") as f:
        doc = json.load(f)
    return [(p[0], p[2]) for txn in doc["txns"] for p in txn["patches"]]


def plain_replay(patches):
    """The text after the (position, text) patches: a position below 0 is the start, one beyond
    the end is the end."""
    text = ""
    for position, text_inserted in patches:
        if text_inserted:
            position = max(0, min(position, len(text)))
            text = text[:position] + text_inserted + text[position:]
    return text
