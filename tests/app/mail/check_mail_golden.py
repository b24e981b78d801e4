#!/usr/bin/env python3
"""Reads the committed outgoing messages with Python's email package (policy.default), a reader that shares
nothing with ours: the part tree and its order, the decoded texts, subjects, senders and file names, and the
defects the parser finds.

Usage: check_mail_golden.py <folder of html-form.eml, plain-form.eml, plain-form-attachment.eml>
"""
import sys
from email import policy
from email.parser import BytesParser

from check_mail_python import name_notes

PDF_NAME = "报价单.pdf"
LONG_NAME = "季度报价单镕😀" * 8 + ".pdf"  # longer than one encoded word can hold

# (depth, content type, file name, content id, disposition) in the order the parts are written.
EXPECTED = {
    "html-form.eml": {
        "subject": "报价单 王镕 😀 2024",
        "from": "张三 <zhang@example.com>",
        "to": "wang@example.com, li@example.com",
        "cc": "boss@example.com",
        "tree": [
            (0, "multipart/mixed", None, None, None),
            (1, "multipart/related", None, None, None),
            (2, "multipart/alternative", None, None, None),
            (3, "text/plain", None, None, "inline"),
            (3, "text/html", None, None, "inline"),
            (2, "audio/mpeg", "song.mp3", "<__Orvane_Song>", "inline"),
            (2, "image/gif", "bg.gif", "<__Orvane_BackGroundPic>", "inline"),
            (2, "image/png", "pic1.png", "*", "inline"),
            (2, "image/jpeg", "pic2.jpg", "*", "inline"),
            (1, "application/pdf", PDF_NAME, None, "attachment"),
        ],
    },
    "plain-form.eml": {
        "subject": "纯文本 镕",
        "from": "zhang@example.com",
        "to": "a@example.com",
        "cc": None,
        "tree": [
            (0, "multipart/alternative", None, None, None),
            (1, "text/plain", None, None, "inline"),
        ],
    },
    "plain-form-attachment.eml": {
        "subject": "纯文本 镕",
        "from": "zhang@example.com",
        "to": "a@example.com",
        "cc": None,
        "tree": [
            (0, "multipart/mixed", None, None, None),
            (1, "multipart/alternative", None, None, None),
            (2, "text/plain", None, None, "inline"),
            (1, "application/pdf", LONG_NAME, None, "attachment"),
        ],
    },
}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def walk(part, depth=0):
    yield depth, part
    if part.is_multipart():
        for child in part.iter_parts():
            yield from walk(child, depth + 1)


def header_notes(name, part):
    """Defects of the header fields; a file name's are read by name_notes, which allows those of the kept
    encoded-word form only."""
    notes = []
    for field in part.keys():
        if field.lower() in ("content-type", "content-disposition"):
            continue
        for defect in getattr(part[field], "defects", ()):
            notes.append(f"{name}: {field}: {defect}")
    return notes + name_notes(name, part)


def check_message(folder, name, expected):
    with open(f"{folder}/{name}", "rb") as f:
        message = BytesParser(policy=policy.default).parse(f)
    check(str(message["subject"]) == expected["subject"], f"{name}: subject {message['subject']!r}")
    check(str(message["from"]) == expected["from"], f"{name}: from {message['from']!r}")
    check(str(message["to"]) == expected["to"], f"{name}: to {message['to']!r}")
    check((message["cc"] and str(message["cc"])) == expected["cc"], f"{name}: cc {message['cc']!r}")
    check(str(message["mime-version"]) == "1.0 (Created by Orvane)", f"{name}: mime-version")

    tree = []
    html = ""
    for depth, part in walk(message):
        check(not part.defects, f"{name}: {part.get_content_type()}: defects {part.defects}")
        failures.extend(header_notes(name, part))
        content_id = part["content-id"]
        tree.append((depth, part.get_content_type(), part.get_filename(), content_id and str(content_id),
                     part.get_content_disposition()))
        if part.get_content_maintype() == "text":
            text = part.get_content()
            check(part.get_content_charset() == "gb18030", f"{name}: charset {part.get_content_charset()}")
            check("镕" in text and "😀" in text, f"{name}: {part.get_content_type()} lost text: {text[:80]!r}")
            if part.get_content_subtype() == "html":
                html = text
        elif not part.is_multipart():
            check(len(part.get_content()) > 0, f"{name}: {part.get_filename()} has no bytes")
    # A picture's id comes from its path: only its presence is compared.
    got = [row[:3] + ("*" if want[3] == "*" and row[3] else row[3],) + row[4:]
           for row, want in zip(tree, expected["tree"])] + tree[len(expected["tree"]):]
    check(got == expected["tree"], f"{name}: tree\n  got      {tree}\n  expected {expected['tree']}")

    # Every inline part is referred to from the HTML as "cid:" and its id without brackets.
    for depth, part in walk(message):
        content_id = part["content-id"]
        if content_id and html:
            bare = str(content_id).strip("<>")
            check(f"cid:{bare}" in html, f"{name}: no reference to cid:{bare}")


def main():
    folder = sys.argv[1]
    for name, expected in EXPECTED.items():
        check_message(folder, name, expected)
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(EXPECTED)} messages, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
