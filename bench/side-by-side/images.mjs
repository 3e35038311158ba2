// "PDF a fotos" in Chromium: a 50-page and a 2,415-page text manual exported
// as one ZIP of JPGs at 150 ppp, beside `pdftoppm -jpeg -r 150` followed by
// `zip -0` (stored, as the page stores its entries) on the same PDF,
// interleaved; wall time to the ZIP on disk, and for the long manual the
// peak memory: PSS of the browser's process tree against the anchor's peak
// RSS. pdftoppm keeps libjpeg's default quality (75), the page its 0.92.
import { mkdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { measured, measuredCommand } from "../lib/peak-memory.mjs";
import { manualPdf } from "../../tests/fixtures/manual-pdf.mjs";
import { launchBrowser } from "../../tests/lib/browser.mjs";
import { startServer } from "../../tests/lib/serve.mjs";

const MIB = 1024 * 1024;
const SHORT_PAGES = 50;
const LONG_PAGES = 2415;
// The long manual takes minutes a round on each side.
const LONG_ROUNDS = 3;

// The page's ZIP of every page of `pdfPath` at `resolution`: time to the file
// written out, the browser's peak PSS, and the ZIP's size. A fresh page each
// time, so that no earlier archive is still held.
async function pageExport(page, url, pdfPath, resolution) {
  const timeout = 30 * 60 * 1000;
  await page.goto(url);
  await page.click("#toPhotos");
  await page.setInputFiles("#pdfFile", pdfPath);
  await page.locator("#saveImages:enabled").waitFor({ timeout });
  await page.selectOption("#resolution", resolution);
  let bytes = 0;
  const result = await measured(async () => {
    const downloaded = page.waitForEvent("download", { timeout });
    await page.click("#saveImages");
    const download = await downloaded;
    bytes = statSync(await download.path()).size;
    await download.delete();
  }, 200);
  return { ...result, bytes };
}

// pdftoppm into a fresh folder, then the images stored into one ZIP.
async function anchorExport(folder, pdfPath) {
  const out = join(folder, "pdftoppm");
  rmSync(out, { recursive: true, force: true });
  mkdirSync(out);
  const script = 'pdftoppm -jpeg -r 150 "$0" "$1/p" && cd "$1" && zip -0 -q paginas.zip p-*.jpg';
  const result = await measuredCommand(["sh", "-c", script, pdfPath, out]);
  const bytes = statSync(join(out, "paginas.zip")).size;
  rmSync(out, { recursive: true, force: true });
  return { ...result, bytes };
}

const sizes = (ours, anchor) => `ZIP ${(ours.bytes / MIB).toFixed(0)} MiB vs ${(anchor.bytes / MIB).toFixed(0)} MiB`;

export async function imagesRows(folder, { rounds }) {
  const shortPdf = join(folder, `manual-${SHORT_PAGES}.pdf`);
  writeFileSync(shortPdf, await manualPdf({ word: "CORTO", pages: SHORT_PAGES, chapters: 5 }));
  const longPdf = join(folder, `manual-${LONG_PAGES}.pdf`);
  writeFileSync(longPdf, await manualPdf({ word: "LARGO", pages: LONG_PAGES, chapters: 240, sections: 3 }));

  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const page = await (await browser.newContext({ acceptDownloads: true })).newPage();
    const url = `${server.url}tools/fotos/`;
    const measure = async (pdfPath, count) => {
      const ours = [];
      const anchor = [];
      for (let round = 0; round < count; round += 1) {
        const steps = [
          async () => ours.push(await pageExport(page, url, pdfPath, "150")),
          async () => anchor.push(await anchorExport(folder, pdfPath)),
        ];
        for (const step of round % 2 ? steps.reverse() : steps) await step();
      }
      return { ours, anchor };
    };
    const short = await measure(shortPdf, rounds);
    const long = await measure(longPdf, Math.min(rounds, LONG_ROUNDS));
    const anchorName = "pdftoppm + zip -0";
    const longWhat = `${LONG_PAGES.toLocaleString("en")}-page PDF → ZIP of JPGs (150 ppp), ${long.ours.length} rounds`;
    return [
      {
        what: `${SHORT_PAGES}-page PDF → ZIP of JPGs (150 ppp), Chromium`,
        ours: short.ours.map((r) => r.seconds),
        anchor: short.anchor.map((r) => r.seconds),
        unit: "s",
        anchorName,
        note: sizes(short.ours[0], short.anchor[0]),
      },
      {
        what: `${longWhat}: time`,
        ours: long.ours.map((r) => r.seconds),
        anchor: long.anchor.map((r) => r.seconds),
        unit: "s",
        anchorName,
        note: sizes(long.ours[0], long.anchor[0]),
      },
      {
        what: `${longWhat}: peak memory (browser tree PSS vs anchor peak RSS)`,
        ours: long.ours.map((r) => r.peak),
        anchor: long.anchor.map((r) => r.peak),
        unit: "MiB",
        anchorName,
      },
    ];
  } finally {
    await browser.close();
    await server.stop();
  }
}
