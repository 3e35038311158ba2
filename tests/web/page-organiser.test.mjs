// The page organiser in Chromium against the real server: thumbnails, moves,
// turns and removals, the rearranged copy as real readers see it, and the
// files it refuses.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { MANUAL, makeEditorFixtures } from "../fixtures/make-editor-fixtures.mjs";
import { manualPlaces } from "../fixtures/manual-pdf.mjs";
import { outlineEntries, pageObjectCount, qpdfCheck, readStructureBack } from "../lib/pdf-structure.mjs";
import { TEXT, choose, openTool, pageBoxes, pageTexts, runJob } from "../lib/editor-page.mjs";
import { pageSession } from "../lib/page-session.mjs";

let browser;
let server;
let work;
let fixtures;

pageSession((ready) => ({ browser, server, work, fixtures } = ready), {
  folderPrefix: "folvento-organiser-",
  makeFixtures: makeEditorFixtures,
});

// Each item of the list as the user sees it.
const listed = (page) =>
  page.$$eval("#pages > li", (items) =>
    items.map((item) => {
      const canvas = item.querySelector(".thumbnail canvas");
      return {
        caption: item.querySelector("strong").textContent,
        size: [canvas.width, canvas.height],
        turn: canvas.style.transform,
        buttons: [...item.querySelectorAll(".row button")].map((b) => `${b.textContent} ${b.getAttribute("aria-label")}${b.disabled ? " (off)" : ""}`),
      };
    }),
  );

const focused = (page) => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? null);
const press = (page, label) => page.getByRole("button", { name: label, exact: true }).click();
// The count line that follows the last thumbnail's progress line.
const allDrawn = (page, count) =>
  page.waitForFunction(
    (n) => window.__said.at(-1) === `${n} páginas en el PDF de salida.` && window.__said.at(-2) === `Preparando miniatura ${n} de ${n}…`,
    count,
  );

async function openTwenty() {
  const tool = await openTool(browser, server, "ordenar-pdf");
  await choose(tool, fixtures["veinte-paginas"]);
  await allDrawn(tool.page, 20);
  return tool;
}

