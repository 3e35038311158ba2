// The reader page drawing, zooming, moving between pages and closing.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { launchBrowser } from "../lib/browser.mjs";
import { startServer } from "../lib/serve.mjs";
import { makeFixtureFolder, openReader } from "./reader-page.mjs";

let browser;
let fixtures;
let plainServer;

before(async () => {
  fixtures = await makeFixtureFolder();
  browser = await launchBrowser();
  plainServer = await startServer();
});

after(async () => {
  await browser?.close();
  await plainServer?.stop();
  await fixtures?.remove();
});

// Opens `fixture` through the chooser in a sheet of the given inner width.
async function readerShowing(fixture, { inner, height, deviceScaleFactor, viewport } = {}) {
  const reader = await openReader(browser, plainServer, { deviceScaleFactor, viewport });
  if (inner !== undefined) await reader.setSheetInnerWidth(inner, height);
  await reader.drawnAfter(() => reader.page.setInputFiles("#file", fixtures.paths[fixture]), 1);
  return reader;
}

// The canvas's CSS width reads back with about six significant digits.
const near = (actual, expected, message) =>
  assert.ok(Math.abs(actual - expected) <= 1e-5 * expected, `${message}: ${actual} is not ${expected}`);

describe("fit to width", () => {
  const cases = [
    // (inner width − 42) ÷ natural width
    { fixture: "ancho-600.pdf", inner: 642, scale: 1 },
    // a very wide window stops at 2
    { fixture: "ancho-600.pdf", inner: 1600, scale: 2 },
    // a narrow one stops at 0.1 (278 ÷ 3000 would be 0.093)
    { fixture: "grande-3000.pdf", inner: 320, scale: 0.1 },
  ];
  for (const { fixture, inner, scale } of cases) {
    test(`${fixture} in a ${inner} px sheet is drawn at scale ${scale}`, async () => {
      const reader = await readerShowing(fixture, { inner });
      const natural = fixture === "ancho-600.pdf" ? 600 : 3000;
      near((await reader.canvasInfo()).cssWidth, natural * scale, "CSS width");
      await reader.close();
    });
  }

  test("a resize draws the fitted page again", async () => {
    const reader = await readerShowing("ancho-600.pdf", { inner: 642 });
    await reader.drawnAfter(() => reader.setSheetInnerWidth(942), 1);
    near((await reader.canvasInfo()).cssWidth, 900, "CSS width after the resize");
    await reader.close();
  });
});

describe("canvas density", () => {
  const cases = [
    { what: "one pixel per CSS pixel on a plain screen", dpr: 1, fixture: "ancho-600.pdf", inner: 642, css: 600, canvas: [600, 800] },
    { what: "ratio 3 is held at density 2", dpr: 3, fixture: "ancho-600.pdf", inner: 642, css: 600, canvas: [1200, 1600] },
    // 4096 ÷ 4000 = 1.024
    { what: "a 3000 × 4000 page at ratio 2 keeps its long side at 4096", dpr: 2, fixture: "grande-3000.pdf", inner: 3042, css: 3000, canvas: [3072, 4096] },
  ];
  for (const row of cases) {
    test(row.what, async () => {
      const reader = await readerShowing(row.fixture, {
        inner: row.inner,
        deviceScaleFactor: row.dpr,
        viewport: { width: row.inner + 40, height: 700 },
      });
      const canvas = await reader.canvasInfo();
      near(canvas.cssWidth, row.css, "CSS width");
      assert.deepEqual([canvas.width, canvas.height], row.canvas);
      await reader.close();
    });
  }
});

