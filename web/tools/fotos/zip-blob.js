// A JSZip archive as one blob, without holding the archive twice over.

// JSZip's own blob output gathers every chunk, then copies them all into one
// buffer and that again into the blob. Gathered into blobs a few megabytes at
// a time, the archive is held once, by the browser's blob storage, which
// matters for a 200-page PNG export.
const ZIP_PART_BYTES = 8 * 1024 * 1024;

function zipBlob(archive) {
  return new Promise((resolve, reject) => {
    const parts = [];
    let pending = [];
    let pendingBytes = 0;
    const flush = () => {
      if (pending.length > 0) parts.push(new Blob(pending));
      pending = [];
      pendingBytes = 0;
    };
    archive
      .generateInternalStream({ type: "uint8array" })
      .on("data", (chunk) => {
        pending.push(chunk);
        pendingBytes += chunk.length;
        if (pendingBytes >= ZIP_PART_BYTES) flush();
      })
      .on("error", reject)
      .on("end", () => {
        flush();
        resolve(new Blob(parts, { type: "application/zip" }));
      })
      .resume();
  });
}

export { zipBlob };
