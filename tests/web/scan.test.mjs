// The scan-to-PDF page in Chromium against the real asset server: adding
// photos with their limits and refusals, the corner editor by pointer and
// keyboard, turning, modes, the sheet list, the PDF as qpdf and pdf-lib read
// it back, the camera through Chromium's fake video device, and asking
// before the page is left.
//
// Photos are drawn in the page (a light sheet on a table) and travel to the
// file input as real files; the page's state is read from what it shows.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";
import { PDFDocument } from "pdf-lib";

import { launchBrowser } from "../lib/browser.mjs";
import { leavingAsks } from "../lib/leaving.mjs";
import { wordShare } from "../lib/word-share.mjs";
import { OCR_LINES } from "../fixtures/make-reader-tools-fixtures.mjs";
import { writeTextPhoto } from "../fixtures/scan/text-photo.mjs";
import { startServer } from "../lib/serve.mjs";

const run = promisify(execFile);
const LEAVING = { toolPath: "/tools/escaner/", link: "a[href='../../']" };

const TEXT = {
  overLimit: (names) => `${names} no se añadi${names.includes(" y ") ? "eron" : "ó"}: ya hay 15 páginas, el máximo.`,
  noCamera: "No se pudo abrir la cámara. Puedes añadir fotos guardadas en el ordenador.",
  cropFound: "Recorte detectado.",
  cropMissing: "No se detectaron bordes claros. Ajusta las esquinas.",
  ready: "PDF preparado.",
  shared: "PDF copiado. Pégalo como archivo adjunto.",
};
const added = (count, crops, refused = "") => `${count} fotos añadidas · ${crops} recortes automáticos.${refused ? ` ${refused}` : ""}`;
const MB30 = 31457280;
const HANDLE = [142, 231, 212]; // "#8ee7d4", the corner discs

// A sheet on a dark table, corners as fractions of the photo.
const SHEET_ON_TABLE = { width: 920, height: 690, corners: [[0.2, 0.12], [0.82, 0.08], [0.86, 0.9], [0.16, 0.86]] };
// Paper on a white table: less than 24 levels between them, so no crop.
const SHEET_ON_WHITE = { ...SHEET_ON_TABLE, paper: "#f2f2f2", table: "#e6e6e6" };

let browser;
let server;
let work;
before(async () => {
  work = await mkdtemp(path.join(tmpdir(), "folvento-scan-"));
  browser = await launchBrowser({ extraArgs: ["--use-fake-device-for-media-stream"] });
  server = await startServer();
});
after(async () => {
  await browser?.close();
  await server?.stop();
  if (work) await rm(work, { recursive: true, force: true });
});

// Stand-ins for the desktop host's share functions, recording the file.
// While `window.__holdShare` is set, the commit waits for `__releaseShare()`.
function fakeShareHost() {
  window.__shared = { name: null, size: 0, committed: false };
  let release = null;
  window.__releaseShare = () => release?.();
  window.kwaShareBegin = async (name) => void (window.__shared.name = name);
  window.kwaShareChunk = async (text) => void (window.__shared.size += atob(text).length);
  window.kwaShareCommit = async () => {
    if (window.__holdShare) await new Promise((resolve) => (release = resolve));
    window.__shared.committed = true;
  };
  window.kwaShareCancel = async () => {};
}

// Notes what the print dialog would show instead of opening it.
function recordPrint() {
  window.print = () => {
    const sheets = document.getElementById("print-pages");
    window.__printed = [...(sheets?.children ?? [])].map((canvas) => [canvas.width, canvas.height]);
  };
}