test("zoom steps from the fitted scale, holds at 5 and at 0.1, and fit returns", async () => {
  const reader = await readerShowing("ancho-600.pdf", { inner: 642 });
  const { page } = reader;
  const scaleShown = async () => (await reader.canvasInfo()).cssWidth / 600;

  // [button, presses, scale after them]
  const steps = [
    ["#more", 1, 1.25],
    ["#more", 1, 1.5625],
    ["#more", 1, 1.953125],
    ["#more", 4, 4.76837158203125],
    ["#more", 1, 5],
    ["#more", 1, 5],
    ["#less", 1, 4],
    ["#less", 17, 0.1],
    ["#less", 2, 0.1],
    ["#fit", 1, 1],
  ];
  for (const [button, presses, scale] of steps) {
    for (let press = 0; press < presses; press += 1) await reader.drawnAfter(() => page.click(button), 1);
    near(await scaleShown(), scale, `after ${presses} × ${button}`);
  }
  await reader.close();
});

test("the page field and the arrows move within the document", async () => {
  const reader = await readerShowing("diez-paginas.pdf");
  const { page } = reader;
  const field = page.locator("#page");

  // [typed value, page shown after it]
  const typed = [
    ["4", 4],
    ["0", 4],
    ["999", 10],
    ["-3", 1],
    ["2.6", 3],
    ["", 3],
  ];
  for (const [value, shown] of typed) {
    await reader.drawnAfter(async () => {
      await field.fill(value);
      await field.press("Enter");
    }, shown);
    assert.equal(await field.inputValue(), String(shown), `typed "${value}"`);
  }

  // [button, page shown after it, prev disabled, next disabled]
  const arrows = [
    ["#prev", 2, false, false],
    ["#prev", 1, true, false],
  ];
  for (const [button, shown, prevDisabled, nextDisabled] of arrows) {
    await reader.drawnAfter(() => page.click(button), shown);
    assert.deepEqual(
      [await field.inputValue(), await page.locator("#prev").isDisabled(), await page.locator("#next").isDisabled()],
      [String(shown), prevDisabled, nextDisabled],
    );
  }
  await reader.drawnAfter(async () => {
    await field.fill("10");
    await field.press("Enter");
  }, 10);
  assert.equal(await page.locator("#next").isDisabled(), true);
  await reader.drawnAfter(() => page.click("#prev"), 9);
  await reader.close();
});

test("keys turn pages and zoom; a field keeps its own keys", async () => {
  const reader = await readerShowing("diez-paginas.pdf", { inner: 642 });
  const { page } = reader;
  const scaleShown = async () => (await reader.canvasInfo()).cssWidth / 600;
  await page.locator("#exit").focus();

  // [key, page shown after it]
  const turns = [["End", 10], ["PageUp", 9], ["Home", 1], ["PageDown", 2]];
  for (const [key, shown] of turns) {
    await reader.drawnAfter(() => page.keyboard.press(key), shown);
    assert.equal(await page.inputValue("#page"), String(shown), key);
  }
  await page.locator("#sheet").focus();
  await reader.drawnAfter(() => page.keyboard.press("ArrowRight"), 3);
  await reader.drawnAfter(() => page.keyboard.press("ArrowLeft"), 2);

  // [key, scale shown after it]
  const zooms = [["Control+Equal", 1.25], ["Control+Minus", 1], ["Control+Minus", 0.8], ["Control+Digit0", 1]];
  for (const [key, scale] of zooms) {
    await reader.drawnAfter(() => page.keyboard.press(key), 2);
    near(await scaleShown(), scale, key);
  }

  await page.locator("#page").focus();
  await page.keyboard.press("End");
  await page.keyboard.press("PageDown");
  const draws = await reader.drawCount();
  await page.waitForTimeout(200);
  assert.equal(await reader.drawCount(), draws, "keys typed into the page field turn no page");
  assert.equal(await page.inputValue("#page"), "2");
  await reader.close();
});

