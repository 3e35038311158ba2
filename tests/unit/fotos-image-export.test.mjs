// The PDF side's image sizes for each resolution, and its stored ZIP read
// back by the system's unzip: names, bytes, CRCs, and the ZIP64 directory of
// an archive past 4 GiB.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, open, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";
import { crc32 as zlibCrc32 } from "node:zlib";

import { MAX_PAGE_PIXELS, exportScale } from "../../web/tools/fotos/image-export-rules.js";
import { crc32, zipBlobWriter, zipStreamWriter, zipWriter } from "../../web/tools/fotos/zip-writer.js";

const run = promisify(execFile);
// Canvas sides as the engine sizes them: rounded up to whole pixels.
const pixels = (width, height, resolution) => {
  const { scale, reduced } = exportScale(width, height, resolution);
  return [Math.ceil(width * scale - 1e-6), Math.ceil(height * scale - 1e-6), reduced];
};

describe("page image size for each resolution", () => {
  // [what, width and height in points, resolution, expected width, height, reduced]
  const cases = [
    ["A4 at screen size", 595.28, 841.89, "screen", 1415, 2000, false],
    ["A4 turned at screen size", 841.89, 595.28, "screen", 2000, 1415, false],
    ["A4 at 150 ppp, as pdftoppm -r 150", 595.28, 841.89, "150", 1241, 1754, false],
    ["A4 at 300 ppp", 595.28, 841.89, "300", 2481, 3508, false],
    ["a business card at 300 ppp stays small", 252, 144, "300", 1050, 600, false],
    ["a business card at screen size is enlarged", 252, 144, "screen", 2000, 1143, false],
    ["an unknown choice reads as screen size", 595.28, 841.89, "1200", 1415, 2000, false],
    // A0 at 300 ppp would be 9934 × 14043: brought down to the pixel budget.
    ["A0 at 300 ppp", 2383.94, 3370.39, "300", 4206, 5946, true],
    // A strip of 20 × 1500 inches: the side limit comes first.
    ["a long strip at 150 ppp", 1440, 108000, "150", 219, 16384, true],
  ];
  for (const [what, width, height, resolution, ...expected] of cases) {
    test(what, () => assert.deepEqual(pixels(width, height, resolution), expected));
  }

  test("no reduced page passes the pixel budget by more than its rounding", () => {
    for (const [width, height] of [[2383.94, 3370.39], [14400, 14400], [1400, 1400]]) {
      const [w, h, reduced] = pixels(width, height, "300");
      assert.equal(reduced, true);
      assert.ok(w * h <= MAX_PAGE_PIXELS + w + h + 1, `${w} × ${h}`);
    }
  });
});