async function openScanner(t, { camera = false, shareHost = false, printer = false } = {}) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 900, height: 900 } });
  t.after(() => context.close());
  if (camera) await context.grantPermissions(["camera"], { origin: new URL(server.url).origin });
  const page = await context.newPage();
  const problems = [];
  page.on("console", (message) => {
    if (/Content Security Policy|Refused to/i.test(message.text())) problems.push(message.text());
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("request", (request) => {
    if (request.url().endsWith("/favicon.ico")) problems.push("asked for favicon.ico");
  });
  if (shareHost) await page.addInitScript(fakeShareHost);
  if (printer) await page.addInitScript(recordPrint);
  await page.goto(`${server.url}tools/escaner/`);
  t.after(() => assert.deepEqual(problems, []));
  return page;
}

// PNG (or `type`) bytes of a drawn photo.
async function photoBytes(page, { width, height, corners, paper = "#ebe9e3", table = "#2e2a26", type = "image/png" }) {
  const base64 = await page.evaluate(
    async ({ width, height, corners, paper, table, type }) => {
      const canvas = new OffscreenCanvas(width, height);
      const context = canvas.getContext("2d");
      context.fillStyle = table;
      context.fillRect(0, 0, width, height);
      context.fillStyle = paper;
      context.beginPath();
      corners.forEach(([x, y]) => context.lineTo(x * width, y * height));
      context.fill();
      // A corner mark so that turns can be followed: dark square near the top-left.
      context.fillStyle = "#803020";
      context.fillRect(corners[0][0] * width + 30, corners[0][1] * height + 30, 40, 40);
      const blob = await canvas.convertToBlob({ type });
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let text = "";
      for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
      return btoa(text);
    },
    { width, height, corners, paper, table, type },
  );
  return Buffer.from(base64, "base64");
}

const photoFile = (name, buffer) => ({ name, mimeType: "image/png", buffer });

async function choose(page, files) {
  const before = await status(page);
  await page.setInputFiles("#photos", files);
  await page.waitForFunction(
    (previous) => {
      const text = document.getElementById("status").textContent;
      return text !== previous && text.includes("añadidas");
    },
    before,
  );
  return status(page);
}

const status = (page) => page.locator("#status").textContent();
const cornerHandle = (page, index) => page.locator("#corner-area .corner").nth(index);
const outputReads = (page, text) => page.waitForFunction((text) => document.getElementById("output-status").textContent === text, text);
const press = (page, id) => page.click(`#${id}`);
const hidden = (page, id) => page.evaluate((id) => document.getElementById(id).hidden, id);

// What the editor shows: the page list, heading, canvas sizes, button states.
const view = (page) =>
  page.evaluate(() => {
    const byId = (id) => document.getElementById(id);
    return {
      heading: byId("page-heading").textContent,
      pages: [...byId("pages").querySelectorAll("button")].map((b) => `${b.textContent}${b.getAttribute("aria-current") === "true" ? "*" : ""}`),
      corners: byId("corner-area").hidden ? null : [byId("corners").width, byId("corners").height],
      after: byId("after").hidden ? null : [byId("after").width, byId("after").height],
      toggle: [byId("toggle").textContent, byId("toggle").getAttribute("aria-pressed")],
      filter: byId("filter").value,
      disabled: ["up", "down", "remove", "save"].filter((id) => byId(id).disabled),
    };
  });

// Centres of the corner discs on the editor canvas, in canvas pixels, found
// near each of the given places (or null where no disc is).
const handlesNear = (page, places) =>
  page.evaluate(
    ([places, handle]) => {
      const canvas = document.getElementById("corners");
      const { data, width } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
      return places.map(([px, py]) => {
        let [sx, sy, count] = [0, 0, 0];
        for (let y = Math.max(0, Math.round(py) - 24); y < Math.min(canvas.height, Math.round(py) + 24); y++) {
          for (let x = Math.max(0, Math.round(px) - 24); x < Math.min(width, Math.round(px) + 24); x++) {
            const i = (y * width + x) * 4;
            if (Math.abs(data[i] - handle[0]) + Math.abs(data[i + 1] - handle[1]) + Math.abs(data[i + 2] - handle[2]) < 12) {
              sx += x;
              sy += y;
              count++;
            }
          }
        }
        return count > 120 ? [sx / count, sy / count] : null;
      });
    },
    [places, HANDLE],
  );

function assertNear(found, expected, tolerance, what) {
  assert.ok(found, `${what}: no corner there`);
  const distance = Math.hypot(found[0] - expected[0], found[1] - expected[1]);
  assert.ok(distance <= tolerance, `${what}: ${found.map(Math.round)} is ${distance.toFixed(1)} px from ${expected.map(Math.round)}`);
}

// Pixels of the result canvas: share of dark ones and whether all are pure black or white.
const resultPixels = (page) =>
  page.evaluate(() => {
    const canvas = document.getElementById("after");
    const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    let dark = 0;
    let pure = true;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] < 90 && data[i + 1] < 90 && data[i + 2] < 90) dark++;
      const value = data[i];
      if (!((value === 0 || value === 255) && data[i + 1] === value && data[i + 2] === value)) pure = false;
    }
    return { dark: dark / (data.length / 4), pure };
  });

// Drags on the editor canvas from one canvas-pixel place to another, in
// `steps` equal moves.
async function dragOnEditor(page, from, to, steps = 5) {
  const box = await page.locator("#corners").boundingBox();
  const [canvasWidth, canvasHeight] = await page.evaluate(() => [document.getElementById("corners").width, document.getElementById("corners").height]);
  const screen = ([x, y]) => [box.x + (x * box.width) / canvasWidth, box.y + (y * box.height) / canvasHeight];
  await page.mouse.move(...screen(from));
  await page.mouse.down();
  for (let step = 1; step <= steps; step++) {
    await page.mouse.move(...screen([from[0] + ((to[0] - from[0]) * step) / steps, from[1] + ((to[1] - from[1]) * step) / steps]));
  }
  await page.mouse.up();
}

