// The document's bookmarks ("Índice"): a toolbar button and a side panel
// holding them as nested lists of buttons. A list is put in the page a chunk
// at a time, the next chunk as the panel is scrolled (or the keys move) near
// its end, children only once unfolded, and destinations resolve in the
// background for the entries in the page. Every entry in the page makes each
// later layout of the page dearer, so 100,000 bookmarks are never all put
// there unless the user goes to the end.

import { extendHead, extendTail, outlineTree, reachEnd } from "./outline-rules.js";

const TEXT = {
  fold: "Apartados",
};

// Entries put in the page at a time: several panels full.
const CHUNK = 100;
// How long the background resolving runs before the page gets a turn.
const TASK_MS = 8;
// Destinations asked for at a time in the background.
const RESOLVING_AT_ONCE = 8;
// Entries this deep or deeper are shown folded at first whatever the PDF
// asks, so a damaged outline cannot make the first view deep.
const OPEN_LEVELS = 4;
// Where the panel lies over the sheet rather than beside it (see the CSS).
const OVERLAY = "(max-width: 500px)";

// One document's index: its tree, its elements and its background work,
// which stops once `alive` is false.
function indexOf(tree, resolve, panel) {
  const session = { alive: true, rendered: false, root: null, current: null };
  // li → its entry: { node, li, entry, fold, list, parent, level, target, resolving }
  const entries = new WeakMap();
  // The element watched for each list not yet wholly in the page (its gap,
  // its last entry, or the entry whose children it holds) → that list.
  const watched = new WeakMap();
  const nearView = new IntersectionObserver(grow, { root: panel, rootMargin: "100% 0px" });
  // Entries in the page whose destination nobody has asked for yet.
  const unresolved = [];
  let resolvedUpTo = 0;
  let resolving = false;

  // A list's runs in the page are described in outline-rules.js.
  function listFor(nodes, parent) {
    const ul = document.createElement("ul");
    return { ul, nodes, parent, at: 0, from: nodes.length, gap: null, watching: null };
  }

  const runsOf = (list) => ({ length: list.nodes.length, at: list.at, from: list.from });
  const listAround = (record) => (record.parent ? record.parent.list : session.root);

  function makeEntry(node, parent) {
    const li = document.createElement("li");
    const entry = document.createElement("button");
    entry.type = "button";
    entry.className = "outline-entry";
    entry.tabIndex = -1;
    entry.textContent = node.title;
    const record = { node, li, entry, fold: null, list: null, parent, level: parent ? parent.level + 1 : 1 };
    record.target = undefined;
    record.resolving = null;
    if (node.children.length > 0) {
      const fold = document.createElement("button");
      fold.type = "button";
      fold.className = "outline-fold";
      fold.tabIndex = -1;
      fold.setAttribute("aria-label", TEXT.fold);
      fold.setAttribute("aria-expanded", "false");
      record.fold = fold;
      li.append(fold);
    }
    li.append(entry);
    entries.set(li, record);
    unresolved.push(record);
    if (node.open && record.level < OPEN_LEVELS) unfold(record, { now: false });
    return record;
  }

  function watch(list, element) {
    if (list.watching) nearView.unobserve(list.watching);
    list.watching = element;
    if (element) {
      watched.set(element, list);
      nearView.observe(element);
    }
  }

  function grow(changes) {
    for (const change of changes) {
      const list = watched.get(change.target);
      if (!change.isIntersecting || list?.watching !== change.target) continue;
      if (list.gap) {
        // Scrolled into the gap from either side: both runs grow towards it.
        growHead(list, CHUNK / 2);
        if (list.gap) growTail(list, CHUNK / 2);
      } else {
        growHead(list, CHUNK);
      }
    }
  }

  // Puts the entries `change` names in `list` before `before` (null: at the end).
  function place(list, change, before) {
    const part = document.createDocumentFragment();
    for (let at = change.start; at < change.end; at += 1) part.append(makeEntry(list.nodes[at], list.parent).li);
    list.ul.insertBefore(part, before);
    list.at = change.at;
    list.from = change.from;
    if (list.gap && list.at >= list.from) {
      list.gap.remove();
      list.gap = null;
    }
    const more = list.at < list.nodes.length;
    watch(list, list.gap ?? (more ? list.ul.lastElementChild ?? list.parent?.entry ?? null : null));
    if (session.current === null && list.parent === null && list.ul.firstElementChild) {
      setCurrent(entries.get(list.ul.firstElementChild));
    }
    resolveInBackground();
  }

  const growHead = (list, count) => place(list, extendHead(runsOf(list), count), list.gap);
  const growTail = (list, count) => place(list, extendTail(runsOf(list), count), list.gap.nextElementSibling);

  function growToEnd(list) {
    const change = reachEnd(runsOf(list), CHUNK);
    if (change.start === change.end) return;
    if (change.from < list.nodes.length && !list.gap) {
      list.gap = document.createElement("li");
      list.gap.className = "outline-gap";
      list.gap.setAttribute("aria-hidden", "true");
      list.gap.textContent = "…";
      list.ul.append(list.gap);
    }
    place(list, change, null);
  }

  // Shows an entry's children, putting them in the page the first time:
  // with `now` at once, for the key or click that asked, else once the entry
  // comes near the view (an outline may ask for thousands of entries open).
  function unfold(record, { now }) {
    if (!record.fold) return;
    record.fold.setAttribute("aria-expanded", "true");
    if (record.list) {
      record.list.ul.hidden = false;
      return;
    }
    record.list = listFor(record.node.children, record);
    record.li.append(record.list.ul);
    if (now) growHead(record.list, CHUNK);
    else watch(record.list, record.entry);
  }

  function fold(record) {
    if (!record.fold || !record.list) return;
    record.fold.setAttribute("aria-expanded", "false");
    record.list.ul.hidden = true;
    // The entry that takes the Tab key must stay in view.
    if (session.current && session.current !== record && record.li.contains(session.current.li)) setCurrent(record);
  }

  const isOpen = (record) => record.fold?.getAttribute("aria-expanded") === "true";

  function setCurrent(record) {
    if (session.current) session.current.entry.tabIndex = -1;
    session.current = record;
    record.entry.tabIndex = 0;
  }

  function moveTo(record) {
    if (!record) return;
    setCurrent(record);
    record.entry.focus();
  }

  // The keys move through the entries as if all were in the page: an entry
  // that is not yet there is put there when a step reaches it.

  function firstIn(list) {
    if (list.at === 0) growHead(list, CHUNK);
    const li = list.ul.firstElementChild;
    return li ? entries.get(li) : null;
  }

  function lastIn(list) {
    growToEnd(list);
    const li = list.ul.lastElementChild;
    return li ? lastShownWithin(entries.get(li)) : null;
  }

  function lastShownWithin(record) {
    let last = record;
    while (isOpen(last)) {
      growToEnd(last.list);
      const li = last.list.ul.lastElementChild;
      if (!li) break;
      last = entries.get(li);
    }
    return last;
  }

  function nextSibling(record) {
    const list = listAround(record);
    const next = () => record.li.nextElementSibling;
    // The end of the first run: the list goes on after it.
    if ((next() === null && !list.gap) || next() === list.gap) {
      if (list.at < list.nodes.length) growHead(list, CHUNK);
    }
    return next() ? entries.get(next()) : null;
  }

  function previousSibling(record) {
    const list = listAround(record);
    if (list.gap && record.li.previousElementSibling === list.gap) growTail(list, CHUNK);
    const li = record.li.previousElementSibling;
    return li ? entries.get(li) : null;
  }

  function below(record) {
    if (isOpen(record)) return firstIn(record.list);
    for (let at = record; at; at = at.parent) {
      const next = nextSibling(at);
      if (next) return next;
    }
    return null;
  }

  function above(record) {
    const previous = previousSibling(record);
    return previous ? lastShownWithin(previous) : record.parent;
  }

  // A promise of the entry's target ({ pageNumber, view }) or null, asked for once.
  function targetOf(record) {
    record.resolving ??= (record.node.dest === null ? Promise.resolve(null) : resolve(record.node.dest))
      // A destination the document cannot read leads nowhere, as a missing one does.
      .catch(() => null)
      .then((target) => {
        record.target = target ?? null;
        if (record.target === null) record.entry.setAttribute("aria-disabled", "true");
        return record.target;
      });
    return record.resolving;
  }

  async function resolveInBackground() {
    if (resolving || !session.rendered) return;
    resolving = true;
    let since = performance.now();
    while (session.alive && resolvedUpTo < unresolved.length) {
      const batch = unresolved.slice(resolvedUpTo, resolvedUpTo + RESOLVING_AT_ONCE);
      resolvedUpTo += batch.length;
      await Promise.all(batch.map(targetOf));
      // Pages the resolver knows already answer without a task in between,
      // so the page is given its turn now and then.
      if (performance.now() - since > TASK_MS) {
        await new Promise((resume) => setTimeout(resume, 0));
        since = performance.now();
      }
    }
    resolving = false;
  }

  return {
    // Called when the panel is first shown.
    render() {
      if (session.rendered) return;
      session.rendered = true;
      session.root = listFor(tree, null);
      panel.replaceChildren(session.root.ul);
      growHead(session.root, CHUNK);
    },
    stop() {
      session.alive = false;
      nearView.disconnect();
    },
    recordOf: (element) => {
      const li = element.closest("li");
      return li ? entries.get(li) ?? null : null;
    },
    targetOf,
    unfold,
    fold,
    isOpen,
    moveTo,
    setCurrent,
    below,
    above,
    first: () => firstIn(session.root),
    last: () => lastIn(session.root),
  };
}

