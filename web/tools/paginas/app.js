// Merges several PDFs, in an order the user sets, or copies chosen pages of
// one PDF into a new file. Pages travel as PDF objects, never as pictures,
// with their bookmarks, links and page labels. A classic script: pdf-lib
// publishes the global PDFLib.
"use strict";

const TEXT = {
  working: "Preparando archivo…",
  needTwo: "Selecciona al menos dos PDF.",
  needOne: "Selecciona un PDF.",
  noLibrary: "No se pudo cargar la herramienta PDF. Recarga la página.",
  noPages: "El documento resultante no tiene páginas.",
  failed: "No se pudo preparar el archivo.",
  up: "Subir",
  down: "Bajar",
  download: (extension) => `Descargar ${extension.slice(1).toUpperCase()}`,
  unreadable: (name) => `No se pudo leer «${isolated(name)}». Comprueba que se abre y que no tiene contraseña.`,
  badPages: (total) => `Indica páginas entre 1 y ${total}. Ejemplo: 1, 3-5.`,
  ready: (count) => `PDF listo · Páginas: ${count}`,
  copying: (name, number, count) => `Copiando páginas de «${isolated(name)}» (${number} de ${count})…`,
};

// A file's name set apart in a message, in its own writing direction.
function isolated(name) {
  return `\u2068${name}\u2069`;
}

const FALLBACK_NAME = { merge: "documentos-unidos", extract: "paginas-extraidas" };
const PAGE_PIECE = /^([0-9]+)(?:\s*-\s*([0-9]+))?$/;
// Bidirectional controls too: "factura\u202Eexe.pdf" would show as another extension.
const UNSAFE_NAME_CHARACTERS = /[\\/:*?"<>|\u0000-\u001f\u007f\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;
const KNOWN_EXTENSION = /\.(?:pdf|jpe?g|png|webp|gif|bmp|avif|heic|heif|tiff?|svg)$/i;
const NAME_LIMIT = 120;

// The chosen files in output order.
let pdfFiles = [];

// The way out of every tool page's download link, and the shared reading and
// copying of PDFs; a classic script reaches modules by dynamic imports.
const downloadLinks = import("../../comun/download-links.js");
// Leaving while a file is being prepared asks first.
let preparing = false;
import("../../comun/leave-guard.js").then(({ askBeforeLeaving }) => askBeforeLeaving(() => preparing));
const pdfTools = Promise.all([import("../../comun/pdf-loading.js"), import("../../comun/document-assembly.js")]).then(
  ([loading, assembly]) => ({ ...loading, ...assembly }),
);

// Status line, result area and teardown of the shown link, per wired form.
const formParts = new WeakMap();

// Zero-based positions of the pages named by `value` (such as "5, 1-3") in a
// document of `total` pages: in order of first mention, repeats dropped.
// Throws with the user's message when any piece is not a page or range.
function pageIndices(value, total) {
  const refuse = () => new Error(TEXT.badPages(total));
  const positions = new Set();
  for (const piece of String(value).split(",")) {
    const match = PAGE_PIECE.exec(piece.trim());
    if (!match) throw refuse();
    const first = Number(match[1]);
    const last = match[2] === undefined ? first : Number(match[2]);
    if (first < 1 || last < first || last > total) throw refuse();
    for (let page = first; page <= last; page += 1) positions.add(page - 1);
  }
  return [...positions];
}

// A file name that every file system takes, from the name field's text.
function downloadName(value, fallback, extension) {
  let name = String(value ?? "")
    .trim()
    .replace(UNSAFE_NAME_CHARACTERS, "-")
    .replace(KNOWN_EXTENSION, "")
    .replace(/^[. ]+|[. ]+$/g, "");
  if (name.length > NAME_LIMIT) {
    // Never keep half of a character written as a surrogate pair.
    const cut = /[\ud800-\udbff]/.test(name[NAME_LIMIT - 1]) ? NAME_LIMIT - 1 : NAME_LIMIT;
    name = name.slice(0, cut);
  }
  return (name === "" ? fallback : name) + extension;
}

function resetResult(form) {
  const { status, result, linkTeardown } = formParts.get(form);
  for (const link of result.querySelectorAll("a")) {
    if (link.href.startsWith("blob:")) URL.revokeObjectURL(link.href);
  }
  result.replaceChildren();
  status.textContent = "";
  linkTeardown?.abort();
  formParts.get(form).linkTeardown = null;
}

function showResult(form, blob, fallback, extension, message) {
  const parts = formParts.get(form);
  const nameField = form.elements.filename;
  const currentName = () => downloadName(nameField.value, fallback, extension);
  const link = document.createElement("a");
  link.className = "download";
  link.textContent = TEXT.download(extension);
  link.href = URL.createObjectURL(blob);
  link.download = currentName();
  // The name follows the field as it is typed as well as at the click: code
  // that watches clicks before this link hears of them (the mobile save hook,
  // the desktop host's download record) reads the attribute as it stands.
  parts.linkTeardown = new AbortController();
  const { signal } = parts.linkTeardown;
  nameField.addEventListener("input", () => (link.download = currentName()), { signal });
  link.addEventListener("click", () => (link.download = currentName()), { signal });
  downloadLinks.then(({ routeDownloadLink }) => routeDownloadLink(link, { statusLine: parts.status, signal }));
  parts.result.append(link);
  parts.status.textContent = message;
}

// Wires the form of the section `id` to `run(form)`, which resolves with
// [blob, fallback name, extension, message] or rejects with the user's text.
function setupForm(id, run) {
  const section = document.getElementById(id);
  const form = section.querySelector("form");
  formParts.set(form, {
    status: section.querySelector('[role="status"]'),
    result: section.querySelector(".result"),
    linkTeardown: null,
  });
  let busy = false;
  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (busy) return;
    busy = true;
    preparing = true;
    resetResult(form);
    const { status } = formParts.get(form);
    const enabled = [...form.elements].filter((control) => !control.disabled);
    form.setAttribute("aria-busy", "true");
    status.textContent = TEXT.working;
    for (const control of enabled) control.disabled = true;
    try {
      const [blob, fallback, extension, message] = await run(form);
      showResult(form, blob, fallback, extension, message);
    } catch (error) {
      status.textContent = (error && typeof error.message === "string" && error.message) || TEXT.failed;
    } finally {
      for (const control of enabled) control.disabled = false;
      form.removeAttribute("aria-busy");
      busy = false;
      preparing = false;
      // The disabled form dropped the focus: it goes to the new download
      // link, or back to the button after a refusal, unless the person has
      // moved on meanwhile.
      if (document.activeElement === null || document.activeElement === document.body) {
        (formParts.get(form).result.querySelector("a") ?? event.submitter)?.focus();
      }
    }
  });
  return form;
}

