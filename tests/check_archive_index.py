#!/usr/bin/env python3
"""check_archive_index.py BRACKWATER MAKE_INDEX_DISKS MAKE_JSON_DISKS ARCHIVES_MD WORKDIR

Builds a folder of images with the project's own builders, indexes it as
docs/archives.md says (the command lines taken from that page and run as
they stand, with the program first on PATH) and checks:
  - one JSON line per file, each read back by Python's JSON parser, in the
    order of a walk of the folders, the same with -j 1 and -j 2; the file that
    is no image with a line saying so (not loaded, and why), status 1;
  - each file's sha256 against the data the builder put in it;
  - the page's SQLite blocks (load, STARTUP, duplicates) against the same
    questions answered here from the documents, when sqlite3 is installed;
  - the page's GNU parallel command lines (the local one, and the one over
    machines with the local machine as its only login) against `ls -r`, in
    the order of the sorted paths, when parallel is installed.
"""

import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

problems = []


def problem(case, text):
    problems.append(f"{case}: {text}")


def shell(command, workdir, env):
    return subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=workdir, env=env,
                          capture_output=True, timeout=300)


def fenced_blocks(page, language):
    return re.findall(r"^```" + language + r"\n(.*?)^```", page, re.S | re.M)


def block_with(blocks, needle, where):
    found = [block for block in blocks if needle in block]
    if len(found) != 1:
        problem(where, f"expected one block holding {needle!r}, found {len(found)}")
        return None
    return found[0]


def read_lines(case, stdout):
    """The documents of a JSON Lines output, each line checked on its own."""
    text = stdout.decode("utf-8", errors="strict")
    if text and not text.endswith("\n"):
        problem(case, "output does not end with a line feed")
    documents = []
    for number, line in enumerate(text.splitlines(), 1):
        try:
            document = json.loads(line)
        except json.JSONDecodeError as error:
            problem(case, f"line {number} is not JSON: {error}")
            continue
        if not isinstance(document, dict) or "image" not in document:
            problem(case, f"line {number} is not an image's document")
            continue
        documents.append(document)
    return documents


def without_name(document):
    copy = json.loads(json.dumps(document))
    copy["image"].pop("name", None)
    return copy


def file_entries(document):
    return [entry for entry in document.get("entries", [])
            if not entry.get("directory") and not entry.get("deleted")]


