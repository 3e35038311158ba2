// The document being edited: the chosen file opened with PDF.js, one page of
// it shown at a time, turned with its buttons, and drawn below the overlay.

import { withoutHiddenMarks } from "../../comun/file-names.js";
import { keepingFocus } from "../../comun/keep-focus.js";
import { cancelDrawing, drawPage, openDocument, openingFailureKind } from "../../comun/pdf-engine.js";

const TEXT = {
  opening: "Abriendo documento…",
  tooLarge: "Este editor admite PDF de hasta 40 MB.",
  empty: "El archivo está vacío.",
  password: "Este PDF tiene contraseña. Usa una copia desbloqueada.",
  damaged: (name) => `No se pudo abrir «${withoutHiddenMarks(name)}». Comprueba que es un PDF sin daños.`,
  opened: (name, count) => `${name} · ${count}${count === 1 ? " página" : " páginas"}`,
  pageOf: (number, count) => `Página ${number} de ${count}`,
  total: (count) => `de ${count}`,
  pageFailed: "No se pudo mostrar esta página.",
};

const MAX_FILE_BYTES = 40 * 1024 * 1024;
// The page is drawn at most this many bitmap pixels across and down, and
// shown at most PREVIEW_MAX_WIDTH CSS pixels wide.
const DRAW_MAX_WIDTH = 1200;
const DRAW_MAX_HEIGHT = 1650;
const PREVIEW_MAX_WIDTH = 780;
// The sheet has always had a context with the default attributes; an opaque
// one may smooth text differently, and the pixels stay as they were.
const SHEET_CONTEXT = Object.freeze({});

// A file refused before PDF.js sees it, with the text to show.
class OpeningRefusal extends Error {}

// The page a typed number names, within 1 to `count`; `current` when the
// field holds no number.
function typedPage(value, current, count) {
  const number = Math.round(Number(value));
  if (value.trim() === "" || !Number.isFinite(number)) return current;
  return Math.min(Math.max(number, 1), count);
}