describe("adding photos", () => {
  test("a sheet on a table is cropped, paper on a white table and a file that is not an image are not", async (t) => {
    const page = await openScanner(t);
    assert.deepEqual(await Promise.all(["edit", "output", "camera-box"].map((id) => hidden(page, id))), [true, true, true]);
    const files = [
      photoFile("hoja.png", await photoBytes(page, SHEET_ON_TABLE)),
      { name: "notas.txt", mimeType: "text/plain", buffer: Buffer.from("no es una foto") },
      photoFile("blanco.png", await photoBytes(page, SHEET_ON_WHITE)),
    ];
    assert.equal(await choose(page, files), added(2, 1, "«notas.txt» no es una imagen y no se añadió."));
    // The last one added is current; its corners are the whole photo.
    assert.deepEqual(await view(page), {
      heading: "Página 2 de 2",
      pages: ["Página 1", "Página 2*"],
      corners: [680, 510],
      after: null,
      toggle: ["Ver resultado", "false"],
      filter: "auto",
      disabled: ["down"],
    });
    assert.equal(await page.inputValue("#photos"), "", "the input is cleared for the next choice");
    const wholePhoto = [[10, 10], [670, 10], [670, 500], [10, 500]];
    (await handlesNear(page, wholePhoto)).forEach((found, i) => assertNear(found, wholePhoto[i], 2, `corner ${i}`));

    // The cropped sheet: its corners sit on the drawn ones, and its straightened
    // result holds paper only.
    await page.click("#pages button >> nth=0");
    const drawn = SHEET_ON_TABLE.corners.map(([x, y]) => [x * 680, y * 510]);
    (await handlesNear(page, drawn)).forEach((found, i) => assertNear(found, drawn[i], 16, `corner ${i}`));
    await page.selectOption("#filter", "color");
    assert.ok((await resultPixels(page)).dark < 0.01);

    await press(page, "detect");
    assert.equal(await status(page), TEXT.cropFound);
    await page.click("#pages button >> nth=1");
    await press(page, "detect");
    assert.equal(await status(page), TEXT.cropMissing);
  });

  test("17 photos on an empty list add 15", async (t) => {
    const page = await openScanner(t);
    const photo = await photoBytes(page, { ...SHEET_ON_TABLE, width: 240, height: 180 });
    const files = Array.from({ length: 17 }, (_, i) => photoFile(`hoja-${i}.png`, photo));
    assert.equal(await choose(page, files), added(15, 15, TEXT.overLimit("«hoja-15.png» y «hoja-16.png»")));
    assert.equal((await view(page)).heading, "Página 15 de 15");
    assert.equal(await choose(page, [photoFile("otra.png", photo)]), added(0, 0, TEXT.overLimit("«otra.png»")));
  });

  test("a photo of exactly 30 MB is added, one byte more is not", async (t) => {
    const page = await openScanner(t);
    const photo = (await photoBytes(page, { ...SHEET_ON_TABLE, width: 240, height: 180 })).toString("base64");
    // Bytes after a PNG's end are ignored by its decoder. The large files are
    // made in the page and handed to the input as a user's choice would be.
    const choosePadded = async (size) => {
      const before = await status(page);
      await page.evaluate(
        ([photo, size]) => {
          const png = Uint8Array.from(atob(photo), (c) => c.charCodeAt(0));
          const choice = new DataTransfer();
          choice.items.add(new File([png, new Uint8Array(size - png.length)], "foto.png", { type: "image/png" }));
          const input = document.getElementById("photos");
          input.files = choice.files;
          input.dispatchEvent(new Event("change"));
        },
        [photo, size],
      );
      await page.waitForFunction((previous) => document.getElementById("status").textContent !== previous, before);
      await page.waitForFunction(() => document.getElementById("status").textContent.includes("añadidas"));
      return status(page);
    };
    assert.equal(await choosePadded(MB30), added(1, 1));
    assert.equal(await choosePadded(MB30 + 1), added(0, 0, "«foto.png» pesa más de 30 MB y no se añadió."));
  });

  test("a damaged photo, a drawing the page may not read and a file that is not an image are named; the rest are added", async (t) => {
    const page = await openScanner(t);
    const png = await photoBytes(page, { ...SHEET_ON_TABLE, width: 400, height: 300 });
    const jpeg = await photoBytes(page, { ...SHEET_ON_TABLE, width: 400, height: 300, type: "image/jpeg" });
    // HTML inside an SVG taints every canvas the drawing is put on.
    const drawing = Buffer.from(
      '<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200"><foreignObject width="300" height="200">' +
        '<p xmlns="http://www.w3.org/1999/xhtml">Hola</p></foreignObject></svg>',
    );
    const files = [
      photoFile("buena.png", png),
      // Cut short, as by a copy that did not finish: the browser decodes the part that came.
      { name: "cortada.jpg", mimeType: "image/jpeg", buffer: jpeg.subarray(0, Math.floor(jpeg.length * 0.6)) },
      { name: "dibujo.svg", mimeType: "image/svg+xml", buffer: drawing },
      { name: "buena.jpg", mimeType: "image/jpeg", buffer: jpeg },
      photoFile("cortada.png", png.subarray(0, png.length - 20)),
      { name: "notas.txt", mimeType: "text/plain", buffer: Buffer.from("no es una foto") },
    ];
    assert.equal(
      await choose(page, files),
      added(
        2,
        2,
        "«cortada.jpg» y «cortada.png» están dañadas y no se añadieron. " +
          "«dibujo.svg» es un dibujo SVG que no se puede convertir y no se añadió. Guárdalo antes como PNG o JPG. " +
          "«notas.txt» no es una imagen y no se añadió.",
      ),
    );
    assert.deepEqual((await view(page)).pages, ["Página 1", "Página 2*"]);
    // Both sheets are the photos themselves, not white pages.
    for (const index of [0, 1]) {
      await page.click(`#pages button >> nth=${index}`);
      await page.selectOption("#filter", "color");
      assert.ok((await resultPixels(page)).dark < 0.01, `sheet ${index + 1} is the cropped sheet`);
      const white = await page.evaluate(() => {
        const canvas = document.getElementById("corners");
        const { data } = canvas.getContext("2d").getImageData(0, 0, 40, 40);
        return data.every((value) => value > 240);
      });
      assert.equal(white, false, `sheet ${index + 1} shows its table`);
    }
  });
});

