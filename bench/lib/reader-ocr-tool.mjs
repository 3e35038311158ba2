// The reader's "Extraer texto de esta página" in Chromium, pressed as a user
// would, timed until its status says done: { ms, text }.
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
