// File names as the pages offer and show them. A name may carry marks that
// change how it displays (bidirectional controls: "factura\u202Eexe.pdf"
// shows as another extension) or break a line; offered names lose them, and
// shown names are isolated from the text around them.

const HIDDEN_MARKS = /[\u0000-\u001f\u007f\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

// The name with every control, line break and bidirectional mark as "-".
export function withoutHiddenMarks(name) {
  return String(name).replace(HIDDEN_MARKS, "-");
}

// The name set apart for a message: its own writing direction, whatever
// surrounds it.
export function isolatedName(name) {
  return `\u2068${withoutHiddenMarks(name)}\u2069`;
}