describe("the corner editor", () => {
  test("a corner follows the pointer; a move that would cross the outline is ignored; a press far from every corner does nothing", async (t) => {
    const page = await openScanner(t);
    await choose(page, [photoFile("blanco.png", await photoBytes(page, SHEET_ON_WHITE))]);
    const corners = [[10, 10], [670, 10], [670, 500], [10, 500]];

    await dragOnEditor(page, [5, 5], [120, 90]);
    let found = await handlesNear(page, [[120, 90], ...corners.slice(1)]);
    found.forEach((spot, i) => assertNear(spot, [[120, 90], ...corners.slice(1)][i], 2, `corner ${i}`));
    // Its handle says where it went: 120 / 680 and 90 / 510 of the photo.
    assert.equal(await cornerHandle(page, 0).getAttribute("aria-valuetext"), "17,6 % desde la izquierda, 17,6 % desde arriba");

    // Past the top-right corner in one move: the outline would fold, so the corner stays.
    await dragOnEditor(page, [120, 90], [676, 40], 1);
    assertNear((await handlesNear(page, [[120, 90]]))[0], [120, 90], 2, "top-left after one move");
    // In four moves it follows until the last valid one: (537, 52.5) is still
    // left of the top-right corner, (676, 40) is not.
    await dragOnEditor(page, [120, 90], [676, 40], 4);
    found = await handlesNear(page, [[537, 52.5], [676, 40]]);
    assertNear(found[0], [537, 52.5], 2, "top-left after four moves");
    await dragOnEditor(page, [537, 52.5], [120, 90], 1);

    // Far from every corner (more than 54 px): nothing is grabbed.
    await dragOnEditor(page, [340, 255], [200, 200]);
    assertNear((await handlesNear(page, [[120, 90]]))[0], [120, 90], 2, "top-left after a press in the middle");

    // "Usar foto completa" puts them back.
    await press(page, "full");
    (await handlesNear(page, corners)).forEach((spot, i) => assertNear(spot, corners[i], 2, `corner ${i}`));
  });

  test("Girar turns the picture and its corners a quarter clockwise; four turns give them back", async (t) => {
    const page = await openScanner(t);
    await choose(page, [photoFile("hoja.png", await photoBytes(page, SHEET_ON_TABLE))]);
    const picture = () =>
      page.evaluate(() => {
        const canvas = document.getElementById("corners");
        const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
        return Array.from(data.filter((_, i) => i % 4 === 0 && ((i / 4) % 97) === 0));
      });
    const drawn = SHEET_ON_TABLE.corners.map(([x, y]) => [x * 680, y * 510]);
    const before = await handlesNear(page, drawn);
    const firstPicture = await picture();

    await press(page, "rotate");
    assert.deepEqual((await view(page)).corners, [510, 680]);
    // Each corner (x, y) moves to (1 − y, x), and the old bottom-left becomes the top-left.
    const turned = [3, 0, 1, 2].map((i) => [510 - (before[i][1] / 510) * 510, (before[i][0] / 680) * 680]);
    (await handlesNear(page, turned)).forEach((spot, i) => assertNear(spot, turned[i], 3, `turned corner ${i}`));

    // Turning keeps the result view when it is shown.
    await press(page, "toggle");
    await press(page, "rotate");
    assert.deepEqual((await view(page)).toggle, ["Volver a la foto", "true"]);
    await press(page, "toggle");
    await press(page, "rotate");
    await press(page, "rotate");
    assert.deepEqual((await view(page)).corners, [680, 510]);
    (await handlesNear(page, drawn)).forEach((spot, i) => assertNear(spot, before[i], 1.5, `corner ${i} after four turns`));
    // Up to the browser's resampling, the same picture.
    const lastPicture = await picture();
    const differences = lastPicture.filter((value, i) => Math.abs(value - firstPicture[i]) > 40).length;
    assert.ok(differences / lastPicture.length < 0.03, `${differences} of ${lastPicture.length} samples differ`);
  });
  test("each corner takes the focus and moves by the arrow keys, Shift for longer steps, saying where it is", async (t) => {
    const page = await openScanner(t);
    await choose(page, [photoFile("blanco.png", await photoBytes(page, SHEET_ON_WHITE))]);
    const said = (i) => Promise.all([cornerHandle(page, i).getAttribute("aria-label"), cornerHandle(page, i).getAttribute("aria-valuetext")]);
    const keys = async (key, times = 1) => {
      for (let i = 0; i < times; i++) await page.keyboard.press(key);
    };
    // Next in the order after the sheet's buttons.
    await page.focus("#rotate");
    await keys("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")), "Esquina superior izquierda");
    assert.deepEqual(await said(0), ["Esquina superior izquierda", "0 % desde la izquierda, 0 % desde arriba"]);
    const scrolled = await page.evaluate(() => window.scrollY);

    await keys("ArrowRight", 2);
    await keys("Shift+ArrowDown");
    assert.deepEqual(await said(0), ["Esquina superior izquierda", "1 % desde la izquierda, 5 % desde arriba"]);
    // Held inside the photo.
    await keys("ArrowLeft", 3);
    assert.equal((await said(0))[1], "0 % desde la izquierda, 5 % desde arriba");
    // The disc on the canvas went with it: 5 % of 510 px down.
    assertNear((await handlesNear(page, [[10, 25.5]]))[0], [10, 25.5], 2, "top-left disc");
    // Towards the top-right corner it stops at the last place that keeps the
    // outline convex (90 %); further presses leave it there.
    await keys("Shift+ArrowRight", 25);
    assert.equal((await said(0))[1], "90 % desde la izquierda, 5 % desde arriba");
    assert.equal(await page.evaluate(() => window.scrollY), scrolled, "the arrows do not scroll the page");

    await keys("Tab");
    assert.deepEqual(await said(1), ["Esquina superior derecha", "100 % desde la izquierda, 0 % desde arriba"]);
    await keys("Shift+ArrowDown");
    assert.equal((await said(1))[1], "100 % desde la izquierda, 5 % desde arriba");
    // The result view hides the handles with the photo.
    await press(page, "toggle");
    assert.equal(await cornerHandle(page, 0).isVisible(), false);
  });
});

