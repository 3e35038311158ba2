// Copying pages between pdf-lib documents so that links keep working.
//
// pdf-lib's copyPages follows every reference of a page, so a link to another
// page drags that page in as a loose copy outside the page tree, and the link
// then leads there. Here every page of the source that is not copied reads as
// null to the copier, and each link is pointed at the copied page it names,
// or made inert when that page stays behind.

function lib() {
  return globalThis.PDFLib;
}

// Copies the pages at `indices` of `source` (whose structure `readStructure`
// gave) into `output`, without adding them. Returns the copies, the output
// reference of each copied source position and the copier, for anything else
// of this source that the caller carries over.
export function copyPagesAlone(output, source, indices, structure) {
  const { PDFObjectCopier, PDFPage, PDFPageLeaf, PDFNull } = lib();
  const copier = PDFObjectCopier.for(source.context, output.context);
  const outputRefOf = new Map();
  for (const index of indices) if (!outputRefOf.has(index)) outputRefOf.set(index, output.context.nextRef());
  const copiedSourceRefs = new Set([...outputRefOf.keys()].map((index) => structure.pageRefs[index]));
  for (const [ref, object] of source.context.enumerateIndirectObjects()) {
    if (object instanceof PDFPageLeaf && !copiedSourceRefs.has(ref)) copier.traversedObjects.set(ref, PDFNull);
  }
  for (const [index, ref] of outputRefOf) copier.traversedObjects.set(structure.pageRefs[index], ref);

  const sourcePages = source.getPages();
  const placed = new Set();
  const pages = indices.map((index) => {
    const node = copier.copy(sourcePages[index].node);
    let ref = outputRefOf.get(index);
    // A page named twice: its second copy is a page of its own.
    if (placed.has(index)) ref = output.context.nextRef();
    placed.add(index);
    output.context.assign(ref, node);
    return PDFPage.of(node, ref, output);
  });
  aimLinks(output, pages, structure, outputRefOf);
  return { pages, outputRefOf, copier };
}

// The explicit destination in `output` for a source `target` ({ pageIndex,
// view }), or null when its page was not copied.
export function outputDestination(output, outputRefOf, target) {
  const ref = target && outputRefOf.get(target.pageIndex);
  if (!ref) return null;
  return output.context.obj([ref, ...target.view.map((part) => part.clone())]);
}

// Points the links of the copied pages at the copies. They were copied with
// the rest of the page: explicit destinations already name output pages (or
// null), named ones are looked up in the source.
function aimLinks(output, pages, structure, outputRefOf) {
  const { PDFArray, PDFDict, PDFName, PDFNumber, PDFRef } = lib();
  const { context } = output;
  const DEST = PDFName.of("Dest");
  const ACTION = PDFName.of("A");
  const D = PDFName.of("D");
  const GOTO = PDFName.of("GoTo");
  const S = PDFName.of("S");
  const pageRefs = new Set(pages.map((page) => page.ref));

  const aimed = (value) => {
    let object = context.lookup(value);
    if (object instanceof PDFDict) object = context.lookup(object.get(D));
    if (object instanceof PDFArray) {
      const first = object.size() > 0 ? object.get(0) : null;
      if (first instanceof PDFRef) return pageRefs.has(first) ? object : null;
      // A page given by its position in the source.
      if (first instanceof PDFNumber) {
        const ref = outputRefOf.get(first.asNumber());
        if (!ref) return null;
        const view = object.asArray().slice(1);
        return context.obj([ref, ...view]);
      }
      return null;
    }
    return object === undefined ? null : outputDestination(output, outputRefOf, structure.targetOf(object));
  };

  for (const page of pages) {
    const annots = context.lookup(page.node.get(PDFName.of("Annots")));
    if (!(annots instanceof PDFArray)) continue;
    for (const entry of annots.asArray()) {
      const annot = context.lookup(entry);
      if (!(annot instanceof PDFDict)) continue;
      if (annot.has(DEST)) {
        const dest = aimed(annot.get(DEST));
        if (dest) annot.set(DEST, dest);
        else annot.delete(DEST);
      }
      const action = context.lookup(annot.get(ACTION));
      if (action instanceof PDFDict && action.get(S) === GOTO) {
        const dest = aimed(action.get(D));
        if (dest) action.set(D, dest);
        else annot.delete(ACTION);
      }
    }
  }
}
