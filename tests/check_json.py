#!/usr/bin/env python3
"""check_json.py BRACKWATER MAKE_JSON_DISKS WORKDIR

Runs the real program in JSON mode on the disks make_json_disks builds and
on runs that never reach a disk, reads every document back with Python's
own JSON parser, and compares it field by field with:
  - what the disk holds, read here from the image bytes on their own
    (VTOC, catalog, track/sector lists, headers, text lengths; a ProDOS
    volume's directories, entries, extended key blocks and bitmap);
  - what the text mode of the same run prints: every listing line and
    every message must be found in the document;
  - the files the run wrote, for their names and sizes.
Exits 1 after printing every difference found, 0 when there is none.
"""

import json
import os
import shutil
import subprocess
import sys

DISK_SIZE = 143360
TRACKS, SECTORS = 35, 16
# The listing's letters for the type bits, highest bit first.
TYPE_LETTERS = [(0x40, "L"), (0x20, "a"), (0x10, "s"), (0x08, "R"), (0x04, "B"), (0x02, "A"), (0x01, "I")]
# The usual mapping of DOS types to ProDOS's, lowest type bit first; no bit is text.
PRODOS_TYPES = [(0x01, 0xFA), (0x02, 0xFC), (0x04, 0x06), (0x08, 0xF2), (0x10, 0xFE), (0x20, 0xF3), (0x40, 0xF4)]

problems = []


def problem(case, text):
    problems.append(f"{case}: {text}")


def expect_equal(case, what, got, wanted):
    if got != wanted:
        problem(case, f"{what} is {got!r}, wanted {wanted!r}")


def strict_document(case, output):
    """The one line of standard output as JSON, strictly; None if it is not."""
    if not output.endswith(b"\n") or output.count(b"\n") != 1:
        problem(case, f"standard output is not one line ended by a line feed: {output[:200]!r}")
        return None

    def no_duplicates(pairs):
        keys = [key for key, _ in pairs]
        if len(keys) != len(set(keys)):
            raise ValueError(f"a key given twice in {keys}")
        return dict(pairs)

    def no_constants(name):
        raise ValueError(f"{name} is not JSON")

    try:
        text = output.decode("utf-8", errors="strict")
        return json.loads(text, object_pairs_hook=no_duplicates, parse_constant=no_constants)
    except (UnicodeDecodeError, ValueError) as error:
        problem(case, f"not a JSON document: {error}")
        return None


# ---- The disk as its bytes say, read without the program.

def read_disk(image):
    def sector(track, sec):
        start = (track * SECTORS + sec) * 256
        return image[start:start + 256]

    def on_disk(link):
        return link[0] < TRACKS and link[1] < SECTORS

    vtoc = sector(17, 0)
    free = sum(bin((vtoc[0x38 + 4 * t] << 8) | vtoc[0x39 + 4 * t]).count("1") for t in range(TRACKS))
    volume = {
        "file_system": "DOS 3.3", "volume_number": vtoc[6], "dos_release": vtoc[3], "catalog_sector": [vtoc[1], vtoc[2]],
        "free_sectors": free, "tracks": TRACKS, "sectors_per_track": SECTORS, "size": DISK_SIZE,
    }
    entries = []
    link, seen = (vtoc[1], vtoc[2]), set()
    while link != (0, 0) and on_disk(link) and link not in seen:
        seen.add(link)
        catalog = sector(*link)
        for index in range(7):
            raw = catalog[0x0B + 35 * index:0x0B + 35 * index + 35]
            if raw[0] == 0xFF or (raw[0] == 0 and raw[1] == 0):
                continue
            entries.append(read_entry(raw, sector, on_disk))
        link = (catalog[1], catalog[2])
    return volume, entries