describe("modes and the result view", () => {
  test("choosing a mode shows the result; the whole photo in colour keeps its colours and loses one pixel each way", async (t) => {
    const page = await openScanner(t);
    // 1000 × 800 stays as it is (under 1850 px).
    await choose(page, [photoFile("blanco.png", await photoBytes(page, { ...SHEET_ON_WHITE, width: 1000, height: 800 }))]);
    await page.selectOption("#filter", "color");
    let shown = await view(page);
    assert.deepEqual([shown.after, shown.corners, shown.toggle], [[999, 799], null, ["Volver a la foto", "true"]]);
    const colours = await page.evaluate(() => {
      const canvas = document.getElementById("after");
      const at = (x, y) => [...canvas.getContext("2d").getImageData(x, y, 1, 1).data];
      return [at(2, 2), at(500, 400)];
    });
    assert.deepEqual(colours, [[0xe6, 0xe6, 0xe6, 255], [0xf2, 0xf2, 0xf2, 255]]);

    await page.selectOption("#filter", "bw");
    assert.equal((await resultPixels(page)).pure, true);

    await press(page, "toggle");
    shown = await view(page);
    assert.deepEqual([shown.after, shown.corners, shown.toggle, shown.filter], [null, [680, 544], ["Ver resultado", "false"], "bw"]);
  });
});