def main():
    program, make_index, make_json, page_path, workdir = map(os.path.abspath, sys.argv[1:6])
    shutil.rmtree(workdir, ignore_errors=True)
    archive = os.path.join(workdir, "ARCHIVE")
    os.makedirs(os.path.join(archive, "json"))
    manifest_path = os.path.join(workdir, "manifest.json")
    subprocess.run([make_index, archive, manifest_path], check=True)
    subprocess.run([make_json, os.path.join(archive, "json")], check=True)
    with open(manifest_path) as stream:
        manifest = json.load(stream)
    with open(page_path) as stream:
        page = stream.read()
    env = dict(os.environ, LC_ALL="C")
    # The page's command lines call `brackwater`: this program, whatever its file's name.
    bin_dir = os.path.join(workdir, "bin")
    os.makedirs(bin_dir)
    os.symlink(os.path.abspath(program), os.path.join(bin_dir, "brackwater"))
    env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "")

    # The images under the folder in the order of `ls -r`: each folder's
    # entries in byte order of their names, a subfolder's files where its
    # name falls; and in the order of `find | sort`: by whole paths.
    def walk(folder):
        for name in sorted(os.listdir(os.path.join(archive, folder)), key=os.fsencode):
            path = os.path.join(folder, name) if folder else name
            if os.path.isdir(os.path.join(archive, path)):
                yield from walk(path)
            else:
                yield path
    every_file = list(walk(""))
    images = [path for path in every_file if path not in manifest["not_images"]]
    sorted_files = sorted(every_file, key=os.fsencode)
    if every_file == sorted_files:
        problem("make_index_disks", "no folder where the two orders differ")

    # The index, as the page makes it.
    command = block_with(fenced_blocks(page, "sh"), "ls -r --json --hash ARCHIVE/", "archives.md")
    if command is None:
        return report()
    run = shell(command.strip(), workdir, env)
    case = "ls -r --json --hash"
    if run.returncode != 1:
        problem(case, f"exit status {run.returncode}, expected 1 (a file is no image)")
    with open(os.path.join(workdir, "index.jsonl"), "rb") as stream:
        index_bytes = stream.read()
    every_document = read_lines(case, index_bytes)
    names = [document["image"].get("name", "") for document in every_document]
    if len(names) != len(every_file) or \
       not all(name == "ARCHIVE/" + path for name, path in zip(names, every_file)):
        problem(case, f"files {names}, expected {every_file} in this order")
    for document in every_document:
        name = document["image"].get("name", "")
        other = any(name.endswith("/" + path) for path in manifest["not_images"])
        if document["image"].get("loaded") is other:
            problem(case, f"{name}: loaded {document['image'].get('loaded')}")
        if other and (not document.get("messages") or "entries" in document):
            problem(case, f"{name}: no message says why it is not read, or it has entries")
    documents = [document for document in every_document if document["image"].get("loaded")]

    # The same index with one image at a time and two at once; no hashes
    # without --hash.
    for jobs in ("1", "2"):
        again = subprocess.run([program, "ls", "-r", "--json", "--hash", "-j", jobs, "ARCHIVE/"],
                               cwd=workdir, env=env, capture_output=True)
        if again.stdout != index_bytes:
            problem(f"-j {jobs}", "a different index")
    plain = subprocess.run([program, "ls", "-r", "--json", "ARCHIVE"], cwd=workdir, env=env, capture_output=True)
    if any("sha256" in entry for document in read_lines("no --hash", plain.stdout)
           for entry in document.get("entries", [])):
        problem("no --hash", "an entry has a sha256")

    # Every file entry has a hash; the built files have the hash of their data.
    by_name = {image: document for image in images for document in documents
               if document["image"].get("name", "").endswith("/" + image)}
    for document in documents:
        for entry in file_entries(document):
            # A file that could not be read, or holds no data at all, may have none.
            if entry.get("ok") is False or entry.get("listed") is False:
                continue
            if not re.fullmatch(r"[0-9a-f]{64}", str(entry.get("sha256"))):
                problem(document["image"].get("name"), f"{entry.get('path')}: sha256 {entry.get('sha256')!r}")
    for image in manifest["images"]:
        document = by_name.get(image["path"])
        if document is None:
            continue
        entries = {entry.get("path"): entry for entry in file_entries(document)}
        if sorted(entries) != sorted(image["files"]):
            problem(image["path"], f"files {sorted(entries)}, expected {sorted(image['files'])}")
        for path, data in image["files"].items():
            expected = hashlib.sha256(bytes.fromhex(data)).hexdigest()
            if path in entries and entries[path].get("sha256") != expected:
                problem(image["path"], f"{path}: sha256 {entries[path].get('sha256')}, expected {expected}")

    check_sqlite(page, every_document, workdir, env, manifest)
    check_parallel(page, every_document, sorted_files, workdir, env)
    return report()