def read_entry(raw, sector, on_disk):
    type_byte = raw[2]
    name_bytes = raw[3:33]
    name = bytes(b & 0x7F for b in name_bytes).decode("ascii").rstrip(" ")
    entry = {
        "name": name,
        # As the listing shows it: control characters as '_'.
        "path": "".join(c if c >= " " else "_" for c in name),
        "raw_name": name_bytes.hex().upper(),
        "type_byte": type_byte,
        "locked": type_byte >= 0x80,
        "sector_count": raw[33] | raw[34] << 8,
    }
    letters = "T" if type_byte & 0x7F == 0 else ""
    entry["type_letters"] = letters + "".join(letter for bit, letter in TYPE_LETTERS if type_byte & bit)
    entry["file_type"] = next((file_type for bit, file_type in PRODOS_TYPES if type_byte & bit), 0x04)
    if entry["file_type"] != 0x06:
        entry["aux_type"] = 0
    positions, lists, link, seen = {}, 0, (raw[0], raw[1]), set()
    while link != (0, 0):
        if not on_disk(link) or link in seen:
            entry["broken"] = True
            return entry
        seen.add(link)
        lst = sector(*link)
        lists += 1
        offset = lst[5] | lst[6] << 8
        for pair in range(122):
            data = (lst[12 + 2 * pair], lst[13 + 2 * pair])
            if data != (0, 0):
                positions[offset + pair] = data
        link = (lst[1], lst[2])
    entry["list_sectors"] = lists
    if not positions:
        entry["empty"] = True
        return entry
    count = max(positions) + 1
    entry["data_length"] = count * 256
    binary, basic, text = type_byte & 0x04, type_byte & 0x03, type_byte & 0x7F == 0
    if binary or basic:
        first = sector(*positions[0])
        words = (first[0] | first[1] << 8, first[2] | first[3] << 8)
        if binary:
            entry["address"], entry["length"] = words
            if not basic:
                entry["aux_type"] = words[0]  # a binary file's load address
            entry["data_length"] = words[1] + 4
        else:
            entry["length"] = words[0]
        if basic:
            entry["data_length"] = words[0] + 2
    if text:
        length = 0
        for position in range(count):
            if position not in positions:
                break
            data = sector(*positions[position])
            if 0 in data:
                length += data.index(0)
                break
            length += 256
        entry["data_length"] = length
    return entry


# ---- A ProDOS volume as its bytes say, read without the program: blocks in
# ProDOS order, block N at N * 512.

PRODOS_DATES_FROM = 1900


def prodos_stamp(raw):
    if raw == bytes(4):
        return None
    date = raw[0] | raw[1] << 8
    year = date >> 9
    year += 2000 if year < 40 else PRODOS_DATES_FROM
    return f"{year:04d}-{date >> 5 & 15:02d}-{date & 31:02d}T{raw[3]:02d}:{raw[2]:02d}"


def prodos_name(raw, case_word):
    name = raw[1:1 + (raw[0] & 15)].decode("ascii")
    if case_word & 0x8000:
        name = "".join(c.lower() if case_word & (0x4000 >> i) else c for i, c in enumerate(name))
    return name