describe("the sheet list", () => {
  test("reordering keeps the moved sheet current; removing clamps to the last sheet; removing the last hides the editor", async (t) => {
    const page = await openScanner(t);
    const sizes = [[300, 200], [200, 300], [250, 250]];
    const files = [];
    for (const [i, [width, height]] of sizes.entries()) files.push(photoFile(`${i}.png`, await photoBytes(page, { ...SHEET_ON_WHITE, width, height })));
    await choose(page, files);
    const shown = async () => {
      const { heading, pages, corners, disabled } = await view(page);
      return { heading, pages, corners, disabled };
    };
    assert.deepEqual(await shown(), { heading: "Página 3 de 3", pages: ["Página 1", "Página 2", "Página 3*"], corners: [250, 250], disabled: ["down"] });
    await press(page, "up");
    assert.deepEqual(await shown(), { heading: "Página 2 de 3", pages: ["Página 1", "Página 2*", "Página 3"], corners: [250, 250], disabled: [] });
    await press(page, "up");
    assert.deepEqual(await shown(), { heading: "Página 1 de 3", pages: ["Página 1*", "Página 2", "Página 3"], corners: [250, 250], disabled: ["up"] });
    // "Subir página" turned off under the keyboard: the focus moves to its partner.
    assert.equal(await page.evaluate(() => document.activeElement.id), "down");
    await press(page, "down");
    await page.click("#pages button >> nth=2");
    // Order now: 300 × 200, 250 × 250, 200 × 300.
    assert.deepEqual(await shown(), { heading: "Página 3 de 3", pages: ["Página 1", "Página 2", "Página 3*"], corners: [200, 300], disabled: ["down"] });

    await press(page, "remove");
    assert.deepEqual(await shown(), { heading: "Página 2 de 2", pages: ["Página 1", "Página 2*"], corners: [250, 250], disabled: ["down"] });
    await page.click("#pages button >> nth=0");
    await press(page, "remove");
    assert.deepEqual(await shown(), { heading: "Página 1 de 1", pages: ["Página 1*"], corners: [250, 250], disabled: ["up", "down"] });
    await press(page, "remove");
    assert.deepEqual(await Promise.all(["edit", "output"].map((id) => hidden(page, id))), [true, true]);
    assert.equal(await page.locator("#pages li").count(), 0);
    assert.equal(await page.evaluate(() => document.activeElement.id), "photos");
  });
});

// The image drawing of each page: [page size, image pixel size, placement].
async function pdfPages(file) {
  const pdf = await PDFDocument.load(await readFile(file));
  const { stdout } = await run("qpdf", ["--qdf", "--object-streams=disable", file, "-"], { encoding: "latin1", maxBuffer: 64 * 1024 * 1024 });
  const placements = [...stdout.matchAll(/q\s+([\d.-]+) 0 0 ([\d.-]+) ([\d.-]+) ([\d.-]+) cm\s+\/\S+ Do/g)].map((m) => m.slice(1, 5).map(Number));
  const images = [...stdout.matchAll(/\/Height (\d+)[^>]*?\/Subtype \/Image[^>]*?\/Width (\d+)/g)].map((m) => [Number(m[2]), Number(m[1])]);
  const { stdout: listed } = await run("pdfimages", ["-list", file]);
  const formats = listed.split("\n").slice(2).filter(Boolean).map((line) => line.trim().split(/\s+/).slice(3, 9));
  return { pdf, sizes: pdf.getPages().map((p) => [p.getWidth(), p.getHeight()]), placements, images, formats };
}