test("a page taller than the sheet: ArrowDown at its foot shows the next from its top, ArrowUp at its head the previous from its foot", async () => {
  const reader = await readerShowing("diez-paginas.pdf", { inner: 642 });
  const { page } = reader;
  const sheet = page.locator("#sheet");
  const scroll = () => sheet.evaluate((s) => ({ top: s.scrollTop, max: s.scrollHeight - s.clientHeight }));
  assert.ok((await scroll()).max > 50, "the page is taller than the sheet");
  await sheet.focus();
  await sheet.evaluate((s) => (s.scrollTop = s.scrollHeight));
  await reader.drawnAfter(() => page.keyboard.press("ArrowDown"), 2);
  assert.equal((await scroll()).top, 0, "the next page from its top");
  // Now inside the page: the key scrolls instead of turning.
  await page.keyboard.press("ArrowDown");
  await page.waitForFunction(() => document.getElementById("sheet").scrollTop > 0);
  assert.equal(await page.inputValue("#page"), "2");
  // The key's scrolling may glide: wait until it rests before moving the sheet.
  await page.waitForFunction(
    () =>
      new Promise((resolve) => {
        const sheetNow = document.getElementById("sheet");
        const before = sheetNow.scrollTop;
        setTimeout(() => resolve(sheetNow.scrollTop === before), 150);
      }),
  );
  await sheet.evaluate((s) => (s.scrollTop = 0));
  await reader.drawnAfter(() => page.keyboard.press("ArrowUp"), 1);
  const back = await scroll();
  assert.ok(Math.abs(back.top - back.max) <= 1, `the previous page from its foot (${JSON.stringify(back)})`);
  await reader.close();
});

test("the page declares its icon, so the browser asks the server for none", async () => {
  const reader = await readerShowing("ancho-600.pdf");
  const icon = await reader.page.evaluate(() => document.querySelector('link[rel~="icon"]')?.getAttribute("href"));
  assert.equal(icon, "data:,");
  await reader.close();
});

test("a burst of page changes draws only the last page, without errors", async () => {
  const reader = await readerShowing("diez-paginas.pdf");
  const { page } = reader;
  const before = await reader.drawCount();
  // Five presses in one task: each drawing overtakes the one before it.
  await page.evaluate(() => {
    for (let press = 0; press < 5; press += 1) document.getElementById("next").click();
  });
  await reader.waitForDraw(before, 6);
  await page.waitForTimeout(300);
  const draws = (await reader.hooks()).filter((h) => h.hook === "paintTable").slice(before);
  assert.deepEqual(draws.map((h) => h.page), [6]);
  assert.equal(await reader.status(), "");

  // Presses spread over the rendering of a large page: cancelled renders stay silent.
  for (let press = 0; press < 3; press += 1) {
    await page.click("#prev");
    await page.click("#more");
  }
  await page.waitForFunction(() => document.getElementById("page").value === "3");
  await reader.drawnAfter(() => page.click("#fit"), 3);
  assert.equal(await reader.status(), "");
  await reader.close();
});

describe("closing the viewer", () => {
  test("without the host function asks the server to close and says so", async () => {
    const server = await startServer();
    let answered;
    const reader = await openReader(browser, server, {
      // Asked for as the page starts, maybe before openReader returns.
      beforeLoad: (page) => {
        answered = page.waitForEvent("requestfinished", { predicate: (r) => r.url().endsWith("/estado") });
      },
    });
    const { page } = reader;
    await answered;
    await page.click("#exit");
    await page.waitForFunction(() => document.body.textContent === "Visor cerrado. Ya puedes cerrar la ventana.");
    assert.equal(await page.locator("body > p").count(), 1);
    assert.equal(await server.exited, 0, "the server ended after the close request");
    await reader.close();
  });

  test("with the host function calls it and leaves the page", async () => {
    const requests = [];
    const reader = await openReader(browser, plainServer, {
      beforeLoad: async (page) => {
        page.on("request", (request) => requests.push(request.url()));
        await page.addInitScript(() => {
          window.__closeCalls = 0;
          window.kwaCloseViewer = () => {
            window.__closeCalls += 1;
            return new Promise(() => {});
          };
        });
      },
    });
    const { page } = reader;
    await page.click("#exit");
    await page.waitForFunction(() => window.__closeCalls === 1);
    assert.equal(requests.filter((url) => url.endsWith("/cerrar")).length, 0);
    assert.equal(await page.locator("#status").textContent(), "Pulsa «Abrir PDF» para empezar.");
    await reader.close();
  });
});