def read_prodos(image):
    def block(number):
        return image[number * 512:number * 512 + 512]

    def read_directory(key, parent, entries):
        number, first = key, True
        while number:
            data = block(number)
            for slot in range(1 if first else 0, 13):
                raw = data[4 + slot * 0x27:4 + (slot + 1) * 0x27]
                storage = raw[0] >> 4
                if storage == 0:
                    continue
                name = prodos_name(raw, raw[0x1C] | raw[0x1D] << 8)
                entry = {
                    "path": parent + name, "name": name, "directory": storage == 0xD,
                    "file_type": raw[0x10], "aux_type": raw[0x1F] | raw[0x20] << 8, "storage_type": storage,
                    "eof": raw[0x15] | raw[0x16] << 8 | raw[0x17] << 16,
                    "blocks_used": raw[0x13] | raw[0x14] << 8, "access": raw[0x1E],
                    "locked": raw[0x1E] & 0xC2 == 0,
                }
                for field, at in (("created", 0x18), ("modified", 0x21)):
                    if prodos_stamp(raw[at:at + 4]):
                        entry[field] = prodos_stamp(raw[at:at + 4])
                key_block = raw[0x11] | raw[0x12] << 8
                if storage == 5:  # the data fork's length, and the resource fork's
                    forks = block(key_block)
                    entry["eof"] = forks[5] | forks[6] << 8 | forks[7] << 16
                    entry["resource_eof"] = forks[0x105] | forks[0x106] << 8 | forks[0x107] << 16
                entries.append(entry)
                if storage == 0xD:
                    read_directory(key_block, entry["path"] + "/", entries)
            number, first = data[2] | data[3] << 8, False

    header = block(2)[4:4 + 0x27]
    total, bitmap = header[0x25] | header[0x26] << 8, header[0x23] | header[0x24] << 8
    free = sum(block(bitmap + number // 4096)[number % 4096 // 8] >> (7 - number % 8) & 1 for number in range(total))
    volume = {
        "file_system": "ProDOS", "volume_name": prodos_name(header, header[0x16] | header[0x17] << 8),
        "total_blocks": total, "free_blocks": free,
    }
    entries = []
    read_directory(2, "", entries)
    return volume, entries


PRODOS_ENTRY_TYPES = {"path": str, "name": str, "directory": bool, "type_letters": str, "file_type": int,
                      "aux_type": int, "storage_type": int, "eof": int, "blocks_used": int, "access": int,
                      "locked": bool, "listed": bool, "ok": bool}
# DOS's fields, which a ProDOS entry leaves out.
DOS_ONLY = ("raw_name", "type_byte", "sector_count", "list_sectors", "data_length", "address", "length")


def compare_with_prodos(case, document, image_path):
    volume, entries = read_prodos(open(image_path, "rb").read())
    image = document.get("image", {})
    for field, wanted in volume.items():
        expect_equal(case, f"image {field}", image.get(field), wanted)
    for field in ("volume_number", "dos_release", "catalog_sector", "free_sectors"):
        if field in image:
            problem(case, f"image has DOS's {field}")
    got = document.get("entries", [])
    expect_equal(case, "entry paths", [entry.get("path") for entry in got], [entry["path"] for entry in entries])
    for entry, wanted in zip(got, entries):
        where = f"entry {wanted['path']}"
        for field, kind in PRODOS_ENTRY_TYPES.items():
            if type(entry.get(field)) is not kind:
                problem(case, f"{where} {field} is {entry.get(field)!r}, not of type {kind.__name__}")
        for field in ("created", "modified", "resource_eof"):
            if field not in wanted and field in entry:
                problem(case, f"{where} has {field} that the volume does not give")
        for field, value in wanted.items():
            expect_equal(case, f"{where} {field}", entry.get(field), value)
        for field in DOS_ONLY:
            if field in entry:
                problem(case, f"{where} has DOS's {field}")


def names_in_text(case, document, text):
    """The ProDOS catalog of the text mode, directory by directory, names
    every entry the document gives, and says every message it gives."""
    lines = text.split("\n")
    for entry in document.get("entries", []):
        if not any(line[1:].startswith(entry["name"] + " ") for line in lines):
            problem(case, f"the text mode does not list {entry['path']}")
        for message in entry.get("messages", []):
            if message not in lines:
                problem(case, f"the text mode does not say {message!r}")


# ---- One run, in both modes.

def run(case, arguments, cwd, prodos=False):
    json_run = subprocess.run(arguments + ["JSON"], cwd=cwd, capture_output=True, timeout=60)
    text_run = subprocess.run(arguments, cwd=cwd, capture_output=True, timeout=60)
    if json_run.returncode != text_run.returncode:
        problem(case, f"exit status {json_run.returncode} with JSON, {text_run.returncode} without")
    if json_run.stderr:
        problem(case, f"standard error without VERBOSE: {json_run.stderr[:200]!r}")
    document = strict_document(case, json_run.stdout)
    if document is None:
        return None
    expect_equal(case, "schema_version", document.get("schema_version"), 1)
    expect_equal(case, "program name", document.get("program", {}).get("name"), "brackwater")
    if not isinstance(document.get("program", {}).get("version"), str):
        problem(case, "no program version")
    result = document.get("result", {})
    expect_equal(case, "exit_status", result.get("exit_status"), json_run.returncode)
    expect_equal(case, "result ok", result.get("ok"), json_run.returncode == 0)
    if prodos:
        names_in_text(case, document, text_run.stdout.decode("latin-1"))
    else:
        compare_with_text(case, document, text_run.stdout.decode("latin-1"))
    return document


def listing_line(entry):
    """The text listing's line, rebuilt from the document."""
    shown = "".join(chr(b & 0x7F) if (b & 0x7F) >= 0x20 else "_" for b in bytes.fromhex(entry["raw_name"]))
    if entry.get("deleted"):
        shown = shown[:29]
    line = f"{'*' if entry['locked'] else ' '}{entry['type_letters']} {entry['sector_count']:03d} {shown}"
    if "address" in entry:
        line += f",A${entry['address']:X},L${entry['length']:X}"
        if entry["type_byte"] & 0x03:
            line += f",L${entry['address']:X}"
    elif "length" in entry:
        line += f",L${entry['length']:X}"
    return line


def compare_with_text(case, document, text):
    """Every line the text mode prints is in the document: the listing as
    entries, the messages as strings, in the same order."""
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if "usage" in document:
        usage = document["usage"]
        if not text.startswith(usage):
            problem(case, "the usage text differs from the text mode's")
        lines = text[len(usage):].split("\n")[:-1]
    expected = []
    for entry in document.get("entries", []):
        if entry.get("deleted"):
            expected += [entry["listing_line"]] + entry.get("messages", [])
            continue
        expected += entry.get("messages", [])
        if entry.get("listed"):
            expected.append(listing_line(entry))
    check = document.get("check", {}).get("text", [])
    run_messages = document.get("messages", [])
    # The run's own messages come before the walk or after it, the count of
    # failed files before the health report.
    for split in range(len(run_messages) + 1):
        before, after = run_messages[:split], run_messages[split:]
        if lines in (before + expected + check + after, before + expected + after + check):
            return
    problem(case, f"the text mode prints {lines!r}\nthe document gives {run_messages!r} and {expected!r}")


def compare_with_disk(case, document, image_path, keep_going=False):
    volume, entries = read_disk(open(image_path, "rb").read())
    image = document.get("image", {})
    for field, wanted in volume.items():
        expect_equal(case, f"image {field}", image.get(field), wanted)
    expect_equal(case, "image container", image.get("container"), "DOS-order dump")
    got = document.get("entries", [])
    for index, wanted in enumerate(entries):
        if index >= len(got):
            problem(case, f"entry {index} ({wanted['name']}) missing")
            return
        entry = got[index]
        where = f"entry {index} ({wanted['name']})"
        for field in ("name", "path", "raw_name", "type_byte", "type_letters", "locked", "sector_count",
                      "file_type"):
            expect_equal(case, f"{where} {field}", entry.get(field), wanted[field])
        if wanted.get("broken"):
            expect_equal(case, f"{where} ok", entry.get("ok"), False)
            if not entry.get("messages"):
                problem(case, f"{where} failed without a message")
            if not keep_going:
                expect_equal(case, "entries after a broken one", len(got), index + 1)
                return
            continue
        expect_equal(case, f"{where} ok", entry.get("ok"), True)
        expect_equal(case, f"{where} listed", entry.get("listed"), not wanted.get("empty") or keep_going)
        if not entry.get("listed"):
            continue
        for field in ("address", "length", "data_length", "list_sectors", "aux_type"):
            if field in wanted:
                expect_equal(case, f"{where} {field}", entry.get(field), wanted[field])
        for field in ("address", "length"):
            if field not in wanted and field in entry:
                problem(case, f"{where} has {field} {entry[field]} that the disk does not give")
    expect_equal(case, "entry count", len(got), len(entries))


def compare_outputs(case, document, cwd):
    written = 0
    for entry in document.get("entries", []):
        output = entry.get("output")
        if entry.get("directory"):
            if output is not None:
                problem(case, f"directory {entry.get('path')!r} has an output")
            continue
        if output is None and not entry.get("listed"):
            continue  # passed over before anything was planned for it
        if output is None:
            problem(case, f"entry {entry.get('name')!r} has no output under DUMPFILES")
            continue
        outputs = [output]
        if entry.get("resource_eof"):
            outputs.append(entry.get("resource_output") or {})
            if not outputs[1].get("name", "").endswith("#rsrc"):
                problem(case, f"entry {entry.get('path')!r} has no resource fork output")
        elif "resource_output" in entry:
            problem(case, f"entry {entry.get('path')!r} has a resource fork output and no resource fork")
        written += sum(compare_output(case, entry, each, cwd) for each in outputs)
    return written


def compare_output(case, entry, output, cwd):
    """1 when the output was written and is there with its bytes."""
    if not output.get("written"):
        if not isinstance(output.get("reason"), str):
            problem(case, f"entry {entry.get('name')!r} not written and no reason given")
        return 0
    path = os.path.join(cwd, output["name"])
    if not os.path.isfile(path):
        problem(case, f"output {output['name']!r} is not there")
    else:
        expect_equal(case, f"bytes of {output['name']!r}", output.get("bytes"), os.path.getsize(path))
    return 1


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    program, make_disks, workdir = (os.path.abspath(argument) for argument in sys.argv[1:])
    os.makedirs(workdir, exist_ok=True)
    subprocess.run([make_disks, workdir], check=True)
    with open(os.path.join(workdir, "short.dsk"), "wb") as short:
        short.write(bytes(1000))

    for disk in ("sample.dsk", "types.dsk", "damaged.dsk"):
        path = os.path.join(workdir, disk)
        document = run(disk, [program, f"DISKIMAGE={disk}"], workdir)
        if document is not None:
            compare_with_disk(disk, document, path)
        case = f"{disk} KEEPGOING"
        document = run(case, [program, f"DISKIMAGE={disk}", "KEEPGOING"], workdir)
        if document is not None:
            compare_with_disk(case, document, path, keep_going=True)
            failed = sum(1 for entry in document["entries"] if not entry["ok"])
            if failed:
                expect_equal(case, "summary failed_files", document.get("summary", {}).get("failed_files"), failed)

    # A ProDOS volume in either sector order: the same entries.
    documents = {}
    for disk in ("prodos.po", "prodos.dsk"):
        document = run(disk, [program, f"DISKIMAGE={disk}"], workdir, prodos=True)
        if document is not None:
            compare_with_prodos(disk, document, os.path.join(workdir, "prodos.po"))
            documents[disk] = document
    if len(documents) == 2 and documents["prodos.po"]["entries"] != documents["prodos.dsk"]["entries"]:
        problem("prodos.dsk", "entries differ from those of the same volume in ProDOS order")

    outputs = os.path.join(workdir, "out")
    shutil.rmtree(outputs, ignore_errors=True)
    os.makedirs(outputs, exist_ok=True)
    for case, disk in (("types.dsk DUMPFILES", "types.dsk"), ("prodos.po DUMPFILES", "prodos.po")):
        document = run(case, [program, f"DISKIMAGE={disk}", "DUMPFILES", "NAMEPREFIX=out/"], workdir,
                       prodos=disk.startswith("prodos"))
        if document is not None and compare_outputs(case, document, workdir) == 0:
            problem(case, "no file written")

    # Runs that never reach a disk: one line all the same, with the reason.
    for case, arguments, status in [
        ("missing image", ["DISKIMAGE=missing.dsk"], 20),
        ("wrong size", ["DISKIMAGE=short.dsk"], 20),
        ("no image name", ["VERBOSE"], 10),
        ("usage first", ["?", "DISKIMAGE=sample.dsk"], 0),
        ("option too long", ["NAMEPREFIX=" + "x" * 300, "DISKIMAGE=sample.dsk"], 10),
        ("printshop pair over the image", ["DISKIMAGE=sample.nam", "PRINTSHOP"], 10),
    ]:
        document = run(case, [program] + arguments, workdir)
        if document is None:
            continue
        expect_equal(case, "exit status", document["result"]["exit_status"], status)
        if status != 0 and not document.get("messages"):
            problem(case, "no message says why the run failed")

    for line in problems:
        print(line)
    print(f"check_json.py: {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