describe("the PDF", () => {
  test("one A4 page per sheet, landscape for wide images, each image centred with at least 10 points of margin", async (t) => {
    const page = await openScanner(t);
    const sizes = [[1000, 600], [500, 800], [600, 600]];
    const files = [];
    for (const [i, [width, height]] of sizes.entries()) files.push(photoFile(`${i}.png`, await photoBytes(page, { ...SHEET_ON_WHITE, width, height })));
    await choose(page, files);
    for (const i of [0, 1, 2]) {
      await page.click(`#pages button >> nth=${i}`);
      await page.selectOption("#filter", "color");
    }
    await page.fill("#name", "  Contrato:2024.PDF  ");
    const downloaded = page.waitForEvent("download");
    await press(page, "save");
    const download = await downloaded;
    // The outcome shows beside the buttons.
    await outputReads(page, TEXT.ready);
    // Locked while the PDF was made, the button gets the focus back.
    await page.waitForFunction(() => document.activeElement.id === "save", null, { timeout: 3000 });
    assert.equal(download.suggestedFilename(), "Contrato-2024.pdf");
    const file = path.join(work, "scan.pdf");
    await download.saveAs(file);

    const { pdf, sizes: pageSizes, placements, images, formats } = await pdfPages(file);
    assert.deepEqual(pageSizes, [[841.89, 595.28], [595.28, 841.89], [595.28, 841.89]]);
    // Whole photos: one pixel less each way, as JPEG colour images.
    assert.deepEqual(images.sort(), [[999, 599], [499, 799], [599, 599]].sort());
    assert.deepEqual(formats.map((f) => [f[0], f[1], f[5]]), [["999", "599", "jpeg"], ["499", "799", "jpeg"], ["599", "599", "jpeg"]]);
    const expected = [[999, 599], [499, 799], [599, 599]].map(([w, h], i) => {
      const [pw, ph] = pageSizes[i];
      const scale = Math.min((pw - 20) / w, (ph - 20) / h);
      return [w * scale, h * scale, (pw - w * scale) / 2, (ph - h * scale) / 2];
    });
    placements.forEach((placed, i) => placed.forEach((value, k) => assert.ok(Math.abs(value - expected[i][k]) < 0.01, `page ${i + 1}: ${placed} vs ${expected[i]}`)));
    assert.equal(pdf.getTitle(), undefined);

    // An empty name gives the default one.
    await page.fill("#name", "");
    const second = page.waitForEvent("download");
    await press(page, "save");
    assert.equal((await second).suggestedFilename(), "Documento escaneado.pdf");
  });

  test("sharing outside the desktop window reports the missing clipboard; with the host it reports the copy", async (t) => {
    const plain = await openScanner(t);
    await choose(plain, [photoFile("a.png", await photoBytes(plain, { ...SHEET_ON_WHITE, width: 200, height: 300 }))]);
    await press(plain, "share");
    await outputReads(plain, "Portapapeles no disponible.");
    assert.deepEqual((await view(plain)).disabled, ["up", "down"], "controls unlocked after the failure");

    const hosted = await openScanner(t, { shareHost: true });
    await choose(hosted, [photoFile("a.png", await photoBytes(hosted, { ...SHEET_ON_WHITE, width: 200, height: 300 }))]);
    await hosted.fill("#name", 'a/b\\c*d?e"f<g>h|i');
    await press(hosted, "share");
    await outputReads(hosted, TEXT.shared);
    const shared = await hosted.evaluate(() => window.__shared);
    assert.equal(shared.name, "a-b-c-d-e-f-g-h-i.pdf");
    assert.ok(shared.committed && shared.size > 1000);
  });

  test("Imprimir PDF prints one sheet per page, each an A4 page", async (t) => {
    const page = await openScanner(t, { printer: true });
    const files = [];
    for (const [i, [width, height]] of [[400, 300], [300, 400]].entries()) files.push(photoFile(`${i}.png`, await photoBytes(page, { ...SHEET_ON_WHITE, width, height })));
    await choose(page, files);
    await press(page, "print");
    await outputReads(page, TEXT.ready);
    // A4 drawn 1200 px on its longer side: 1200 × 849 and 849 × 1200.
    assert.deepEqual(await page.evaluate(() => window.__printed), [[1200, 849], [849, 1200]]);
  });
});

