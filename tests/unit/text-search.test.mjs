// Search matching of web/lector/text-search.js: accents, case, spaced-out letters
// and the excerpt cut from the page text.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { allMatches, findExcerpt, foldQuery, queryMatcher } from "../../web/lector/text-search.js";
import { matchBoxes } from "../../web/lector/match-boxes.js";

const excerpt = (query, pageText) => findExcerpt(queryMatcher(query), pageText);

describe("matching a query against a page text", () => {
  const cases = [
    // [query, page text, expected excerpt (null: no match), why]
    ["camion", "El CAMIÓN rojo", "El CAMIÓN rojo", "accents and case never matter"],
    ["CAMIÓN", "el camion rojo", "el camion rojo", "also the other way round"],
    ["ano", "Feliz año nuevo", "Feliz año nuevo", "the tilde of ñ is dropped"],
    ["AÑO", "Feliz año nuevo", "Feliz año nuevo", "a capital accented letter"],
    ["pinguino", "Un pingüino", "Un pingüino", "the diaeresis is dropped"],
    ["camion", "cami\u006F\u0301n", "cami\u006F\u0301n", "a decomposed accent stays whole in the excerpt"],
    ["tura", "La factura", "La factura", "first attempt: inside a longer word"],
    ["factura", "Total f a c t u r a 12", "Total f a c t u r a 12", "second attempt: letters as separate runs"],
    ["factura", "(f a c t u r a)", "(f a c t u r a)", "punctuation may touch the spaced word"],
    ["factura", "xf a c t u r a", null, "a letter touches the spaced word before"],
    ["factura", "f a c t u r a7", null, "a digit touches it after"],
    ["factura", "f a c t u r añ", null, "a letter with a mark touches it"],
    ["factura", "f\ta c\tt u r a", "f\ta c\tt u r a", "tabs count as spaces"],
    ["factura", "f a c t\nu r a", null, "a line feed is no space"],
    ["dos  palabras", "son dos palabras", "son dos palabras", "two spaces in the query are one"],
    ["dos palabras", "dos  palabras", "dos  palabras", "two spaces in the page: second attempt"],
    ["dos palabras", "termina en dos\npalabras sigue", null, "no match across two rows"],
    ["dospalabras", "dos palabras", "dos palabras", "within a word, spaces may appear"],
    ["dos palabras", "dospalabras", null, "between words one space is needed"],
    ["a.c", "abc", null, "a dot is a dot"],
    ["f(x)", "sea f(x) = 2", "sea f(x) = 2", "brackets are taken literally"],
    ["[a-z]+", "a [a-z]+ b", "a [a-z]+ b", "so are pattern classes"],
    ["\u0301", "café", null, "a query of marks only folds to nothing"],
    ["zorro", "El perro", null, "no match"],
  ];
  for (const [query, pageText, expected, why] of cases) {
    test(`${JSON.stringify(query)} in ${JSON.stringify(pageText)}: ${why}`, () => {
      assert.equal(excerpt(query, pageText), expected);
    });
  }

  test("a capital accented query finds the same places as the plain word", () => {
    const texts = ["El camión", "CAMION", "camiones", "c a m i ó n", "sin nada"];
    assert.deepEqual(texts.map((text) => excerpt("CAMIÓN", text)), texts.map((text) => excerpt("camion", text)));
  });

  test("the query is folded, trimmed and its spaces made single", () => {
    assert.equal(foldQuery("  Dos \t PALABRAS\u00A0Más  "), "dos palabras mas");
  });
});

describe("excerpt", () => {
  const before = "abcdefghijklmnopqrstuvwxyz0123456789"; // 36 characters
  const after = "ABCDEFGHIJKLMNOPQRSTUVWXYZ9876543210";

  test("holds 22 characters before and 28 after the match", () => {
    const got = excerpt("MATCH", `${before}match${after}`);
    assert.equal(got, `${before.slice(-22)}match${after.slice(0, 28)}`);
  });

  test("stops at the edges of the text and is trimmed", () => {
    assert.equal(excerpt("match", "  x match y  "), "x match y");
    assert.equal(excerpt("match", `match${after}`), `match${after.slice(0, 28)}`);
    // The 22nd character before is a space: trimmed away.
    assert.equal(excerpt("match", `${"q".repeat(30)} ${"r".repeat(21)}match`), `${"r".repeat(21)}match`);
  });

  test("keeps to the first match of the page", () => {
    assert.equal(excerpt("uno", `uno ${"x".repeat(40)} uno final`), `uno ${"x".repeat(27)}`);
  });
});

describe("every match on a page", () => {
  test("offsets of the original text, across accents, case and spaced letters", () => {
    const text = "Camión y CAMION;\nc a m i ó n";
    const found = allMatches("camión", text).map(({ start, end }) => text.slice(start, end));
    assert.deepEqual(found, ["Camión", "CAMION", "c a m i ó n"]);
    assert.deepEqual(allMatches("́", text), []);
  });

  test("boxes of a match over two text items, in viewport units", () => {
    // Two runs on one baseline at y = 700 pt, 10 pt high; a viewport at scale 2 of an 800 pt high page.
    const items = [
      { str: "abcd", transform: [10, 0, 0, 10, 100, 700], width: 40, hasEOL: false },
      { str: "efgh", transform: [10, 0, 0, 10, 140, 700], width: 40, hasEOL: true },
    ];
    const viewport = [2, 0, 0, -2, 0, 1600];
    const [runs] = matchBoxes("cdef", items, viewport);
    assert.equal(runs.length, 2);
    const near = (value, expected) => Math.abs(value - expected) < 1e-6;
    // "cd" is the second half of the first run: 120 … 140 pt → 240 … 280 px.
    assert.ok(near(runs[0].left, 240) && near(runs[0].width, 40), JSON.stringify(runs[0]));
    assert.ok(near(runs[1].left, 280) && near(runs[1].width, 40), JSON.stringify(runs[1]));
    // Baseline at (800 - 700) × 2 = 200 px; the box is the font's height, mostly above it.
    assert.ok(near(runs[0].top, 200 - 16) && near(runs[0].height, 20), JSON.stringify(runs[0]));
  });
});

test("a word broken by a hyphen at a line's end is found whole; the excerpt keeps the text as it is", () => {
  const text = "pruebas de re-\ngression en el código\nbien-\nEstar";
  assert.equal(excerpt("regression", text), text);
  assert.deepEqual(allMatches("regression", text).map(({ start, end }) => text.slice(start, end)), ["re-\ngression"]);
  // Before a capital the hyphen stays: two words.
  assert.equal(excerpt("bienestar", text), null);
});
