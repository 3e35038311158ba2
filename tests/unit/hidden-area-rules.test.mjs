import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";
import * as PDFLib from "pdf-lib";
import {
  TEXT,
  areaPixels,
  copyRefusal,
  cornerSquare,
  createMarks,
  fractionIn,
  hiddenCopyName,
  rebuildFromImages,
  tapStatus,
} from "../../web/lector/hidden-area-rules.js";
import { expandedText, foreignParts, pageContentOperators, pdfObjects } from "../lib/pdf-objects.mjs";

const run = promisify(execFile);

// Marks after `taps` ([page, x, y] each) with marking switched on.
function marksAfter(taps) {
  const marks = createMarks();
  marks.toggle();
  const outcomes = taps.map(([page, x, y]) => marks.tap(page, x, y));
  return { marks, outcomes };
}

const asObject = (masks) => Object.fromEntries(masks);

describe("marking an area with two taps", () => {
  // Fractions exact in binary, so the sizes compare exactly.
  const area = { x: 0.25, y: 0.125, w: 0.5, h: 0.25 };
  // [what, taps, outcomes, areas by page, pending corner]
  const cases = [
    ["top-left, then bottom-right", [[1, 0.25, 0.125], [1, 0.75, 0.375]], ["corner", "marked"], { 1: [area] }, null],
    ["bottom-right, then top-left", [[1, 0.75, 0.375], [1, 0.25, 0.125]], ["corner", "marked"], { 1: [area] }, null],
    ["top-right, then bottom-left", [[1, 0.75, 0.125], [1, 0.25, 0.375]], ["corner", "marked"], { 1: [area] }, null],
    ["bottom-left, then top-right", [[1, 0.25, 0.375], [1, 0.75, 0.125]], ["corner", "marked"], { 1: [area] }, null],
    // Positions outside the page are held at its edges.
    ["corner to corner beyond the edges", [[2, -0.5, -3], [2, 1.7, 4]], ["corner", "marked"], { 2: [{ x: 0, y: 0, w: 1, h: 1 }] }, null],
    // 0.003 apart across: refused, the first corner stays and the next tap is measured against it.
    [
      "too narrow, then far enough",
      [[1, 0.5, 0.25], [1, 0.503, 0.75], [1, 0.625, 0.75]],
      ["corner", "tooClose", "marked"],
      { 1: [{ x: 0.5, y: 0.25, w: 0.125, h: 0.5 }] },
      null,
    ],
    ["too low", [[1, 0.1, 0.5], [1, 0.9, 0.5031]], ["corner", "tooClose"], {}, { page: 1, x: 0.1, y: 0.5 }],
    // A second tap on another page starts over there.
    ["first corner on page 1, second tap on page 2", [[1, 0.1, 0.1], [2, 0.8, 0.8]], ["corner", "corner"], {}, { page: 2, x: 0.8, y: 0.8 }],
    ["a position that is not a number", [[1, Number.NaN, 0.5]], ["ignored"], {}, null],
  ];
  for (const [what, taps, outcomes, areas, corner] of cases) {
    test(what, () => {
      const { marks, outcomes: got } = marksAfter(taps);
      assert.deepEqual(got, outcomes);
      assert.deepEqual(asObject(marks.masks), areas);
      assert.deepEqual(marks.corner, corner);
    });
  }

  test("areas pile up in marking order, on any pages, while marking stays on", () => {
    const { marks } = marksAfter([[1, 0, 0], [1, 0.1, 0.1], [3, 0.5, 0.5], [3, 0.6, 0.6], [1, 0.9, 0.9], [1, 0.8, 0.8]]);
    assert.equal(marks.marking, true);
    assert.equal(marks.masks.size, 2);
    assert.deepEqual(marks.areasOn(1).map((a) => a.x), [0, 0.8]);
    assert.deepEqual(marks.areasOn(2), []);
  });

  test("taps do nothing while marking is off; every switch drops the pending corner", () => {
    const marks = createMarks();
    assert.equal(marks.tap(1, 0.2, 0.2), "ignored");
    assert.equal(marks.toggle(), true);
    marks.tap(1, 0.2, 0.2);
    assert.equal(marks.toggle(), false);
    assert.equal(marks.corner, null);
    assert.equal(marks.toggle(), true);
    // The earlier corner is gone: this tap is a first corner again.
    assert.equal(marks.tap(1, 0.6, 0.6), "corner");
  });

  test("the status line after each outcome", () => {
    assert.deepEqual(
      ["corner", "tooClose", "marked", "ignored"].map(tapStatus),
      [TEXT.oppositeCorner, TEXT.tooClose, TEXT.marked, null],
    );
    assert.equal(TEXT.oppositeCorner, "Toca la esquina contraria.");
    assert.equal(TEXT.tooClose, "Separa las dos esquinas.");
    assert.equal(TEXT.marked, "Zona marcada.");
  });
});