describe("the camera", () => {
  test("the fake camera opens, a captured frame becomes a sheet, closing stops it", async (t) => {
    const page = await openScanner(t, { camera: true });
    await press(page, "webcam");
    await page.waitForFunction(() => !document.getElementById("camera-box").hidden && document.getElementById("camera-preview").videoWidth > 0);
    // Asked with no size, a camera gives 640 × 480; asked for its best, the
    // fake one gives its largest, and preview and capture both have it.
    const size = await page.evaluate(() => {
      const preview = document.getElementById("camera-preview");
      const { width, height } = preview.srcObject.getVideoTracks()[0].getSettings();
      return { preview: [preview.videoWidth, preview.videoHeight], track: [width, height] };
    });
    assert.deepEqual(size.preview, size.track);
    assert.ok(size.track[0] > 640 && size.track[1] > 480, `camera at ${size.track.join(" × ")}`);
    await press(page, "capture");
    await page.waitForFunction(() => document.getElementById("status").textContent.includes("añadidas"));
    assert.match(await status(page), /^1 fotos añadidas · [01] recortes automáticos\.$/);
    assert.equal((await view(page)).heading, "Página 1 de 1");
    // The sheet is the frame at that size (its longer side at most 1850 px),
    // shown in the editor at most 680 px.
    const reduced = (sides, limit) => sides.map((side) => Math.round(side * Math.min(1, limit / Math.max(...sides))));
    assert.deepEqual((await view(page)).corners, reduced(reduced(size.track, 1850), 680));
    assert.equal(await page.evaluate(() => document.getElementById("camera-preview").srcObject.getTracks().length), 1);
    const live = await page.evaluate(() => {
      window.__track = document.getElementById("camera-preview").srcObject.getVideoTracks()[0];
      return window.__track.readyState;
    });
    assert.equal(live, "live");
    await press(page, "camera-close");
    assert.deepEqual(
      await page.evaluate(() => [document.getElementById("camera-box").hidden, document.getElementById("camera-preview").srcObject, window.__track.readyState]),
      [true, null, "ended"],
    );
  });

  test("a refused camera leaves the failure text and the button usable; allowed later, the text goes", async (t) => {
    const page = await openScanner(t);
    await press(page, "webcam");
    await page.waitForFunction((text) => document.getElementById("status").textContent === text, TEXT.noCamera);
    assert.equal(await page.evaluate(() => document.getElementById("webcam").disabled), false);
    assert.equal(await hidden(page, "camera-box"), true);

    await page.context().grantPermissions(["camera"], { origin: new URL(server.url).origin });
    await press(page, "webcam");
    await page.locator("#camera-box").waitFor({ state: "visible" });
    assert.equal(await status(page), "");
  });

  test("a camera that cannot give the size asked for opens at the size it has", async (t) => {
    const page = await openScanner(t, { camera: true });
    // As a camera driver that fails a sized request would.
    await page.evaluate(() => {
      const ask = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
      window.__asked = [];
      navigator.mediaDevices.getUserMedia = async (constraints) => {
        window.__asked.push(constraints.video);
        if (typeof constraints.video === "object") throw new DOMException("sin ese tamaño", "OverconstrainedError");
        return ask(constraints);
      };
    });
    await press(page, "webcam");
    await page.locator("#camera-box").waitFor({ state: "visible" });
    assert.deepEqual(await page.evaluate(() => window.__asked), [{ width: { ideal: 3840 }, height: { ideal: 2160 } }, true]);
    assert.equal(await status(page), "");
  });
});


describe("leaving the page", () => {
  test("asks first while sheets are unsaved or a PDF is being made, and not once it is copied", async (t) => {
    const page = await openScanner(t, { shareHost: true });
    await choose(page, [photoFile("a.png", await photoBytes(page, { ...SHEET_ON_WHITE, width: 300, height: 200 }))]);
    assert.equal(await leavingAsks(page, LEAVING), true, "a sheet not yet saved");

    await page.evaluate(() => (window.__holdShare = true));
    await press(page, "share");
    await page.waitForFunction(() => document.getElementById("share").disabled);
    assert.equal(await leavingAsks(page, LEAVING), true, "while the PDF is handed over");
    await page.evaluate(() => window.__releaseShare());
    await outputReads(page, TEXT.shared);
    assert.equal(await leavingAsks(page, LEAVING), false, "the PDF is on the clipboard");
  });

  test("with the box ticked, the saved PDF's text can be found: one image a page, its words invisibly over it", { timeout: 180000 }, async (t) => {
    const photo = path.join(work, "pagina-torcida.jpg");
    await writeTextPhoto(path.join(work, "pagina.png"), photo, OCR_LINES);
    const page = await openScanner(t);
    await choose(page, [{ name: "pagina.jpg", mimeType: "image/jpeg", buffer: await readFile(photo) }]);
    assert.equal(await page.isChecked("#searchable"), false, "off at start");
    await page.check("#searchable");
    const downloaded = page.waitForEvent("download", { timeout: 150000 });
    await press(page, "save");
    await page.waitForFunction(() => /Reconociendo texto: hoja 1 de 1…/.test(document.getElementById("output-status").textContent), null, { timeout: 60000 });
    const file = path.join(work, "buscable.pdf");
    await (await downloaded).saveAs(file);
    const { stdout } = await run("pdftotext", [file, "-"]);
    const share = wordShare(stdout, OCR_LINES);
    assert.ok(share >= 0.85, `only ${Math.round(share * 100)} % of the words found:\n${stdout}`);
    const { stdout: images } = await run("pdfimages", ["-list", file]);
    assert.equal(images.trim().split("\n").length - 2, 1, "one image");
  });

  test("a change after saving asks again; no sheets left, nothing to lose", async (t) => {
    const page = await openScanner(t);
    await choose(page, [photoFile("a.png", await photoBytes(page, { ...SHEET_ON_WHITE, width: 300, height: 200 }))]);
    const downloaded = page.waitForEvent("download");
    await press(page, "save");
    await downloaded;
    await outputReads(page, TEXT.ready);
    await press(page, "rotate");
    assert.equal(await leavingAsks(page, LEAVING), true, "turned since it was saved");
    await press(page, "remove");
    assert.equal(await leavingAsks(page, LEAVING), false);
  });
});
