// What made an opening fail, from either library's error: PDF.js asking for a
// password, pdf-lib refusing an encrypted document, or anything else, which
// the pages report as a damaged or unreadable file. Each page words the kind
// in its own Spanish text.

// pdf-lib 1.17.1 throws a plain Error (name "Error") for an encrypted
// document: only its message tells it apart.
const PDF_LIB_ENCRYPTED = "`PDFDocument.load` is encrypted";

// "password", "encrypted" or "damaged".
function openingFailureKind(error) {
  if (error === null || typeof error !== "object") return "damaged";
  if (error.name === "PasswordException") return "password";
  if (typeof error.message === "string" && error.message.includes(PDF_LIB_ENCRYPTED)) return "encrypted";
  return "damaged";
}

// True where a copy without a password or encryption would open.
function isProtectionFailure(error) {
  return openingFailureKind(error) !== "damaged";
}

export { isProtectionFailure, openingFailureKind };
