// The page organiser in Chromium against the real server: thumbnails, moves,
// turns and removals of one page or of several chosen at once, dragging,
// undo, the rearranged copy as real readers see it, a document of thousands
// of pages, and the files it refuses.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { describe, test } from "node:test";
import { promisify } from "node:util";
import { MANUAL, makeEditorFixtures, numberedPdf } from "../fixtures/make-editor-fixtures.mjs";
import { manualPlaces } from "../fixtures/manual-pdf.mjs";
import { outlineEntries, pageObjectCount, qpdfCheck, readStructureBack } from "../lib/pdf-structure.mjs";
import { TEXT, choose, openTool, pageBoxes, pageTexts, runJob } from "../lib/editor-page.mjs";
import { pageSession } from "../lib/page-session.mjs";

const run = promisify(execFile);

let browser;
let server;
let work;
let fixtures;

pageSession((ready) => ({ browser, server, work, fixtures } = ready), {
  folderPrefix: "folvento-organiser-",
  // The tests' own files, and "dos-mil-paginas.pdf": 2,000 numbered pages.
  makeFixtures: async (folder) => {
    const made = await makeEditorFixtures(folder);
    made["dos-mil-paginas"] = path.join(folder, "dos-mil-paginas.pdf");
    await writeFile(made["dos-mil-paginas"], await numberedPdf(2000));
    return made;
  },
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

// Twenty pages in a view tall enough for the list's first rows above the
// sticky controls, scrolled to the list.
async function openTwentyInView() {
  const tool = await openTwenty();
  await tool.page.setViewportSize({ width: 1280, height: 1000 });
  await tool.page.evaluate(() => document.getElementById("pages").scrollIntoView());
  return tool;
}

const captions = (page) => page.$$eval("#pages > li strong", (all) => all.map((caption) => caption.textContent));
// Source page numbers in output order, as the captions show them.
const order = async (page) => (await captions(page)).map((caption) => Number(caption.split(" ").pop()));
// Output positions (from 1) of the chosen cards: marked so to the eye and
// in words; a card marked one way only shows as null.
const chosen = (page) =>
  page.$$eval("#pages > li", (cards) =>
    cards.flatMap((card, at) => {
      const marked = card.classList.contains("is-selected");
      const said = !card.querySelector(".selected-mark").hidden && card.querySelector(".selected-mark").textContent === "✓Seleccionada";
      if (marked !== said) return [null];
      return marked ? [at + 1] : [];
    }),
  );
const turns = (page) => page.$$eval("#pages canvas", (all) => all.map((canvas) => canvas.style.transform.match(/\d+/)[0]).map(Number));
const summary = (page) => page.locator("#selection-summary").textContent();
const card = (page, at) => page.locator("#pages > li").nth(at - 1);
// A click on the card at output position `at` (from 1), away from its buttons.
const clickCard = (page, at, modifiers = []) => card(page, at).locator(".thumbnail").click({ modifiers });
const chooseRange = async (page, text) => {
  await page.fill("#page-range", text);
  await press(page, "Seleccionar");
};

// Drags the card at output position `from` (from 1) by its thumbnail with the
// mouse onto the left or right half of the card at `onto`; `beforeRelease`
// runs while it is held there.
async function drag(page, from, onto, side, beforeRelease = async () => {}) {
  const source = await card(page, from).locator(".thumbnail").boundingBox();
  const target = await card(page, onto).boundingBox();
  await page.mouse.move(source.x + source.width / 2, source.y + source.height / 2);
  await page.mouse.down();
  const x = side === "after" ? target.x + target.width - 12 : target.x + 12;
  await page.mouse.move(x, target.y + target.height / 2, { steps: 10 });
  await beforeRelease();
  await page.mouse.up();
}

// The text of the given pages (from 1) of `file`, as pdftotext reads them.
async function textsOf(file, numbers) {
  const texts = [];
  for (const number of numbers) {
    const { stdout } = await run("pdftotext", ["-f", String(number), "-l", String(number), file, "-"]);
    texts.push(stdout.replace(/\s+/g, " ").trim());
  }
  return texts;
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
    // The place of the removed page, on a button that removes nothing.
    assert.equal(await focused(page), "Adelantar página 4");
    await press(page, "Borrar página 4"); // source page 6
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

describe("a press changes only what it must", () => {
  test("a move renumbers the two cards it swaps; a removal renumbers those after it; no card is made again", async () => {
    const tool = await openTwenty();
    const { page } = tool;
    await page.evaluate(() => {
      window.__changes = { cards: 0, captions: new Set() };
      document.querySelectorAll("#pages > li").forEach((item, at) => (item.__tag = at + 1));
      new MutationObserver((records) => {
        for (const record of records) {
          window.__changes.cards += [...record.addedNodes].filter((node) => node.tagName === "LI").length;
          const caption = (record.target.nodeType === Node.TEXT_NODE ? record.target.parentNode : record.target).closest?.("strong");
          if (caption) window.__changes.captions.add(caption.closest("li").__tag);
        }
      }).observe(document.getElementById("pages"), { childList: true, subtree: true, characterData: true });
    });
    const changes = () => page.evaluate(() => ({ cards: window.__changes.cards, captions: [...window.__changes.captions].sort((a, b) => a - b) }));
    const tags = () => page.$$eval("#pages > li", (items) => items.map((item) => item.__tag));

    await press(page, "Retrasar página 5");
    // One card moved in the document (the other stays in place), two captions rewritten.
    assert.deepEqual(await changes(), { cards: 1, captions: [5, 6] });
    assert.deepEqual(await tags(), [1, 2, 3, 4, 6, 5, ...Array.from({ length: 14 }, (unused, i) => i + 7)]);

    await page.evaluate(() => (window.__changes = { cards: 0, captions: new Set() }));
    await press(page, "Borrar página 18");
    // The cards after it take the numbers one less; the same elements stay.
    assert.deepEqual(await changes(), { cards: 0, captions: [19, 20] });
    assert.deepEqual((await tags()).slice(-3), [17, 19, 20]);
    await tool.close();
  });
});

describe("several pages at once", () => {
  test("chosen by click, Shift+click, Ctrl+click and the range field", async () => {
    const tool = await openTwentyInView();
    const { page } = tool;
    assert.equal(await summary(page), "Ninguna página seleccionada.");
    // [action, chosen positions after it, the line beside the controls]
    const steps = [
      [() => clickCard(page, 2), [2], "1 página seleccionada."],
      [() => clickCard(page, 5, ["Shift"]), [2, 3, 4, 5], "4 páginas seleccionadas."],
      [() => clickCard(page, 3, ["Control"]), [2, 4, 5], "3 páginas seleccionadas."],
      [() => clickCard(page, 8, ["Control"]), [2, 4, 5, 8], "4 páginas seleccionadas."],
      // Shift runs from the last page clicked with Ctrl.
      [() => clickCard(page, 6, ["Shift"]), [6, 7, 8], "3 páginas seleccionadas."],
      [() => clickCard(page, 4), [4], "1 página seleccionada."],
      // Clicking the only chosen page clears the choice.
      [() => clickCard(page, 4), [], "Ninguna página seleccionada."],
      // A page button chooses nothing.
      [() => press(page, "Girar página 7"), [], "Ninguna página seleccionada."],
      [() => chooseRange(page, "1-3, 20"), [1, 2, 3, 20], "4 páginas seleccionadas."],
    ];
    for (const [act, positions, line] of steps) {
      await act();
      assert.deepEqual(await chosen(page), positions);
      assert.equal(await summary(page), line);
    }
    // A wrong range says why and leaves the choice as it was.
    await chooseRange(page, "3-25");
    assert.equal(await summary(page), "No hay página 25: el PDF de salida tiene 20 páginas.");
    assert.equal(await page.locator("#page-range").getAttribute("aria-invalid"), "");
    assert.deepEqual(await chosen(page), [1, 2, 3, 20]);
    // Enter in the field chooses too.
    await page.fill("#page-range", "9");
    await page.press("#page-range", "Enter");
    assert.deepEqual(await chosen(page), [9]);
    assert.equal(await page.locator("#page-range").getAttribute("aria-invalid"), null);
    // Escape, away from the fields, clears the choice.
    await page.locator("h1").click();
    await page.keyboard.press("Escape");
    assert.deepEqual(await chosen(page), []);
    await tool.close();
  });

  test("the selection turned, removed and moved to a position, in the downloaded copy", async () => {
    const tool = await openTwentyInView();
    const { page } = tool;
    const selectionButtons = () =>
      page.evaluate(() => ["turn-selection", "remove-selection", "move-selection"].map((id) => document.getElementById(id).disabled));
    assert.deepEqual(await selectionButtons(), [true, true, true]);

    await chooseRange(page, "1-3, 20");
    assert.deepEqual(await selectionButtons(), [false, false, false]);
    await press(page, "Girar selección");
    assert.deepEqual(await turns(page), [90, 90, 90, ...Array(16).fill(0), 90]);
    assert.equal(await tool.status(), TEXT.pageCount(20));
    // A page button of a chosen card acts on that card alone.
    await press(page, "Girar página 1");
    assert.deepEqual((await turns(page)).slice(0, 3), [180, 90, 90]);

    await chooseRange(page, "5-6");
    await press(page, "Borrar selección");
    assert.equal(await tool.status(), TEXT.pageCount(18));
    assert.deepEqual(await order(page), [1, 2, 3, 4, ...Array.from({ length: 14 }, (unused, i) => i + 7)]);
    assert.deepEqual(await chosen(page), []);
    assert.deepEqual(await selectionButtons(), [true, true, true]);

    // Pages 1 and 2 to the last place they fit, typed and sent with Enter.
    await chooseRange(page, "1-2");
    await page.fill("#move-position", "17");
    await page.press("#move-position", "Enter");
    const expected = [3, 4, ...Array.from({ length: 14 }, (unused, i) => i + 7), 1, 2];
    assert.deepEqual(await order(page), expected);
    assert.deepEqual(await chosen(page), [17, 18], "the moved pages stay chosen");
    // A position outside the list says why and moves nothing.
    await page.fill("#move-position", "19");
    await press(page, "Mover");
    assert.equal(await summary(page), "Escribe una posición del 1 al 18.");
    assert.deepEqual(await order(page), expected);

    // Every page chosen: removing them all cannot be.
    await chooseRange(page, "1-18");
    assert.deepEqual(await selectionButtons(), [false, true, false]);

    const copy = await runJob(tool, work);
    assert.deepEqual(await pageTexts(copy.path, 18), expected.map((n) => `Hoja ${n}`));
    // Source rotations: page 2 at 90, page 3 at 270.
    const rotations = { 1: 180, 2: 180, 3: 0, 20: 90 };
    assert.deepEqual((await pageBoxes(copy.path)).map(({ rotation }) => rotation), expected.map((n) => rotations[n] ?? 0));
    await tool.close();
  });
});

describe("dragging cards", () => {
  test("a card, then the chosen pages together, dropped where the marker shows; Escape calls a drag off", async () => {
    const tool = await openTwentyInView();
    const { page } = tool;
    await drag(page, 1, 5, "after", async () => {
      assert.equal(await page.locator(".drop-marker").isVisible(), true);
      assert.equal(await card(page, 1).getAttribute("class"), "card is-moving");
    });
    assert.deepEqual((await order(page)).slice(0, 6), [2, 3, 4, 5, 1, 6]);
    assert.equal(await page.locator(".drop-marker").isVisible(), false);
    assert.equal(await tool.status(), TEXT.pageCount(20));
    assert.deepEqual(await chosen(page), [], "a drag is not a click");

    // Pages 7 and 9 chosen; dragging 9 takes 7 with it, before the card at 2.
    await clickCard(page, 7);
    await clickCard(page, 9, ["Control"]);
    await drag(page, 9, 2, "before");
    const expected = [2, 7, 9, 3, 4, 5, 1, 6, 8, ...Array.from({ length: 11 }, (unused, i) => i + 10)];
    assert.deepEqual(await order(page), expected);
    assert.deepEqual(await chosen(page), [2, 3]);

    await drag(page, 1, 6, "after", () => page.keyboard.press("Escape"));
    assert.deepEqual(await order(page), expected);

    const copy = await runJob(tool, work);
    assert.deepEqual(await pageTexts(copy.path, 20), expected.map((n) => `Hoja ${n}`));
    await tool.close();
  });
});

describe("undo", () => {
  test("the button and Ctrl+Z take back the last changes one by one, selection included", async () => {
    const tool = await openTwentyInView();
    const { page } = tool;
    const undo = page.locator("#undo");
    const start = { order: await order(page), turns: await turns(page) };
    assert.equal(await undo.isDisabled(), true);

    await press(page, "Retrasar página 1");
    await press(page, "Girar página 3");
    await chooseRange(page, "4-6");
    await press(page, "Borrar selección");
    await chooseRange(page, "1");
    await page.fill("#move-position", "10");
    await press(page, "Mover");
    assert.equal((await order(page)).length, 17);

    // Ctrl+Z in a text field is the field's own.
    await page.fill("#page-range", "12");
    await page.press("#page-range", "Control+z");
    assert.equal((await order(page)).indexOf(2), 9, "the move is still there");

    await page.locator("h1").click();
    await page.keyboard.press("Control+z"); // the move
    assert.deepEqual((await order(page)).slice(0, 4), [2, 1, 3, 7]);
    await undo.click(); // the removal: the pages come back chosen
    assert.deepEqual((await order(page)).slice(0, 6), [2, 1, 3, 4, 5, 6]);
    assert.deepEqual(await chosen(page), [4, 5, 6]);
    assert.equal(await tool.status(), TEXT.pageCount(20));
    await page.keyboard.press("Control+z"); // the turn
    await page.keyboard.press("Control+z"); // the first move
    assert.deepEqual({ order: await order(page), turns: await turns(page) }, start);
    assert.equal(await undo.isDisabled(), true);
    // Nothing left to undo: nothing happens.
    await page.keyboard.press("Control+z");
    assert.deepEqual(await order(page), start.order);

    const copy = await runJob(tool, work);
    assert.deepEqual(await pageTexts(copy.path, 20), start.order.map((n) => `Hoja ${n}`));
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

describe("a document of thousands of pages", () => {
  test("2,000 pages: cards and thumbnails only near the view, presses that finish, a copy in the new order", async () => {
    const tool = await openTool(browser, server, "ordenar-pdf");
    const { page } = tool;
    await choose(tool, fixtures["dos-mil-paginas"]);
    await page.waitForFunction(() => document.getElementById("status").textContent === "2000 páginas en el PDF de salida.");
    const inDocument = () =>
      page.evaluate(() => ({
        cards: document.querySelectorAll("#pages > li").length,
        drawn: [...document.querySelectorAll("#pages canvas")].filter((canvas) => canvas.width > 0).length,
      }));
    const first = await inDocument();
    assert.ok(first.cards > 0 && first.cards < 200, `${first.cards} cards`);
    assert.ok(first.drawn > 0 && first.drawn <= first.cards, `${first.drawn} drawn`);

    await press(page, "Retrasar página 1");
    assert.deepEqual((await captions(page)).slice(0, 2), ["1. Página original 2", "2. Página original 1"]);
    await chooseRange(page, "1000-2000");
    assert.equal(await summary(page), "1001 páginas seleccionadas.");
    await press(page, "Borrar selección");
    assert.equal(await tool.status(), TEXT.pageCount(999));

    // Half way down: the download button and the status line are in view,
    // and the cards there get their thumbnails.
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight / 2));
    const inView = (id) =>
      page.evaluate((element) => {
        const box = document.getElementById(element).getBoundingClientRect();
        return box.top >= 0 && box.bottom <= innerHeight;
      }, id);
    assert.deepEqual([await inView("run"), await inView("status")], [true, true]);

    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    const last = page.locator("#pages > li").last();
    await page.waitForFunction(() => document.querySelector("#pages > li:last-child strong")?.textContent === "999. Página original 999");
    await page.waitForFunction(() => document.querySelector("#pages > li:last-child canvas").width > 0);
    assert.ok((await inDocument()).cards < 200);
    await press(page, "Girar página 999");
    assert.equal(await last.locator("canvas").evaluate((canvas) => canvas.style.transform), "rotate(90deg)");

    const copy = await runJob(tool, work);
    const boxes = await pageBoxes(copy.path);
    assert.equal(boxes.length, 999);
    // Source page 2 carries /Rotate 90; page 999 was turned once.
    assert.deepEqual([boxes[0].rotation, boxes[998].rotation], [90, 90]);
    assert.deepEqual(await textsOf(copy.path, [1, 2, 3, 999]), ["Hoja 2", "Hoja 1", "Hoja 3", "Hoja 999"]);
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
