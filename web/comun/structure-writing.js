// Writing an outline and page labels into a pdf-lib document being built.
// Items and labels come from structure-reading.js, already pointed at the
// output's pages.

function lib() {
  return globalThis.PDFLib;
}

// Items in pre-order with their parent's position, so that deep outlines are
// written without recursion.
function flatten(items) {
  const order = [];
  const pending = items.map((item) => ({ item, parent: -1 })).reverse();
  while (pending.length > 0) {
    const { item, parent } = pending.pop();
    const at = order.length;
    order.push({ item, parent });
    for (let child = item.children.length - 1; child >= 0; child -= 1) pending.push({ item: item.children[child], parent: at });
  }
  return order;
}

// Writes `items` ({ title, color, flags, dest, action, open, children }) as
// the document's outline; nothing when there are none.
export function writeOutline(pdf, items) {
  const { PDFName, PDFNumber, PDFHexString } = lib();
  if (items.length === 0) return;
  const { context } = pdf;
  const order = flatten(items);
  const refs = order.map(() => context.nextRef());
  const rootRef = context.nextRef();
  const childrenOf = order.map(() => []);
  const top = [];
  const placeOf = order.map(({ parent }, at) => {
    const siblings = parent < 0 ? top : childrenOf[parent];
    siblings.push(at);
    return siblings.length - 1;
  });
  // Entries shown when every open item is open: counted from the leaves up.
  const shown = new Array(order.length).fill(0);
  for (let at = order.length - 1; at >= 0; at -= 1) {
    for (const child of childrenOf[at]) shown[at] += 1 + (order[child].item.open ? shown[child] : 0);
  }
  const link = (dict, members) => {
    if (members.length === 0) return;
    dict.set(PDFName.of("First"), refs[members[0]]);
    dict.set(PDFName.of("Last"), refs[members[members.length - 1]]);
  };
  order.forEach(({ item, parent }, at) => {
    const siblings = parent < 0 ? top : childrenOf[parent];
    const place = placeOf[at];
    const dict = context.obj({});
    dict.set(PDFName.of("Title"), item.title ?? PDFHexString.fromText(""));
    dict.set(PDFName.of("Parent"), parent < 0 ? rootRef : refs[parent]);
    if (place > 0) dict.set(PDFName.of("Prev"), refs[siblings[place - 1]]);
    if (place < siblings.length - 1) dict.set(PDFName.of("Next"), refs[siblings[place + 1]]);
    link(dict, childrenOf[at]);
    if (childrenOf[at].length > 0) dict.set(PDFName.of("Count"), PDFNumber.of(item.open ? shown[at] : -shown[at]));
    if (item.dest) dict.set(PDFName.of("Dest"), item.dest);
    else if (item.action) dict.set(PDFName.of("A"), item.action);
    if (item.color) dict.set(PDFName.of("C"), context.obj(item.color));
    if (item.flags) dict.set(PDFName.of("F"), PDFNumber.of(item.flags));
    context.assign(refs[at], dict);
  });
  const root = context.obj({ Type: "Outlines" });
  link(root, top);
  root.set(PDFName.of("Count"), PDFNumber.of(top.reduce((sum, at) => sum + 1 + (order[at].item.open ? shown[at] : 0), 0)));
  context.assign(rootRef, root);
  pdf.catalog.set(PDFName.of("Outlines"), rootRef);
}

// Writes one label per output page ({ style, prefix, prefixKey, number }) as
// the fewest ranges that read the same.
export function writePageLabels(pdf, labels) {
  const { PDFName, PDFNumber } = lib();
  const { context } = pdf;
  const nums = [];
  labels.forEach((label, at) => {
    const previous = labels[at - 1];
    const continues =
      previous && previous.style === label.style && previous.prefixKey === label.prefixKey && previous.number + 1 === label.number;
    if (continues) return;
    const range = context.obj({});
    if (label.style) range.set(PDFName.of("S"), PDFName.of(label.style));
    if (label.prefix) range.set(PDFName.of("P"), label.prefix);
    if (label.number !== 1) range.set(PDFName.of("St"), PDFNumber.of(label.number));
    nums.push(PDFNumber.of(at), range);
  });
  if (nums.length === 0) return;
  pdf.catalog.set(PDFName.of("PageLabels"), context.register(context.obj({ Nums: nums })));
}