def check_sqlite(page, every_document, workdir, env, manifest):
    if shutil.which("sqlite3") is None:
        print("check_archive_index.py: sqlite3 is not installed; the SQLite queries are not run")
        return
    blocks = fenced_blocks(page, "sql")
    load = block_with(blocks, ".import index.jsonl", "archives.md SQLite")
    startup = block_with(blocks, "'STARTUP'", "archives.md SQLite")
    duplicates = block_with(blocks, "HAVING", "archives.md SQLite")
    unread = block_with(blocks, "'$.entries') IS NULL", "archives.md SQLite")
    if None in (load, startup, duplicates, unread):
        return
    database = os.path.join(workdir, "index.db")
    if os.path.exists(database):
        os.remove(database)
    results = []
    for case, script in (("load", load), ("STARTUP", startup), ("duplicates", duplicates), ("not read", unread)):
        run = subprocess.run(["sqlite3", "-bail", database], input=script.encode(), cwd=workdir, env=env,
                             capture_output=True)
        if run.returncode != 0 or run.stderr:
            problem(f"sqlite3 {case}", f"status {run.returncode}: {run.stderr.decode(errors='replace')}")
        results.append(run.stdout.decode().splitlines())

    # The same questions, answered here from the documents.
    documents = [document for document in every_document if document["image"].get("loaded")]
    want_unread = ["ARCHIVE/" + path for path in manifest["not_images"]]
    if [line.split("|")[0] for line in results[3]] != want_unread:
        problem("sqlite3 not read", f"{results[3]}, expected {want_unread}")
    want_startup = sorted({document["image"]["name"] for document in documents
                           for entry in file_entries(document) if entry.get("name", "").upper() == "STARTUP"})
    if results[1] != want_startup:
        problem("sqlite3 STARTUP", f"{results[1]}, expected {want_startup}")
    if not any(name.endswith("/UTIL.po") for name in want_startup) or \
       not any(name.endswith("/BOOT.DSK") for name in want_startup):
        problem("STARTUP", f"the built disks with a STARTUP are not all found: {want_startup}")
    empty = hashlib.sha256(b"").hexdigest()
    disks_of = {}
    for document in documents:
        for entry in file_entries(document):
            if entry.get("sha256") and entry["sha256"] != empty:
                disks_of.setdefault(entry["sha256"], set()).add(document["image"]["name"])
    want = {sha: len(disks) for sha, disks in disks_of.items() if len(disks) > 1}
    found = {}
    for line in results[2]:
        sha, count, _ = line.split("|", 2)
        found[sha] = int(count)
    if found != want:
        problem("sqlite3 duplicates", f"{found}, expected {want}")
    # The built collection's own copies: the program and the binary on three
    # disks, under DOS and ProDOS, the notes on two.
    with open(os.path.join(workdir, "manifest.json")) as stream:
        games = next(image for image in json.load(stream)["images"] if image["path"] == "GAMES.DSK")
    for path, disks in (("HELLO", 3), ("CHIME", 3), ("NOTES", 2)):
        sha = hashlib.sha256(bytes.fromhex(games["files"][path])).hexdigest()
        if found.get(sha) != disks:
            problem("sqlite3 duplicates", f"GAMES.DSK {path} on {found.get(sha)} disks, expected {disks}")
    counts = [int(line.split("|")[1]) for line in results[2]]
    if counts != sorted(counts, reverse=True):
        problem("sqlite3 duplicates", f"not in the order of the number of disks: {counts}")


def check_parallel(page, documents, sorted_files, workdir, env):
    if shutil.which("parallel") is None:
        print("check_archive_index.py: GNU parallel is not installed; its command lines are not run")
        return
    blocks = fenced_blocks(page, "sh")
    local = block_with(blocks, "parallel -0 -k -X", "archives.md parallel")
    machines = block_with(blocks, "--sshlogin", "archives.md parallel")
    if local is None or machines is None:
        return
    # Over machines: the local machine (':') as the only login, two files a job.
    for old, new in (("/srv/archive", "ARCHIVE"), ("1/alpha,1/beta,1/:", "2/:"), ("-n 500", "-n 2")):
        if old not in machines:
            problem("archives.md parallel", f"the command over machines has no {old!r}")
        machines = machines.replace(old, new)
    # parallel is given the paths in the order of `sort`.
    want = [without_name(document) for path in sorted_files for document in documents
            if document["image"].get("name", "") == "ARCHIVE/" + path]
    for case, command in (("parallel, local", local), ("parallel, over machines", machines)):
        run = shell(command.strip().replace("> index.jsonl", "> parallel.jsonl"), workdir, env)
        # Its status counts the jobs that failed: those with a file that is no
        # image, or a disk with a damaged file.
        if not 1 <= run.returncode <= 101:
            problem(case, f"status {run.returncode}: {run.stderr.decode(errors='replace')}")
        with open(os.path.join(workdir, "parallel.jsonl"), "rb") as stream:
            got = read_lines(case, stream.read())
        if [without_name(document) for document in got] != want:
            problem(case, f"{len(got)} documents, not those of ls -r ({len(want)}) in the order of the paths")


def report():
    for line in problems:
        print(line)
    print(f"check_archive_index.py: {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
