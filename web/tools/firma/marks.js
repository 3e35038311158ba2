// The elements placed on each page of one document, each page's undo history,
// and the selected element of the page being worked on. No DOM: an element is
// any record; the page checks and places it before handing it in.

const UNDO_STEPS = 50;

// The selection after a change: the same place, within the list; none in an empty list.
const within = (index, length) => (length === 0 ? -1 : Math.min(Math.max(index, 0), length - 1));

function createMarks() {
  // page number → that page's elements in placing order; no entry for a page
  // without any. A list is never changed in place, so an undo step can be the
  // list itself.
  const lists = new Map();
  // page number → the lists the page had before each change, oldest first.
  const history = new Map();
  let page = 1;
  let selected = -1;

  const list = () => lists.get(page) ?? [];

  function store(next) {
    if (next.length === 0) lists.delete(page);
    else lists.set(page, next);
  }

  function commit(next, select) {
    history.set(page, [...(history.get(page) ?? []), list()].slice(-UNDO_STEPS));
    store(next);
    selected = within(select, next.length);
  }

  return {
    get list() {
      return list();
    },
    get selected() {
      return selected;
    },
    get selectedMark() {
      return list()[selected];
    },
    get canUndo() {
      return (history.get(page)?.length ?? 0) > 0;
    },
    // True while no page holds an element.
    get empty() {
      return lists.size === 0;
    },
    // Work goes on page `number` from now on, its first element selected.
    turnTo(number) {
      page = number;
      selected = within(0, list().length);
    },
    select(index) {
      selected = within(index, list().length);
    },
    // Appends `mark` to the page and selects it.
    place(mark) {
      const current = list();
      commit([...current, mark], current.length);
    },
    // Puts `mark` in the selected element's place; nothing without a selection.
    replaceSelected(mark) {
      if (selected < 0) return;
      commit(list().map((old, i) => (i === selected ? mark : old)), selected);
    },
    // Removes the selected element; the one after it (or else the new last) is selected.
    removeSelected() {
      if (selected < 0) return;
      commit(list().filter((_, i) => i !== selected), selected);
    },
    // Brings the page back to its list before its last change; false when it has no steps left.
    undo() {
      const steps = history.get(page);
      if (!steps?.length) return false;
      history.set(page, steps.slice(0, -1));
      store(steps.at(-1));
      selected = within(selected, list().length);
      return true;
    },
    // page number → its elements, later ones on top, as they are now.
    snapshot() {
      return new Map(lists);
    },
    // True while every page holds what `snapshot` held: nothing changed
    // since, or every change since undone.
    matches(snapshot) {
      return snapshot.size === lists.size && [...lists].every(([number, list]) => snapshot.get(number) === list);
    },
  };
}

export { UNDO_STEPS, createMarks };
