// Finding a query in a page text regardless of accents and case, and the
// excerpt shown beside each found page. No DOM access: Node tests load it.

const EXCERPT_BEFORE = 22;
const EXCERPT_AFTER = 28;

const MARKS = /\p{M}/gu;
// Characters with a meaning in patterns, for a pattern with the u flag (which
// refuses escapes of any other character).
const PATTERN_SYNTAX = /[\\^$.*+?()[\]{}|/]/g;
const LETTER_OR_DIGIT = "[\\p{L}\\p{Nd}]";

// One character (code point) folded: decomposed, its marks dropped, lower
// case by Spanish rules. Pages repeat the same few characters, so each is
// folded once.
const foldedCharacters = new Map();
function foldCharacter(character) {
  let folded = foldedCharacters.get(character);
  if (folded === undefined) {
    folded = character.normalize("NFD").replace(MARKS, "").toLocaleLowerCase("es");
    foldedCharacters.set(character, folded);
  }
  return folded;
}

// A hyphen that ends a line before a lower-case letter splits one word:
// "re-" / "gression" is matched as "regression".
const LINE_END_HYPHEN = /(?<=\p{L})-\r?\n(?=\p{Ll})/uy;

// The folded text, with the offsets in the original text that each folded
// unit comes from. Folding changes lengths (a decomposed "é" becomes one
// unit, a lone mark none, a line-end hyphen none), and the excerpt is cut
// from the original text.
function foldWithOffsets(text) {
  const pieces = [];
  const starts = [];
  const ends = [];
  let offset = 0;
  let open = 0;
  while (offset < text.length) {
    if (text[offset] === "-") {
      LINE_END_HYPHEN.lastIndex = offset;
      const joined = LINE_END_HYPHEN.exec(text);
      if (joined) {
        offset += joined[0].length;
        continue;
      }
    }
    const character = String.fromCodePoint(text.codePointAt(offset));
    const folded = foldCharacter(character);
    if (folded !== "") {
      // The units of the previous piece reach up to here, over any marks
      // that folded to nothing after it.
      while (open < starts.length) ends[open++] = offset;
      for (let unit = 0; unit < folded.length; unit += 1) starts.push(offset);
      pieces.push(folded);
    }
    offset += character.length;
  }
  while (open < starts.length) ends[open++] = offset;
  return { folded: pieces.join(""), starts, ends, length: text.length };
}

function foldText(text) {
  let folded = "";
  for (const character of text) folded += foldCharacter(character);
  return folded;
}

function foldQuery(query) {
  return foldText(String(query)).trim().replace(/\s+/g, " ");
}

// Letters of a word may come as separate runs, with spaces or tabs between
// them; words need at least one. Line feeds never count as a space, so a
// phrase is not found across two rows.
function spacedPattern(foldedQuery) {
  const words = foldedQuery.split(" ").map((word) =>
    Array.from(word, (character) => character.replace(PATTERN_SYNTAX, "\\$&")).join("[ \\t]*"));
  return new RegExp(`(?<!${LETTER_OR_DIGIT})${words.join("[ \\t]+")}(?!${LETTER_OR_DIGIT})`, "u");
}

// A matcher for one query: given a page text, it gives the first match as
// [start, end) offsets of the folded text with the folding used, or null.
// A query that folds to nothing (only marks, say) matches nowhere.
function queryMatcher(query) {
  const folded = foldQuery(query);
  if (folded === "") return () => null;
  const spaced = spacedPattern(folded);
  return (pageText) => {
    const page = foldWithOffsets(String(pageText));
    const at = page.folded.indexOf(folded);
    if (at >= 0) return { start: at, end: at + folded.length, page };
    const found = spaced.exec(page.folded);
    if (found) return { start: found.index, end: found.index + found[0].length, page };
    return null;
  };
}

// Every match of `query` in `pageText`, as [start, end) offsets of the
// original text, in order and not overlapping.
function allMatches(query, pageText) {
  const folded = foldQuery(query);
  if (folded === "") return [];
  const text = String(pageText);
  const page = foldWithOffsets(text);
  // As the search finds them: the folded query anywhere, or its letters
  // spread over runs as whole words.
  const spans = [];
  for (let at = page.folded.indexOf(folded); at >= 0; at = page.folded.indexOf(folded, at + folded.length)) {
    spans.push([at, at + folded.length]);
  }
  for (const match of page.folded.matchAll(new RegExp(spacedPattern(folded).source, "gu"))) {
    spans.push([match.index, match.index + match[0].length]);
  }
  spans.sort((a, b) => a[0] - b[0]);
  const found = [];
  let reached = 0;
  for (const [from, to] of spans) {
    if (from < reached) continue;
    found.push({ start: page.starts[from], end: page.ends[to - 1] });
    reached = to;
  }
  return found;
}

// The original text from 22 folded units before the match to 28 after it,
// trimmed; where folding keeps the length these are characters of the text.
function excerptOf(pageText, match) {
  const { page } = match;
  const from = Math.max(0, match.start - EXCERPT_BEFORE);
  const to = Math.min(page.folded.length, match.end + EXCERPT_AFTER);
  const start = from < page.starts.length ? page.starts[from] : page.length;
  const end = to > 0 ? page.ends[to - 1] : 0;
  return String(pageText).slice(start, end).trim();
}

// Excerpt of the first match of `query` in `pageText`, or null.
function findExcerpt(matcher, pageText) {
  const match = matcher(pageText);
  return match === null ? null : excerptOf(pageText, match);
}

export { allMatches, findExcerpt, foldQuery, queryMatcher };