// Runs `read` on a source; any failure (encrypted, damaged past repair, not
// a PDF, a page tree that loops, gone from the disk) is told by its name.
async function readingSource(file, read) {
  try {
    return await read();
  } catch {
    throw new Error(TEXT.unreadable(file.name));
  }
}

async function preparePdf(form) {
  const operation = form.elements.operation.value === "merge" ? "merge" : "extract";
  const files = pdfFiles.slice();
  const pagesText = form.elements.pages.value;
  if (operation === "merge" && files.length < 2) throw new Error(TEXT.needTwo);
  if (operation === "extract" && files.length !== 1) throw new Error(TEXT.needOne);
  const outlineByFile = operation === "merge" && form.elements.outlineByFile.checked;
  if (typeof PDFLib === "undefined") throw new Error(TEXT.noLibrary);
  const { loadPdf, startAssembly } = await pdfTools;

  const output = await PDFLib.PDFDocument.create();
  const assembly = startAssembly(output, { outlineByFile });
  // One source in memory at a time: each source's pages take their own copy
  // of every object they need, each object once however many pages use it.
  const { status } = formParts.get(form);
  for (const [at, file] of files.entries()) {
    if (operation === "merge") status.textContent = TEXT.copying(file.name, at + 1, files.length);
    const source = await readingSource(file, async () => {
      const pdf = await loadPdf(await file.arrayBuffer());
      pdf.getPages();
      return pdf;
    });
    const total = source.getPageCount();
    // A document without pages has none to name; the empty result says so.
    const positions = operation === "merge" ? source.getPageIndices() : total === 0 ? [] : pageIndices(pagesText, total);
    await readingSource(file, () => assembly.add(source, positions, { name: file.name.replace(/\.pdf$/i, "") }));
  }
  assembly.finish();
  const count = output.getPageCount();
  if (count === 0) throw new Error(TEXT.noPages);
  let saved;
  try {
    saved = await output.save();
  } catch {
    // The library's own words would be English.
    throw new Error(TEXT.failed);
  }
  const blob = new Blob([saved], { type: "application/pdf" });
  return [blob, FALLBACK_NAME[operation], ".pdf", TEXT.ready(count)];
}

const elements = {
  form: setupForm("pdf", preparePdf),
  order: document.getElementById("order"),
  orderList: document.getElementById("order-list"),
  pagesLabel: document.getElementById("pages-label"),
  outlineLabel: document.getElementById("outline-label"),
};
const controls = elements.form.elements;

function merging() {
  return controls.operation.value === "merge";
}

function orderButton(text, file, index, step) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = text;
  button.setAttribute("aria-label", `${text} ${file.name}`);
  button.dataset.index = String(index);
  button.dataset.step = String(step);
  return button;
}

function renderOrder() {
  const shown = merging() && pdfFiles.length > 0;
  elements.order.hidden = !shown;
  const items = shown
    ? pdfFiles.map((file, index) => {
        const item = document.createElement("li");
        const name = document.createElement("bdi");
        name.textContent = file.name;
        item.append(name, " ");
        if (index > 0) item.append(orderButton(TEXT.up, file, index, -1));
        if (index < pdfFiles.length - 1) item.append(orderButton(TEXT.down, file, index, 1));
        return item;
      })
    : [];
  elements.orderList.replaceChildren(...items);
}

function moveFile(index, step) {
  const target = index + step;
  if (target < 0 || target >= pdfFiles.length) return;
  [pdfFiles[index], pdfFiles[target]] = [pdfFiles[target], pdfFiles[index]];
  resetResult(elements.form);
  renderOrder();
  elements.orderList.children[target].querySelector("button")?.focus();
}

function applyOperation() {
  const merge = merging();
  controls.pages.disabled = merge;
  controls.pages.required = !merge;
  elements.pagesLabel.hidden = merge;
  elements.outlineLabel.hidden = !merge;
  controls.outlineByFile.disabled = !merge;
  controls.source.multiple = merge;
  controls.source.value = "";
  pdfFiles = [];
  renderOrder();
}

elements.orderList.addEventListener("click", (event) => {
  const button = event.target instanceof Element ? event.target.closest("button[data-step]") : null;
  if (button) moveFile(Number(button.dataset.index), Number(button.dataset.step));
});

elements.form.addEventListener("change", (event) => {
  const control = event.target;
  if (control.name === "filename") return;
  if (control === controls.operation) applyOperation();
  if (control === controls.source) {
    pdfFiles = [...controls.source.files];
    renderOrder();
  }
  resetResult(elements.form);
});

// A reload may bring back an earlier choice of operation.
applyOperation();
