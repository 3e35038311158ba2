// The reader page opening documents from each source, against the real server.
import assert from "node:assert/strict";
import { truncate, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launchBrowser } from "../lib/browser.mjs";
import { startServer } from "../lib/serve.mjs";
import { FIXTURE_PASSWORD } from "../fixtures/make-fixtures.mjs";
import { dropFiles, fixtureFile, makeFixtureFolder, openReader } from "./reader-page.mjs";

const TEXT = {
  empty: "Pulsa «Abrir PDF» para empezar.",
  askPassword: "Introduce la contraseña del PDF.",
  wrongPassword: "Contraseña incorrecta. Inténtalo de nuevo.",
  openFailed: "No se pudo abrir el PDF. Comprueba el archivo y su contraseña.",
  pageFailed: "No se pudo mostrar esta página.",
  tooLarge: "El archivo supera los 100 MB.",
  unreadable: "No se pudo leer el archivo.",
};
const LIMIT = 104857600;

let browser;
let fixtures;
let plainServer;
let startServerTen;

before(async () => {
  fixtures = await makeFixtureFolder();
  browser = await launchBrowser();
  plainServer = await startServer();
  startServerTen = await startServer(fixtures.paths["diez-paginas.pdf"]);
});

after(async () => {
  await browser?.close();
  await plainServer?.stop();
  await startServerTen?.stop();
  await fixtures?.remove();
});

// A promise with its resolver, to hold a routed request until the test lets it go.
function gate() {
  let open;
  const closed = new Promise((resolve) => {
    open = resolve;
  });
  return { closed, open };
}

async function shownState(page) {
  return page.evaluate(() => ({
    title: document.title,
    total: document.getElementById("total").textContent,
    status: document.getElementById("status").textContent,
    toolbarHidden: document.getElementById("tools").hidden,
    canvasHidden: document.getElementById("canvas").hidden,
    extrasHidden: document.getElementById("extras").hidden,
  }));
}

const TEN_SHOWN = {
  title: "diez-paginas.pdf · Folvento PDF",
  total: "de 10",
  toolbarHidden: false,
  canvasHidden: false,
  extrasHidden: false,
};

