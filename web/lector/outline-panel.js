// The document's bookmarks ("Índice"): a toolbar button and a side panel.

// `toggle`: the toolbar button; `panel`: the side navigation; `open(target)`
// shows a resolved destination ({ pageNumber, view }); `onLayoutChange()`
// is called after the panel is shown or hidden (the sheet changed width).
export function connectOutline({ toggle, panel, open, onLayoutChange }) {
  return {
    // `doc` is the new document (or null), `resolve` its destination resolver.
    setDocument(doc, resolve) {
      void doc;
      void resolve;
      void open;
      void onLayoutChange;
      toggle.hidden = true;
      panel.hidden = true;
      panel.replaceChildren();
    },
  };
}
