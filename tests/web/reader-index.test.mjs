// The reader's index ("Índice"): the document's bookmarks in a side panel,
// in Chromium against the real server.
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { PDFDocument, PDFHexString, PDFName, PDFNumber, PDFString, StandardFonts } from "pdf-lib";
import { launchBrowser } from "../lib/browser.mjs";
import { startServer } from "../lib/serve.mjs";
import { manualPdf, manualPlaces } from "../fixtures/manual-pdf.mjs";
import { openReader } from "./reader-page.mjs";

const GUIA = { word: "GUIA", pages: 12, chapters: 3, sections: 2 };
const OTRO = { word: "OTRO", pages: 6, chapters: 2, sections: 1, names: "dests" };
const PAGE_HEIGHT = 842;
const MANY = 100_000;

let browser;
let server;
let folder;
const files = {};

// A PDF of `pages` pages ("Hoja 1" …) whose outline is `entries`
// ([{ title, dest(pageRefs, context) → PDF object or undefined, kids,
// closed (a negative /Count: the kids shown folded) }]), written with
// pdf-lib's objects; `tamper(refs)` may then rewire the written items
// (refs: the items' references in outline order).
async function outlinedPdf(pages, entries, tamper = () => {}) {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let number = 1; number <= pages; number += 1) {
    pdf.addPage([595, PAGE_HEIGHT]).drawText(`Hoja ${number}`, { x: 50, y: 780, size: 20, font });
  }
  const { context } = pdf;
  const pageRefs = pdf.getPages().map((page) => page.ref);
  const order = [];
  const write = (list, parentRef) => {
    const refs = list.map(() => context.nextRef());
    list.forEach((entry, at) => {
      order.push(refs[at]);
      const dict = context.obj({ Title: PDFHexString.fromText(entry.title), Parent: parentRef });
      const dest = entry.dest?.(pageRefs, context);
      if (dest) dict.set(PDFName.of("Dest"), dest);
      if (at > 0) dict.set(PDFName.of("Prev"), refs[at - 1]);
      if (at < list.length - 1) dict.set(PDFName.of("Next"), refs[at + 1]);
      if (entry.kids?.length > 0) {
        const kidRefs = write(entry.kids, refs[at]);
        dict.set(PDFName.of("First"), kidRefs[0]);
        dict.set(PDFName.of("Last"), kidRefs.at(-1));
        dict.set(PDFName.of("Count"), PDFNumber.of(entry.closed ? -entry.kids.length : entry.kids.length));
      }
      context.assign(refs[at], dict);
    });
    return refs;
  };
  const outlineRef = context.nextRef();
  const top = write(entries, outlineRef);
  context.assign(outlineRef, context.obj({ Type: "Outlines", First: top[0], Last: top.at(-1), Count: entries.length }));
  pdf.catalog.set(PDFName.of("Outlines"), outlineRef);
  tamper(order, context);
  return pdf.save();
}

// An explicit destination: page `index` (from 0), its top at `top`.
const toPage = (index, top = 800) => (pageRefs, context) => context.obj([pageRefs[index], "XYZ", 0, top, null]);

// Odd entries a real file may hold, in outline order, with how each shows.
const ODD = [
  { title: "Bien", dest: toPage(1), shown: "Bien", leads: true },
  // A page number (as a remote go-to names it) past the last page.
  { title: "Página inexistente", dest: (_, context) => context.obj([40, "Fit"]), shown: "Página inexistente", leads: false },
  // A reference to an object that is not a page.
  { title: "No es una página", dest: (_, context) => context.obj([context.register(context.obj({ Type: "Font" })), "Fit"]), shown: "No es una página", leads: false },
  { title: "Nombre desconocido", dest: () => PDFString.of("ninguno"), shown: "Nombre desconocido", leads: false },
  { title: "Sin destino", shown: "Sin destino", leads: false },
  { title: "<b>Negrita</b> <img src=x onerror=\"window.__injected=1\">", dest: toPage(0), shown: "<b>Negrita</b> <img src=x onerror=\"window.__injected=1\">", leads: true },
  { title: "Línea\u0000uno\r\nDos\u0085\u0007 tres", dest: toPage(0), shown: "Línea uno Dos tres", leads: true },
  { title: "", dest: toPage(0), shown: "(sin título)", leads: true },
  // Its child's /Next leads back to it, and the last entry's /Next to the first.
  { title: "Bucle", dest: toPage(1), shown: "Bucle", leads: true, closed: true, kids: [{ title: "Dentro", dest: toPage(1) }] },
];