describe("start file", () => {
  test("is shown on page 1, fitted to the width, and handed to the tools", async () => {
    const requests = [];
    const reader = await openReader(browser, startServerTen, {
      beforeLoad: (page) => page.on("request", (request) => requests.push(request)),
    });
    const { page } = reader;
    await reader.waitForDraw(0, 1);

    assert.deepEqual(await shownState(page), { ...TEN_SHOWN, status: "" });
    const canvas = await reader.canvasInfo();
    assert.equal(canvas.cssWidth, canvas.sheetInner - 42);
    assert.equal(await page.locator("#page").inputValue(), "1");
    assert.equal(await page.locator("#page").getAttribute("max"), "10");
    assert.equal(await page.locator("#prev").isDisabled(), true);
    assert.equal(await page.locator("#next").isDisabled(), false);
    assert.equal(await page.locator("#tool-menu").getAttribute("open"), null);

    const documentRequests = requests.filter((request) => request.url().endsWith("/documento"));
    assert.equal(documentRequests.length, 1);
    assert.equal(documentRequests[0].headers().range, undefined, "loaded whole, without ranges");

    const hooks = await reader.hooks();
    assert.deepEqual(hooks.slice(0, 6), [
      { hook: "connectRedraw", type: "function" },
      { hook: "connectTable", keys: ["getDocument", "getPage", "redraw"], sameRedraw: true },
      { hook: "setDocument", doc: null, name: null, pages: null, viewer: null, args: 1 },
      { hook: "setDocument", doc: 1, name: "diez-paginas.pdf", pages: 10, viewer: ["getPage", "go", "showMatches"], args: 3 },
      { hook: "drawMasks", page: 1, width: canvas.width, height: canvas.height, pageCanvas: true, canvasSize: [canvas.width, canvas.height] },
      { hook: "paintTable", page: 1, doc: 1, pageCanvas: true },
    ]);

    // The functions handed over move and report the viewer's page.
    await reader.drawnAfter(() => page.evaluate(() => window.__viewer.go(3)), 3);
    assert.deepEqual(
      await page.evaluate(() => [
        window.__viewer.getPage(),
        window.__table.getPage(),
        window.__table.getDocument().numPages,
        document.getElementById("page").value,
      ]),
      [3, 3, 10, "3"],
    );
    await reader.drawnAfter(() => page.evaluate(() => window.__table.redraw()), 3);
    await reader.close();
  });

  test("without one the page stays empty", async () => {
    const requests = [];
    let answered;
    const reader = await openReader(browser, plainServer, {
      beforeLoad: (page) => {
        page.on("request", (request) => requests.push(request.url()));
        // Asked for as the page starts, maybe before openReader returns.
        answered = page.waitForEvent("requestfinished", { predicate: (request) => request.url().endsWith("/estado") });
      },
    });
    const { page } = reader;
    await answered;
    await page.waitForTimeout(300);
    assert.deepEqual(await shownState(page), {
      title: "Folvento PDF",
      total: "",
      status: TEXT.empty,
      toolbarHidden: true,
      canvasHidden: true,
      extrasHidden: true,
    });
    assert.equal(requests.filter((url) => url.endsWith("/documento")).length, 0);
    assert.deepEqual((await reader.hooks()).map((h) => h.hook), ["connectRedraw", "connectTable"]);
    await reader.close();
  });

  test("is not opened when the user chose a file before the host answered", async () => {
    const estado = gate();
    const requests = [];
    const reader = await openReader(browser, startServerTen, {
      beforeLoad: async (page) => {
        page.on("request", (request) => requests.push(request.url()));
        await page.route("**/estado", async (route) => {
          await estado.closed;
          await route.continue();
        });
      },
    });
    const { page } = reader;
    await page.setInputFiles("#file", fixtures.paths["ancho-600.pdf"]);
    await reader.waitForDraw(0, 1);
    const finished = page.waitForEvent("requestfinished", { predicate: (r) => r.url().endsWith("/estado") });
    estado.open();
    await finished;
    await page.waitForTimeout(300);
    assert.equal(await page.title(), "ancho-600.pdf · Folvento PDF");
    assert.equal(requests.filter((url) => url.endsWith("/documento")).length, 0);
    await reader.close();
  });

  test("whose bytes the host fails to send ends in the opening's failure", async () => {
    const reader = await openReader(browser, startServerTen, {
      beforeLoad: (page) => page.route("**/documento", (route) => route.fulfill({ status: 500, body: "" })),
    });
    const { page } = reader;
    await page.waitForFunction((text) => document.getElementById("status").textContent === text, TEXT.openFailed);
    const state = await shownState(page);
    assert.deepEqual([state.toolbarHidden, state.canvasHidden], [true, true]);
    await reader.close();
  });

  test("a worker script that fails after an opening took the early worker ends that opening; the next one starts its own", async () => {
    const workerScript = gate();
    let workerRequests = 0;
    const reader = await openReader(browser, plainServer, {
      beforeLoad: async (page) => {
        await page.route("**/vendor/pdf-worker.min.js", async (route) => {
          if (++workerRequests > 1) return route.continue();
          await workerScript.closed;
          return route.abort();
        });
      },
    });
    const { page } = reader;
    await page.setInputFiles("#file", fixtures.paths["dos-paginas.pdf"]);
    // The status is set in the same step that takes the early worker, so the
    // opening has it in hand before its script fails.
    await page.waitForFunction(() => document.getElementById("status").textContent === "Abriendo PDF…");
    workerScript.open();
    await page.waitForFunction((text) => document.getElementById("status").textContent === text, TEXT.openFailed);
    await page.setInputFiles("#file", fixtures.paths["ancho-600.pdf"]);
    await reader.waitForDraw(0, 1);
    assert.equal(await page.title(), "ancho-600.pdf · Folvento PDF");
    assert.equal(workerRequests, 2);
    await reader.close();
  });
});