// `parts`: the `file` input, its `status` line, the `editor` shown while a
// document is open, the `previous` and `next` buttons with the page `field`,
// the `total` beside it and the `page` line read out on each turn, the
// `preview` holding the `sheet` and the `overlay` (sized with the sheet),
// and the `report` line for a page that cannot be shown.
// `hooks`, each called once the viewer's own state has changed: `opened(name)`
// when a document is in, before its first page; `closed()` whenever one is
// dropped; `turning()` when a page is asked for; `settled()` once it is drawn
// or has failed. Everything stops with `signal`, the document too.
function createViewer(parts, hooks, { signal }) {
  const { file: input, status, editor, previous, next, field, total, page: label, preview, sheet, overlay, report } = parts;
  let doc = null;
  let loadingTask = null;
  // The choice in the file field that opened `doc`, put back when a later choice fails.
  let openFiles = null;
  // The loading task of a file still being opened; `doc` stays until it is in.
  let candidate = null;
  // The bytes as chosen: PDF.js takes over the buffer it is given, the writer needs its own.
  let source = null;
  let pageNumber = 1;
  // The shown page's view at scale 1; set once the page has been drawn.
  let viewport = null;
  // "loading", "shown" or "failed" for the page of `pageNumber`.
  let pageState = "loading";
  let documentVersion = 0;
  let viewVersion = 0;

  const pageCount = () => doc?.numPages ?? 0;

  function updateTurning() {
    const loading = pageState === "loading";
    previous.disabled = loading || pageNumber <= 1;
    next.disabled = loading || pageNumber >= pageCount();
    label.textContent = TEXT.pageOf(pageNumber, pageCount());
  }

  async function show(number) {
    const mine = ++viewVersion;
    cancelDrawing(sheet);
    viewport = null;
    pageState = "loading";
    pageNumber = number;
    // Written here only, so a number typed while the page draws is not overwritten.
    field.value = String(number);
    hooks.turning();
    updateTurning();
    preview.classList.add("pending");
    try {
      const page = await doc.getPage(number);
      // Another page or file was asked for while this one loaded.
      if (mine !== viewVersion) return;
      const natural = page.getViewport({ scale: 1 });
      const scale = Math.min(DRAW_MAX_WIDTH / natural.width, DRAW_MAX_HEIGHT / natural.height);
      const width = (overlay.width = Math.max(1, Math.round(natural.width * scale)));
      const height = (overlay.height = Math.max(1, Math.round(natural.height * scale)));
      preview.style.width = `${Math.min(PREVIEW_MAX_WIDTH, natural.width)}px`;
      const drawn = await drawPage(page, sheet, { scale, width, height, context: SHEET_CONTEXT });
      // As above; a drawing cancelled for a newer one resolves null.
      if (mine !== viewVersion || !drawn) return;
      viewport = natural;
      pageState = "shown";
      preview.classList.remove("pending");
      updateTurning();
      hooks.settled();
    } catch {
      if (mine !== viewVersion) return;
      pageState = "failed";
      report.textContent = TEXT.pageFailed;
      updateTurning();
      hooks.settled();
    }
  }

  // Its worker may already be gone; nothing of it is used any more.
  const destroy = (task) => task?.destroy().catch(() => {});

  function dropCandidate() {
    destroy(candidate);
    candidate = null;
  }

  function close() {
    viewVersion += 1;
    cancelDrawing(sheet);
    dropCandidate();
    destroy(loadingTask);
    loadingTask = null;
    doc = null;
    viewport = null;
    source = null;
    hooks.closed();
  }

  // Reads and opens `chosen`; resolves to its bytes and PDF.js document, or
  // null when another file was chosen meanwhile.
  async function load(chosen, mine) {
    if (chosen.size === 0) throw new OpeningRefusal(TEXT.empty);
    if (chosen.size > MAX_FILE_BYTES) throw new OpeningRefusal(TEXT.tooLarge);
    const bytes = new Uint8Array(await chosen.arrayBuffer());
    // Another file was chosen while this one was read.
    if (mine !== documentVersion) return null;
    const task = openDocument({ data: bytes.slice() });
    candidate = task;
    const opened = await task.promise;
    // As above; that choice destroyed this task.
    if (mine !== documentVersion) return null;
    candidate = null;
    return { bytes, task, opened };
  }

  // Libraries word their failures in English: the person reads what to do.
  function failureText(error, name) {
    if (error instanceof OpeningRefusal) return error.message;
    if (openingFailureKind(error) === "password") return TEXT.password;
    return TEXT.damaged(name);
  }

  // A choice that fails leaves the open document, its elements and the
  // field's own choice as they were.
  async function open() {
    const chosen = input.files[0];
    if (!chosen) {
      // A chooser closed without a choice may have emptied the field.
      if (openFiles) input.files = openFiles;
      return;
    }
    const mine = ++documentVersion;
    dropCandidate();
    status.textContent = TEXT.opening;
    let loaded;
    try {
      loaded = await load(chosen, mine);
    } catch (error) {
      if (mine !== documentVersion) return;
      dropCandidate();
      status.textContent = failureText(error, chosen.name);
      if (openFiles) input.files = openFiles;
      else input.value = "";
      return;
    }
    if (!loaded) return;
    close();
    ({ bytes: source, task: loadingTask, opened: doc } = loaded);
    openFiles = input.files;
    hooks.opened(chosen.name);
    editor.hidden = false;
    status.textContent = TEXT.opened(chosen.name, doc.numPages);
    field.max = String(doc.numPages);
    total.textContent = TEXT.total(doc.numPages);
    show(1);
  }

  function go(number) {
    if (doc && number >= 1 && number <= pageCount() && number !== pageNumber) return show(number);
    // The same page, or none: the field shows the page again.
    field.value = String(pageNumber);
    return undefined;
  }

  // A turning button is off while its page loads: the focus comes back to it,
  // or goes to the other one at the first or last page.
  async function turn(control, fallback, target) {
    await keepingFocus(control, async () => go(target), fallback);
    // The engine moves the focus off a button disabled meanwhile only at its
    // next rendering, which a page drawn quickly may not have reached yet.
    if (document.activeElement === control && control.disabled && fallback && !fallback.disabled) fallback.focus();
  }

  // Home and End on the turners or the preview: the first and the last page.
  function jump(event) {
    const { key, altKey, ctrlKey, metaKey, shiftKey } = event;
    if ((key !== "Home" && key !== "End") || altKey || ctrlKey || metaKey || shiftKey || !doc) return;
    event.preventDefault();
    const target = key === "Home" ? 1 : pageCount();
    const control = event.currentTarget;
    const fallback = control === previous ? next : control === next ? previous : null;
    turn(control, fallback, target);
  }

  input.addEventListener("change", open, { signal });
  previous.addEventListener("click", () => turn(previous, next, pageNumber - 1), { signal });
  next.addEventListener("click", () => turn(next, previous, pageNumber + 1), { signal });
  for (const control of [previous, next, preview]) control.addEventListener("keydown", jump, { signal });
  field.addEventListener("change", () => go(typedPage(field.value, pageNumber, pageCount())), { signal });
  // Enter goes there even when the number typed did not change the field's value.
  field.addEventListener(
    "keydown",
    (event) => {
      if (event.key === "Enter") go(typedPage(field.value, pageNumber, pageCount()));
    },
    { signal },
  );
  signal.addEventListener("abort", () => {
    documentVersion += 1;
    close();
  });

  return {
    get hasDocument() {
      return doc !== null;
    },
    get source() {
      return source;
    },
    get pageNumber() {
      return pageNumber;
    },
    // The shown page's view at scale 1, or null while none is shown.
    get viewport() {
      return viewport;
    },
    get pageShown() {
      return pageState === "shown";
    },
  };
}

export { createViewer };
