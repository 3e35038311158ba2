// What a PDF holds beside its pages, read with pdf-lib: the outline, named
// destinations and page labels, all in terms of the document's own page
// positions (from 0). A damaged or looping part reads as absent or cut short;
// it never fails the document, whose pages may still be fine.

const DEREF_LIMIT = 8;

function lib() {
  return globalThis.PDFLib;
}

let namesCache = null;
function N() {
  if (!namesCache) {
    const { PDFName } = lib();
    namesCache = Object.fromEntries(
      ["A", "C", "Count", "D", "Dest", "Dests", "F", "First", "Kids", "Names", "Next", "Nums", "Outlines", "P", "PageLabels", "S", "St", "Title", "GoTo"].map((key) => [key, PDFName.of(key)]),
    );
  }
  return namesCache;
}

// The text a name or string stands for, byte for byte, so that a name and a
// string naming the same destination meet.
function keyOf(object) {
  const { PDFName, PDFString, PDFHexString } = lib();
  if (object instanceof PDFName) return object.decodeText();
  if (object instanceof PDFString || object instanceof PDFHexString) {
    const bytes = object.asBytes();
    let text = "";
    for (let at = 0; at < bytes.length; at += 8192) text += String.fromCharCode(...bytes.subarray(at, at + 8192));
    return text;
  }
  return null;
}

function isText(object) {
  const { PDFString, PDFHexString } = lib();
  return object instanceof PDFString || object instanceof PDFHexString;
}

// Every [key, value] pair of a name or number tree, in the order met; a node
// reached twice is read once.
function treeEntries(context, root, field) {
  const { PDFArray, PDFDict } = lib();
  const entries = [];
  const seen = new Set();
  const pending = [root];
  while (pending.length > 0) {
    const node = context.lookup(pending.pop());
    if (!(node instanceof PDFDict) || seen.has(node)) continue;
    seen.add(node);
    const pairs = context.lookup(node.get(field));
    if (pairs instanceof PDFArray) {
      for (let at = 0; at + 1 < pairs.size(); at += 2) entries.push([context.lookup(pairs.get(at)), pairs.get(at + 1)]);
    }
    const kids = context.lookup(node.get(N().Kids));
    // Reversed onto the stack, so that kids are read in their order.
    if (kids instanceof PDFArray) for (let at = kids.size() - 1; at >= 0; at -= 1) pending.push(kids.get(at));
  }
  return entries;
}

// Named destinations of the catalog's /Dests dictionary and of its /Names
// tree, by name; the first definition of a name wins.
function namedDestinations(pdf) {
  const { PDFDict } = lib();
  const { context, catalog } = pdf;
  const byName = new Map();
  const names = context.lookup(catalog.get(N().Names));
  if (names instanceof PDFDict && names.get(N().Dests) !== undefined) {
    for (const [key, value] of treeEntries(context, names.get(N().Dests), N().Names)) {
      const text = keyOf(key);
      if (text !== null && !byName.has(text)) byName.set(text, value);
    }
  }
  const dests = context.lookup(catalog.get(N().Dests));
  if (dests instanceof PDFDict) {
    for (const [key, value] of dests.entries()) {
      const text = keyOf(key);
      if (text !== null && !byName.has(text)) byName.set(text, value);
    }
  }
  return byName;
}

// A destination's page position and its view (/XYZ left top zoom, /Fit …),
// from an explicit destination, a dictionary holding one in /D, or a name.
function destinationReader(pdf, indexOfRef, pageCount) {
  const { PDFArray, PDFDict, PDFNumber, PDFRef } = lib();
  const { context } = pdf;
  let byName = null;
  return function targetOf(value) {
    let object = value;
    for (let step = 0; step < DEREF_LIMIT; step += 1) {
      object = context.lookup(object);
      if (object instanceof PDFArray) {
        if (object.size() === 0) return null;
        const first = object.get(0);
        let pageIndex;
        if (first instanceof PDFRef) pageIndex = indexOfRef.get(first);
        else if (first instanceof PDFNumber && Number.isInteger(first.asNumber())) pageIndex = first.asNumber();
        if (pageIndex === undefined || pageIndex < 0 || pageIndex >= pageCount) return null;
        const view = [];
        for (let at = 1; at < object.size(); at += 1) view.push(context.lookup(object.get(at)));
        return { pageIndex, view };
      }
      if (object instanceof PDFDict) {
        object = object.get(N().D);
        continue;
      }
      const key = keyOf(object);
      if (key === null) return null;
      byName ??= namedDestinations(pdf);
      object = byName.get(key);
    }
    return null;
  };
}

