// A button that is disabled while its own job runs drops the keyboard's focus
// to the page's body, so a person pressing it again (the next page, another
// download) would start over from the top. This gives the focus back when the
// job ends, unless the person has moved on meanwhile.

// Runs `work` for a press of `control`; afterwards the focus returns to
// `control`, or to `fallback` when `control` stays disabled (a page turner
// at the last page).
async function keepingFocus(control, work, fallback = null) {
  const hadFocus = document.activeElement === control;
  try {
    return await work();
  } finally {
    const { activeElement } = document;
    // Still on the control but it is disabled: the keyboard can do nothing there.
    const lost = activeElement === null || activeElement === document.body || (activeElement === control && control.disabled);
    if (hadFocus && lost) [control, fallback].find((candidate) => candidate && !candidate.disabled)?.focus();
  }
}

export { keepingFocus };