describe("chosen and dropped files", () => {
  test("a chosen file opens, and choosing the same file again opens it again", async () => {
    const reader = await openReader(browser, plainServer);
    const { page } = reader;
    await page.setInputFiles("#file", fixtures.paths["dos-paginas.pdf"]);
    await reader.waitForDraw(0, 1);
    assert.deepEqual(await shownState(page), {
      title: "dos-paginas.pdf · Folvento PDF",
      total: "de 2",
      status: "",
      toolbarHidden: false,
      canvasHidden: false,
      extrasHidden: false,
    });
    assert.equal(await page.locator("#file").inputValue(), "", "the chooser is cleared");

    await reader.drawnAfter(() => page.setInputFiles("#file", fixtures.paths["dos-paginas.pdf"]), 1);
    const openings = (await reader.hooks()).filter((h) => h.hook === "setDocument" && h.doc !== null);
    assert.deepEqual(openings.map((h) => [h.doc, h.name]), [[1, "dos-paginas.pdf"], [2, "dos-paginas.pdf"]]);
    await reader.close();
  });

  test("a drop opens only its first file; a drop without files does nothing", async () => {
    const reader = await openReader(browser, plainServer);
    const { page } = reader;
    const files = [await fixtureFile(fixtures.paths["dos-paginas.pdf"]), await fixtureFile(fixtures.paths["ancho-600.pdf"])];
    const handled = await dropFiles(page, files);
    assert.deepEqual(handled, { dragoverAllowed: true, dropHandled: true });
    await reader.waitForDraw(0, 1);
    assert.equal(await page.title(), "dos-paginas.pdf · Folvento PDF");
    assert.equal(await page.locator("#total").textContent(), "de 2");

    const before = (await reader.hooks()).length;
    assert.deepEqual(await dropFiles(page, []), { dragoverAllowed: true, dropHandled: true });
    await page.waitForTimeout(200);
    assert.equal((await reader.hooks()).length, before);
    assert.equal(await page.title(), "dos-paginas.pdf · Folvento PDF");
    assert.equal(await reader.status(), "");
    await reader.close();
  });

  test("files over 100 MB are refused without reading and the shown document stays", async () => {
    // A sparse file: the chooser sees its size without the disk holding it.
    const hugePath = path.join(fixtures.folder, "enorme.pdf");
    await writeFile(hugePath, "");
    await truncate(hugePath, LIMIT + 1);

    const reader = await openReader(browser, startServerTen);
    const { page } = reader;
    await reader.waitForDraw(0, 1);
    const sources = {
      // the chooser, with a file on disk
      chooser: () => page.setInputFiles("#file", hugePath),
      // a drop, with a File made of references to one 1 MiB blob (no copy is made)
      drop: () =>
        page.evaluate((limit) => {
          const mebibyte = new Blob([new Uint8Array(1 << 20)]);
          const parts = Array.from({ length: limit / (1 << 20) }, () => mebibyte);
          const transfer = new DataTransfer();
          transfer.items.add(new File([...parts, new Blob(["x"])], "enorme.pdf"));
          window.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, cancelable: true }));
        }, LIMIT),
    };
    for (const [source, refuse] of Object.entries(sources)) {
      await page.evaluate(() => {
        document.getElementById("status").textContent = "";
      });
      const hooksBefore = (await reader.hooks()).length;
      await refuse();
      await page.waitForFunction((text) => document.getElementById("status").textContent === text, TEXT.tooLarge);
      await page.waitForTimeout(200);
      assert.deepEqual(await shownState(page), { ...TEN_SHOWN, status: TEXT.tooLarge }, source);
      assert.equal((await reader.hooks()).length, hooksBefore, `${source}: no opening started`);
    }
    await reader.close();
  });

  test("a file that is not a PDF leaves the failed state until the next opening", async () => {
    const reader = await openReader(browser, startServerTen);
    const { page } = reader;
    await reader.waitForDraw(0, 1);
    await page.setInputFiles("#file", fixtures.paths["no-es-pdf.pdf"]);
    await page.waitForFunction((text) => document.getElementById("status").textContent === text, TEXT.openFailed);
    const failed = await shownState(page);
    assert.deepEqual(
      { toolbar: failed.toolbarHidden, canvas: failed.canvasHidden, extras: failed.extrasHidden },
      { toolbar: true, canvas: true, extras: true },
    );
    assert.equal(await page.evaluate(() => window.__table.getDocument()), null);

    await reader.drawnAfter(() => page.setInputFiles("#file", fixtures.paths["ancho-600.pdf"]), 1);
    assert.equal((await shownState(page)).title, "ancho-600.pdf · Folvento PDF");
    await reader.close();
  });
});