function readItem(context, dict, targetOf) {
  const { PDFArray, PDFDict, PDFNumber } = lib();
  const title = context.lookup(dict.get(N().Title));
  const count = context.lookup(dict.get(N().Count));
  const color = context.lookup(dict.get(N().C));
  const flags = context.lookup(dict.get(N().F));
  let target = null;
  let action = null;
  if (dict.get(N().Dest) !== undefined) {
    target = targetOf(dict.get(N().Dest));
  } else {
    const act = context.lookup(dict.get(N().A));
    if (act instanceof PDFDict) {
      if (act.get(N().S) === N().GoTo) target = targetOf(act.get(N().D));
      else action = act;
    }
  }
  return {
    title: isText(title) ? title : null,
    color: color instanceof PDFArray && color.size() === 3 ? color.asArray().map((part) => context.lookup(part)?.asNumber?.() ?? 0) : null,
    flags: flags instanceof PDFNumber ? flags.asNumber() : null,
    target,
    action,
    open: count instanceof PDFNumber && count.asNumber() > 0,
    children: [],
  };
}

// The outline as a tree of items; loops and shared entries are read once.
function readOutline(pdf, targetOf) {
  const { PDFDict } = lib();
  const { context } = pdf;
  const root = context.lookup(pdf.catalog.get(N().Outlines));
  if (!(root instanceof PDFDict)) return [];
  const top = [];
  const seen = new Set([root]);
  const pending = [{ parent: root, into: top }];
  while (pending.length > 0) {
    const { parent, into } = pending.pop();
    let entry = context.lookup(parent.get(N().First));
    while (entry instanceof PDFDict && !seen.has(entry)) {
      seen.add(entry);
      const item = readItem(context, entry, targetOf);
      into.push(item);
      pending.push({ parent: entry, into: item.children });
      entry = context.lookup(entry.get(N().Next));
    }
  }
  return top;
}

const LABEL_STYLES = new Set(["D", "R", "r", "A", "a"]);

// Page label ranges sorted by first page, or null when the document has none.
function readPageLabels(pdf) {
  const { PDFDict, PDFName, PDFNumber } = lib();
  const { context } = pdf;
  const root = pdf.catalog.get(N().PageLabels);
  if (root === undefined) return null;
  const ranges = [];
  for (const [key, value] of treeEntries(context, root, N().Nums)) {
    const dict = context.lookup(value);
    if (!(key instanceof PDFNumber) || !(dict instanceof PDFDict)) continue;
    const start = key.asNumber();
    if (!Number.isInteger(start) || start < 0) continue;
    const style = context.lookup(dict.get(N().S));
    const prefix = context.lookup(dict.get(N().P));
    const first = context.lookup(dict.get(N().St));
    const styleName = style instanceof PDFName ? style.decodeText() : null;
    ranges.push({
      start,
      style: LABEL_STYLES.has(styleName) ? styleName : null,
      prefix: isText(prefix) ? prefix : null,
      prefixKey: isText(prefix) ? keyOf(prefix) : "",
      first: first instanceof PDFNumber && Number.isInteger(first.asNumber()) && first.asNumber() >= 1 ? first.asNumber() : 1,
    });
  }
  ranges.sort((a, b) => a.start - b.start);
  return ranges.length > 0 ? ranges : null;
}

// The label of page `index` as { style, prefix, prefixKey, number }; pages
// of a document without labels count 1, 2, 3 …
export function labelAt(ranges, index) {
  let low = 0;
  let high = (ranges?.length ?? 0) - 1;
  let found = null;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (ranges[middle].start <= index) {
      found = ranges[middle];
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  if (!found) return { style: "D", prefix: null, prefixKey: "", number: index + 1 };
  return { style: found.style, prefix: found.prefix, prefixKey: found.prefixKey, number: found.first + index - found.start };
}

function guarded(read, fallback) {
  try {
    return read();
  } catch {
    return fallback;
  }
}

// The pages must be readable (the caller copies them); the rest is best
// effort. `targetOf` resolves any destination value of this document.
export function readStructure(pdf) {
  const pageRefs = pdf.getPages().map((page) => page.ref);
  const indexOfRef = new Map();
  pageRefs.forEach((ref, index) => indexOfRef.has(ref) || indexOfRef.set(ref, index));
  const targetOf = destinationReader(pdf, indexOfRef, pageRefs.length);
  const safeTargetOf = (value) => guarded(() => targetOf(value), null);
  return {
    pageRefs,
    targetOf: safeTargetOf,
    outline: guarded(() => readOutline(pdf, safeTargetOf), []),
    labels: guarded(() => readPageLabels(pdf), null),
  };
}