before(async () => {
  folder = await mkdtemp(path.join(tmpdir(), "folvento-index-"));
  const made = {
    "guia.pdf": manualPdf(GUIA),
    "otro.pdf": manualPdf(OTRO),
    "sin-indice.pdf": PDFDocument.create().then((pdf) => {
      pdf.addPage([595, PAGE_HEIGHT]);
      return pdf.save();
    }),
    "raro.pdf": outlinedPdf(2, ODD, (refs, context) => {
      const bucle = refs.length - 2;
      context.lookup(refs[bucle + 1]).set(PDFName.of("Next"), refs[bucle]);
      context.lookup(refs[bucle]).set(PDFName.of("Next"), refs[0]);
    }),
    "cien-mil.pdf": outlinedPdf(
      4,
      Array.from({ length: MANY }, (_, at) => ({ title: `Marcador ${at + 1}`, dest: toPage(at % 4) })),
    ),
  };
  for (const [name, bytes] of Object.entries(made)) {
    files[name] = path.join(folder, name);
    await writeFile(files[name], await bytes);
  }
  browser = await launchBrowser();
  server = await startServer();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) await rm(folder, { recursive: true, force: true });
});

// Opens `name` through the chooser and waits for its first page and for the
// index button (or, with `indexed: false`, for the page alone).
async function openIn(reader, name, { indexed = true } = {}) {
  await reader.drawnAfter(() => reader.page.setInputFiles("#file", files[name]), 1);
  if (indexed) await reader.page.locator("#outline-toggle").waitFor();
}

// The panel's lists as [title, disabled, children (null when folded)].
const panelTree = (page) =>
  page.evaluate(() => {
    const read = (ul) =>
      [...ul.children].map((li) => {
        const entry = li.querySelector(":scope > .outline-entry");
        const fold = li.querySelector(":scope > .outline-fold");
        const list = li.querySelector(":scope > ul");
        const children = fold && fold.getAttribute("aria-expanded") === "true" ? read(list) : null;
        return [entry.textContent, entry.getAttribute("aria-disabled") === "true", children];
      });
    const root = document.querySelector("#outline-panel > ul");
    return root ? read(root) : null;
  });

const entry = (page, title) => page.locator(".outline-entry", { hasText: title }).first();
const focusedText = (page) => page.evaluate(() => document.activeElement.textContent);
const shownPage = (page) => page.inputValue("#page");

// How far below the sheet's top edge the destination's top lies, in CSS pixels.
const destinationOffset = (page, top) =>
  page.evaluate(
    ([pdfTop, height]) => {
      const canvas = document.getElementById("canvas");
      const scale = parseFloat(canvas.style.width) / 595;
      const y = canvas.getBoundingClientRect().top + (height - pdfTop) * scale;
      return y - document.getElementById("sheet").getBoundingClientRect().top;
    },
    [top, PAGE_HEIGHT],
  );