describe("page trees that contain themselves", () => {
  test("a document without a page to be had fails to open; a looping second page fails alone", async () => {
    const reader = await openReader(browser, plainServer);
    const { page } = reader;
    await page.setInputFiles("#file", fixtures.paths["arbol-circular.pdf"]);
    await page.waitForFunction((text) => document.getElementById("status").textContent === text, TEXT.openFailed);
    assert.equal((await shownState(page)).toolbarHidden, true);

    await reader.drawnAfter(() => page.setInputFiles("#file", fixtures.paths["segunda-circular.pdf"]), 1);
    await page.click("#next");
    await page.waitForFunction((text) => document.getElementById("status").textContent === text, TEXT.pageFailed);
    const broken = await shownState(page);
    assert.deepEqual([broken.toolbarHidden, broken.canvasHidden], [false, true]);
    assert.equal(await page.inputValue("#page"), "2");

    await reader.drawnAfter(() => page.click("#prev"), 1);
    const shown = await shownState(page);
    assert.deepEqual([shown.status, shown.canvasHidden], ["", false]);
    await reader.close();
  });
});

describe("files dropped through the host", () => {
  const dropped = (detail) =>
    (page) =>
      page.evaluate((d) => window.dispatchEvent(new CustomEvent("folvento-archivo-soltado", { detail: d })), detail);

  const cases = [
    { what: "served bytes are fetched and opened", size: 1000, serve: "pdf", opens: true },
    { what: "exactly 100 MiB is still fetched", size: LIMIT, serve: "pdf", opens: true },
    { what: "over 100 MiB is refused without fetching", size: LIMIT + 1, serve: "pdf", status: TEXT.tooLarge, fetches: 0 },
    { what: "a failed fetch cannot be read", size: 1000, serve: 404, status: TEXT.unreadable },
    { what: "a file the host could not open", error: true, status: TEXT.unreadable, fetches: 0 },
    { what: "a detail without a URL", size: 1000, noUrl: true, status: TEXT.unreadable, fetches: 0 },
  ];

  for (const row of cases) {
    test(row.what, async () => {
      const bytes = (await fixtureFile(fixtures.paths["dos-paginas.pdf"])).bytes;
      let fetches = 0;
      const reader = await openReader(browser, startServerTen, {
        beforeLoad: (page) =>
          page.route("**/soltado/*", (route) => {
            fetches += 1;
            return row.serve === "pdf"
              ? route.fulfill({ status: 200, contentType: "application/octet-stream", body: bytes })
              : route.fulfill({ status: 404, body: "404 page not found\n" });
          }),
      });
      const { page } = reader;
      await reader.waitForDraw(0, 1);
      const detail = row.error
        ? { name: "soltado.pdf", error: true }
        : { name: "soltado.pdf", size: row.size, ...(row.noUrl ? {} : { url: "soltado/1" }) };
      if (row.opens) {
        await reader.drawnAfter(() => dropped(detail)(page), 1);
        assert.equal(await page.title(), "soltado.pdf · Folvento PDF");
        assert.equal(await page.locator("#total").textContent(), "de 2");
        assert.equal(fetches, 1);
      } else {
        await dropped(detail)(page);
        await page.waitForFunction((text) => document.getElementById("status").textContent === text, row.status);
        assert.deepEqual(await shownState(page), { ...TEN_SHOWN, status: row.status });
        if (row.fetches !== undefined) assert.equal(fetches, row.fetches);
      }
      await reader.close();
    });
  }

  test("a blob: URL is fetched like a served one", async () => {
    const reader = await openReader(browser, plainServer);
    const { page } = reader;
    const { bytes } = await fixtureFile(fixtures.paths["ancho-600.pdf"]);
    await reader.drawnAfter(
      () =>
        page.evaluate((data) => {
          const blob = new Blob([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))]);
          const detail = { name: "de-blob.pdf", size: blob.size, url: URL.createObjectURL(blob) };
          window.dispatchEvent(new CustomEvent("folvento-archivo-soltado", { detail }));
        }, Buffer.from(bytes).toString("base64")),
      1,
    );
    assert.equal(await page.title(), "de-blob.pdf · Folvento PDF");
    await reader.close();
  });
});