describe("undo and reset", () => {
  test("undo removes the page's last area only, and the page once it has none", () => {
    const { marks } = marksAfter([[1, 0, 0], [1, 0.1, 0.1], [1, 0.5, 0.5], [1, 0.6, 0.6], [2, 0, 0], [2, 0.2, 0.2], [2, 0.7, 0.7]]);
    // A pending corner on page 2 survives undo.
    assert.deepEqual(marks.corner, { page: 2, x: 0.7, y: 0.7 });
    assert.equal(marks.undo(1), true);
    assert.deepEqual(marks.areasOn(1).map((a) => a.x), [0]);
    assert.equal(marks.undo(1), true);
    assert.equal(marks.masks.has(1), false);
    assert.equal(marks.masks.size, 1);
    assert.equal(marks.undo(1), false, "nothing left to undo on page 1");
    assert.equal(marks.areasOn(2).length, 1);
    assert.deepEqual(marks.corner, { page: 2, x: 0.7, y: 0.7 });
  });

  test("reset forgets areas and corner and switches marking off", () => {
    const { marks } = marksAfter([[1, 0, 0], [1, 0.1, 0.1], [4, 0.3, 0.3]]);
    marks.reset();
    assert.deepEqual([marks.masks.size, marks.corner, marks.marking], [0, null, false]);
  });
});

describe("tap position on the canvas", () => {
  const box = { left: 100, top: 50, width: 400, height: 200 };
  // [clientX, clientY, fractions]
  const cases = [
    [100, 50, { x: 0, y: 0 }],
    [300, 100, { x: 0.5, y: 0.25 }],
    [500, 250, { x: 1, y: 1 }],
    [90, 260, { x: 0, y: 1 }], // just outside: held at the edges
    // The last whole pixel before an edge is the edge: 499 / 400 would leave
    // a sliver of the page uncovered.
    [499, 249, { x: 1, y: 1 }],
    [101, 51, { x: 0, y: 0 }],
    [102, 247, { x: 0.005, y: 0.985 }], // two pixels in, measured as usual
  ];
  for (const [clientX, clientY, expected] of cases) {
    test(`(${clientX}, ${clientY})`, () => assert.deepEqual(fractionIn(box, clientX, clientY), expected));
  }
  test("a canvas without a displayed size gives no position", () => {
    assert.equal(fractionIn({ left: 0, top: 0, width: 0, height: 0 }, 0, 0), null);
  });
});