test("a manual's bookmarks are listed in order and nested, and an entry shows its place", async () => {
  const reader = await openReader(browser, server);
  const { page } = reader;
  await openIn(reader, "guia.pdf");
  const toggle = page.locator("#outline-toggle");
  assert.equal(await toggle.getAttribute("aria-expanded"), "false");
  assert.equal(await page.locator("#outline-panel").isHidden(), true);

  const sheetBefore = await page.evaluate(() => document.getElementById("sheet").clientWidth);
  // Showing the panel narrows the sheet, so the fitted page is drawn again.
  await reader.drawnAfter(() => toggle.click(), 1);
  assert.equal(await toggle.getAttribute("aria-expanded"), "true");
  const sheetAfter = await page.evaluate(() => document.getElementById("sheet").clientWidth);
  assert.ok(sheetAfter < sheetBefore - 250, `the sheet made room: ${sheetBefore} → ${sheetAfter}`);

  // Every chapter is written open (a positive /Count), so its sections show.
  const places = manualPlaces(GUIA);
  const chapters = places.filter((place) => place.name.startsWith("chapter."));
  const expected = chapters.map((chapter) => [
    chapter.title,
    false,
    places.filter((place) => place.name.startsWith(`section.${chapter.name.slice(8)}.`)).map((s) => [s.title, false, null]),
  ]);
  await page.waitForFunction((count) => document.querySelectorAll("#outline-panel .outline-entry").length === count, places.length);
  assert.deepEqual(await panelTree(page), expected);

  // [place, how it is picked] — a section by its entry, a chapter after folding it.
  const section = places.find((place) => place.name === "section.2.2");
  await reader.drawnAfter(() => entry(page, section.title).click(), section.page + 1);
  assert.equal(await shownPage(page), String(section.page + 1));
  const offset = await destinationOffset(page, section.top);
  assert.ok(Math.abs(offset) <= 2, `the section's top is at the sheet's top (${offset} px off)`);

  await page.locator("#outline-panel > ul > li").nth(2).locator(":scope > .outline-fold").click();
  assert.equal((await panelTree(page))[2][2], null, "the third chapter is folded");
  await reader.drawnAfter(() => entry(page, chapters[2].title).click(), chapters[2].page + 1);
  assert.equal(await shownPage(page), String(chapters[2].page + 1));
  await reader.close();
});

test("the keyboard reaches the panel, moves through it, folds, opens and leaves", async () => {
  const reader = await openReader(browser, server);
  const { page } = reader;
  await openIn(reader, "guia.pdf");
  const titles = manualPlaces(GUIA).map((place) => place.title);
  const toggle = page.locator("#outline-toggle");
  await toggle.focus();
  await page.keyboard.press("Enter");
  await page.locator(".outline-entry").nth(titles.length - 1).waitFor();
  await page.keyboard.press("Tab");
  assert.equal(await focusedText(page), titles[0], "Tab goes from the button to the first entry");

  // [key, entry focused after it]; the outline reads 1, 1.1, 1.2, 2, 2.1, 2.2, 3, 3.1, 3.2.
  const steps = [
    ["ArrowDown", titles[1]],
    ["ArrowDown", titles[2]],
    ["ArrowDown", titles[3]],
    // Folds chapter 2 and stays on it …
    ["ArrowLeft", titles[3]],
    // … so its sections are passed over.
    ["ArrowDown", titles[6]],
    ["ArrowUp", titles[3]],
    // Unfolds it, then steps into it.
    ["ArrowRight", titles[3]],
    ["ArrowRight", titles[4]],
    // From a section to its chapter.
    ["ArrowLeft", titles[3]],
    ["ArrowUp", titles[2]],
    ["End", titles[8]],
    ["Home", titles[0]],
    ["ArrowUp", titles[0]],
    ["End", titles[8]],
    ["ArrowDown", titles[8]],
  ];
  for (const [key, focused] of steps) {
    await page.keyboard.press(key);
    assert.equal(await focusedText(page), focused, `after ${key}`);
  }
  assert.equal(await page.locator(".outline-fold").nth(1).getAttribute("aria-expanded"), "true");

  // Tab leaves the panel and comes back to the same entry.
  await page.keyboard.press("Tab");
  assert.notEqual(await focusedText(page), titles[8]);
  await page.keyboard.press("Shift+Tab");
  assert.equal(await focusedText(page), titles[8]);

  const last = manualPlaces(GUIA).at(-1);
  await reader.drawnAfter(() => page.keyboard.press("Enter"), last.page + 1);
  const drawnPages = (await reader.hooks()).filter((h) => h.hook === "paintTable").map((h) => h.page);
  assert.ok(!drawnPages.includes(GUIA.pages), "Home and End in the panel turned no page");
  assert.equal(await focusedText(page), last.title, "the focus stays on the entry");

  await page.keyboard.press("Escape");
  assert.equal(await page.locator("#outline-panel").isHidden(), true);
  assert.equal(await toggle.getAttribute("aria-expanded"), "false");
  assert.equal(await page.evaluate(() => document.activeElement.id), "outline-toggle");
  await reader.close();
});