describe("the page list", () => {
  test("a thumbnail of every page, drawn turned as the source shows it, with buttons that can act", async () => {
    const tool = await openTool(browser, server, "ordenar-pdf");
    const { page } = tool;
    assert.equal(await page.locator("#workspace").isHidden(), true);
    assert.equal(await page.locator("#run").isDisabled(), true);
    await choose(tool, fixtures["veinte-paginas"]);
    await allDrawn(page, 20);

    const items = await listed(page);
    assert.equal(items.length, 20);
    assert.equal(await page.locator("#workspace").isVisible(), true);
    assert.equal(await page.locator("#run").isDisabled(), false);
    assert.deepEqual(items[0], {
      caption: "1. Página original 1",
      size: [78, 104],
      turn: "rotate(0deg)",
      buttons: ["↑ Adelantar página 1 (off)", "↓ Retrasar página 1", "↻ Girar página 1", "✕ Borrar página 1"],
    });
    // Pages 2 and 3 carry /Rotate 90 and −90: drawn landscape, with no CSS turn.
    assert.deepEqual(items.slice(1, 3).map(({ size, turn }) => [size, turn]), [[[104, 78], "rotate(0deg)"], [[104, 78], "rotate(0deg)"]]);
    assert.deepEqual(items[19].buttons, ["↑ Adelantar página 20", "↓ Retrasar página 20 (off)", "↻ Girar página 20", "✕ Borrar página 20"]);
    assert.ok((await tool.said()).includes("Preparando miniatura 20 de 20…"));
    await tool.close();
  });

  test("moves, turns and removals: shown at once, and applied in the downloaded copy", async () => {
    const tool = await openTwenty();
    const { page } = tool;
    const drawnCanvas = await page.locator("#pages canvas").first().elementHandle();

    // The first page to the end: one press per place, from the keyboard, the
    // focus following the page through the rebuilt list.
    await page.getByRole("button", { name: "Retrasar página 1", exact: true }).focus();
    for (let position = 1; position < 20; position += 1) await page.keyboard.press("Enter");
    // At the end "↓" cannot act, so the focus moves to the card's first usable button.
    assert.equal(await focused(page), "Adelantar página 20");
    let items = await listed(page);
    assert.equal(items[0].caption, "1. Página original 2");
    assert.equal(items[19].caption, "20. Página original 1");
    // The thumbnail moved with its page; it was not drawn again.
    assert.equal(await drawnCanvas.evaluate((canvas) => canvas.closest("li").querySelector("strong").textContent), "20. Página original 1");

    await press(page, "Girar página 1"); // source page 2: 90 → 180
    await press(page, "Girar página 2"); // source page 3: 270 → 0 → 90
    await press(page, "Girar página 2");
    await press(page, "Girar página 20"); // source page 1: 0 → 90
    items = await listed(page);
    assert.deepEqual([items[0].turn, items[1].turn, items[19].turn], ["rotate(90deg)", "rotate(180deg)", "rotate(90deg)"]);
    // Four turns bring a page back.
    for (let i = 0; i < 4; i += 1) await press(page, "Girar página 3");
    assert.equal((await listed(page))[2].turn, "rotate(0deg)");

    await press(page, "Adelantar página 20"); // source page 1 to position 19
    await press(page, "Borrar página 4"); // source page 5
    assert.equal(await focused(page), "Borrar página 4", "the focus stays on the place of the removed page");
    await page.keyboard.press("Enter"); // source page 6
    assert.equal(await tool.status(), TEXT.pageCount(18));

    const copy = await runJob(tool, work);
    assert.equal(copy.name, "veinte-paginas-ordenado.pdf");
    assert.equal(await tool.status(), TEXT.arranged(18));
    const order = [2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 1, 20];
    // Pages as objects: their text is still there, in the new order.
    assert.deepEqual(await pageTexts(copy.path, 18), order.map((n) => `Hoja ${n}`));
    const boxes = await pageBoxes(copy.path);
    assert.equal(boxes.length, 18);
    const turnedPages = { 1: 90, 2: 180, 3: 90 };
    assert.deepEqual(boxes.map(({ rotation }) => rotation), order.map((n) => turnedPages[n] ?? 0));
    assert.ok(boxes.every(({ width, height }) => width === 600 && height === 800));

    // The list is unchanged by the download; editing again replaces the line.
    assert.equal((await listed(page)).length, 18);
    await press(page, "Girar página 1");
    assert.equal(await tool.status(), TEXT.pageCount(18));
    await tool.close();
  });

  test("removal down to one page, and a one-page document, leave only ↻ usable", async () => {
    const tool = await openTwenty();
    const { page } = tool;
    for (let left = 20; left > 1; left -= 1) await press(page, `Borrar página ${left === 20 ? 1 : left}`);
    const [only] = await listed(page);
    assert.equal(only.caption, "1. Página original 2");
    assert.deepEqual(only.buttons, ["↑ Adelantar página 1 (off)", "↓ Retrasar página 1 (off)", "↻ Girar página 1", "✕ Borrar página 1 (off)"]);
    assert.equal(await tool.status(), TEXT.pageCount(1));
    const copy = await runJob(tool, work);
    assert.deepEqual(await pageBoxes(copy.path), [{ width: 600, height: 800, rotation: 90 }]);
    assert.equal(await tool.status(), TEXT.arranged(1));

    await choose(tool, fixtures["una-pagina"]);
    await allDrawn(page, 1);
    assert.deepEqual((await listed(page))[0].buttons, only.buttons);
    await press(page, "Girar página 1");
    assert.equal((await listed(page))[0].turn, "rotate(90deg)");
    await tool.close();
  });
});

describe("a manual's structure", () => {
  test("bookmarks and links follow their pages to their new places; those of a removed page go", async () => {
    const tool = await openTool(browser, server, "ordenar-pdf");
    const { page } = tool;
    await choose(tool, fixtures.manual);
    await allDrawn(page, 10);
    // Chapter 2 and its first section are on page 5 (from 1); the last two pages swap.
    await press(page, "Borrar página 5");
    await press(page, "Adelantar página 9");
    await press(page, "Girar página 1");
    const copy = await runJob(tool, work);
    await qpdfCheck(copy.path);
    const out = await readStructureBack(copy.path);
    const order = [0, 1, 2, 3, 5, 6, 7, 9, 8];
    const placeOf = ({ page: source, top }) => (order.includes(source) ? { page: order.indexOf(source), top } : null);
    const places = manualPlaces(MANUAL);
    assert.deepEqual(
      outlineEntries(out.outline),
      places.filter(({ name }) => name !== "section.2.1").map((place) => [place.title, placeOf(place)]),
    );
    assert.deepEqual(out.links[0], places.map(placeOf));
    assert.deepEqual(out.labels, ["i", "ii", "1", "2", "4", "5", "6", "8", "7"]);
    assert.equal(await pageObjectCount(copy.path), 9);
    await tool.close();
  });
});

