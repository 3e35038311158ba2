// Tidying a loaded PDF before it is written again: objects nothing refers
// to any more are dropped, and streams stored without compression are
// deflated where that makes them smaller. No DOM: Node tests load it.

function lib() {
  return globalThis.PDFLib;
}

// Removes every indirect object the trailer (catalog, information) does not
// reach; returns how many went.
export function dropUnreachable(pdf) {
  const { PDFArray, PDFDict, PDFRef, PDFStream } = lib();
  const { context } = pdf;
  const reached = new Set();
  const pending = [context.trailerInfo.Root, context.trailerInfo.Info].filter(Boolean);
  const visit = (object) => {
    if (object instanceof PDFRef) {
      if (!reached.has(object)) {
        reached.add(object);
        pending.push(context.lookup(object));
      }
    } else if (object instanceof PDFDict) {
      for (const [, value] of object.entries()) visit(value);
    } else if (object instanceof PDFArray) {
      for (const value of object.asArray()) visit(value);
    } else if (object instanceof PDFStream) {
      visit(object.dict);
    }
  };
  while (pending.length > 0) visit(pending.pop());
  let dropped = 0;
  for (const [ref] of context.enumerateIndirectObjects()) {
    if (!reached.has(ref)) {
      context.delete(ref);
      dropped += 1;
    }
  }
  return dropped;
}

// Deflates, with `deflate(bytes)` (zlib format), every stream stored without
// a filter, where the result is smaller.
export async function deflatePlainStreams(pdf, deflate, { signal } = {}) {
  const { PDFName, PDFRawStream } = lib();
  const { context } = pdf;
  const FILTER = PDFName.of("Filter");
  for (const [ref, object] of context.enumerateIndirectObjects()) {
    signal?.throwIfAborted();
    if (!(object instanceof PDFRawStream) || object.dict.has(FILTER) || object.dict.has(PDFName.of("DecodeParms"))) continue;
    if (object.contents.length < 64) continue;
    const packed = await deflate(object.contents);
    if (packed.length >= object.contents.length) continue;
    const dict = object.dict.clone(context);
    dict.set(FILTER, PDFName.of("FlateDecode"));
    context.assign(ref, PDFRawStream.of(dict, packed));
  }
}
