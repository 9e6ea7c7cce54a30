#!/usr/bin/env python3
"""Reference property lists and keyed archives for the tests, written and read with Python's plistlib alone.

  check-plist FILE EXPR     the binary property list in FILE equals the Python value EXPR
  write-plist FILE EXPR     writes EXPR as a binary property list; shared(LEVELS) in it is a list that holds the
                            same list twice at every level
  check-archive FILE EXPR   the keyed archive in FILE decodes to EXPR, a dict of its top-level objects
  write-samples FOLDER      writes keyed archives shaped as macOS writes them (tests/platform/fixtures)
  check-connection FILE EXPR PASSPHRASE
                            the exported connection in FILE decrypts with the passphrase to upper-case hexadecimal
                            text of a keyed archive that decodes to EXPR
  write-connection FILE EXPR PASSPHRASE
                            writes the keyed archive EXPR (bytes; shared_text(USES, LENGTH, **FIELDS) is one whose root
                            dictionary holds FIELDS and under "shared" an array that holds one string of LENGTH
                            characters USES times) as a connection file

Exit status 0 when the check holds; otherwise the difference is printed.

  serve                     answers one command per line of standard input, a JSON array of its arguments, with
                            one line of JSON: {"status": the exit status, "output": what it printed}; one process
                            serves a whole suite, since starting Python takes longer than most checks
"""
import datetime
import hashlib
import io
import json
import os
import plistlib
import re
import subprocess
import sys
import traceback
import urllib.parse

UID = plistlib.UID
REFERENCE_DATE = datetime.datetime(2001, 1, 1)


class URL(str):
    """An archived NSURL, compared by its absolute string."""


class NSNull:
    def __eq__(self, other):
        return isinstance(other, NSNull)

    def __repr__(self):
        return 'NSNull()'