test("entries leading nowhere are shown disabled, titles as text, a loop once", async () => {
  const reader = await openReader(browser, server);
  const { page } = reader;
  await openIn(reader, "raro.pdf");
  await page.click("#outline-toggle");
  const expected = ODD.map(({ shown, leads, kids }) => [shown, !leads, kids ? kids.map((kid) => [kid.title, false, null]) : null]);
  // Destinations resolve in the background; the dead ones are marked as they do.
  await page.waitForFunction(
    (dead) => document.querySelectorAll('#outline-panel [aria-disabled="true"]').length === dead,
    ODD.filter((odd) => !odd.leads).length,
  );
  // A loop's entries each once; the folded "Bucle" ([…, null]) opens on demand.
  assert.deepEqual(await panelTree(page), expected.map(([title, disabled]) => [title, disabled, null]));
  await page.locator(".outline-fold").click();
  assert.deepEqual((await panelTree(page)).at(-1), expected.at(-1));
  assert.equal(await page.locator("#outline-panel :is(b, img)").count(), 0, "no markup was made");
  assert.equal(await page.evaluate(() => window.__injected), undefined);

  // A dead entry does nothing, by click or by Enter; the next live one still works.
  const drawn = await reader.drawCount();
  // Forced: Playwright itself will not click an aria-disabled element.
  await entry(page, "Página inexistente").click({ force: true });
  await entry(page, "Sin destino").press("Enter");
  await reader.drawnAfter(() => entry(page, "Bucle").click(), 2);
  const draws = (await reader.hooks()).filter((h) => h.hook === "paintTable").slice(drawn);
  assert.deepEqual(draws.map((h) => h.page), [2], "only the live entry showed a page");
  await reader.close();
});

test("100,000 bookmarks: the index opens, grows as it is scrolled, and the keys reach its end", async () => {
  const reader = await openReader(browser, server);
  const { page } = reader;
  await openIn(reader, "cien-mil.pdf");
  await page.click("#outline-toggle");
  const entries = page.locator(".outline-entry");
  const inPage = () => entries.count();
  assert.equal(await entries.first().textContent(), "Marcador 1");
  const first = await inPage();
  await page.evaluate(() => {
    const panel = document.getElementById("outline-panel");
    panel.scrollTop = panel.scrollHeight;
  });
  await page.waitForFunction((count) => document.querySelectorAll(".outline-entry").length > count, first);

  await entries.first().focus();
  await page.keyboard.press("End");
  assert.equal(await focusedText(page), `Marcador ${MANY}`);
  assert.ok((await inPage()) < 1000, "the end was reached without putting every entry in the page");
  // Marcador 100000 leads to the fourth page.
  await reader.drawnAfter(() => page.keyboard.press("Enter"), 4);

  // Across the entries not yet in the page, both ways.
  const [before, after] = await page.evaluate(() => {
    const gap = document.querySelector(".outline-gap");
    return [gap.previousElementSibling.textContent, gap.nextElementSibling.textContent];
  });
  const number = (title) => Number(title.split(" ")[1]);
  await entry(page, after).focus();
  await page.keyboard.press("ArrowUp");
  assert.equal(await focusedText(page), `Marcador ${number(after) - 1}`);
  await entry(page, before).focus();
  await page.keyboard.press("ArrowDown");
  assert.equal(await focusedText(page), `Marcador ${number(before) + 1}`);
  // Marcador 99999 leads to the third page.
  await entry(page, `Marcador ${MANY - 1}`).focus();
  await reader.drawnAfter(() => page.keyboard.press("Enter"), 3);
  await page.keyboard.press("Home");
  assert.equal(await focusedText(page), "Marcador 1");
  await reader.close();
});