describe("password-protected PDF", () => {
  // answers: what the user types at each prompt, null = cancel
  const cases = [
    { what: "right password", answers: [FIXTURE_PASSWORD], prompts: [TEXT.askPassword], opens: true },
    { what: "wrong, then right", answers: ["mala", FIXTURE_PASSWORD], prompts: [TEXT.askPassword, TEXT.wrongPassword], opens: true },
    { what: "cancelled", answers: [null], prompts: [TEXT.askPassword], opens: false },
    { what: "wrong, then cancelled", answers: ["mala", null], prompts: [TEXT.askPassword, TEXT.wrongPassword], opens: false },
  ];
  for (const row of cases) {
    test(row.what, async () => {
      const reader = await openReader(browser, plainServer);
      const { page } = reader;
      const prompts = [];
      const answers = [...row.answers];
      page.on("dialog", (dialog) => {
        prompts.push([dialog.type(), dialog.message()]);
        const answer = answers.shift();
        return answer === null || answer === undefined ? dialog.dismiss() : dialog.accept(answer);
      });
      await page.setInputFiles("#file", fixtures.paths["protegido.pdf"]);
      if (row.opens) {
        await reader.waitForDraw(0, 1);
        assert.equal(await page.title(), "protegido.pdf · Folvento PDF");
      } else {
        await page.waitForFunction((text) => document.getElementById("status").textContent === text, TEXT.openFailed);
        const state = await shownState(page);
        assert.deepEqual([state.toolbarHidden, state.canvasHidden, state.extrasHidden], [true, true, true]);
      }
      assert.deepEqual(prompts, row.prompts.map((text) => ["prompt", text]));
      await reader.close();
    });
  }
});

describe("a newer opening supersedes an older one", () => {
  test("a file chosen while the start file still loads is the only one shown", async () => {
    const documento = gate();
    const reader = await openReader(browser, startServerTen, {
      beforeLoad: (page) =>
        page.route("**/documento", async (route) => {
          await documento.closed;
          // The superseded loading has given the request up by now.
          await route.continue().catch(() => {});
        }),
    });
    const { page } = reader;
    await page.waitForFunction(() => document.getElementById("status").textContent === "Abriendo PDF…");
    await page.setInputFiles("#file", fixtures.paths["dos-paginas.pdf"]);
    await reader.waitForDraw(0, 1);
    documento.open();
    await page.waitForTimeout(500);
    assert.deepEqual(await shownState(page), {
      title: "dos-paginas.pdf · Folvento PDF",
      total: "de 2",
      status: "",
      toolbarHidden: false,
      canvasHidden: false,
      extrasHidden: false,
    });
    const opened = (await reader.hooks()).filter((h) => h.hook === "setDocument" && h.doc !== null);
    assert.deepEqual(opened.map((h) => h.name), ["dos-paginas.pdf"]);
    await reader.close();
  });

  test("a file still being read is dropped when a newer file arrives", async () => {
    const slow = gate();
    const { bytes } = await fixtureFile(fixtures.paths["diez-paginas.pdf"]);
    const reader = await openReader(browser, plainServer, {
      beforeLoad: (page) =>
        page.route("**/soltado/*", async (route) => {
          await slow.closed;
          await route.fulfill({ status: 200, body: bytes });
        }),
    });
    const { page } = reader;
    await page.evaluate(() =>
      window.dispatchEvent(
        new CustomEvent("folvento-archivo-soltado", { detail: { name: "lento.pdf", size: 3000, url: "soltado/2" } }),
      ),
    );
    await page.setInputFiles("#file", fixtures.paths["ancho-600.pdf"]);
    await reader.waitForDraw(0, 1);
    const finished = page.waitForEvent("requestfinished", { predicate: (r) => r.url().endsWith("/soltado/2") });
    slow.open();
    await finished;
    await page.waitForTimeout(300);
    assert.equal(await page.title(), "ancho-600.pdf · Folvento PDF");
    const opened = (await reader.hooks()).filter((h) => h.hook === "setDocument" && h.doc !== null);
    assert.deepEqual(opened.map((h) => h.name), ["ancho-600.pdf"]);
    await reader.close();
  });
});
