// Search matching of web/lector/text-search.js: accents, case, spaced-out letters
// and the excerpt cut from the page text.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { findExcerpt, foldQuery, queryMatcher } from "../../web/lector/text-search.js";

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
