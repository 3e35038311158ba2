// The document being edited: the chosen file opened with PDF.js, one page of
// it shown at a time, turned with its buttons, and drawn below the overlay.

import { keepingFocus } from "../../comun/keep-focus.js";
import { cancelDrawing, drawPage, openDocument, openingFailureKind } from "../../comun/pdf-engine.js";

const TEXT = {
  opening: "Abriendo documento…",
  tooLarge: "Este editor admite PDF de hasta 40 MB.",
  password: "Este PDF tiene contraseña. Usa una copia desbloqueada.",
  openFailed: "No se pudo abrir el PDF.",
  opened: (name, count) => `${name} · ${count}${count === 1 ? " página" : " páginas"}`,
  pageOf: (number, count) => `Página ${number} de ${count}`,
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

// `parts`: the `file` input, its `status` line, the `editor` shown while a
// document is open, the `previous` and `next` buttons with the `page` label,
// the `preview` holding the `sheet` and the `overlay` (sized with the sheet),
// and the `report` line for a page that cannot be shown.
// `hooks`, each called once the viewer's own state has changed: `opened(name)`
// when a document is in, before its first page; `closed()` whenever one is
// dropped; `turning()` when a page is asked for; `settled()` once it is drawn
// or has failed. Everything stops with `signal`, the document too.
function createViewer(parts, hooks, { signal }) {
  const { file: input, status, editor, previous, next, page: label, preview, sheet, overlay, report } = parts;
  let doc = null;
  let loadingTask = null;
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

  function close() {
    viewVersion += 1;
    cancelDrawing(sheet);
    const task = loadingTask;
    loadingTask = null;
    // Its worker may already be gone; nothing of it is used any more.
    task?.destroy().catch(() => {});
    doc = null;
    viewport = null;
    source = null;
    hooks.closed();
  }

  async function open() {
    const chosen = input.files[0];
    if (!chosen) return;
    const mine = ++documentVersion;
    close();
    editor.hidden = true;
    status.textContent = TEXT.opening;
    if (chosen.size > MAX_FILE_BYTES) {
      status.textContent = TEXT.tooLarge;
      return;
    }
    try {
      const bytes = new Uint8Array(await chosen.arrayBuffer());
      // Another file was chosen while this one was read.
      if (mine !== documentVersion) return;
      const task = openDocument({ data: bytes.slice() });
      loadingTask = task;
      const opened = await task.promise;
      if (mine !== documentVersion) return;
      source = bytes;
      doc = opened;
      hooks.opened(chosen.name);
      editor.hidden = false;
      status.textContent = TEXT.opened(chosen.name, opened.numPages);
      show(1);
    } catch (error) {
      if (mine !== documentVersion) return;
      status.textContent = openingFailureKind(error) === "password" ? TEXT.password : error?.message || TEXT.openFailed;
    }
  }

  // A turning button is off while its page loads: the focus comes back to it,
  // or goes to the other one at the first or last page.
  function turn(control, fallback, step) {
    const target = pageNumber + step;
    return keepingFocus(control, async () => doc && target >= 1 && target <= pageCount() && show(target), fallback);
  }

  input.addEventListener("change", open, { signal });
  previous.addEventListener("click", () => turn(previous, next, -1), { signal });
  next.addEventListener("click", () => turn(next, previous, 1), { signal });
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
