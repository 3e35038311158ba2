// Output transfer in Chromium against the real asset server: saving, sharing
// through the host's four share functions, printing, the host's download
// reports, and the mobile save hook.
//
// Chromium has no host functions and no mobile bridge: the tests install
// recording stand-ins for them (and for window.print and window.alert) before
// the page loads. device.js and android-save.js themselves come from the tree.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { describe, test } from "node:test";
import { PDFDocument, degrees, rgb } from "pdf-lib";
import { pageSession } from "../lib/page-session.mjs";

let browser;
let server;

pageSession((ready) => ({ browser, server } = ready));

// Byte i of a test file; the page builds the same bytes.
const patternByte = (i) => (i * 7 + (i >>> 11)) & 255;
const patternBytes = (size) => Buffer.from(Uint8Array.from({ length: size }, (_, i) => patternByte(i)));

// Stand-ins for the host's share functions. Each call is logged in order,
// together with every read of a blob, so a test sees how reads and calls
// interleave. `window.__share.plan` says which call the host refuses (with a
// plain string, as the host does) and `hold` keeps chunk calls unanswered
// until `window.__share.release()`.
function fakeShareHost() {
  const share = { calls: [], plan: {}, hold: false, waiting: [] };
  window.__share = share;
  const readBytes = Blob.prototype.arrayBuffer;
  Blob.prototype.arrayBuffer = function arrayBuffer() {
    share.calls.push(["read", this.size]);
    return readBytes.call(this);
  };
  // The host settles its promises on a later turn of its loop.
  const answer = (refusal) =>
    new Promise((resolve, reject) => setTimeout(() => (refusal === undefined ? resolve(null) : reject(refusal)), 0));
  let chunkNumber = 0;
  window.kwaShareBegin = (name) => {
    chunkNumber = 0;
    share.calls.push(["begin", name]);
    return answer(share.plan.begin);
  };
  window.kwaShareChunk = (text) => {
    chunkNumber += 1;
    share.calls.push(["chunk", text.length]);
    (share.texts ??= []).push(text);
    if (!share.hold) return answer(share.plan.chunk?.[chunkNumber]);
    return new Promise((resolve) => share.waiting.push(resolve));
  };
  share.release = () => share.waiting.splice(0).forEach((resolve) => resolve(null));
  window.kwaShareCommit = () => {
    share.calls.push(["commit"]);
    return answer(share.plan.commit);
  };
  window.kwaShareCancel = () => {
    share.calls.push(["cancel"]);
    return answer();
  };
}

// Records what the page looks like at the moment the print dialog is asked for.
function recordPrintCalls() {
  window.__prints = [];
  window.print = () => {
    const container = document.getElementById("print-pages");
    // Kept so that a test can see what the clean-up does to them.
    window.__printedCanvases = container ? [...container.children] : [];
    const sheets = [...document.head.querySelectorAll('link[rel="stylesheet"]')].filter((link) =>
      link.href.endsWith("/print.css"),
    );
    window.__prints.push({
      inBody: container?.parentElement === document.body,
      lastInBody: document.body.lastElementChild === container,
      canvases: container ? [...container.children].map((canvas) => [canvas.tagName, canvas.width, canvas.height]) : null,
      sheets: sheets.length,
      sheetLoaded: sheets[0]?.sheet != null,
      screenDisplay: container ? getComputedStyle(container).display : null,
    });
  };
}

// The mobile app's save bridge, with answers set by `window.__bridge.answers`.
function fakeMobileBridge() {
  const bridge = { calls: [], texts: [], alerts: [], answers: { begin: true, write: true, save: true }, refuseWrite: 0 };
  window.__bridge = bridge;
  window.alert = (message) => bridge.alerts.push(message);
  window.FolventoAndroid = {
    begin: () => (bridge.calls.push(["begin"]), bridge.answers.begin),
    write: (text) => {
      bridge.calls.push(["write", text.length]);
      bridge.texts.push(text);
      return bridge.refuseWrite !== bridge.texts.length;
    },
    save: (name, type) => (bridge.calls.push(["save", name, type]), bridge.answers.save),
    cancel: () => bridge.calls.push(["cancel"]),
  };
}

