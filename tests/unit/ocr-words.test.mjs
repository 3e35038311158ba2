// The words taken from the engine's block tree (web/comun/ocr-words.js): every
// line's words in reading order, each under its own stretch of the line's
// baseline.
import assert from "node:assert/strict";
import { test } from "node:test";
import { wordsOf } from "../../web/comun/ocr-words.js";

const word = (text, x0, x1) => ({ text, bbox: { x0, y0: 100, x1, y1: 140 }, confidence: 90, symbols: [] });

test("words come from every block, paragraph and line, with the baseline under each", () => {
  const result = {
    data: {
      blocks: [
        {
          paragraphs: [
            {
              lines: [
                // Sinks 10 px over 200 px.
                { baseline: { x0: 0, y0: 130, x1: 200, y1: 140 }, words: [word("Hola", 0, 80), word("mundo", 100, 200)] },
                { baseline: { x0: 0, y0: 190, x1: 0, y1: 190 }, words: [word("sí", 0, 30)] },
              ],
            },
          ],
        },
        { paragraphs: [{ lines: [{ words: [word("fin", 10, 40)] }] }] },
      ],
    },
  };
  assert.deepEqual(wordsOf(result), [
    { text: "Hola", bbox: word("", 0, 80).bbox, baseline: { x0: 0, y0: 130, x1: 80, y1: 134 } },
    { text: "mundo", bbox: word("", 100, 200).bbox, baseline: { x0: 100, y0: 135, x1: 200, y1: 140 } },
    // A line as narrow as a point: its height throughout.
    { text: "sí", bbox: word("", 0, 30).bbox, baseline: { x0: 0, y0: 190, x1: 30, y1: 190 } },
    // No baseline found: the words go without one.
    { text: "fin", bbox: word("", 10, 40).bbox, baseline: undefined },
  ]);
});

test("a page without a block tree has no words", () => {
  for (const result of [undefined, { data: {} }, { data: { blocks: null } }, { data: { blocks: [] } }]) {
    assert.deepEqual(wordsOf(result), []);
  }
});