test("on a narrow window the panel covers the page and gives way to the entry shown", async () => {
  const reader = await openReader(browser, server, { viewport: { width: 480, height: 780 } });
  const { page } = reader;
  await openIn(reader, "guia.pdf");
  const sheetWidth = () => page.evaluate(() => document.getElementById("sheet").clientWidth);
  const before = await sheetWidth();
  await page.click("#outline-toggle");
  assert.equal(await sheetWidth(), before, "the sheet keeps its width under the panel");
  const chapter = manualPlaces(GUIA)[3];
  await reader.drawnAfter(() => entry(page, chapter.title).press("Enter"), chapter.page + 1);
  assert.equal(await page.locator("#outline-panel").isHidden(), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), "outline-toggle");
  await reader.close();
});

// Driven with stand-in documents whose answers the test holds back.
test("work for a replaced document never reaches the next one's index", async () => {
  const reader = await openReader(browser, server);
  const outcome = await reader.page.evaluate(async () => {
    const { connectOutline } = await import(new URL("lector/outline-panel.js", location.href).href);
    const held = () => {
      let settle;
      const promise = new Promise((resolve) => {
        settle = resolve;
      });
      return { promise, settle };
    };
    const turn = () => new Promise((resume) => setTimeout(resume, 0));
    const toggle = document.createElement("button");
    const panel = document.createElement("nav");
    toggle.hidden = true;
    panel.hidden = true;
    document.body.append(toggle, panel);
    const opened = [];
    const outline = connectOutline({ toggle, panel, open: (target) => opened.push(target.pageNumber), onLayoutChange() {} });
    const titles = () => [...panel.querySelectorAll(".outline-entry")].map((entry) => entry.textContent);
    const only = (title) => async () => [{ title, dest: title, items: [] }];

    // A's outline comes after B replaced it.
    const outlineA = held();
    outline.setDocument({ getOutline: () => outlineA.promise }, async () => ({ pageNumber: 1, view: [] }));
    const destinationB = held();
    outline.setDocument({ getOutline: only("B") }, () => destinationB.promise);
    await turn();
    outlineA.settle([{ title: "A", dest: "A", items: [] }]);
    await turn();
    toggle.click();
    const shownB = titles();

    // B's entry is picked, and C opened before its destination answers.
    panel.querySelector(".outline-entry").click();
    outline.setDocument({ getOutline: only("C") }, async () => ({ pageNumber: 3, view: [] }));
    await turn();
    destinationB.settle({ pageNumber: 9, view: [] });
    await turn();
    toggle.click();
    await turn();
    const shownC = titles();
    const disabledC = panel.querySelectorAll('[aria-disabled="true"]').length;
    panel.querySelector(".outline-entry").click();
    await turn();
    return { shownB, shownC, disabledC, opened };
  });
  assert.deepEqual(outcome, { shownB: ["B"], shownC: ["C"], disabledC: 0, opened: [3] });
  await reader.close();
});

test("a new document replaces the index, and one without bookmarks hides it", async () => {
  const reader = await openReader(browser, server);
  const { page } = reader;
  await openIn(reader, "guia.pdf");
  await reader.drawnAfter(() => page.click("#outline-toggle"), 1);
  await page.locator(".outline-entry").first().waitFor();

  await openIn(reader, "otro.pdf");
  assert.equal(await page.locator("#outline-panel").isHidden(), true, "the new document starts with the panel closed");
  assert.equal(await page.locator("#outline-toggle").getAttribute("aria-expanded"), "false");
  await page.click("#outline-toggle");
  const places = manualPlaces(OTRO);
  await page.waitForFunction((count) => document.querySelectorAll("#outline-panel .outline-entry").length === count, places.length);
  assert.deepEqual(
    await page.locator(".outline-entry").allTextContents(),
    places.map((place) => place.title),
  );
  // Its destinations are names in the older /Dests dictionary.
  const second = places[2];
  await reader.drawnAfter(() => entry(page, second.title).click(), second.page + 1);
  assert.equal(await page.locator('#outline-panel [aria-disabled="true"]').count(), 0);

  await openIn(reader, "sin-indice.pdf", { indexed: false });
  // The outline is asked for after the first drawing started; give its answer a moment to land.
  await page.waitForTimeout(300);
  assert.equal(await page.locator("#outline-toggle").isHidden(), true);
  assert.equal(await page.locator("#outline-panel").isHidden(), true);
  assert.equal(await page.locator("#outline-panel *").count(), 0);
  await reader.close();
});
