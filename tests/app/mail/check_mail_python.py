#!/usr/bin/env python3
"""Reads built outgoing messages with Python's email package (policy.default), a reader that shares nothing with
ours, and checks that every text arrives as written: subject, plain and HTML text and attachment name, no "?" in
place of a character, the charset each text says, names read from their RFC 2231 parameters without a defect, no
line over 998 bytes, no defect on any part.

Usage: check_mail_python.py <folder>
The folder holds the messages and "expected.json": a list of {"file", "text", "charset", "places"}, where places
names what holds the text: "subject", "plain", "html", "file name" (the attachment is the text + ".txt").
"""
import json
import re
import sys
from email import _header_value_parser as header_parser
from email import policy
from email.parser import BytesParser

MAX_LINE = 998

# What Python notes about the encoded-word form of a name (name="=?...?="), which older readers expect and the
# builder keeps beside the RFC 2231 form: readers that know both take the RFC 2231 one, and so does Python.
LEGACY_NAME_NOTES = {
    "encoded word inside quoted string",
    "missing trailing whitespace after encoded-word",
    "duplicate parameter name; duplicate ignored",
}


def parameters(raw_value, field):
    """The parameter tokens of a Content-Type or Content-Disposition value as Python parses it."""
    if field == "content-type":
        tree = header_parser.parse_content_type_header(raw_value)
    else:
        tree = header_parser.parse_content_disposition_header(raw_value)
    for token in tree:
        if token.token_type == "mime-parameters":
            for parameter in token:
                if parameter.token_type.endswith("parameter"):
                    yield parameter


def name_notes(where, part):
    """Notes about a part's file-name parameters that are not the kept encoded-word form's: every RFC 2231
    parameter reads without a defect, and a name that needs encoding has one."""
    notes = []
    for field, raw in part.raw_items():
        field = field.lower()
        if field not in ("content-type", "content-disposition"):
            continue
        raw = raw.replace("\r\n", "").replace("\n", "")
        extended = []
        for parameter in parameters(raw, field):
            text = [str(defect) for defect in parameter.all_defects]
            if parameter.extended:
                extended.append(parameter)
                notes += [f"{where}: {field}: RFC 2231 parameter: {t}" for t in text]
            else:
                notes += [f"{where}: {field}: {t}" for t in text if t not in LEGACY_NAME_NOTES]
        name = part.get_filename("")
        if name and not name.isascii() and not extended:
            notes.append(f"{where}: {field}: no RFC 2231 parameter for {name!r}")
    return notes


def check_message(folder, row, failures):
    where = row["file"]
    with open(f"{folder}/{where}", "rb") as f:
        raw = f.read()
    for number, line in enumerate(raw.split(b"\r\n"), 1):
        if len(line) > MAX_LINE:
            failures.append(f"{where}: line {number} has {len(line)} bytes")
    message = BytesParser(policy=policy.default).parsebytes(raw)
    text, places, charset = row["text"], row["places"], row["charset"]

    def same(what, got, expected):
        if got != expected:
            failures.append(f"{where}: {what}: {got!r} instead of {expected!r}")

    if "subject" in places:
        same("subject", str(message["subject"]), text)
        if not text.isascii():
            header = raw.split(b"\r\n\r\n", 1)[0].replace(b"\r\n ", b" ").decode("ascii")
            subject = next(line for line in header.split("\r\n") if line.startswith("Subject:"))
            labels = {label.lower() for label in re.findall(r"=\?([^?]+)\?[BbQq]\?", subject)}
            same("subject charset", labels, {charset})
    seen = set()
    for part in message.walk():
        if part.defects:
            failures.append(f"{where}: {part.get_content_type()}: defects {part.defects}")
        failures.extend(name_notes(where, part))
        if part.is_multipart():
            continue
        kind = part.get_content_type()
        if kind in ("text/plain", "text/html") and part.get_filename() is None:
            place = "plain" if kind == "text/plain" else "html"
            seen.add(place)
            same(f"{place} charset", part.get_content_charset(), charset)
            content = part.get_content()
            if text not in content:
                failures.append(f"{where}: {place} lost the text: {content[:120]!r}")
            if content.count("?") != text.count("?"):
                failures.append(f"{where}: {place} has a '?' the text has not")
        elif part.get_filename() is not None:
            seen.add("file name")
            same("file name", part.get_filename(), text + ".txt")
            same("content-type name", part["content-type"].params.get("name"), text + ".txt")
    for place in places:
        if place != "subject" and place not in seen:
            failures.append(f"{where}: no {place} part")


def main():
    folder = sys.argv[1]
    with open(f"{folder}/expected.json", encoding="utf-8") as f:
        rows = json.load(f)
    failures = []
    for row in rows:
        check_message(folder, row, failures)
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(rows)} messages, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
