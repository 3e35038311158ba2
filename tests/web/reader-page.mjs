// Shared set-up of the reader page tests: fixtures, the served page, and a
// recorder of the viewer's calls into the reader tools and the table mode.
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { makeFixtures } from "../fixtures/make-fixtures.mjs";

async function makeFixtureFolder() {
  const folder = await mkdtemp(path.join(tmpdir(), "folvento-reader-"));
  const paths = await makeFixtures(folder);
  return { folder, paths, remove: () => rm(folder, { recursive: true, force: true }) };
}

// Stand-ins for the two hook modules: each call is logged in window.__hooks and
// handed on to the real module, loaded under another URL ("?real"; the server
// ignores the query) so that it runs once and keeps its own behaviour.
const RECORDERS = {
  "reader-tools.js": `
    import * as real from "./reader-tools.js?real";
    export * from "./reader-tools.js?real";
    const log = (window.__hooks ??= []);
    const docIds = (window.__docIds ??= new WeakMap());
    const idOf = (doc) => {
      if (!doc) return null;
      if (!docIds.has(doc)) docIds.set(doc, (window.__nextDocId = (window.__nextDocId ?? 0) + 1));
      return docIds.get(doc);
    };
    window.__idOf = idOf;
    export function setDocument(doc, name, viewer) {
      window.__viewer = viewer;
      log.push({ hook: "setDocument", doc: idOf(doc), name: doc ? name : null, pages: doc?.numPages ?? null,
        viewer: viewer ? Object.keys(viewer).sort() : null, args: arguments.length });
      return real.setDocument(...arguments);
    }
    export function drawMasks(context, pageNumber, width, height) {
      log.push({ hook: "drawMasks", page: pageNumber, width, height,
        pageCanvas: context?.canvas?.id === "canvas",
        canvasSize: [context?.canvas?.width, context?.canvas?.height] });
      return real.drawMasks(...arguments);
    }
    export function connectRedraw(redraw) {
      window.__redraw = redraw;
      log.push({ hook: "connectRedraw", type: typeof redraw });
      return real.connectRedraw(...arguments);
    }
  `,
  "table-mode.js": `
    import * as real from "./table-mode.js?real";
    export * from "./table-mode.js?real";
    const log = (window.__hooks ??= []);
    export function paintTable(context, doc, pageNumber) {
      log.push({ hook: "paintTable", page: pageNumber, doc: window.__idOf(doc),
        pageCanvas: context?.canvas?.id === "canvas" });
      return real.paintTable(...arguments);
    }
    export function connectTable(viewer) {
      window.__table = viewer;
      log.push({ hook: "connectTable", keys: Object.keys(viewer).sort(),
        sameRedraw: viewer.redraw === window.__redraw });
      return real.connectTable(...arguments);
    }
  `,
};

async function recordHooks(page) {
  await page.route(
    (url) => url.search === "" && Object.keys(RECORDERS).some((name) => url.pathname.endsWith(`/${name}`)),
    (route) => {
      const name = path.posix.basename(new URL(route.request().url()).pathname);
      return route.fulfill({ contentType: "application/javascript; charset=utf-8", body: RECORDERS[name] });
    },
  );
}

// Opens the reader page of `server` in a new context. Every page records CSP
// violations; close() fails the test when there was one.
async function openReader(browser, server, { viewport = { width: 1000, height: 780 }, deviceScaleFactor = 1, beforeLoad } = {}) {
  const context = await browser.newContext({ viewport, deviceScaleFactor });
  const page = await context.newPage();
  const violations = [];
  page.on("console", (message) => {
    if (/Content Security Policy|Refused to/i.test(message.text())) violations.push(message.text());
  });
  // PDF.js's worker throws this from a loading it was told to end (a newer
  // opening superseded it); the page sees nothing of it.
  const supersededLoading = "Worker was terminated";
  page.on("pageerror", (error) => {
    if (error.message !== supersededLoading) violations.push(`page error: ${error.message}`);
  });
  await page.addInitScript(() => {
    window.__violations = [];
    document.addEventListener("securitypolicyviolation", (event) => {
      window.__violations.push(`${event.violatedDirective} ${event.blockedURI}`);
    });
  });
  await recordHooks(page);
  if (beforeLoad) await beforeLoad(page);
  await page.goto(server.url);

  const reader = {
    page,
    hooks: () => page.evaluate(() => window.__hooks ?? []),
    // Number of finished drawings so far (each ends with paintTable).
    drawCount: () => page.evaluate(() => (window.__hooks ?? []).filter((h) => h.hook === "paintTable").length),
    async waitForDraw(afterCount, pageNumber) {
      await page.waitForFunction(
        ([count, number]) => {
          const draws = (window.__hooks ?? []).filter((h) => h.hook === "paintTable");
          return draws.length > count && (number === undefined || draws.at(-1).page === number);
        },
        [afterCount, pageNumber],
      );
    },
    // Runs `action` and waits until the drawing it causes has finished.
    async drawnAfter(action, pageNumber) {
      const count = await reader.drawCount();
      await action();
      await reader.waitForDraw(count, pageNumber);
    },
    status: () => page.locator("#status").textContent(),
    canvasInfo: () =>
      page.evaluate(() => {
        const canvas = document.getElementById("canvas");
        return {
          hidden: canvas.hidden,
          width: canvas.width,
          height: canvas.height,
          cssWidth: parseFloat(canvas.style.width),
          sheetInner: document.getElementById("sheet").clientWidth,
        };
      }),
    // Resizes the window so that the sheet's inner width becomes `inner`.
    async setSheetInnerWidth(inner, height = viewport.height) {
      const current = await page.evaluate(() => [window.innerWidth, document.getElementById("sheet").clientWidth]);
      await page.setViewportSize({ width: current[0] + inner - current[1], height });
      const now = await page.evaluate(() => document.getElementById("sheet").clientWidth);
      assert.equal(now, inner, "sheet inner width");
    },
    async close() {
      const pageViolations = page.isClosed() ? [] : await page.evaluate(() => window.__violations);
      await context.close();
      assert.deepEqual([...violations, ...pageViolations], [], "no CSP violations or page errors");
    },
  };
  return reader;
}

// Hands `files` (name + bytes) to the page as one drop onto the sheet.
async function dropFiles(page, files) {
  const payload = files.map(({ name, bytes }) => ({ name, data: Buffer.from(bytes).toString("base64") }));
  return page.evaluate((items) => {
    const transfer = new DataTransfer();
    for (const { name, data } of items) {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], name, { type: "application/pdf" }));
    }
    const target = document.getElementById("sheet");
    const over = target.dispatchEvent(new DragEvent("dragover", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    const drop = target.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    // dispatchEvent answers false when the page suppressed the default handling.
    return { dragoverAllowed: !over, dropHandled: !drop };
  }, payload);
}

async function fixtureFile(filePath) {
  return { name: path.basename(filePath), bytes: await readFile(filePath) };
}

export { dropFiles, fixtureFile, makeFixtureFolder, openReader };
