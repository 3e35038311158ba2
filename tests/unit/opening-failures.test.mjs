// Which kind of failure an opening met, from PDF.js's and pdf-lib's errors.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { isProtectionFailure, openingFailureKind } from "../../web/comun/opening-failures.js";

describe("isProtectionFailure", () => {
  const encrypted = new Error(
    "Input document to `PDFDocument.load` is encrypted. You can use `PDFDocument.load(..., { ignoreEncryption: true })` if you wish to load the document anyways.",
  );
  const password = Object.assign(new Error("No password given"), { name: "PasswordException" });
  const cases = [
    [password, true],
    [encrypted, true],
    [new Error("Invalid PDF structure."), false],
    [Object.assign(new Error("x"), { name: "InvalidPDFException" }), false],
    [null, false],
    ["PasswordException", false],
  ];
  for (const [error, expected] of cases) test(`${error?.name ?? error}: ${expected}`, () => assert.equal(isProtectionFailure(error), expected));
});

describe("openingFailureKind", () => {
  const cases = [
    [Object.assign(new Error("No password given"), { name: "PasswordException" }), "password"],
    [Object.assign(new Error("Incorrect Password"), { name: "PasswordException" }), "password"], // a wrong one too
    // pdf-lib 1.17.1's EncryptedPDFError reaches pages named "Error".
    [new Error("Input document to `PDFDocument.load` is encrypted. You can use …"), "encrypted"],
    [Object.assign(new Error("Invalid PDF structure."), { name: "InvalidPDFException" }), "damaged"],
    [new Error("Failed to parse PDFDocument: No PDF header found"), "damaged"],
    [undefined, "damaged"],
  ];
  for (const [error, expected] of cases) test(`${error?.message ?? error} → ${expected}`, () => assert.equal(openingFailureKind(error), expected));
});
