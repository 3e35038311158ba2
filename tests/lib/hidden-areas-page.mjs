// The hidden-area tools on the reader page, as tests and benchmarks drive
// them: opening a document, pressing the group's buttons, tapping the page
// canvas, reading the marks and the canvas, and taking the saved copy.
import assert from "node:assert/strict";
import path from "node:path";
import { openReader } from "../web/reader-page.mjs";

const TEXT = {
  markingOn: "Toca dos esquinas sobre el documento.",
  oppositeCorner: "Toca la esquina contraria.",
  tooClose: "Separa las dos esquinas.",
  marked: "Zona marcada.",
  undone: "Última zona retirada.",
  noAreas: "Marca al menos una zona.",
  tooManyPages: "Para ocultar datos en más de 30 páginas, divide primero el PDF.",
  progress: (number, count) => `Reconstruyendo página ${number} de ${count}…`,
  ready: "Copia preparada. Revisa que estén cubiertas todas las zonas.",
};

// The reader page of `server` with `file` open and its first page drawn; it
// collects downloads and every text of the tools' status line.
async function openWithHiddenAreas(browser, server, file) {
  const reader = await openReader(browser, server);
  const { page } = reader;
  reader.downloads = [];
  page.on("download", (download) => reader.downloads.push(download));
  // Every text the tools' status line shows, in order.
  await page.evaluate(() => {
    const line = document.getElementById("work-status");
    window.__said = [];
    new MutationObserver(() => window.__said.push(line.textContent)).observe(line, { childList: true, characterData: true, subtree: true });
  });
  await reader.drawnAfter(() => page.setInputFiles("#file", file), 1);
  return reader;
}

const workStatus = (page) => page.locator("#work-status").textContent();
const said = (page) => page.evaluate(() => window.__said);
const marksOf = (page) =>
  page.evaluate(async () => {
    const { hiddenAreas } = await import("./lector/hidden-areas.js");
    const { masks, corner, marking } = hiddenAreas();
    return { masks: Object.fromEntries(masks), corner, marking };
  });

// The controls sit in the closed tool menu, inside a closed group.
async function press(page, id) {
  await page.evaluate((buttonId) => {
    document.getElementById("tool-menu").open = true;
    document.getElementById(buttonId).closest("details.group").open = true;
  }, id);
  await page.locator(`#${id}`).click();
}

async function tap(page, fx, fy) {
  const [width, height] = await page.locator("#canvas").evaluate((canvas) => [canvas.offsetWidth, canvas.offsetHeight]);
  // Forced: the text layer lies over the canvas and takes the taps while marking is off.
  await page.locator("#canvas").click({ position: { x: Math.min(fx * width, width - 0.5), y: Math.min(fy * height, height - 0.5) }, force: true });
}

const tapDrawn = (reader, fx, fy) => reader.drawnAfter(() => tap(reader.page, fx, fy));

async function markArea(reader, { x, y, w, h }) {
  await tapDrawn(reader, x, y);
  await tapDrawn(reader, x + w, y + h);
  assert.equal(await workStatus(reader.page), TEXT.marked);
}

// RGBA of the page canvas's pixel at page fractions (fx, fy).
const canvasPixel = (page, fx, fy) =>
  page.evaluate(([x, y]) => {
    const canvas = document.getElementById("canvas");
    const px = Math.min(canvas.width - 1, Math.floor(x * canvas.width));
    const py = Math.min(canvas.height - 1, Math.floor(y * canvas.height));
    return [...canvas.getContext("2d").getImageData(px, py, 1, 1).data];
  }, [fx, fy]);

const isBlack = ([r, g, b]) => r + g + b === 0;

// Presses "Guardar copia con datos ocultos" and stores the download in
// `folder`; resolves once the status line says the copy is ready.
async function saveCopyInto(reader, folder) {
  const downloaded = reader.page.waitForEvent("download");
  await press(reader.page, "save-mask");
  const download = await downloaded;
  await reader.page.waitForFunction((text) => document.getElementById("work-status").textContent === text, TEXT.ready);
  const file = path.join(folder, `${reader.downloads.length}-${download.suggestedFilename()}`);
  await download.saveAs(file);
  return { name: download.suggestedFilename(), file };
}


export {
  TEXT,
  canvasPixel,
  isBlack,
  markArea,
  marksOf,
  openWithHiddenAreas,
  press,
  said,
  saveCopyInto,
  tap,
  tapDrawn,
  workStatus,
};
