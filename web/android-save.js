// Inside the mobile app, downloads of generated files go through its save
// bridge, which a web view cannot reach through a normal download. Loaded as a
// classic script by the tool pages; without the bridge it does nothing.
"use strict";

(() => {
  const bridge = window.FolventoAndroid;
  if (!bridge) return;

  const SIZE_LIMIT_BYTES = 150 * 1024 * 1024;
  const CHUNK_BYTES = 240000;
  const TEXT = {
    tooLarge: "El resultado supera 150 MB.",
    busy: "Termina de guardar el archivo anterior.",
    chunkRefused: "No se pudo preparar el archivo.",
    saveRefused: "No se pudo abrir el guardado.",
    fallback: "No se pudo guardar el archivo.",
  };

  let exporting = false;

  const isBlobDownload = (link) =>
    link instanceof HTMLAnchorElement && link.hasAttribute("download") && link.href.startsWith("blob:");

  // Base64 of a piece: the text after the first comma of its data URL.
  function base64Of(piece) {
    return new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result).slice(String(reader.result).indexOf(",") + 1));
      reader.onerror = () => reject(reader.error);
      reader.readAsDataURL(piece);
    });
  }

  async function send(address, name) {
    const blob = await (await fetch(address)).blob();
    if (blob.size > SIZE_LIMIT_BYTES) throw new Error(TEXT.tooLarge);
    if (!bridge.begin()) throw new Error(TEXT.busy);
    for (let start = 0; start < blob.size; start += CHUNK_BYTES) {
      if (!bridge.write(await base64Of(blob.slice(start, start + CHUNK_BYTES)))) throw new Error(TEXT.chunkRefused);
    }
    if (!bridge.save(name, blob.type)) throw new Error(TEXT.saveRefused);
  }

  async function saveLink(link) {
    // Further downloads while one is being sent are dropped, not queued.
    if (exporting) return;
    exporting = true;
    // Read now: the script that made the link may remove it and revoke its address.
    const address = link.href;
    const name = link.download;
    try {
      await send(address, name);
    } catch (error) {
      try {
        bridge.cancel();
      } finally {
        window.alert(error?.message || TEXT.fallback);
      }
    } finally {
      exporting = false;
    }
  }

  document.addEventListener(
    "click",
    (event) => {
      const link = event.target instanceof Element ? event.target.closest("a") : null;
      if (!isBlobDownload(link)) return;
      event.preventDefault();
      saveLink(link);
    },
    true,
  );

  // Scripts make a download link, click it from code and remove it.
  const nativeClick = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function click() {
    if (isBlobDownload(this)) saveLink(this);
    else nativeClick.call(this);
  };
})();