// `toggle`: the toolbar button; `panel`: the side navigation; `open(target)`
// shows a resolved destination ({ pageNumber, view }); `onLayoutChange()`
// is called after the panel is shown or hidden (the sheet changed width).
export function connectOutline({ toggle, panel, open, onLayoutChange }) {
  let index = null;
  let generation = 0;

  function setShown(shown) {
    if (panel.hidden === !shown) return;
    panel.hidden = !shown;
    toggle.setAttribute("aria-expanded", String(shown));
    if (shown) index.render();
    onLayoutChange();
  }

  async function activate(record) {
    if (record.target === null) return;
    const mine = index;
    const target = record.target ?? (await index.targetOf(record));
    // Another document was opened while the destination resolved.
    if (mine !== index || target === null) return;
    open(target);
    if (window.matchMedia(OVERLAY).matches) {
      setShown(false);
      toggle.focus();
    }
  }

  toggle.addEventListener("click", () => {
    if (index) setShown(panel.hidden);
  });

  panel.addEventListener("click", (event) => {
    const record = index?.recordOf(event.target);
    if (!record) return;
    if (event.target.closest(".outline-fold")) {
      if (index.isOpen(record)) index.fold(record);
      else index.unfold(record, { now: true });
    } else if (event.target.closest(".outline-entry")) {
      activate(record);
    }
  });

  panel.addEventListener("focusin", (event) => {
    const record = index?.recordOf(event.target);
    if (record && event.target === record.entry) index.setCurrent(record);
  });

  panel.addEventListener("keydown", (event) => {
    if (!index || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    if (event.key === "Escape") {
      event.preventDefault();
      setShown(false);
      toggle.focus();
      return;
    }
    const record = index.recordOf(event.target);
    if (!record) return;
    const moves = {
      ArrowDown: () => index.moveTo(index.below(record)),
      ArrowUp: () => index.moveTo(index.above(record)),
      Home: () => index.moveTo(index.first()),
      End: () => index.moveTo(index.last()),
      ArrowRight: () => {
        if (!record.fold) return;
        if (index.isOpen(record)) {
          index.moveTo(index.below(record));
        } else {
          index.unfold(record, { now: true });
          // A press on the fold button leaves the keys with the entry.
          index.moveTo(record);
        }
      },
      ArrowLeft: () => {
        if (index.isOpen(record)) {
          index.fold(record);
          index.moveTo(record);
        } else {
          index.moveTo(record.parent ?? record);
        }
      },
    };
    const move = moves[event.key];
    if (!move) return;
    // The viewer's own keys (Home and End turn pages) are not meant here.
    event.preventDefault();
    move();
  });

  return {
    // `doc` is the new document (or null), `resolve` its destination resolver.
    async setDocument(doc, resolve) {
      const mine = ++generation;
      index?.stop();
      index = null;
      toggle.hidden = true;
      const wasShown = !panel.hidden;
      panel.hidden = true;
      toggle.setAttribute("aria-expanded", "false");
      panel.replaceChildren();
      if (wasShown) onLayoutChange();
      if (!doc) return;

      let items = null;
      try {
        items = await doc.getOutline();
      } catch {
        // An outline PDF.js cannot hand over leaves the document without an index.
      }
      // A newer document was opened while the outline was read.
      if (mine !== generation) return;
      const tree = outlineTree(items);
      if (tree.length === 0) return;
      index = indexOf(tree, resolve, panel);
      toggle.hidden = false;
    },
  };
}
