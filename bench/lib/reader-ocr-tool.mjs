// The reader's OCR in Chromium, for the benchmarks: the tool "Extraer texto de
// esta página" pressed as a user would, and one recognition through the page's module.

// The tool, timed until its status says done: { ms, text }.
export async function readerOcrTool(browser, server, pdfFile) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 780 } });
  try {
    const page = await context.newPage();
    await page.goto(server.url);
    await page.setInputFiles("#file", pdfFile);
    await page.waitForFunction(() => !document.getElementById("extras").hidden);
    await page.evaluate(() => { document.getElementById("tool-menu").open = true; });
    const started = performance.now();
    await page.click("#ocr");
    await page.waitForFunction(
      () => document.getElementById("work-status").textContent === "Texto de la página listo para copiar.",
      null,
      { timeout: 300000 },
    );
    const ms = performance.now() - started;
    return { ms, text: await page.inputValue("#recognized") };
  } finally {
    await context.close();
  }
}

// One recognition of a PNG picture (Base64) through the served page's own
// module, drawn into a canvas at its full size: { ms, startMs, text }, startMs
// the part until the worker had its core and model. `core`, when given,
// replaces the core file the page chooses. `asCanvas` hands the canvas itself
// to the engine, which encodes it as PNG and gives every output form, as the
// page did before it handed over a greymap for the text alone.
export async function pageRecognition(page, pictureBase64, { core = null, asCanvas = false } = {}) {
  return page.evaluate(
    async ({ base64, core, asCanvas }) => {
      // What the engine gave by default before it gave the text alone.
      const EVERY_FORM = { text: true, blocks: true, hocr: true, tsv: true };
      const { recognizePicture, workerOptions, LANGUAGE, LSTM_ONLY } = await import("./comun/ocr-run.js");
      const { library } = await import("./comun/classic-libraries.js");
      const tesseract = await library("Tesseract");
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const canvas = document.createElement("canvas");
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      canvas.getContext("2d", { alpha: false }).drawImage(bitmap, 0, 0);
      const corePath = core && new URL(core, location.href).href;
      let startedAt = 0;
      const engine = {
        createWorker: async (language, mode, options) => {
          const worker = await tesseract.createWorker(language, mode, corePath ? { ...options, corePath } : options);
          startedAt = performance.now();
          return worker;
        },
      };
      const started = performance.now();
      let text;
      if (asCanvas) {
        const worker = await engine.createWorker(LANGUAGE, LSTM_ONLY, workerOptions(() => {}, () => {}));
        text = String((await worker.recognize(canvas, {}, EVERY_FORM)).data.text).trim();
        await worker.terminate();
      } else {
        text = await recognizePicture(engine, canvas);
      }
      return { ms: performance.now() - started, startMs: startedAt - started, text };
    },
    { base64: pictureBase64, core, asCanvas },
  );
}