describe("a long document", () => {
  test("the list is usable while thumbnails appear; another file stops their drawing", async () => {
    const tool = await openTool(browser, server, "ordenar-pdf");
    const { page } = tool;
    await page.setInputFiles("#file", fixtures["trescientas-paginas"]);
    await page.getByRole("button", { name: "Retrasar página 1", exact: true }).waitFor();
    const undrawn = () => page.$$eval("#pages canvas", (canvases) => canvases.filter((c) => c.width === 0).length);
    assert.ok((await undrawn()) > 0, "the list came before its thumbnails");
    await press(page, "Retrasar página 1");
    assert.equal(await page.locator("#pages > li strong").first().textContent(), "1. Página original 2");
    assert.ok((await undrawn()) > 0, "moved while thumbnails were still being drawn");

    await choose(tool, fixtures["una-pagina"]);
    await allDrawn(page, 1);
    const said = await tool.said();
    const afterSwitch = said.slice(said.lastIndexOf("Abriendo PDF…"));
    // (The observer sees the last of the lines written in one go.)
    assert.deepEqual(afterSwitch, ["Abriendo PDF…", "Preparando miniatura 1 de 1…", TEXT.pageCount(1)]);
    // Nothing of the long document comes back later.
    await page.waitForTimeout(500);
    assert.equal((await tool.said()).length, said.length);
    assert.equal(await page.locator("#pages > li").count(), 1);
    await tool.close();
  });
});

describe("files the organiser refuses", () => {
  test("protected, encrypted and damaged files leave nothing open; emptying the input clears the page", async () => {
    const tool = await openTool(browser, server, "ordenar-pdf");
    const { page } = tool;
    const nothingOpen = async () => {
      assert.equal(await page.locator("#run").isDisabled(), true);
      assert.equal(await page.locator("#workspace").isHidden(), true);
      assert.equal(await page.locator("#pages > li").count(), 0);
    };
    // [file, status] — the encrypted one opens in PDF.js without a password, but pdf-lib refuses it.
    const cases = [
      [fixtures.protegido, TEXT.protectedPdf],
      [fixtures.cifrado, TEXT.protectedPdf],
    ];
    for (const [file, status] of cases) {
      await choose(tool, file);
      assert.equal(await tool.status(), status, file);
      await nothingOpen();
    }
    // Not a PDF.
    await page.setInputFiles("#file", { name: "notas.pdf", mimeType: "application/pdf", buffer: Buffer.from("Esto no es un PDF.\n") });
    await page.waitForFunction((text) => document.getElementById("status").textContent === text, TEXT.failed);
    await nothingOpen();

    // A good file after a failure opens; emptying the input then forgets it.
    await choose(tool, fixtures["una-pagina"]);
    await allDrawn(page, 1);
    await page.setInputFiles("#file", []);
    await page.waitForFunction(() => document.getElementById("status").textContent === "");
    await nothingOpen();
    await tool.close();
  });
});

describe("the job guard", () => {
  test("one job at a time: controls off while it runs, a second request dropped, its failure reported by kind", async () => {
    const tool = await openTwenty();
    const { page } = tool;
    const outcome = await page.evaluate(async () => {
      const { busy } = await import("../recursos-pdf/editor.mjs");
      const tool = document.querySelector("section.tool");
      const controls = () => ({
        file: document.getElementById("file").disabled,
        run: document.getElementById("run").disabled,
        busy: tool.getAttribute("aria-busy"),
      });
      const caption = () => document.querySelector("#pages > li strong").textContent;
      let release;
      const first = busy(() => new Promise((resolve, reject) => (release = { resolve, reject })));
      const during = controls();
      let secondRan = false;
      await busy(async () => {
        secondRan = true;
      });
      // Page buttons stay clickable but do nothing while a job runs.
      document.querySelector('[aria-label="Retrasar página 1"]').click();
      const captionDuring = caption();
      release.reject(Object.assign(new Error("password"), { name: "PasswordException" }));
      await first;
      const afterProtected = { ...controls(), status: document.getElementById("status").textContent };
      await busy(async () => {
        throw new Error("Invalid PDF structure.");
      });
      return { during, secondRan, captionDuring, afterProtected, afterOther: document.getElementById("status").textContent };
    });
    assert.deepEqual(outcome, {
      during: { file: true, run: true, busy: "true" },
      secondRan: false,
      captionDuring: "1. Página original 1",
      // The open file stays open: the run button comes back.
      afterProtected: { file: false, run: false, busy: null, status: TEXT.protectedPdf },
      afterOther: TEXT.failed,
    });
    await tool.close();
  });
});
