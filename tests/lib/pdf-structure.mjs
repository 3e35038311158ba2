// A PDF's structure as PDF.js reads it: bookmarks and links resolved to page
// positions (from 0), and page labels. Tests compare these, not objects.
import { execFile } from "node:child_process";
import { readFile } from "node:fs/promises";
import { promisify } from "node:util";
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";

const run = promisify(execFile);

// { page, top } of a destination (a name or an explicit array), or null.
async function placeOf(pdf, dest) {
  const explicit = typeof dest === "string" ? await pdf.getDestination(dest) : dest;
  if (!Array.isArray(explicit) || explicit.length === 0) return null;
  const [target, view, , top] = explicit;
  const page = Number.isInteger(target) ? target : await pdf.getPageIndex(target).catch(() => null);
  if (page === null) return null;
  return { page, top: view?.name === "XYZ" ? top : null };
}

async function outlineOf(pdf, items) {
  return Promise.all(
    (items ?? []).map(async (item) => ({
      title: item.title,
      place: item.dest ? await placeOf(pdf, item.dest) : null,
      children: await outlineOf(pdf, item.items),
    })),
  );
}

// { pageCount, outline: [{ title, place, children }], links: [[place or
// null (inert) or { url }]] per page, labels: [text] or null }.
export async function readStructureBack(file) {
  const data = new Uint8Array(await readFile(file));
  const pdf = await getDocument({ data, isEvalSupported: false, verbosity: 0 }).promise;
  try {
    const links = [];
    for (let number = 1; number <= pdf.numPages; number += 1) {
      const page = await pdf.getPage(number);
      const annotations = (await page.getAnnotations()).filter((annotation) => annotation.subtype === "Link");
      links.push(
        await Promise.all(annotations.map(async (link) => (link.url ? { url: link.url } : link.dest ? placeOf(pdf, link.dest) : null))),
      );
    }
    return {
      pageCount: pdf.numPages,
      outline: await outlineOf(pdf, await pdf.getOutline()),
      links,
      labels: await pdf.getPageLabels(),
    };
  } finally {
    await pdf.destroy();
  }
}

// Flattened [title, place] of an outline, in reading order.
export function outlineEntries(outline) {
  return outline.flatMap((item) => [[item.title, item.place], ...outlineEntries(item.children)]);
}

// qpdf's check of `file`: resolves with its output, fails on any warning.
export async function qpdfCheck(file) {
  const { stdout, stderr, code } = await run("qpdf", ["--check", file], { maxBuffer: 64 * 1024 * 1024 }).catch((error) => error);
  const text = `${stdout ?? ""}${stderr ?? ""}`;
  if (code || /WARNING/.test(text) || !/No syntax or stream encoding errors found/.test(text)) {
    throw new Error(`qpdf --check ${file}:\n${text}`);
  }
  return text;
}

// How many page objects the file holds, in its page tree or not.
export async function pageObjectCount(file) {
  const { stdout } = await run("qpdf", ["--json=2", "--json-key=qpdf", file], { maxBuffer: 256 * 1024 * 1024 });
  return Object.values(JSON.parse(stdout).qpdf[1]).filter((entry) => entry?.value?.["/Type"] === "/Page").length;
}
