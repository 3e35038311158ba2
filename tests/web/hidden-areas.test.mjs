// Hidden-area copies on the reader page, against the real server: marking
// areas with taps, their black on the page canvas, and the rebuilt copy as
// real readers see it: same pages and sizes, the areas black, and nothing of
// the source's text, objects or metadata left in it.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { promisify } from "node:util";
import { describe, test } from "node:test";
import { expandedText, foreignParts, pageContentOperators, pdfObjects } from "../lib/pdf-objects.mjs";
import { pageSession } from "../lib/page-session.mjs";
import { DISPLAYED_SIZES, SECRETS, makeHiddenFixtures } from "../fixtures/make-hidden-fixture.mjs";
import {
  TEXT,
  canvasPixel,
  isBlack,
  markArea,
  marksOf,
  press,
  openWithHiddenAreas,
  said,
  saveCopyInto,
  tap,
  tapDrawn,
  workStatus,
} from "../lib/hidden-areas-page.mjs";
import { dropFiles, fixtureFile } from "./reader-page.mjs";

const run = promisify(execFile);

let browser;
let server;
let work;
let fixtures;

pageSession((ready) => ({ browser, server, work, fixtures } = ready), {
  folderPrefix: "folvento-hidden-",
  makeFixtures: makeHiddenFixtures,
});

const readerWith = (file) => openWithHiddenAreas(browser, server, file);
const savedCopy = (reader) => saveCopyInto(reader, work);

// ---- Real readers ---------------------------------------------------------

// Page `number` of `file` as a grey image at `dpi` (pdftoppm, PGM).
async function grayPage(file, number, dpi) {
  const { stdout } = await run("pdftoppm", ["-gray", "-r", String(dpi), "-f", String(number), "-l", String(number), "-singlefile", file], {
    encoding: "buffer",
    maxBuffer: 64 * 1024 * 1024,
  });
  const header = stdout.toString("latin1", 0, 64).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
  assert.ok(header, "a PGM image");
  const [width, height] = [Number(header[1]), Number(header[2])];
  const pixels = stdout.subarray(header[0].length);
  return { width, height, at: (x, y) => pixels[y * width + x] };
}

// Pixel bounds of page fractions, shrunk by `inset` pixels on each side.
function pixelBox(image, { x, y, w, h }, inset = 0) {
  return {
    left: Math.ceil(x * image.width) + inset,
    top: Math.ceil(y * image.height) + inset,
    right: Math.floor((x + w) * image.width) - inset,
    bottom: Math.floor((y + h) * image.height) - inset,
  };
}

function pixelsIn(image, box, inside = true) {
  const values = [];
  for (let y = 0; y < image.height; y += 1) {
    for (let x = 0; x < image.width; x += 1) {
      const within = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
      if (within === inside) values.push(image.at(x, y));
    }
  }
  return values;
}

const mean = (values) => values.reduce((sum, v) => sum + v, 0) / values.length;
// Spreading a whole page of pixels into Math.max would overflow the stack.
const largest = (values) => values.reduce((a, b) => Math.max(a, b), -Infinity);
const smallest = (values) => values.reduce((a, b) => Math.min(a, b), Infinity);

// ---- Tests ------------------------------------------------------------------

