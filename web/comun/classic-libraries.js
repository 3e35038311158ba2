// The libraries that come as classic scripts and publish a global (pdf-lib,
// JSZip, Tesseract.js), loaded the first time a tool needs one rather than
// with the page: most openings use none of them.

const SCRIPTS = {
  PDFLib: "vendor/pdf-lib.min.js",
  JSZip: "tools/fotos/jszip.min.js",
  Tesseract: "vendor/ocr/tesseract.min.js",
};
const TREE_ROOT = new URL("../", import.meta.url);
const TEXT = {
  failed: "No se pudo cargar la herramienta. Recarga la página.",
};

const loading = new Map();

// The library's global, its script added to the page the first time; a
// script that fails to load fails this call and is tried again the next.
export function library(name) {
  if (globalThis[name]) return Promise.resolve(globalThis[name]);
  if (!loading.has(name)) {
    const loaded = new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = new URL(SCRIPTS[name], TREE_ROOT).href;
      script.addEventListener("load", () => (globalThis[name] ? resolve(globalThis[name]) : reject(new Error(TEXT.failed))));
      script.addEventListener("error", () => reject(new Error(TEXT.failed)));
      document.head.append(script);
    });
    loaded.catch(() => loading.delete(name));
    loading.set(name, loaded);
  }
  return loading.get(name);
}
