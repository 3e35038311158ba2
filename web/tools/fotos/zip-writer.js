// A ZIP archive of stored entries, written in parts as its entries come.
// JPEG and PNG are compressed already: deflating them again costs time and
// saves nothing. Each entry's bytes are handed on as they are, and only the
// small headers are made here. DOM-free: Node has Blob too.

const LOCAL_HEADER = 0x04034b50;
const CENTRAL_HEADER = 0x02014b50;
const END_OF_CENTRAL = 0x06054b50;
const ZIP64_END = 0x06064b50;
const ZIP64_LOCATOR = 0x07064b50;
const ZIP64_EXTRA = 0x0001;
const UNICODE_PATH_EXTRA = 0x7075;
// Version 2.0 reads stored entries; 4.5 is needed once ZIP64 fields appear.
const PLAIN_VERSION = 20;
const ZIP64_VERSION = 45;
// Names are UTF-8 (general purpose bit 11); some readers heed only the
// Unicode path field, so a name beyond ASCII carries that too.
const UTF8_NAMES = 0x0800;
const MAX_16 = 0xffff;
const MAX_32 = 0xffffffff;

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n += 1) {
    let c = n;
    for (let bit = 0; bit < 8; bit += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

// CRC-32 of `bytes` (a Uint8Array), continuing from `previous` for a file
// read in pieces.
function crc32(bytes, previous = 0) {
  let crc = ~previous >>> 0;
  for (let index = 0; index < bytes.length; index += 1) crc = CRC_TABLE[(crc ^ bytes[index]) & 0xff] ^ (crc >>> 8);
  return ~crc >>> 0;
}

// MS-DOS time and date fields of a local `date` (two-second steps; 1980 at the earliest).
function dosTime(date) {
  const year = Math.max(1980, date.getFullYear());
  return {
    time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
    date: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
  };
}

// Little-endian fields written in order: [width in bytes, value] pairs, and
// byte arrays as they are.
function record(...fields) {
  const length = fields.reduce((sum, field) => sum + (field instanceof Uint8Array ? field.length : field[0]), 0);
  const bytes = new Uint8Array(length);
  const view = new DataView(bytes.buffer);
  let at = 0;
  for (const field of fields) {
    if (field instanceof Uint8Array) {
      bytes.set(field, at);
      at += field.length;
      continue;
    }
    const [width, value] = field;
    if (width === 1) view.setUint8(at, value);
    else if (width === 2) view.setUint16(at, value, true);
    else if (width === 4) view.setUint32(at, value, true);
    else view.setBigUint64(at, BigInt(value), true);
    at += width;
  }
  return bytes;
}

const isAscii = (text) => /^[\x20-\x7e]*$/.test(text);
const partSize = (part) => part.byteLength ?? part.size;

function unicodePath(nameBytes) {
  return record([2, UNICODE_PATH_EXTRA], [2, 5 + nameBytes.length], [1, 1], [4, crc32(nameBytes)], nameBytes);
}

// An archive whose parts go to `write(part)` (a Uint8Array header, or an
// entry's data as given) in file order. `add(name, data, crc)` appends an
// entry of `data` (a Uint8Array or a Blob) with its CRC-32; `finish()` writes the central directory.
// Past 4 GiB or 65,535 entries the directory takes ZIP64 fields; an entry
// itself stays below 4 GiB. `now` is the entries' modification time.
function zipWriter(write, now = new Date()) {
  const entries = [];
  const stamp = dosTime(now);
  const encoder = new TextEncoder();
  let offset = 0;

  const put = (part) => {
    write(part);
    offset += partSize(part);
  };

  function add(name, data, crc) {
    const size = partSize(data);
    if (size >= MAX_32) throw new RangeError("zip entry too large");
    const nameBytes = encoder.encode(name);
    const ascii = isAscii(name);
    const flags = ascii ? 0 : UTF8_NAMES;
    const nameExtra = ascii ? new Uint8Array(0) : unicodePath(nameBytes);
    const entry = { nameBytes, nameExtra, flags, crc, size, offset };
    put(
      record(
        [4, LOCAL_HEADER],
        [2, PLAIN_VERSION],
        [2, flags],
        [2, 0], // stored
        [2, stamp.time],
        [2, stamp.date],
        [4, crc],
        [4, size],
        [4, size],
        [2, nameBytes.length],
        [2, nameExtra.length],
        nameBytes,
        nameExtra,
      ),
    );
    put(data);
    entries.push(entry);
  }

  function centralHeader({ nameBytes, nameExtra, flags, crc, size, offset: at }) {
    const far = at >= MAX_32;
    const extra = record(far ? record([2, ZIP64_EXTRA], [2, 8], [8, at]) : new Uint8Array(0), nameExtra);
    const version = far ? ZIP64_VERSION : PLAIN_VERSION;
    return record(
      [4, CENTRAL_HEADER],
      [2, version],
      [2, version],
      [2, flags],
      [2, 0],
      [2, stamp.time],
      [2, stamp.date],
      [4, crc],
      [4, size],
      [4, size],
      [2, nameBytes.length],
      [2, extra.length],
      [2, 0], // comment
      [2, 0], // disk
      [2, 0], // internal attributes
      [4, 0], // external attributes
      [4, far ? MAX_32 : at],
      nameBytes,
      extra,
    );
  }

  function finish() {
    const start = offset;
    for (const entry of entries) put(centralHeader(entry));
    const size = offset - start;
    const count = entries.length;
    const zip64 = count >= MAX_16 || start >= MAX_32 || size >= MAX_32;
    if (zip64) {
      const recordAt = offset;
      put(
        record(
          [4, ZIP64_END],
          [8, 44], // size of what follows this field
          [2, ZIP64_VERSION],
          [2, ZIP64_VERSION],
          [4, 0],
          [4, 0],
          [8, count],
          [8, count],
          [8, size],
          [8, start],
        ),
      );
      put(record([4, ZIP64_LOCATOR], [4, 0], [8, recordAt], [4, 1]));
    }
    put(
      record(
        [4, END_OF_CENTRAL],
        [2, 0],
        [2, 0],
        [2, zip64 ? MAX_16 : count],
        [2, zip64 ? MAX_16 : count],
        [4, zip64 ? MAX_32 : size],
        [4, zip64 ? MAX_32 : start],
        [2, 0],
      ),
    );
  }

  return { add, finish };
}

// Blob storage parts of at least this size. Chromium refuses new small
// blobs once those it holds pass a budget of its own (500 MiB: 2,600 page
// images of 200 KB each, measured), which parts of this size pass.
const BLOB_PART_BYTES = 8 * 1024 * 1024;

// A writer whose parts make one Blob, gathered a few megabytes at a time so
// that the archive is held once, by the browser's blob storage, and only one
// part of it in the page's memory. `blob()` after `finish()`.
function zipBlobWriter(now) {
  const blobs = [];
  let pending = [];
  let pendingBytes = 0;
  const flush = () => {
    if (pending.length > 0) blobs.push(new Blob(pending));
    pending = [];
    pendingBytes = 0;
  };
  const writer = zipWriter((part) => {
    pending.push(part);
    pendingBytes += partSize(part);
    if (pendingBytes >= BLOB_PART_BYTES) flush();
  }, now);
  const blob = () => {
    flush();
    return new Blob(blobs, { type: "application/zip" });
  };
  return { add: writer.add, finish: writer.finish, blob };
}

// A writer whose parts go to `write(part)`, which may take its time:
// `add` and `finish` resolve once every part so far has been written, so the
// archive never waits in memory.
function zipStreamWriter(write, now) {
  let queued = [];
  const writer = zipWriter((part) => queued.push(part), now);
  const drain = async () => {
    while (queued.length > 0) {
      const parts = queued;
      queued = [];
      for (const part of parts) await write(part);
    }
  };
  return {
    add(name, data, crc) {
      writer.add(name, data, crc);
      return drain();
    },
    finish() {
      writer.finish();
      return drain();
    },
  };
}

export { crc32, zipBlobWriter, zipStreamWriter, zipWriter };