def same(a, b):
    """Equal and of the same types all the way down, so True never passes for 1 nor 1.0 for 1."""
    if type(a) is not type(b):
        return False
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same(a[key], b[key]) for key in a)
    if isinstance(a, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def unarchive(data):
    """Decodes an NSKeyedArchiver archive the way NSKeyedUnarchiver does, for the classes the program uses."""
    archive = plistlib.loads(data)
    assert archive['$archiver'] == 'NSKeyedArchiver', archive['$archiver']
    assert archive['$version'] == 100000, archive['$version']
    objects = archive['$objects']
    assert objects[0] == '$null'

    def decode(value):
        if not isinstance(value, UID):
            return value
        if value.data == 0:
            return None
        entry = objects[value.data]
        if not isinstance(entry, dict):
            return entry
        classname = objects[entry['$class'].data]['$classname']
        if classname in ('NSArray', 'NSMutableArray'):
            return [decode(item) for item in entry['NS.objects']]
        if classname in ('NSDictionary', 'NSMutableDictionary'):
            return {decode(k): decode(v) for k, v in zip(entry['NS.keys'], entry['NS.objects'])}
        if classname in ('NSString', 'NSMutableString'):
            return decode(entry['NS.string'])
        if classname in ('NSData', 'NSMutableData'):
            return decode(entry['NS.data'])
        if classname == 'NSDate':
            return REFERENCE_DATE + datetime.timedelta(seconds=entry['NS.time'])
        if classname == 'NSURL':
            base = decode(entry['NS.base'])
            relative = decode(entry['NS.relative'])
            return URL(urllib.parse.urljoin(base, relative) if base else relative)
        if classname == 'NSNull':
            return NSNull()
        raise ValueError('unexpected class ' + classname)

    return {key: decode(value) for key, value in archive['$top'].items()}


class Archive:
    """Builds an archive object by object, as NSKeyedArchiver lays it out."""

    def __init__(self):
        self.objects = ['$null']
        self.classes = {}

    def add(self, entry):
        self.objects.append(entry)
        return UID(len(self.objects) - 1)

    def instance(self, hierarchy, reserved=None, **fields):
        """An object of the class hierarchy[0], in a slot reserved before its contents when given."""
        uid = reserved or self.add(None)
        if hierarchy[0] not in self.classes:
            self.classes[hierarchy[0]] = self.add({'$classname': hierarchy[0], '$classes': hierarchy})
        self.objects[uid.data] = dict(fields, **{'$class': self.classes[hierarchy[0]]})
        return uid

    def data(self, top):
        archive = {'$version': 100000, '$archiver': 'NSKeyedArchiver', '$top': top, '$objects': self.objects}
        return plistlib.dumps(archive, fmt=plistlib.FMT_BINARY)

    def write(self, path, top):
        with open(path, 'wb') as file:
            file.write(self.data(top))


def shared_text(uses, length, **fields):
    archive = Archive()
    root = archive.add(None)
    text = archive.instance(['NSString', 'NSObject'], **{'NS.string': 'x' * length})
    array = archive.instance(['NSArray', 'NSObject'], **{'NS.objects': [text] * uses})
    keys = [archive.add(key) for key in list(fields) + ['shared']]
    values = [archive.add(value) for value in fields.values()] + [array]
    archive.instance(['NSDictionary', 'NSObject'], root, **{'NS.keys': keys, 'NS.objects': values})
    return archive.data({'root': root})


def write_samples(folder):
    dictionary = ['NSMutableDictionary', 'NSDictionary', 'NSObject']
    array = ['NSMutableArray', 'NSArray', 'NSObject']

    # A dictionary whose two values share one mutable string object, with a mutable array and mutable data.
    sample = Archive()
    root = sample.add(None)
    shared = sample.instance(['NSMutableString', 'NSString', 'NSObject'], **{'NS.string': 'shared text'})
    keys = [sample.add(key) for key in ('first', 'second', 'list', 'bytes')]
    items = sample.instance(array, **{'NS.objects': [shared, sample.add(42), sample.add(True), sample.add(2.5)]})
    data = sample.instance(['NSMutableData', 'NSData', 'NSObject'], **{'NS.data': b'\x00\x01\xfe'})
    sample.instance(dictionary, root, **{'NS.keys': keys, 'NS.objects': [shared, shared, items, data]})
    sample.write(os.path.join(folder, 'shared-string-dictionary.bplist'), {'root': root})

    sample = Archive()
    sample.write(os.path.join(folder, 'date.bplist'),
                 {'root': sample.instance(['NSDate', 'NSObject'], **{'NS.time': 610000000.25})})

    sample = Archive()
    base = sample.instance(['NSURL', 'NSObject'], **{'NS.base': UID(0),
                                                    'NS.relative': sample.add('https://example.com/files/')})
    url = sample.instance(['NSURL', 'NSObject'], **{'NS.base': base, 'NS.relative': sample.add('a%20b.png')})
    sample.write(os.path.join(folder, 'relative-url.bplist'), {'root': url})

    # A setting as the encrypted store archives it: the value under its own top-level key.
    sample = Archive()
    value = sample.instance(array, **{'NS.objects': [
        sample.add('/tmp/a.png'), sample.instance(['NSNull', 'NSObject'])]})
    sample.write(os.path.join(folder, 'stored-object.bplist'), {'storedObject': value})


def connection_cipher(data, passphrase, direction):
    """String-keyed AES: SHA-384 of the passphrase gives the key and the IV; AES-256-CBC by the openssl program."""
    digest = hashlib.sha384(passphrase.encode('utf-8')).digest()
    return subprocess.run(['openssl', 'enc', direction, '-aes-256-cbc', '-K', digest[:32].hex(), '-iv',
                           digest[32:48].hex()], input=data, capture_output=True, check=True).stdout


def decrypt_connection(data, passphrase):
    text = connection_cipher(data, passphrase, '-d')
    assert re.fullmatch(rb'(?:[0-9A-F]{2})+', text), 'not upper-case hexadecimal text: %r' % text[:40]
    return bytes.fromhex(text.decode('ascii'))


def shared(levels):
    """Lists nested levels deep, each holding the one below twice; plistlib writes each list once, so a few hundred
    bytes stand for 2**levels values."""
    value = True
    for _ in range(levels):
        value = [value, value]
    return value


def run(arguments):
    command, target = arguments[0], arguments[1]
    namespace = {'datetime': datetime, 'UID': UID, 'URL': URL, 'NSNull': NSNull, 'shared': shared,
                 'shared_text': shared_text}
    if command == 'write-samples':
        write_samples(target)
        return 0
    expected = eval(arguments[2], namespace)
    if command == 'write-plist':
        with open(target, 'wb') as file:
            plistlib.dump(expected, file, fmt=plistlib.FMT_BINARY)
        return 0
    if command == 'write-connection':
        with open(target, 'wb') as file:
            file.write(connection_cipher(expected.hex().upper().encode('ascii'), arguments[3], '-e'))
        return 0
    with open(target, 'rb') as file:
        data = file.read()
    if command == 'check-connection':
        data = decrypt_connection(data, arguments[3])
    actual = plistlib.loads(data) if command == 'check-plist' else unarchive(data)
    if same(actual, expected):
        return 0
    print('read %r\nwanted %r' % (actual, expected))
    return 1


def serve():
    for line in sys.stdin:
        output = io.StringIO()
        sys.stdout = output
        try:
            status = run(json.loads(line))
        except Exception:  # a failed check is reported to the suite, not the end of the process
            traceback.print_exc(file=output)
            status = 1
        finally:
            sys.stdout = sys.__stdout__
        print(json.dumps({'status': status, 'output': output.getvalue()}), flush=True)
    return 0


if __name__ == '__main__':
    sys.exit(serve() if sys.argv[1:] == ['serve'] else run(sys.argv[1:]))