describe("pixels of an area", () => {
  // [what, area, image size, rectangle]
  const cases = [
    ["edges on whole pixels", { x: 0.25, y: 0.5, w: 0.5, h: 0.25 }, [100, 200], { x: 25, y: 100, w: 50, h: 50 }],
    // 0.333 × 100 = 33.3 → 33; (0.333 + 0.334) × 100 = 66.7 → 67
    ["partly covered pixels count", { x: 0.333, y: 0.333, w: 0.334, h: 0.334 }, [100, 100], { x: 33, y: 33, w: 34, h: 34 }],
    // (0.1 + 0.2) × 1000 is 300.00000000000006: still pixel 300's edge
    ["a sum a hair past a pixel edge", { x: 0.1, y: 0.1, w: 0.2, h: 0.2 }, [1000, 1000], { x: 100, y: 100, w: 200, h: 200 }],
    ["the whole page", { x: 0, y: 0, w: 1, h: 1 }, [1275, 1650], { x: 0, y: 0, w: 1275, h: 1650 }],
    // the smallest area on a small image still covers a pixel
    ["a tiny area", { x: 0.5, y: 0.5, w: 0.004, h: 0.004 }, [50, 50], { x: 25, y: 25, w: 1, h: 1 }],
  ];
  for (const [what, area, [width, height], expected] of cases) {
    test(what, () => assert.deepEqual(areaPixels(area, width, height), expected));
  }

  test("at every size the rectangle covers the area and at most one pixel more on each side", () => {
    let seed = 7;
    const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    for (let i = 0; i < 2000; i += 1) {
      const x = random() * 0.9;
      const y = random() * 0.9;
      const area = { x, y, w: 0.004 + random() * (1 - x - 0.004), h: 0.004 + random() * (1 - y - 0.004) };
      const width = 1 + Math.floor(random() * 4096);
      const height = 1 + Math.floor(random() * 4096);
      const box = areaPixels(area, width, height);
      const [left, top] = [area.x * width, area.y * height];
      const [right, bottom] = [(area.x + area.w) * width, (area.y + area.h) * height];
      const slack = 1e-5;
      assert.ok(box.x <= left + slack && left - box.x < 1, `left edge of ${JSON.stringify({ area, width })}`);
      assert.ok(box.y <= top + slack && top - box.y < 1, "top edge");
      assert.ok(box.x + box.w >= Math.min(right, width) - slack && box.x + box.w - right < 1, "right edge");
      assert.ok(box.y + box.h >= Math.min(bottom, height) - slack && box.y + box.h - bottom < 1, "bottom edge");
      assert.ok(box.x + box.w <= width && box.y + box.h <= height, "inside the image");
    }
  });

  test("the corner mark is 8 × 8 pixels centred on the corner", () => {
    assert.deepEqual(cornerSquare({ x: 0.5, y: 0.25 }, 200, 400), { x: 96, y: 96, w: 8, h: 8 });
  });
});

describe("copy name", () => {
  // [document name, copy name]
  const cases = [
    ["Informe.pdf", "Informe-datos-ocultos.pdf"],
    ["Informe.PDF", "Informe-datos-ocultos.pdf"], // any letter case
    ["Nómina.Pdf", "Nómina-datos-ocultos.pdf"],
    ["doble.pdf.pdf", "doble.pdf-datos-ocultos.pdf"], // only the final one goes
    ["sin extension", "sin extension-datos-ocultos.pdf"],
    ["archivo.pdfx", "archivo.pdfx-datos-ocultos.pdf"],
  ];
  for (const [name, expected] of cases) test(name, () => assert.equal(hiddenCopyName(name), expected));
});

describe("refusals before any page is drawn", () => {
  const marked = new Map([[2, [{ x: 0, y: 0, w: 1, h: 1 }]]]);
  // [what, masks, page count, refusal]
  const cases = [
    ["no area", new Map(), 3, "Marca al menos una zona."],
    ["no area beats too many pages", new Map(), 31, "Marca al menos una zona."],
    ["30 pages are allowed", marked, 30, null],
    ["31 pages are not", marked, 31, "Para ocultar datos en más de 30 páginas, divide primero el PDF."],
  ];
  for (const [what, masks, count, refusal] of cases) test(what, () => assert.equal(copyRefusal(masks, count), refusal));

  test("a pending corner without a finished area is no area", () => {
    const { marks } = marksAfter([[1, 0.2, 0.2]]);
    assert.equal(copyRefusal(marks.masks, 1), TEXT.noAreas);
  });
});