describe("marking areas on the page", () => {
  test("toggle, first corner, too-close second tap, area drawn black at any zoom, undo on the shown page only", async () => {
    const reader = await readerWith(fixtures.paths.source);
    const { page } = reader;
    const area = { x: 0.25, y: 0.25, w: 0.25, h: 0.125 };

    // Taps while marking is off do nothing.
    await tap(page, 0.3, 0.3);
    assert.equal(await workStatus(page), "");

    await reader.drawnAfter(() => press(page, "mask"));
    assert.equal(await page.locator("#mask").getAttribute("aria-pressed"), "true");
    assert.equal(await workStatus(page), TEXT.markingOn);
    assert.equal(await page.evaluate(() => document.getElementById("tool-menu").open), false, "the menu gets out of the way");

    await tapDrawn(reader, area.x, area.y);
    assert.equal(await workStatus(page), TEXT.oppositeCorner);
    // The corner mark, teal, centred on the corner.
    assert.deepEqual(await canvasPixel(page, area.x, area.y), [9, 143, 128, 255]);

    // One CSS pixel is about 0.1 % of the page's width: far too close.
    const { offsetWidth } = await page.locator("#canvas").evaluate((canvas) => ({ offsetWidth: canvas.offsetWidth }));
    await tap(page, area.x + 1 / offsetWidth, area.y + area.h);
    assert.equal(await workStatus(page), TEXT.tooClose);
    const { corner } = await marksOf(page);
    // Clicks land on whole CSS pixels.
    assert.ok(corner.page === 1 && Math.abs(corner.x - area.x) < 0.002 && Math.abs(corner.y - area.y) < 0.002, "the first corner stays");

    await tapDrawn(reader, area.x + area.w, area.y + area.h);
    assert.equal(await workStatus(page), TEXT.marked);
    assert.equal((await marksOf(page)).corner, null);

    const inside = [area.x + 0.01, area.y + 0.01, area.x + area.w - 0.01, area.y + area.h - 0.01];
    for (const zoom of ["as fitted", "after two steps of +"]) {
      if (zoom !== "as fitted") {
        await reader.drawnAfter(() => page.locator("#more").click(), 1);
        await reader.drawnAfter(() => page.locator("#more").click(), 1);
      }
      assert.ok(isBlack(await canvasPixel(page, inside[0], inside[1])), `top-left inside, ${zoom}`);
      assert.ok(isBlack(await canvasPixel(page, inside[2], inside[3])), `bottom-right inside, ${zoom}`);
      assert.ok(!isBlack(await canvasPixel(page, area.x - 0.01, area.y + 0.05)), `left of the area, ${zoom}`);
      assert.ok(!isBlack(await canvasPixel(page, area.x + 0.1, area.y + area.h + 0.01)), `below the area, ${zoom}`);
    }

    // Page 2 has no area: undo there changes nothing, not even the status line.
    await reader.drawnAfter(() => page.locator("#next").click(), 2);
    await press(page, "unmask");
    assert.equal(await workStatus(page), TEXT.marked);
    assert.equal(Object.keys((await marksOf(page)).masks).length, 1);

    await reader.drawnAfter(() => page.locator("#prev").click(), 1);
    await reader.drawnAfter(() => press(page, "unmask"), 1);
    assert.equal(await workStatus(page), TEXT.undone);
    assert.deepEqual((await marksOf(page)).masks, {});
    assert.ok(!isBlack(await canvasPixel(page, inside[0], inside[1])), "the area is gone from the canvas");

    // Switching off empties the line and keeps nothing pending.
    await reader.drawnAfter(() => tap(page, 0.5, 0.5));
    await reader.drawnAfter(() => press(page, "mask"));
    assert.equal(await page.locator("#mask").getAttribute("aria-pressed"), "false");
    assert.equal(await workStatus(page), "");
    assert.equal((await marksOf(page)).corner, null);
    await reader.close();
  });

  test("a new document forgets the areas and switches marking off", async () => {
    const reader = await readerWith(fixtures.paths.source);
    const { page } = reader;
    await reader.drawnAfter(() => press(page, "mask"));
    await markArea(reader, { x: 0.1, y: 0.1, w: 0.3, h: 0.3 });
    await reader.drawnAfter(() => page.setInputFiles("#file", fixtures.paths.thirty), 1);
    assert.deepEqual(await marksOf(page), { masks: {}, corner: null, marking: false });
    assert.equal(await page.locator("#mask").getAttribute("aria-pressed"), "false");
    assert.ok(!isBlack(await canvasPixel(page, 0.2, 0.2)));
    await reader.close();
  });
});