describe("stored ZIP", () => {
  let folder;
  before(async () => (folder = await mkdtemp(path.join(tmpdir(), "folvento-zip-"))));
  after(() => rm(folder, { recursive: true, force: true }));

  test("CRC-32 agrees with zlib's, in one piece or several", () => {
    const bytes = new Uint8Array(100_000).map((_, i) => (i * 7919) % 251);
    assert.equal(crc32(bytes), zlibCrc32(bytes));
    assert.equal(crc32(bytes.subarray(40_000), crc32(bytes.subarray(0, 40_000))), zlibCrc32(bytes));
    assert.equal(crc32(new Uint8Array(0)), 0);
  });

  test("entries come back whole from unzip, with their names (accented too) and dates", async () => {
    const contents = {
      "Informe_pagina_01.jpg": new Uint8Array(70_000).map((_, i) => (i * 31) & 255),
      "Informe_pagina_123.png": new TextEncoder().encode("png?"),
      "Año_pagina_02.jpg": new Uint8Array(0),
    };
    const zip = zipBlobWriter(new Date(2024, 4, 17, 13, 45, 30));
    for (const [name, bytes] of Object.entries(contents)) zip.add(name, new Blob([bytes]), crc32(bytes));
    zip.finish();
    const file = path.join(folder, "paginas.zip");
    const blob = zip.blob();
    assert.equal(blob.type, "application/zip");
    await writeFile(file, new Uint8Array(await blob.arrayBuffer()));

    const { stdout: tested } = await run("unzip", ["-t", file]);
    assert.match(tested, /No errors detected/);
    const utf8 = { env: { ...process.env, LC_ALL: "C.UTF-8" } };
    assert.deepEqual((await run("unzip", ["-Z1", file], utf8)).stdout.split("\n").filter(Boolean), Object.keys(contents));
    // Stored, never deflated, each dated when the archive was begun.
    const { stdout: listed } = await run("unzip", ["-Z", "-l", file], utf8);
    const rows = listed.split("\n").filter((line) => / stor /.test(line)).map((line) => line.split(/\s+/));
    assert.deepEqual(rows.map((row) => [row[3], row[5], row[6], row[7], row[8]]), [
      ["70000", "70000", "stor", "24-May-17", "13:45"],
      ["4", "4", "stor", "24-May-17", "13:45"],
      ["0", "0", "stor", "24-May-17", "13:45"],
    ]);
    const out = path.join(folder, "fuera");
    await run("unzip", ["-q", file, "-d", out]);
    for (const [name, bytes] of Object.entries(contents)) assert.deepEqual(new Uint8Array(await readFile(path.join(out, name))), bytes, name);
  });

  test("a streamed archive has the blob archive's bytes, each entry written before its add resolves", async () => {
    const when = new Date(2024, 4, 17, 13, 45, 30);
    const entries = [["a.jpg", new Uint8Array(5000).map((_, i) => i & 255)], ["ñ.png", new Uint8Array([1, 2, 3])]];
    const blobZip = zipBlobWriter(when);
    const written = [];
    // A slow writer, as the host is: an add that did not wait would leave parts behind.
    const streamed = zipStreamWriter(async (part) => {
      await new Promise((resolve) => setTimeout(resolve, 1));
      written.push(part);
    }, when);
    for (const [name, bytes] of entries) {
      blobZip.add(name, bytes, crc32(bytes));
      const before = written.length;
      await streamed.add(name, bytes, crc32(bytes));
      assert.equal(written.length, before + 2, `${name}: header and data written`);
      assert.equal(written.at(-1), bytes, "the data as given, not a copy");
    }
    blobZip.finish();
    await streamed.finish();
    assert.deepEqual(Buffer.concat(written), Buffer.from(await blobZip.blob().arrayBuffer()));
  });

  test("past 4 GiB the directory is ZIP64, and unzip lists every entry at its offset", async () => {
    // Two entries of 2.5 GB that are never made: the file is sparse, and
    // listing reads only the headers and the directory.
    const file = path.join(folder, "grande.zip");
    const handle = await open(file, "w");
    let at = 0;
    const writes = [];
    const writer = zipWriter((part) => {
      if (part instanceof Uint8Array) writes.push(handle.write(part, 0, part.length, at));
      at += part.length ?? part.size;
    });
    const entry = { size: 2_500_000_000 };
    writer.add("a.png", entry, 0);
    writer.add("b.png", entry, 0);
    writer.add("c.png", new Blob([]), 0);
    writer.finish();
    await Promise.all(writes);
    await handle.close();
    const { stdout } = await run("unzip", ["-Z", "-v", file]);
    // The directory's own offset is past 4 GiB, read from the ZIP64 record.
    assert.match(stdout, /offset in bytes from the beginning of the zipfile\s+is 5000000105 /);
    assert.equal(stdout.match(/PKWARE 64-bit sizes/g).length, 1, "only the entry past 4 GiB needs the 64-bit offset");
    const offsets = [...stdout.matchAll(/offset of local header from start of archive:\s+(\d+)/g)].map((m) => Number(m[1]));
    assert.deepEqual(offsets, [0, 35 + 2_500_000_000, 2 * (35 + 2_500_000_000)]);
  });
});