describe("rebuilding from page images", () => {
  let folder;
  let jpeg;

  before(async () => {
    folder = await mkdtemp(path.join(tmpdir(), "folvento-hidden-unit-"));
    // A real JPEG from a real renderer: one small page through pdftoppm.
    const pdf = await PDFLib.PDFDocument.create();
    pdf.addPage([60, 80]).drawRectangle({ x: 10, y: 10, width: 20, height: 30 });
    const source = path.join(folder, "imagen.pdf");
    await writeFile(source, await pdf.save());
    const { stdout } = await run("pdftoppm", ["-jpeg", "-r", "36", "-singlefile", source], { encoding: "buffer" });
    jpeg = `data:image/jpeg;base64,${stdout.toString("base64")}`;
  });

  after(() => rm(folder, { recursive: true, force: true }));

  // Page sizes in points, including fractional ones and a landscape page.
  const SIZES = [[595.28, 841.89], [841.89, 595.28], [612, 792]];

  function rebuild({ signal = new AbortController().signal, sizes = SIZES } = {}) {
    const said = [];
    const asked = [];
    let inFlight = 0;
    let mostInFlight = 0;
    const result = rebuildFromImages({
      PDFLib,
      pageCount: sizes.length,
      async pageImage(number) {
        asked.push(number);
        inFlight += 1;
        mostInFlight = Math.max(mostInFlight, inFlight);
        await new Promise((resolve) => setTimeout(resolve, 1));
        inFlight -= 1;
        const [width, height] = sizes[number - 1];
        return { jpeg, width, height };
      },
      say: (text) => said.push(text),
      signal,
    });
    return { result, said, asked, mostInFlight: () => mostInFlight };
  }

  test("one page per image, in order and one at a time, at the sizes given, with nothing else in the file", async () => {
    const job = rebuild();
    const bytes = await job.result;
    assert.deepEqual(job.said, ["Reconstruyendo página 1 de 3…", "Reconstruyendo página 2 de 3…", "Reconstruyendo página 3 de 3…"]);
    assert.deepEqual(job.asked, [1, 2, 3]);
    assert.equal(job.mostInFlight(), 1);

    const file = path.join(folder, "copia.pdf");
    await writeFile(file, bytes);
    const loaded = await PDFLib.PDFDocument.load(bytes, { updateMetadata: false });
    assert.deepEqual(
      loaded.getPages().map((page) => [page.getWidth(), page.getHeight(), page.getRotation().angle]),
      SIZES.map(([w, h]) => [w, h, 0]),
    );
    const parsed = await pdfObjects(file);
    assert.deepEqual(foreignParts(parsed), []);
    assert.equal(parsed.objects.filter(({ dict }) => dict["/Subtype"] === "/Image").length, 3);
    assert.deepEqual([...(await pageContentOperators(file, parsed))].sort(), ["Do", "Q", "cm", "q"]);
    // Nothing names its maker or a date: the writer's defaults are off. (The
    // expanded text is qpdf's rewrite, whose trailer gains qpdf's own /ID.)
    const raw = (await readFile(file)).toString("latin1");
    for (const word of ["/Info", "/ID"]) assert.equal(raw.includes(word), false, `${word} in the copy`);
    const text = `${await expandedText(file)}${raw}`;
    for (const word of ["pdf-lib", "/Producer", "/Creator", "/CreationDate", "/ModDate", "/Metadata", "/Annots", "/Font"]) {
      assert.equal(text.includes(word), false, `${word} in the copy`);
    }
  });

  test("a document replaced midway stops the rebuild before the next page", async () => {
    const change = new AbortController();
    const job = rebuild({ signal: change.signal });
    const waitFor = async (condition) => {
      while (!condition()) await new Promise((resolve) => setImmediate(resolve));
    };
    // Replaced while page 2 is being drawn.
    await waitFor(() => job.asked.length === 2);
    const reason = new Error("replaced");
    change.abort(reason);
    await assert.rejects(job.result, (error) => error === reason);
    assert.deepEqual(job.asked, [1, 2]);
    assert.equal(job.said.length, 2);
  });
});