describe("the saved copy", () => {
  test("keeps pages, sizes and pictures, blacks out the areas, and nothing else of the source", async () => {
    const reader = await readerWith(fixtures.paths.source);
    const { page } = reader;
    const [first, third] = fixtures.areas;
    await reader.drawnAfter(() => press(page, "mask"));
    await markArea(reader, first);
    await reader.drawnAfter(() => page.locator("#next").click(), 2);
    await reader.drawnAfter(() => page.locator("#next").click(), 3);
    await markArea(reader, third);

    const copy = await savedCopy(reader);
    assert.equal(copy.name, "datos-personales-datos-ocultos.pdf");
    assert.deepEqual(await said(page).then((texts) => texts.filter((t) => t.startsWith("Reconstruyendo"))), [
      TEXT.progress(1, 3),
      TEXT.progress(2, 3),
      TEXT.progress(3, 3),
    ]);
    assert.equal(reader.downloads.length, 1);
    // Saving keeps the areas for corrections and another save.
    const { masks } = await marksOf(page);
    assert.deepEqual(Object.keys(masks), ["1", "3"]);
    await reader.close();

    // The marks taken by the taps are the fixture's areas, to a CSS pixel.
    const marked = [masks[1][0], masks[3][0]];
    for (const [index, expected] of [first, third].entries()) {
      for (const side of ["x", "y", "w", "h"]) {
        assert.ok(Math.abs(marked[index][side] - expected[side]) < 0.003, `area ${index + 1} ${side}`);
      }
    }

    // Pages and their sizes as displayed; no page turned by /Rotate.
    const parsed = await pdfObjects(copy.file);
    const pages = parsed.objects.filter(({ dict }) => dict["/Type"] === "/Page");
    assert.equal(pages.length, 3);
    const { stdout: info } = await run("pdfinfo", ["-f", "1", "-l", "3", copy.file]);
    assert.match(info, /^Pages:\s+3$/m);
    const sizes = [...info.matchAll(/^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/gm)].map((m) => [Number(m[1]), Number(m[2])]);
    assert.equal(sizes.length, 3);
    sizes.forEach(([w, h], index) => {
      assert.ok(Math.abs(w - DISPLAYED_SIZES[index][0]) < 0.01 && Math.abs(h - DISPLAYED_SIZES[index][1]) < 0.01, `page ${index + 1} is ${w} × ${h}`);
    });
    for (const rotation of info.matchAll(/^Page\s+\d+ rot:\s+(\d+)$/gm)) assert.equal(rotation[1], "0");
    // No document information at all.
    for (const field of ["Title", "Subject", "Keywords", "Author", "Creator", "Producer", "CreationDate", "ModDate"]) {
      assert.doesNotMatch(info, new RegExp(`^${field}:`, "m"), `${field} in pdfinfo`);
    }
    assert.match(info, /^Metadata Stream:\s+no$/m);
    assert.match(info, /^Form:\s+none$/m);

    // No text to find or select.
    const { stdout: text } = await run("pdftotext", [copy.file, "-"]);
    assert.equal(text.trim(), "");

    // Nothing but pages drawing one JPEG each: no fonts, vector drawings,
    // annotations, outline, form, attachments, names or metadata.
    assert.deepEqual(foreignParts(parsed), []);
    assert.deepEqual([...(await pageContentOperators(copy.file, parsed))].sort(), ["Do", "Q", "cm", "q"]);
    const raw = (await readFile(copy.file)).toString("latin1");
    const expanded = await expandedText(copy.file);
    for (const name of ["/Annots", "/Outlines", "/AcroForm", "/EmbeddedFiles", "/Names", "/Metadata", "/Font", "/Producer", "/Creator"]) {
      assert.equal(expanded.includes(name) || raw.includes(name), false, `${name} in the copy`);
    }
    for (const name of ["/Info", "/ID"]) assert.equal(raw.includes(name), false, `${name} in the copy`);
    for (const [key, secret] of Object.entries(SECRETS)) {
      assert.equal(expanded.includes(secret) || raw.includes(secret), false, `${key} in the copy`);
    }
    const { stdout: attachments } = await run("pdfdetach", ["-list", copy.file]);
    assert.match(attachments, /^0 embedded files/);

    // The areas are black; everything else is the page as the source shows it.
    const dpi = 72;
    for (const number of [1, 2, 3]) {
      const source = await grayPage(fixtures.paths.source, number, dpi);
      const rebuilt = await grayPage(copy.file, number, dpi);
      assert.deepEqual([rebuilt.width, rebuilt.height], [source.width, source.height], `page ${number} pixel size`);
      const area = { 1: marked[0], 3: marked[1] }[number];
      const outside = area ? pixelBox(rebuilt, area, -2) : { left: 0, top: 0, right: 0, bottom: 0 };
      const sourceOutside = pixelsIn(source, outside, false);
      const difference = pixelsIn(rebuilt, outside, false).map((value, i) => Math.abs(value - sourceOutside[i]));
      assert.ok(mean(difference) < 4, `page ${number} outside the area differs by ${mean(difference)} on average`);
      if (!area) continue;
      const covered = pixelsIn(rebuilt, pixelBox(rebuilt, area, 2));
      assert.ok(largest(covered) <= 40, `page ${number}: the area's brightest pixel is ${largest(covered)}`);
      // The source has the phrase there: dark glyphs on white.
      const underneath = pixelsIn(source, pixelBox(source, area, 2));
      assert.ok(smallest(underneath) < 100 && mean(underneath) > 150, `page ${number}: the source shows text there`);
    }
  });

  test("an area from corner to corner makes that page entirely black, without the pending corner's mark", async () => {
    const reader = await readerWith(fixtures.paths.source);
    await reader.drawnAfter(() => press(reader.page, "mask"));
    await markArea(reader, { x: 0, y: 0, w: 1, h: 1 });
    // The teal corner mark belongs to the page canvas only.
    await tapDrawn(reader, 0.5, 0.5);
    assert.deepEqual(await canvasPixel(reader.page, 0.5, 0.5), [9, 143, 128, 255]);
    const copy = await savedCopy(reader);
    await reader.close();
    const rebuilt = await grayPage(copy.file, 1, 36);
    const all = pixelsIn(rebuilt, { left: 0, top: 0, right: rebuilt.width, bottom: rebuilt.height });
    assert.ok(largest(all) <= 40, `brightest pixel ${largest(all)}`);
  });
});