// Opens the reader page with the chosen stand-ins, loads device.js from the
// served tree, and collects policy violations, page errors and downloads.
async function openPage({ shareHost = false, printer = true, bridge = false, saveHook = false, clock = false } = {}) {
  const context = await browser.newContext({ acceptDownloads: true });
  if (clock) await context.clock.install();
  const page = await context.newPage();
  const problems = [];
  page.on("console", (message) => {
    if (/Content Security Policy|Refused to/i.test(message.text())) problems.push(message.text());
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  const downloads = [];
  page.on("download", (download) => downloads.push(download));
  await page.addInitScript(() => {
    window.__violations = [];
    document.addEventListener("securitypolicyviolation", (event) => {
      window.__violations.push(`${event.violatedDirective} ${event.blockedURI}`);
    });
    // Test files travel into the page as Base64 (".pdf" is not served).
    window.__blobOf = (data, type = "") => new Blob([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], { type });
    window.__patternBlob = (size, type = "") => {
      const bytes = new Uint8Array(size);
      for (let i = 0; i < size; i += 1) bytes[i] = (i * 7 + (i >>> 11)) & 255;
      return new Blob([bytes], { type });
    };
    // Runs a transfer and reports its outcome as data.
    window.__run = async (blob, options) => {
      try {
        await window.__device.transfer(blob, options);
        return { ok: true };
      } catch (error) {
        return { ok: false, isError: error instanceof Error, message: error?.message };
      }
    };
  });
  if (shareHost) await page.addInitScript(fakeShareHost);
  if (printer) await page.addInitScript(recordPrintCalls);
  if (bridge) await page.addInitScript(fakeMobileBridge);
  await page.goto(server.url);
  await page.evaluate(async () => {
    window.__device = await import("./device.js");
  });
  if (saveHook) await page.addScriptTag({ url: "android-save.js" });

  return {
    page,
    downloads,
    context,
    shareCalls: () => page.evaluate(() => window.__share.calls),
    async close() {
      const pageViolations = await page.evaluate(() => window.__violations);
      await context.close();
      assert.deepEqual([...problems, ...pageViolations], [], "no policy violations or page errors");
    },
  };
}

async function pdfBase64(pageSizes, { rotate = {} } = {}) {
  const pdf = await PDFDocument.create();
  pageSizes.forEach(([width, height], index) => {
    const page = pdf.addPage([width, height]);
    // A dark block in the middle shows that the page was really drawn.
    page.drawRectangle({ x: width / 4, y: height / 4, width: width / 2, height: height / 2, color: rgb(0, 0, 0) });
    if (rotate[index] !== undefined) page.setRotation(degrees(rotate[index]));
  });
  return Buffer.from(await pdf.save()).toString("base64");
}

async function downloadedBytes(download) {
  return readFile(await download.path());
}

describe("save", () => {
  test("without options the blob is downloaded as Documento.pdf; a name is used as given", async () => {
    const view = await openPage();
    const { page, downloads } = view;
    const first = page.waitForEvent("download");
    assert.deepEqual(await page.evaluate(() => window.__run(window.__patternBlob(5000, "application/pdf"))), { ok: true });
    const download = await first;
    assert.equal(download.suggestedFilename(), "Documento.pdf");
    assert.deepEqual(await downloadedBytes(download), patternBytes(5000));

    const second = page.waitForEvent("download");
    const options = { name: "Informe anual-pagina-4-con-imagen.docx", action: "descargar", pages: 4 };
    assert.deepEqual(await page.evaluate((o) => window.__run(window.__patternBlob(70), o), options), { ok: true });
    assert.equal((await second).suggestedFilename(), "Informe anual-pagina-4-con-imagen.docx");
    assert.equal(downloads.length, 2);
    // The download link is gone at once.
    assert.equal(await page.locator("a[download]").count(), 0);
    await view.close();
  });

  test("the download address lives for 60 s after the click", async () => {
    const view = await openPage({ clock: true });
    const { page } = view;
    await page.evaluate(() => {
      const make = URL.createObjectURL;
      URL.createObjectURL = (blob) => (window.__lastUrl = make(blob));
    });
    const downloaded = page.waitForEvent("download");
    await page.evaluate(() => window.__run(window.__patternBlob(10)));
    await downloaded;
    const readable = () =>
      page.evaluate(() => fetch(window.__lastUrl).then((answer) => answer.ok, () => false));
    await page.clock.fastForward(59000);
    assert.equal(await readable(), true, "still readable at 59 s");
    await page.clock.fastForward(1000);
    assert.equal(await readable(), false, "revoked at 60 s");
    await view.close();
  });

  test("the Linux host's report on a saved file reaches the status line", async () => {
    const view = await openPage();
    const { page } = view;
    const report = (detail) =>
      page.evaluate((d) => {
        window.dispatchEvent(new CustomEvent("folvento-descarga", { detail: d }));
        return document.getElementById("status").textContent;
      }, detail);
    const before = await page.locator("#status").textContent();

    // Files that were not saved through transfer are not this module's to report.
    assert.equal(await report({ name: "Otro.pdf", path: "/home/ana/Descargas/Otro.pdf" }), before);

    await page.evaluate(() => window.__run(window.__patternBlob(10), { name: "Informe.pdf" }));
    assert.equal(
      await report({ name: "Informe.pdf", path: "/home/ana/Descargas/Informe (1).pdf" }),
      "Guardado en /home/ana/Descargas/Informe (1).pdf.",
    );
    // One report per save: a repeated event changes nothing.
    await page.evaluate(() => (document.getElementById("status").textContent = "Listo."));
    assert.equal(await report({ name: "Informe.pdf", path: "/home/ana/Descargas/Informe (2).pdf" }), "Listo.");

    await page.evaluate(() => window.__run(window.__patternBlob(10), { name: "Tabla_pagina_2.xlsx" }));
    assert.equal(
      await report({ name: "Tabla_pagina_2.xlsx", error: "No queda espacio en el dispositivo" }),
      "No se pudo guardar «\u2068Tabla_pagina_2.xlsx\u2069»: No queda espacio en el dispositivo.",
    );
    await view.close();
  });
});

describe("share", () => {
  test("480001 bytes go to the host as three pieces read one at a time, then a commit", async () => {
    const view = await openPage({ shareHost: true });
    const result = await view.page.evaluate(() =>
      window.__run(window.__patternBlob(480001, "application/pdf"), { name: "Informe.pdf", action: "share" }),
    );
    assert.deepEqual(result, { ok: true });
    assert.deepEqual(await view.shareCalls(), [
      ["begin", "Informe.pdf"],
      ["read", 240000],
      ["chunk", 320000],
      ["read", 240000],
      ["chunk", 320000],
      ["read", 1],
      ["chunk", 4],
      ["commit"],
    ]);
    const texts = await view.page.evaluate(() => window.__share.texts);
    for (const text of texts) assert.match(text, /^[A-Za-z0-9+/]*={0,2}$/);
    const decoded = Buffer.concat(texts.map((text) => Buffer.from(text, "base64")));
    assert.ok(decoded.equals(patternBytes(480001)), "the decoded pieces are the file");
    await view.close();
  });

  // Host refusals: what the page sends, and the message the caller gets.
  const refusals = [
    {
      title: "an empty file sends no piece; the host refuses the commit and the page cancels",
      size: 0,
      plan: { commit: "El archivo está vacío." },
      calls: [["begin", "Vacío.pdf"], ["commit"], ["cancel"]],
    },
    {
      title: "a refused piece is cancelled and nothing more is sent",
      size: 600000,
      plan: { chunk: { 2: "El PDF supera los 150 MB." } },
      calls: [["begin", "Vacío.pdf"], ["read", 240000], ["chunk", 320000], ["read", 240000], ["chunk", 320000], ["cancel"]],
    },
    {
      title: "a refused begin is not cancelled (the host holds no copy)",
      size: 10,
      plan: { begin: "Permiso denegado" },
      calls: [["begin", "Vacío.pdf"]],
    },
    {
      title: "a refused commit of a full copy is cancelled",
      size: 10,
      plan: { commit: "El portapapeles está ocupado. Inténtalo de nuevo." },
      calls: [["begin", "Vacío.pdf"], ["read", 10], ["chunk", 16], ["commit"], ["cancel"]],
    },
  ];
  for (const { title, size, plan, calls } of refusals) {
    test(title, async () => {
      const view = await openPage({ shareHost: true });
      const refusal = plan.begin ?? plan.commit ?? Object.values(plan.chunk)[0];
      const result = await view.page.evaluate(
        ([s, p]) => {
          window.__share.plan = p;
          return window.__run(window.__patternBlob(s), { name: "Vacío.pdf", action: "share" });
        },
        [size, plan],
      );
      // The caller shows the error's message: the host's own words.
      assert.deepEqual(result, { ok: false, isError: true, message: refusal });
      assert.deepEqual(await view.shareCalls(), calls);

      // The failed share leaves the page free for the next one.
      await view.page.evaluate(() => {
        window.__share.plan = {};
        window.__share.calls.length = 0;
      });
      assert.deepEqual(
        await view.page.evaluate(() => window.__run(window.__patternBlob(3), { action: "share" })),
        { ok: true },
      );
      assert.deepEqual((await view.shareCalls()).at(-1), ["commit"]);
      await view.close();
    });
  }

  test("a second transfer while a share runs is refused and leaves the share alone", async () => {
    const view = await openPage({ shareHost: true });
    const { page } = view;
    await page.evaluate(() => {
      window.__share.hold = true;
      window.__first = window.__run(window.__patternBlob(300000), { name: "Primero.pdf", action: "share" });
    });
    await page.waitForFunction(() => window.__share.waiting.length === 1);
    for (const action of ["share", "save", "print"]) {
      const second = await page.evaluate((a) => window.__run(window.__patternBlob(5), { name: "Segundo.pdf", action: a }), action);
      assert.deepEqual(second, { ok: false, isError: true, message: "Hay otro archivo preparándose." }, action);
    }
    assert.deepEqual(await view.shareCalls(), [["begin", "Primero.pdf"], ["read", 240000], ["chunk", 320000]]);

    await page.evaluate(() => {
      window.__share.hold = false;
      window.__share.release();
    });
    assert.deepEqual(await page.evaluate(() => window.__first), { ok: true });
    assert.deepEqual((await view.shareCalls()).slice(3), [["read", 60000], ["chunk", 80000], ["commit"]]);
    assert.equal(view.downloads.length, 0, "the refused save downloaded nothing");
    await view.close();
  });

  test("outside the desktop window sharing fails with its own text", async () => {
    const view = await openPage();
    const result = await view.page.evaluate(() => window.__run(window.__patternBlob(10), { action: "share" }));
    assert.deepEqual(result, { ok: false, isError: true, message: "Portapapeles no disponible." });
    await view.close();
  });
});

describe("streamed save", () => {
  // Stand-ins for the host's four save functions: each call logged, the
  // pieces kept; the commit raises the host's report before it answers, as
  // the host does.
  function fakeSaveHost() {
    const save = { calls: [], texts: [] };
    window.__save = save;
    const answer = () => new Promise((resolve) => setTimeout(() => resolve(null), 0));
    window.kwaSaveBegin = (name) => (save.calls.push(["begin", name]), answer());
    window.kwaSaveChunk = (text) => (save.calls.push(["chunk", text.length]), save.texts.push(text), answer());
    window.kwaSaveCommit = () => {
      save.calls.push(["commit"]);
      const detail = { name: save.calls[0][1], path: `/home/ana/Downloads/${save.calls[0][1]}` };
      window.dispatchEvent(new CustomEvent("folvento-descarga", { detail }));
      return answer();
    };
    window.kwaSaveCancel = () => (save.calls.push(["cancel"]), answer());
  }

  test("writes reach the host as 2 MiB pieces in order; the report goes to the status line named; one save at a time", async () => {
    const view = await openPage();
    const { page } = view;
    assert.equal(await page.evaluate(() => window.__device.streamedSave({ name: "x.zip" })), null, "no host, no stream");
    await page.evaluate(fakeSaveHost);
    const outcome = await page.evaluate(async () => {
      const line = document.createElement("p");
      document.body.append(line);
      const pattern = (size, from) => Uint8Array.from({ length: size }, (_, i) => ((from + i) * 7 + ((from + i) >>> 11)) & 255);
      const stream = await window.__device.streamedSave({ name: "Informe_jpg.zip", statusLine: line });
      const second = await window.__device.streamedSave({ name: "otro.zip" }).catch((error) => error.message);
      await stream.write(pattern(3 * 1024 * 1024, 0));
      await stream.write(pattern(1024 * 1024 + 5, 3 * 1024 * 1024));
      await stream.commit();
      await stream.cancel();
      const decoded = window.__save.texts.flatMap((text) => [...atob(text)].map((c) => c.charCodeAt(0)));
      const whole = pattern(4 * 1024 * 1024 + 5, 0);
      return { second, same: decoded.length === whole.length && decoded.every((b, i) => b === whole[i]), report: line.textContent };
    });
    assert.deepEqual(outcome, { second: "Hay otro archivo preparándose.", same: true, report: "Guardado en /home/ana/Downloads/Informe_jpg.zip." });
    assert.deepEqual(await page.evaluate(() => window.__save.calls), [
      ["begin", "Informe_jpg.zip"],
      ["chunk", Math.ceil((2 * 1024 * 1024) / 3) * 4],
      ["chunk", Math.ceil((2 * 1024 * 1024) / 3) * 4],
      ["chunk", 8],
      ["commit"],
    ]);

    // A cancelled save tells the host, and the next one may start.
    const calls = await page.evaluate(async () => {
      window.__save.calls.length = 0;
      const stream = await window.__device.streamedSave({ name: "b.zip" });
      await stream.write(new Uint8Array(10));
      await stream.cancel();
      await (await window.__device.streamedSave({ name: "c.zip" })).cancel();
      return window.__save.calls;
    });
    assert.deepEqual(calls, [["begin", "b.zip"], ["cancel"], ["begin", "c.zip"], ["cancel"]]);
    assert.equal(view.downloads.length, 0);
    await view.close();
  });
});

describe("print", () => {
  const printOutcome = (page, data) => page.evaluate((d) => window.__run(window.__blobOf(d, "application/pdf"), { action: "print" }), data);
  const containerCount = (page) => page.locator("#print-pages").count();
  const printSheetCount = (page) => page.locator('link[href$="print.css"]').count();

  test("A4 pages, portrait and landscape, print one sheet each in Chromium", async () => {
    const view = await openPage({ clock: true });
    const { page } = view;
    const pages = [[595.28, 841.89], [841.89, 595.28], [595.28, 841.89]];
    assert.deepEqual(await printOutcome(page, await pdfBase64(pages)), { ok: true });
    const printed = await page.pdf({ format: "A4", preferCSSPageSize: true });
    const pageCount = (Buffer.from(printed).toString("latin1").match(/\/Type\s*\/Page\b/g) ?? []).length;
    assert.equal(pageCount, pages.length);
    await view.close();
  });

  test("60 pages are laid out one canvas each, with print.css, when the dialog opens", async () => {
    const view = await openPage({ clock: true });
    const { page } = view;
    const sixty = await pdfBase64(Array.from({ length: 60 }, () => [300, 400]));
    assert.deepEqual(await printOutcome(page, sixty), { ok: true });

    const [call] = await page.evaluate(() => window.__prints);
    assert.equal(call.inBody && call.lastInBody, true, "the container is the body's last child");
    assert.equal(call.canvases.length, 60);
    assert.ok(call.canvases.every((c) => c[0] === "CANVAS" && c[1] === 600 && c[2] === 800), "300 × 400 pt at scale 2");
    assert.equal(call.sheets, 1);
    assert.equal(call.sheetLoaded, true, "print.css had loaded");
    assert.equal(call.screenDisplay, "none", "the pages stay hidden on screen");

    // Drawn, opaque: dark in the middle of the page, white in its corner.
    const pixels = await page.evaluate(() => {
      const canvas = document.querySelector("#print-pages canvas");
      const context = canvas.getContext("2d");
      return {
        alpha: context.getContextAttributes().alpha,
        middle: [...context.getImageData(300, 400, 1, 1).data],
        corner: [...context.getImageData(2, 2, 1, 1).data],
      };
    });
    assert.equal(pixels.alpha, false);
    assert.deepEqual(pixels.middle, [0, 0, 0, 255]);
    assert.deepEqual(pixels.corner, [255, 255, 255, 255]);

    // The printed layout: only the pages, each block on its own sheet.
    await page.emulateMedia({ media: "print" });
    const layout = await page.evaluate(() => {
      const style = (element) => getComputedStyle(element);
      const canvases = [...document.querySelectorAll("#print-pages canvas")];
      return {
        others: [...document.body.children].filter((e) => e.id !== "print-pages").map((e) => style(e).display),
        container: style(document.getElementById("print-pages")).display,
        body: [style(document.body).marginTop, style(document.body).paddingLeft, style(document.body).backgroundColor],
        root: [style(document.documentElement).marginTop, style(document.documentElement).backgroundColor],
        display: [...new Set(canvases.map((c) => style(c).display))],
        breaks: canvases.map((c) => style(c).breakAfter),
        inside: [...new Set(canvases.map((c) => style(c).breakInside))],
        maxWidth: style(canvases[0]).maxWidth,
        maxHeight: parseFloat(style(canvases[0]).maxHeight),
      };
    });
    await page.emulateMedia({ media: "screen" });
    assert.ok(layout.others.length > 0 && layout.others.every((display) => display === "none"), `${layout.others}`);
    assert.equal(layout.container, "block");
    assert.deepEqual(layout.body, ["0px", "0px", "rgb(255, 255, 255)"]);
    assert.deepEqual(layout.root, ["0px", "rgb(255, 255, 255)"]);
    assert.deepEqual(layout.display, ["block"]);
    assert.deepEqual(layout.breaks, [...Array(59).fill("page"), "auto"]);
    assert.deepEqual(layout.inside, ["avoid"]);
    assert.equal(layout.maxWidth, "100%");
    // 248 CSS mm: WebKitGTK prints each as 1.067 mm, so at most 265 mm of paper there too.
    assert.ok(Math.abs(layout.maxHeight - (248 * 96) / 25.4) < 0.5, `max height ${layout.maxHeight}px is 248 mm`);

    // Until the clean-up, a second print is refused.
    const small = await pdfBase64([[200, 200]]);
    assert.deepEqual(await printOutcome(page, small), {
      ok: false,
      isError: true,
      message: "Ya hay una impresión preparada.",
    });
    await page.evaluate(() => window.dispatchEvent(new Event("afterprint")));
    assert.equal(await containerCount(page), 0, "afterprint removes the pages");
    assert.equal(await printSheetCount(page), 0, "and the print style sheet");
    const released = await page.evaluate(() => window.__printedCanvases.map((canvas) => canvas.width * canvas.height));
    assert.deepEqual(released, Array(60).fill(0), "and gives the pictures' pixels back");

    // A new print works, and without afterprint it is cleaned up after 180 s.
    assert.deepEqual(await printOutcome(page, small), { ok: true });
    assert.equal(await containerCount(page), 1);
    await page.clock.fastForward(179000);
    assert.equal(await containerCount(page), 1);
    await page.clock.fastForward(1000);
    assert.equal(await containerCount(page), 0, "removed after 180 s");
    assert.equal(await printSheetCount(page), 0);
    await page.clock.resume();
    assert.equal((await page.evaluate(() => window.__prints)).length, 2);
    await view.close();
  });

  test("each page is drawn with its longer side at 1200 px, or at scale 2 when small", async () => {
    const view = await openPage();
    const sizes = [[600, 800], [400, 500], [612, 792], [1101, 500], [600, 800], [100, 150]];
    // The fifth page is turned a quarter: it prints landscape.
    const data = await pdfBase64(sizes, { rotate: { 4: 90 } });
    assert.deepEqual(await printOutcome(view.page, data), { ok: true });
    const [call] = await view.page.evaluate(() => window.__prints);
    assert.deepEqual(
      call.canvases.map(([, width, height]) => [width, height]),
      [[900, 1200], [800, 1000], [928, 1200], [1200, 545], [1200, 900], [200, 300]],
    );
    await view.close();
  });

  // Failures: the message, and no container or style sheet left behind.
  const failures = [
    { title: "61 pages", pages: 61, message: "Para imprimir más de 60 páginas, divide antes el PDF." },
    { title: "print.css cannot be loaded", pages: 2, blockStyle: true, message: "No se pudo cargar el diseño de impresión." },
    { title: "a file that is no PDF", notPdf: true, message: "Invalid PDF structure." },
  ];
  for (const { title, pages, blockStyle, notPdf, message } of failures) {
    test(`${title}: "${message}", nothing left behind`, async () => {
      const view = await openPage();
      const { page } = view;
      if (blockStyle) await page.route((url) => url.pathname.endsWith("/print.css"), (route) => route.abort());
      const data = notPdf
        ? Buffer.from("Esto no es un PDF.").toString("base64")
        : await pdfBase64(Array.from({ length: pages }, () => [200, 200]));
      assert.deepEqual(await printOutcome(page, data), { ok: false, isError: true, message });
      assert.equal(await containerCount(page), 0);
      assert.equal(await printSheetCount(page), 0);
      assert.deepEqual(await page.evaluate(() => window.__prints), [], "no print dialog");
      if (blockStyle) await page.unroute((url) => url.pathname.endsWith("/print.css"));
      else {
        // The refusal does not keep the page busy.
        const small = await pdfBase64([[200, 200]]);
        assert.deepEqual(await printOutcome(page, small), { ok: true });
      }
      await view.close();
    });
  }
});

describe("mobile save hook (android-save.js)", () => {
  const bridgeState = (page) => page.evaluate(() => ({ calls: window.__bridge.calls, alerts: window.__bridge.alerts }));

  test("a save from a script and a user's click on a download link go through the bridge", async () => {
    const view = await openPage({ bridge: true, saveHook: true });
    const { page } = view;
    assert.deepEqual(
      await page.evaluate(() => window.__run(window.__patternBlob(480001, "application/pdf"), { name: "Escaneo.pdf" })),
      { ok: true },
    );
    await page.waitForFunction(() => window.__bridge.calls.some((call) => call[0] === "save"));
    assert.deepEqual((await bridgeState(page)).calls, [
      ["begin"],
      ["write", 320000],
      ["write", 320000],
      ["write", 4],
      ["save", "Escaneo.pdf", "application/pdf"],
    ]);
    const texts = await page.evaluate(() => window.__bridge.texts);
    assert.ok(Buffer.concat(texts.map((t) => Buffer.from(t, "base64"))).equals(patternBytes(480001)));

    // A link in the page, clicked by the user; the blob has no media type.
    await page.evaluate(() => {
      window.__bridge.calls.length = 0;
      const link = document.createElement("a");
      link.id = "copy";
      link.textContent = "Guardar una copia";
      link.download = "Firmado.pdf";
      link.href = URL.createObjectURL(window.__patternBlob(1000));
      document.body.prepend(link);
    });
    await page.click("#copy");
    await page.waitForFunction(() => window.__bridge.calls.some((call) => call[0] === "save"));
    assert.deepEqual((await bridgeState(page)).calls, [["begin"], ["write", 1336], ["save", "Firmado.pdf", ""]]);
    assert.deepEqual((await bridgeState(page)).alerts, []);
    assert.equal(view.downloads.length, 0, "the browser downloaded nothing itself");
    await view.close();
  });

  test("a second download while one is being sent is ignored", async () => {
    const view = await openPage({ bridge: true, saveHook: true });
    const { page } = view;
    await page.evaluate(() => {
      for (const name of ["Uno.pdf", "Dos.pdf"]) {
        const link = document.createElement("a");
        link.download = name;
        link.href = URL.createObjectURL(window.__patternBlob(500000));
        link.click();
      }
    });
    await page.waitForFunction(() => window.__bridge.calls.some((call) => call[0] === "save"));
    const { calls } = await bridgeState(page);
    assert.deepEqual(calls.filter((call) => call[0] !== "write"), [["begin"], ["save", "Uno.pdf", ""]]);

    // Once the first has been handed over, the next one goes through.
    await page.evaluate(() => {
      const link = document.createElement("a");
      link.download = "Tres.pdf";
      link.href = URL.createObjectURL(window.__patternBlob(10));
      link.click();
    });
    await page.waitForFunction(() => window.__bridge.calls.some((call) => call[1] === "Tres.pdf"));
    await view.close();
  });

  // Refusals: the alert's text and the bridge calls that came before the cancel.
  const refusals = [
    { title: "a result over 150 MB", size: 150 * 1024 * 1024 + 1, alert: "El resultado supera 150 MB.", calls: [["cancel"]] },
    { title: "a refused begin", answers: { begin: false }, alert: "Termina de guardar el archivo anterior.", calls: [["begin"], ["cancel"]] },
    {
      title: "a refused piece",
      refuseWrite: 2,
      alert: "No se pudo preparar el archivo.",
      calls: [["begin"], ["write", 320000], ["write", 320000], ["cancel"]],
    },
    {
      title: "a refused save",
      answers: { save: false },
      alert: "No se pudo abrir el guardado.",
      calls: [["begin"], ["write", 320000], ["write", 320000], ["write", 4], ["save", "Salida.pdf", "application/pdf"], ["cancel"]],
    },
  ];
  for (const { title, size = 480001, answers = {}, refuseWrite = 0, alert, calls } of refusals) {
    test(`${title}: cancel, then "${alert}"`, async () => {
      const view = await openPage({ bridge: true, saveHook: true });
      const { page } = view;
      await page.evaluate(
        ([s, a, r]) => {
          Object.assign(window.__bridge.answers, a);
          window.__bridge.refuseWrite = r;
          const link = document.createElement("a");
          link.download = "Salida.pdf";
          link.href = URL.createObjectURL(window.__patternBlob(s, "application/pdf"));
          link.click();
        },
        [size, answers, refuseWrite],
      );
      await page.waitForFunction(() => window.__bridge.alerts.length > 0);
      assert.deepEqual(await bridgeState(page), { calls, alerts: [alert] });

      // The failure does not block the next save.
      await page.evaluate(() => {
        Object.assign(window.__bridge, { calls: [], refuseWrite: 0, answers: { begin: true, write: true, save: true } });
        const link = document.createElement("a");
        link.download = "Otra.pdf";
        link.href = URL.createObjectURL(window.__patternBlob(3));
        link.click();
      });
      await page.waitForFunction(() => window.__bridge.calls.some((call) => call[0] === "save"));
      await view.close();
    });
  }

  test("other links are left alone", async () => {
    const view = await openPage({ bridge: true, saveHook: true });
    const { page } = view;
    await page.evaluate(() => {
      const plain = document.createElement("a");
      plain.id = "plain";
      plain.href = "#abajo";
      plain.textContent = "Ir abajo";
      const data = document.createElement("a");
      data.id = "data";
      data.download = "nota.txt";
      data.href = "data:text/plain;base64,aG9sYQ==";
      data.textContent = "Nota";
      document.body.prepend(plain, data);
    });
    await page.click("#plain");
    assert.equal(await page.evaluate(() => location.hash), "#abajo");
    await page.evaluate(() => document.getElementById("plain").click());
    assert.equal(await page.evaluate(() => location.hash), "#abajo");
    const downloaded = page.waitForEvent("download");
    await page.click("#data");
    assert.equal((await downloaded).suggestedFilename(), "nota.txt");
    assert.deepEqual((await bridgeState(page)).calls, []);
    await view.close();
  });

  test("without the bridge the hook does nothing: downloads stay the browser's", async () => {
    const view = await openPage({ saveHook: true });
    const { page } = view;
    assert.equal(await page.evaluate(() => HTMLAnchorElement.prototype.click.toString().includes("[native code]")), true);
    const downloaded = page.waitForEvent("download");
    assert.deepEqual(await page.evaluate(() => window.__run(window.__patternBlob(100), { name: "Escaneo.pdf" })), { ok: true });
    const download = await downloaded;
    assert.equal(download.suggestedFilename(), "Escaneo.pdf");
    assert.deepEqual(await downloadedBytes(download), patternBytes(100));
    await view.close();
  });
});