describe("refusals and limits", () => {
  test("a pending corner without a finished area gives the first refusal, and nothing is saved", async () => {
    const reader = await readerWith(fixtures.paths.source);
    const { page } = reader;
    await reader.drawnAfter(() => press(page, "mask"));
    await tapDrawn(reader, 0.3, 0.3);
    await press(page, "save-mask");
    await page.waitForFunction((text) => document.getElementById("work-status").textContent === text, TEXT.noAreas);
    assert.equal(reader.downloads.length, 0);
    await reader.close();
  });

  test("31 pages are refused before any page is drawn", async () => {
    const reader = await readerWith(fixtures.paths.thirtyOne);
    const { page } = reader;
    await reader.drawnAfter(() => press(page, "mask"));
    await markArea(reader, { x: 0.1, y: 0.1, w: 0.2, h: 0.2 });
    await press(page, "save-mask");
    await page.waitForFunction((text) => document.getElementById("work-status").textContent === text, TEXT.tooManyPages);
    assert.equal((await said(page)).some((t) => t.startsWith("Reconstruyendo")), false);
    assert.equal(reader.downloads.length, 0);
    await reader.close();
  });

  test("30 pages are rebuilt one after another; taps wait while the copy is built", async () => {
    const reader = await readerWith(fixtures.paths.thirty);
    const { page } = reader;
    await reader.drawnAfter(() => press(page, "mask"));
    await markArea(reader, { x: 0.1, y: 0.05, w: 0.6, h: 0.1 });
    // Marking is still on, but a tap while the copy is built is ignored: one
    // comes the moment page 5 is being rebuilt.
    await page.evaluate(() => {
      const line = document.getElementById("work-status");
      const observer = new MutationObserver(() => {
        if (!/página 5 de 30/.test(line.textContent)) return;
        observer.disconnect();
        const canvas = document.getElementById("canvas");
        const box = canvas.getBoundingClientRect();
        window.__tapWhileBusy = { disabled: document.getElementById("mask").disabled };
        canvas.dispatchEvent(new MouseEvent("click", { bubbles: true, clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 }));
      });
      observer.observe(line, { childList: true, characterData: true, subtree: true });
    });
    const downloaded = page.waitForEvent("download");
    await press(page, "save-mask");
    const download = await downloaded;
    assert.deepEqual(await page.evaluate(() => window.__tapWhileBusy), { disabled: true });
    await page.waitForFunction((text) => document.getElementById("work-status").textContent === text, TEXT.ready);
    assert.equal((await marksOf(page)).corner, null);
    const progress = (await said(page)).filter((t) => t.startsWith("Reconstruyendo"));
    assert.deepEqual(progress, Array.from({ length: 30 }, (_, i) => TEXT.progress(i + 1, 30)));
    const file = path.join(work, "treinta-copia.pdf");
    await download.saveAs(file);
    const { stdout } = await run("pdfinfo", [file]);
    assert.match(stdout, /^Pages:\s+30$/m);
    await reader.close();
  });

  test("a document dropped in while the copy is built ends it without saving or reporting", async () => {
    const reader = await readerWith(fixtures.paths.thirty);
    const { page } = reader;
    await reader.drawnAfter(() => press(page, "mask"));
    await markArea(reader, { x: 0.1, y: 0.05, w: 0.6, h: 0.1 });
    await press(page, "save-mask");
    await page.waitForFunction(() => /página 3 de 30/.test(document.getElementById("work-status").textContent));
    const other = await fixtureFile(fixtures.paths.source);
    await reader.drawnAfter(() => dropFiles(page, [other]), 1);
    await page.waitForFunction(() => !document.getElementById("save-mask").disabled);
    assert.equal(reader.downloads.length, 0);
    assert.equal(await workStatus(page), "");
    assert.equal((await said(page)).includes(TEXT.ready), false);
    await reader.close();
  });
});
